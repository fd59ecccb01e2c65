#pragma once

#include "pending_reply.h"
#include "viewport/viewport_channel.h"
#include "viewport/viewport_types.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <optional>
#include <set>

namespace qv::testing {

using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;

// A scripted viewport channel: records every call and answers it through `responder`, at once, or
// leaves it waiting for `answer` when no responder is set.
class FakeViewportChannel : public ViewportChannel {
public:
    struct Call {
        std::string method;
        EncodableMap arguments;
        std::shared_ptr<detail::PendingReply> reply;
    };

    std::function<EncodableValue(const std::string& method, const EncodableMap& arguments)> responder;
    // Methods whose calls wait for `answer` even with a responder.
    std::set<std::string> held;
    // Answers through the event loop, as the plug-in's replies arrive, instead of inside the call: a
    // caller's loop over many calls then gives the event loop a turn between them, as it does live.
    bool answerLater = false;
    std::vector<Call> calls;

    QCoro::Task<EncodableValue> invoke(std::string method, EncodableMap arguments) override {
        // Named values only: GCC 12 destroys braced temporaries inside coroutines twice.
        auto reply = std::make_shared<detail::PendingReply>();
        Call call;
        call.method = method;
        call.arguments = arguments;
        call.reply = reply;
        calls.push_back(std::move(call));
        if (responder && !held.count(method)) {
            auto respond = [responder = responder, method, arguments, reply] {
                try {
                    reply->succeed(responder(method, arguments));
                } catch (...) {
                    reply->fail(std::current_exception());
                }
            };
            if (answerLater)
                QTimer::singleShot(0, std::move(respond));
            else
                respond();
        }
        detail::PendingReplyAwaiter awaiter{reply};
        co_return co_await awaiter;
    }

    void answer(std::size_t index, EncodableValue value) { calls.at(index).reply->succeed(std::move(value)); }

    // The indexes of the "query" calls of this kind, in the order they were made.
    std::vector<std::size_t> queriesOf(std::int32_t kind) const {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].method == "query" && argument(i, "kind") == EncodableValue(kind)) found.push_back(i);
        return found;
    }

    std::vector<std::string> methods() const {
        std::vector<std::string> names;
        for (const Call& c : calls) names.push_back(c.method);
        return names;
    }
    const EncodableValue& argument(std::size_t index, const char* name) const {
        static const EncodableValue missing;
        const auto& args = calls.at(index).arguments;
        auto it = args.find(EncodableValue(std::string(name)));
        return it == args.end() ? missing : it->second;
    }
};

// The plug-in's answers for a live viewport with texture id 7.
inline EncodableValue liveViewportReply(const std::string& method, const EncodableMap&) {
    if (method == "create") return EncodableMap{{EncodableValue("textureId"), EncodableValue(std::int32_t(7))},
                                                {EncodableValue("backend"), EncodableValue("opengl")}};
    return EncodableValue();
}

// The plug-in's answer to a loop projection (query kind 5): one loop per entry, each with its screen
// points.
inline EncodableValue projectedLoopsReply(const std::vector<std::vector<ScreenPoint>>& loops) {
    std::vector<double> values{double(loops.size())};
    for (const auto& loop : loops) values.push_back(double(loop.size()));
    for (const auto& loop : loops)
        for (const ScreenPoint& p : loop) values.insert(values.end(), p.begin(), p.end());
    return EncodableValue(values);
}

// The plug-in's answer to "loadPackage": the package's part and triangle counts and its load time.
inline EncodableValue loadPackageReply(std::int32_t objects, std::int32_t triangles, double loadMs) {
    return EncodableMap{{EncodableValue("objects"), EncodableValue(objects)},
                        {EncodableValue("triangles"), EncodableValue(triangles)},
                        {EncodableValue("loadMs"), EncodableValue(loadMs)}};
}

// Runs a task to its end on the event loop and returns its value or rethrows its exception.
template <typename T>
T awaitTask(QCoro::Task<T> task) {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                result = true;
            } else {
                result = co_await std::move(t);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    runner(std::move(task));
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (error) std::rethrow_exception(error);
    if (!done) throw std::runtime_error("task did not finish");
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace qv::testing
