#pragma once

// A named method channel over a binary messenger with the standard method codec. The app uses one to
// call a plug-in (InvokeMethod); a plug-in uses one to serve calls (SetMethodCallHandler).
// Thread: UI thread. Calls and replies arrive asynchronously through the event loop.
//
// Errors: a handler must answer through its result and never throw; an exception that escapes a
// handler is caught and answered as the error "handler_exception". A message that does not decode
// is answered with an empty (not implemented) reply.

#include <embedding/binary_messenger.h>
#include <embedding/export.h>
#include <embedding/method_result.h>
#include <embedding/standard_codec.h>

#include <functional>
#include <memory>
#include <string>

namespace embedding {

using MethodCallHandler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;

class EMBEDDING_EXPORT MethodChannel {
public:
    // The messenger must outlive the channel; the codec is the process-wide instance.
    MethodChannel(BinaryMessenger* messenger, std::string name,
                  const StandardMethodCodec* codec = &StandardMethodCodec::GetInstance());
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;
    // Removes the handler this channel installed (unless another channel of the same name has
    // installed its own since), so the messenger never calls into a destroyed owner.
    ~MethodChannel();

    const std::string& name() const { return name_; }

    // Sends the call; result (may be null) receives the decoded reply later. An empty reply (no handler
    // on the channel, or the handler's not-implemented answer) becomes NotImplemented; bytes that do
    // not decode become the error "bad_reply".
    void InvokeMethod(const std::string& method, EncodableValue arguments,
                      std::unique_ptr<MethodResult> result = nullptr);

    // Installs the handler for incoming calls, replacing any handler of the channel's name. An empty
    // handler removes the one this channel installed; a handler that another channel of the same name
    // installed since stays.
    void SetMethodCallHandler(MethodCallHandler handler);

private:
    BinaryMessenger* messenger_;
    std::string name_;
    const StandardMethodCodec* codec_;
    uint64_t installation_ = 0;  // the messenger's number for the handler installed here, 0 for none
};

}  // namespace embedding
