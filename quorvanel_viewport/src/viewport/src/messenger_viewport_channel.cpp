/*
 * Implements ViewportChannel on the engine's method channel. Each invoke sends the call at once
 * and hands three reply callbacks a shared PendingReply. The coroutine then awaits that reply, so
 * an answer that arrives before or after it suspends is handled the same way. Plug-in errors and
 * unanswered calls both come back as ViewportCallError.
 */
#include "viewport/viewport_channel.h"

#include "pending_reply.h"

#include <embedding/method_channel.h>

#include <limits>

namespace qv {
namespace {

class MessengerViewportChannel final : public ViewportChannel {
public:
    explicit MessengerViewportChannel(embedding::BinaryMessenger* messenger)
        : channel_(messenger, kViewportChannelName) {}

    QCoro::Task<embedding::EncodableValue> invoke(std::string method, embedding::EncodableMap arguments) override {
        // Shared by the three callbacks and the awaiter, so it lives until both sides are done; a
        // reply that arrives before the co_await is stored here and read without suspending.
        auto reply = std::make_shared<detail::PendingReply>();
        channel_.InvokeMethod(
            method, embedding::EncodableValue(std::move(arguments)),
            std::make_unique<embedding::MethodResultFunctions>(
                [reply](const embedding::EncodableValue& value) { reply->succeed(value); },
                [reply](const std::string& code, const std::string& message, const embedding::EncodableValue&) {
                    // The error's details value is dropped; only the code and message reach the
                    // caller.
                    reply->fail(std::make_exception_ptr(ViewportCallError(code, message)));
                },
                [reply, method] {
                    // A call that no handler answers still completes, as a ViewportCallError with
                    // code not_implemented that names the method.
                    reply->fail(std::make_exception_ptr(
                        ViewportCallError("not_implemented", "no handler answered \"" + method + "\"")));
                }));
        // A named awaiter: GCC 12 mishandles braced temporaries inside co_await expressions.
        detail::PendingReplyAwaiter awaiter{reply};
        co_return co_await awaiter;
    }

private:
    embedding::MethodChannel channel_;
};

}  // namespace

std::shared_ptr<ViewportChannel> makeMessengerViewportChannel(embedding::BinaryMessenger* messenger) {
    return std::make_shared<MessengerViewportChannel>(messenger);
}

embedding::EncodableValue encodeInteger(std::int64_t value) {
    // Example: 5 and -2147483648 go as 32-bit values; 2147483648 goes as a 64-bit value.
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
        return embedding::EncodableValue(std::int32_t(value));
    return embedding::EncodableValue(value);
}

}  // namespace qv
