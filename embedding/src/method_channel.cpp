/*
 * Runs method calls over a binary messenger. InvokeMethod encodes a call, sends it, and turns the
 * reply envelope into one answer on the caller's MethodResult. SetMethodCallHandler installs a
 * messenger handler that decodes each incoming call and passes it to the user's handler together
 * with a ReplyResult. That result encodes whichever answer is given back into an envelope. The
 * channel remembers its installation number, so clearing or destroying it removes only the handler
 * it installed itself.
 */
#include <embedding/method_channel.h>

#include <exception>
#include <utility>

namespace embedding {
namespace {

// The serving side's result: encodes each answer into an envelope and sends it back through the
// messenger's reply.
class ReplyResult final : public MethodResult {
public:
    ReplyResult(MessageReply reply, const StandardMethodCodec* codec)
        : reply_(std::move(reply)), codec_(codec) {}

protected:
    void SuccessInternal(const EncodableValue& result) override {
        auto bytes = codec_->EncodeSuccessEnvelope(result);
        reply_.Send(bytes.data(), bytes.size());
    }
    void ErrorInternal(const std::string& code, const std::string& message,
                       const EncodableValue& details) override {
        auto bytes = codec_->EncodeErrorEnvelope(code, message, details);
        reply_.Send(bytes.data(), bytes.size());
    }
    // An empty reply is how "not implemented" travels; DecodeReply reads empty bytes back as
    // NotImplemented.
    void NotImplementedInternal() override { reply_.Send(nullptr, 0); }

private:
    MessageReply reply_;
    const StandardMethodCodec* codec_;
};

}  // namespace

MethodChannel::MethodChannel(BinaryMessenger* messenger, std::string name, const StandardMethodCodec* codec)
    : messenger_(messenger), name_(std::move(name)), codec_(codec) {}

MethodChannel::~MethodChannel() {
    // If another channel has since installed a handler under the same name, that handler has a
    // different number and stays.
    if (installation_) messenger_->RemoveMessageHandler(name_, installation_);
}

void MethodChannel::InvokeMethod(const std::string& method, EncodableValue arguments,
                                 std::unique_ptr<MethodResult> result) {
    auto bytes = codec_->EncodeMethodCall(MethodCall(method, std::move(arguments)));
    BinaryReply reply;
    // Without a result the reply callback stays empty, and the messenger then posts no reply back
    // at all.
    if (result) {
        // A shared_ptr is used because a std::function needs a copyable callable, which a lambda
        // holding a unique_ptr would not be.
        auto shared = std::shared_ptr<MethodResult>(std::move(result));
        reply = [shared, codec = codec_](const uint8_t* data, size_t size) {
            auto decoded = codec->DecodeReply(data, size);
            // Malformed reply bytes become an error answer, so every reply that arrives still
            // answers the result exactly once. An empty reply is not malformed and arrives as
            // NotImplemented.
            if (!decoded) {
                shared->Error("bad_reply", "the reply could not be decoded");
                return;
            }
            switch (decoded->kind) {
                case MethodReply::Kind::Success:
                    shared->Success(decoded->value);
                    break;
                case MethodReply::Kind::Error:
                    shared->Error(decoded->error_code, decoded->error_message, decoded->value);
                    break;
                case MethodReply::Kind::NotImplemented:
                    shared->NotImplemented();
                    break;
            }
        };
    }
    messenger_->Send(name_, bytes.data(), bytes.size(), std::move(reply));
}

void MethodChannel::SetMethodCallHandler(MethodCallHandler handler) {
    if (!handler) {
        // Zeroing installation_ keeps the destructor from removing the handler a second time.
        if (installation_) messenger_->RemoveMessageHandler(name_, std::exchange(installation_, 0));
        return;
    }
    installation_ =
        messenger_->SetMessageHandler(name_, [handler = std::move(handler), codec = codec_](
                                                 const uint8_t* message, size_t size, MessageReply reply) {
            auto call = codec->DecodeMethodCall(message, size);
            if (!call) {
                // A call that cannot be decoded is answered with the empty "not implemented"
                // reply.
                reply.Send(nullptr, 0);
                return;
            }
            // The result holds a copy of reply that shares the same state, so whichever of the two
            // sends first is the answer that counts.
            auto result = std::make_unique<ReplyResult>(reply, codec);
            try {
                handler(*call, std::move(result));
            } catch (const std::exception& error) {
                // A thrown exception becomes a handler_exception error. If the handler had already
                // answered through its result, this later Send is ignored by the shared reply
                // state.
                auto bytes = codec->EncodeErrorEnvelope("handler_exception", error.what(), EncodableValue());
                reply.Send(bytes.data(), bytes.size());
            } catch (...) {
                auto bytes =
                    codec->EncodeErrorEnvelope("handler_exception", "unknown error", EncodableValue());
                reply.Send(bytes.data(), bytes.size());
            }
        });
}

}  // namespace embedding
