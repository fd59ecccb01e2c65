#pragma once

// The answer to one method call: success with a value, an error with code, message and details, or
// not implemented. Each result is answered at most once: later answers are ignored with a warning.
// Thread: UI thread.

#include <embedding/encodable_value.h>
#include <embedding/export.h>

#include <functional>
#include <string>

namespace embedding {

class EMBEDDING_EXPORT MethodResult {
public:
    MethodResult() = default;
    MethodResult(const MethodResult&) = delete;
    MethodResult& operator=(const MethodResult&) = delete;
    virtual ~MethodResult() = default;

    void Success(const EncodableValue& result = EncodableValue());
    void Error(const std::string& code, const std::string& message = std::string(),
               const EncodableValue& details = EncodableValue());
    void NotImplemented();

    bool Answered() const { return answered_; }

protected:
    virtual void SuccessInternal(const EncodableValue& result) = 0;
    virtual void ErrorInternal(const std::string& code, const std::string& message,
                               const EncodableValue& details) = 0;
    virtual void NotImplementedInternal() = 0;

private:
    bool TakeAnswer();
    bool answered_ = false;
};

// A result that forwards each answer to a callable; an empty callable ignores that answer.
class EMBEDDING_EXPORT MethodResultFunctions : public MethodResult {
public:
    using SuccessFn = std::function<void(const EncodableValue& result)>;
    using ErrorFn = std::function<void(const std::string& code, const std::string& message,
                                       const EncodableValue& details)>;
    using NotImplementedFn = std::function<void()>;

    MethodResultFunctions(SuccessFn on_success, ErrorFn on_error, NotImplementedFn on_not_implemented)
        : on_success_(std::move(on_success)),
          on_error_(std::move(on_error)),
          on_not_implemented_(std::move(on_not_implemented)) {}

protected:
    void SuccessInternal(const EncodableValue& result) override;
    void ErrorInternal(const std::string& code, const std::string& message,
                       const EncodableValue& details) override;
    void NotImplementedInternal() override;

private:
    SuccessFn on_success_;
    ErrorFn on_error_;
    NotImplementedFn on_not_implemented_;
};

}  // namespace embedding
