#pragma once

// The binary messenger: named channels that carry byte messages between the app and the plug-ins of
// one engine. Thread: UI thread only (the thread that runs the Qt event loop); every delivery is
// asynchronous, through that event loop, never inside the Send or Reply call.

#include <embedding/export.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace embedding {

// Called once with the receiver's reply bytes. An empty reply (size 0) means that nobody handled the
// message, or that the handler answered "not implemented".
using BinaryReply = std::function<void(const uint8_t* reply, size_t size)>;

// The receiving side's answer to one message. Copies share one answer: the first Send counts, later
// ones are ignored. When every copy is gone without an answer the sender gets an empty reply, so a
// sender never waits forever.
class EMBEDDING_EXPORT MessageReply {
public:
    class State;
    explicit MessageReply(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void Send(const uint8_t* reply, size_t size) const;
    bool Answered() const;

private:
    std::shared_ptr<State> state_;
};

using BinaryMessageHandler = std::function<void(const uint8_t* message, size_t size, MessageReply reply)>;

class EMBEDDING_EXPORT BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;

    // Copies the message and delivers it to the channel's handler at a later turn of the event loop.
    // reply (may be empty) is called later with the handler's answer; it is dropped unanswered only
    // when the messenger is destroyed first.
    virtual void Send(const std::string& channel, const uint8_t* message, size_t size,
                      BinaryReply reply = nullptr) = 0;

    // Installs the channel's handler, replacing any earlier one, and returns a number naming this
    // installation (never 0). An empty handler removes whatever handler the channel has and returns 0.
    virtual uint64_t SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) = 0;

    // Removes the channel's handler only while it is the one that `installation` names: an owner
    // clears its own handler without touching one that somebody else installed over it since.
    virtual void RemoveMessageHandler(const std::string& channel, uint64_t installation) = 0;
};

}  // namespace embedding
