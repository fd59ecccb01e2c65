#pragma once

#include <embedding/encodable_value.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace embedding {
class BinaryMessenger;
}

namespace qv {

// The name of the method channel that the viewport plug-in serves.
inline constexpr const char* kViewportChannelName = "quorvanel/viewport";

// An error the viewport plug-in answered a call with: its code ("bad_args", "no_viewport", …) and
// English message.
class ViewportCallError : public std::runtime_error {
public:
    ViewportCallError(std::string code, std::string message)
        : std::runtime_error(code + ": " + message), code_(std::move(code)), message_(std::move(message)) {}
    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }

private:
    std::string code_;
    std::string message_;
};

// A call the controller refuses before sending: the argument's name, the message and the value.
class ViewportArgumentError : public std::invalid_argument {
public:
    ViewportArgumentError(std::string name, std::string message)
        : std::invalid_argument(name + ": " + message), name_(std::move(name)), message_(std::move(message)) {}
    const std::string& name() const { return name_; }
    const std::string& message() const { return message_; }

private:
    std::string name_;
    std::string message_;
};

// The app's end of the viewport channel. Thread: UI thread.
class ViewportChannel {
public:
    virtual ~ViewportChannel() = default;
    // Sends the call before the first suspension, so calls reach the plug-in in the order they are
    // made. Completes with the reply value (null for an empty success) or throws ViewportCallError.
    virtual QCoro::Task<embedding::EncodableValue> invoke(std::string method, embedding::EncodableMap arguments) = 0;
};

// The channel over the engine's messenger. The messenger must outlive the channel.
std::shared_ptr<ViewportChannel> makeMessengerViewportChannel(embedding::BinaryMessenger* messenger);

// Integers travel as 32-bit values when they fit and as 64-bit values otherwise, as the standard
// codec's senders do; the plug-in reads either.
embedding::EncodableValue encodeInteger(std::int64_t value);

}  // namespace qv
