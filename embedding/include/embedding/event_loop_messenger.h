#pragma once

// The engine's binary messenger: delivers messages and replies through the Qt event loop of the
// thread that created it (the UI thread). Destroying it drops every delivery still queued and every
// handler.

#include <embedding/binary_messenger.h>
#include <embedding/export.h>

#include <memory>

namespace embedding {

class EMBEDDING_EXPORT EventLoopMessenger final : public BinaryMessenger {
public:
    EventLoopMessenger();
    ~EventLoopMessenger() override;

    void Send(const std::string& channel, const uint8_t* message, size_t size,
              BinaryReply reply = nullptr) override;
    uint64_t SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) override;
    void RemoveMessageHandler(const std::string& channel, uint64_t installation) override;

    // Whether a handler is installed on the channel (tests use it to see a handler cleared).
    bool HasHandler(const std::string& channel) const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace embedding
