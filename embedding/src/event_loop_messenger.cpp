/*
 * Delivers binary messages between channels as tasks posted on the event loop. Send copies the
 * bytes and posts the delivery, so a handler never runs inside Send. At delivery, the handler
 * installed for the channel gets a MessageReply whose shared State lets exactly one reply reach
 * the sender, also through a posted task. A missing handler, or a reply dropped unanswered, still
 * gives the sender an empty reply. Each installation gets its own number, so a remover can only
 * take out the handler it installed.
 */
#include <embedding/event_loop_messenger.h>

#include <QObject>
#include <QPointer>
#include <atomic>
#include <unordered_map>
#include <vector>

#include "post_task.h"

namespace embedding {

using Bytes = std::vector<uint8_t>;

// Shared by every copy of one MessageReply. The first Send wins; when the last copy goes away
// unanswered, the sender receives an empty reply.
class MessageReply::State {
public:
    State(QObject* context, BinaryReply sender_reply)
        : context_(context), sender_reply_(std::move(sender_reply)) {}

    ~State() {
        // This covers both a channel with no handler and a handler that dropped every copy of its
        // reply without answering.
        if (!answered_.load()) Deliver(nullptr, 0);
    }

    void Send(const uint8_t* reply, size_t size) {
        // The atomic exchange makes the first Send win even across threads; later calls return
        // without effect.
        if (answered_.exchange(true)) return;
        Deliver(reply, size);
    }

    bool Answered() const { return answered_.load(); }

private:
    void Deliver(const uint8_t* reply, size_t size) {
        // Nothing is delivered when there is no sender callback or when the context object has
        // already been destroyed, since the QPointer is then null.
        if (!sender_reply_ || !context_) return;
        // The bytes are copied because the callback runs at a later turn, after the replier's
        // buffer may be gone.
        auto bytes = std::make_shared<Bytes>(reply, reply + size);
        // Moving the callback out is sound because Deliver runs at most once: Send delivers only
        // on the first exchange, and the destructor delivers only if nothing was answered.
        detail::PostTask(context_, [callback = std::move(sender_reply_), bytes] {
            callback(bytes->data(), bytes->size());
        });
    }

    QPointer<QObject> context_;
    BinaryReply sender_reply_;
    std::atomic<bool> answered_{false};
};

void MessageReply::Send(const uint8_t* reply, size_t size) const {
    if (state_) state_->Send(reply, size);
}

bool MessageReply::Answered() const {
    // A reply without state counts as answered, so nothing waits on it.
    return !state_ || state_->Answered();
}

class EventLoopMessenger::Impl {
public:
    QObject context;
    struct Installed {
        BinaryMessageHandler handler;
        uint64_t installation = 0;
    };
    std::unordered_map<std::string, Installed> handlers;
    uint64_t last_installation = 0;

    void Deliver(const std::string& channel, const Bytes& message, BinaryReply sender_reply) {
        // The state is made before the lookup so that an empty reply is still posted when it goes
        // out of scope on the early return.
        auto state = std::make_shared<MessageReply::State>(&context, std::move(sender_reply));
        auto it = handlers.find(channel);
        if (it == handlers.end() || !it->second.handler) return;  // the state's destructor answers empty
        // A copy, so that the handler may replace or remove itself while it runs.
        BinaryMessageHandler handler = it->second.handler;
        handler(message.data(), message.size(), MessageReply(std::move(state)));
    }
};

EventLoopMessenger::EventLoopMessenger() : impl_(std::make_unique<Impl>()) {}

EventLoopMessenger::~EventLoopMessenger() = default;

void EventLoopMessenger::Send(const std::string& channel, const uint8_t* message, size_t size,
                              BinaryReply reply) {
    auto bytes = std::make_shared<Bytes>(message, message + size);
    Impl* impl = impl_.get();
    // The channel name and the shared bytes are captured by value, so later changes by the caller
    // do not affect the delivery.
    detail::PostTask(&impl_->context, [impl, channel, bytes, reply = std::move(reply)]() mutable {
        impl->Deliver(channel, *bytes, std::move(reply));
    });
}

uint64_t EventLoopMessenger::SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) {
    // An empty handler removes whatever is installed on the channel. It returns 0, which never
    // names an installation because numbers start at 1.
    if (!handler) {
        impl_->handlers.erase(channel);
        return 0;
    }
    // For example, the first installation returns 1 and the next returns 2. Replacing a channel's
    // handler gives it a new number, so a later remove with the old number leaves the new handler
    // in place.
    const uint64_t installation = ++impl_->last_installation;
    impl_->handlers[channel] = Impl::Installed{std::move(handler), installation};
    return installation;
}

void EventLoopMessenger::RemoveMessageHandler(const std::string& channel, uint64_t installation) {
    auto it = impl_->handlers.find(channel);
    if (it != impl_->handlers.end() && it->second.installation == installation) impl_->handlers.erase(it);
}

bool EventLoopMessenger::HasHandler(const std::string& channel) const {
    return impl_->handlers.count(channel) != 0;
}

}  // namespace embedding
