#pragma once

// The app's side of the viewport channel for the plug-in tests: send a call, wait for its reply on the
// event loop, and look at what came back.

#include <embedding/encodable_value.h>
#include <embedding/method_channel.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace channeltest {

using embedding::EncodableMap;
using embedding::EncodableValue;

// Runs the event loop until done() holds or ms milliseconds have passed; returns done().
template <typename Pred>
bool RunUntil(Pred done, int ms, int slice_ms = 5) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, slice_ms);
    return done();
}

struct Reply {
    bool done = false;
    enum Kind { Success, Error, NotImplemented } kind = Success;
    EncodableValue value;  // the success value, or the error's details
    std::string code, message;

    bool ok() const { return done && kind == Success; }
    std::string Describe() const {
        if (!done) return "no reply";
        if (kind == NotImplemented) return "not implemented";
        return kind == Error ? code + ": " + message : "success";
    }
};

// A map value with text keys.
inline EncodableValue Map(std::initializer_list<std::pair<const char*, EncodableValue>> items) {
    EncodableMap map;
    for (const auto& [key, value] : items) map[EncodableValue(key)] = value;
    return EncodableValue(map);
}

// Sends the call; the reply fills in later, on the event loop.
inline std::shared_ptr<Reply> Send(embedding::MethodChannel& client, const std::string& method,
                                   EncodableValue args) {
    auto reply = std::make_shared<Reply>();
    client.InvokeMethod(method, std::move(args),
                        std::make_unique<embedding::MethodResultFunctions>(
                            [reply](const EncodableValue& v) {
                                reply->done = true;
                                reply->value = v;
                            },
                            [reply](const std::string& code, const std::string& message, const EncodableValue& d) {
                                reply->done = true;
                                reply->kind = Reply::Error;
                                reply->code = code;
                                reply->message = message;
                                reply->value = d;
                            },
                            [reply] {
                                reply->done = true;
                                reply->kind = Reply::NotImplemented;
                            }));
    return reply;
}

}  // namespace channeltest
