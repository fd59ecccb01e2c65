#pragma once

// The standard message codec (values to bytes and back) and the standard method codec (method calls
// and their reply envelopes) used by every method channel. Both are stateless and thread-safe.
//
// Decoding never throws and never reads outside the given bytes: malformed input gives nullopt.

#include <embedding/encodable_value.h>
#include <embedding/export.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace embedding {

class EMBEDDING_EXPORT StandardMessageCodec {
public:
    static const StandardMessageCodec& GetInstance();

    std::vector<uint8_t> EncodeMessage(const EncodableValue& value) const;
    // nullopt when the bytes are not exactly one well-formed value.
    std::optional<EncodableValue> DecodeMessage(const uint8_t* bytes, size_t size) const;
    std::optional<EncodableValue> DecodeMessage(const std::vector<uint8_t>& bytes) const {
        return DecodeMessage(bytes.data(), bytes.size());
    }
};

// A decoded method call: the method name and its single argument value (null when none was given).
class MethodCall {
public:
    MethodCall(std::string method_name, EncodableValue arguments)
        : method_name_(std::move(method_name)), arguments_(std::move(arguments)) {}
    const std::string& method_name() const { return method_name_; }
    const EncodableValue& arguments() const { return arguments_; }

private:
    std::string method_name_;
    EncodableValue arguments_;
};

// A decoded reply envelope. An empty reply (no bytes at all) means "not implemented" and is not an
// envelope; see DecodeReply.
struct MethodReply {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    EncodableValue value;  // the success value, or the error details
    std::string error_code;
    std::string error_message;
    std::string error_stacktrace;  // sent by some peers after the details; empty when absent
};

class EMBEDDING_EXPORT StandardMethodCodec {
public:
    static const StandardMethodCodec& GetInstance();

    std::vector<uint8_t> EncodeMethodCall(const MethodCall& call) const;
    std::optional<MethodCall> DecodeMethodCall(const uint8_t* bytes, size_t size) const;

    std::vector<uint8_t> EncodeSuccessEnvelope(const EncodableValue& result) const;
    std::vector<uint8_t> EncodeErrorEnvelope(const std::string& code, const std::string& message,
                                             const EncodableValue& details) const;
    // Empty bytes decode as NotImplemented; a leading 0 is a success, any other leading byte an
    // error (code, message, details and an optional stack trace). nullopt when the bytes are not a
    // well-formed envelope.
    std::optional<MethodReply> DecodeReply(const uint8_t* bytes, size_t size) const;
};

}  // namespace embedding
