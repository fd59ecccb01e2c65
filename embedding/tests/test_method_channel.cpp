/*
 * Tests the method channel built on the event-loop messenger, where a client and a server
 * MethodChannel share one channel name and exchange encoded calls and replies through the Qt event
 * loop. Each test installs a handler on a server channel and invokes through the fixture's client
 * with a MethodResult that records into a shared Outcome. RunUntil then pumps events until the
 * reply has arrived. The tests cover value round trips, asynchronous delivery on the test thread,
 * exactly-once answers, handler ownership on replacement and destruction, and dropping of queued
 * work. The last test uses a bare messenger to show that queued deliveries are discarded with it.
 */
#include <embedding/event_loop_messenger.h>
#include <embedding/method_channel.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <thread>

namespace embedding {
namespace {

// Used by the client channel, the server channels and the raw messenger calls alike; the two ends
// only need to agree on the name.
constexpr const char* kChannel = "quenmoor_test/channel";

// Runs the event loop until done() or two seconds have passed.
template <typename Pred>
bool RunUntil(Pred done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Checking again after the loop returns true if the predicate became true during the last
    // pass, even when the timer has run out.
    return done();
}

// What a client saw of one call.
struct Outcome {
    // Counts every callback invocation, so a duplicate reply shows up as 2 instead of silently
    // overwriting the first.
    int answers = 0;
    // Starts as NotImplemented, so tests must also look at answers to tell "no reply yet" from a
    // real not-implemented reply.
    MethodReply::Kind kind = MethodReply::Kind::NotImplemented;
    EncodableValue value;
    std::string code, message;
    // Records where the callback ran; tests compare it with the test thread to show replies are
    // delivered on the event loop's thread.
    std::thread::id thread;
};

// Each of the three callbacks writes into the same Outcome. The captured shared_ptr keeps the
// Outcome alive inside the result, and the test keeps its own copy to read after the reply. The
// error callback stores its details in value, so value holds either the success payload or the
// error details.
std::unique_ptr<MethodResult> Record(std::shared_ptr<Outcome> out) {
    return std::make_unique<MethodResultFunctions>(
        [out](const EncodableValue& v) {
            ++out->answers;
            out->kind = MethodReply::Kind::Success;
            out->value = v;
            out->thread = std::this_thread::get_id();
        },
        [out](const std::string& code, const std::string& message, const EncodableValue& details) {
            ++out->answers;
            out->kind = MethodReply::Kind::Error;
            out->code = code;
            out->message = message;
            out->value = details;
            out->thread = std::this_thread::get_id();
        },
        [out] {
            ++out->answers;
            out->kind = MethodReply::Kind::NotImplemented;
            out->thread = std::this_thread::get_id();
        });
}

// Builds one map with each value kind the channel must carry: int32 and int64 of the same number,
// typed lists beside a plain list of doubles, bytes, null, non-ASCII text and a nested map. Two
// calls give equal values, so it serves as its own expected result.
EncodableValue EveryKind() {
    EncodableMap nested;
    nested[EncodableValue("ad")] = EncodableValue("Güverte İskele şğü");
    // 1 << 33 is 8589934592, beyond int32 range, so this key only round-trips if it stays an
    // int64.
    nested[EncodableValue(int64_t(1) << 33)] = EncodableValue(std::vector<int64_t>{1, -2});
    EncodableMap map;
    map[EncodableValue("null")] = EncodableValue();
    map[EncodableValue("bool")] = EncodableValue(true);
    map[EncodableValue("i32")] = EncodableValue(int32_t(-7));
    map[EncodableValue("i64")] = EncodableValue(int64_t(-7));
    map[EncodableValue("f64")] = EncodableValue(2.5);
    map[EncodableValue("bytes")] = EncodableValue(std::vector<uint8_t>{1, 2, 3});
    // The repeated 5 checks that typed lists keep duplicates and order.
    map[EncodableValue("ids")] = EncodableValue(std::vector<int32_t>{0, -3, 5, 5});
    map[EncodableValue("planes")] = EncodableValue(std::vector<double>{0, 0, 1, -0.5});
    map[EncodableValue("plain")] = EncodableValue(EncodableList{EncodableValue(0.0), EncodableValue(1.0)});
    map[EncodableValue("nested")] = EncodableValue(nested);
    return EncodableValue(map);
}

// The client is constructed from &messenger, so messenger must be declared first: members are
// built in declaration order and destroyed in reverse, which keeps the messenger alive for the
// client's whole life.
class MethodChannelTest : public ::testing::Test {
protected:
    EventLoopMessenger messenger;
    MethodChannel client{&messenger, kChannel};
};

TEST_F(MethodChannelTest, RoundTripPreservesEveryValueKind) {
    MethodChannel server(&messenger, kChannel);
    EncodableValue received;
    std::string method;
    // Echoes the arguments back unchanged, so a loss in either direction shows up in received or
    // in out->value.
    server.SetMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        method = call.method_name();
        received = call.arguments();
        result->Success(call.arguments());
    });
    auto out = std::make_shared<Outcome>();
    client.InvokeMethod("echo", EveryKind(), Record(out));
    ASSERT_TRUE(RunUntil([&] { return out->answers > 0; }));
    EXPECT_EQ(method, "echo");
    EXPECT_EQ(received, EveryKind());
    EXPECT_EQ(out->kind, MethodReply::Kind::Success);
    EXPECT_EQ(out->value, EveryKind());
    // These checks pin the variant alternative of single entries, so a codec that widened int32 to
    // int64 or turned a typed list into a plain list fails here.
    EXPECT_TRUE(std::holds_alternative<int32_t>(*out->value.Find("i32")));
    EXPECT_TRUE(std::holds_alternative<int64_t>(*out->value.Find("i64")));
    EXPECT_TRUE(std::holds_alternative<std::vector<double>>(*out->value.Find("planes")));
    EXPECT_TRUE(std::holds_alternative<EncodableList>(*out->value.Find("plain")));
}

TEST_F(MethodChannelTest, DeliveryIsAsynchronousOnTheUiThreadAndRepliesFollowAnswerOrder) {
    MethodChannel server(&messenger, kChannel);
    std::vector<std::unique_ptr<MethodResult>> held;
    std::thread::id handler_thread;
    // The handler keeps each result instead of answering, so the test decides when, and in what
    // order, replies are sent.
    server.SetMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
        handler_thread = std::this_thread::get_id();
        held.push_back(std::move(result));
    });
    std::vector<int> order;
    std::vector<std::shared_ptr<Outcome>> outs;
    for (int i = 0; i < 3; ++i) {
        auto out = std::make_shared<Outcome>();
        outs.push_back(out);
        // Each success callback appends the integer it received; the error and not-implemented
        // callbacks are null because only Success is sent.
        client.InvokeMethod("later", EncodableValue(int32_t(i)),
                            std::make_unique<MethodResultFunctions>(
                                [&order, out](const EncodableValue& v) {
                                    ++out->answers;
                                    out->thread = std::this_thread::get_id();
                                    order.push_back(std::get<int32_t>(v));
                                },
                                nullptr, nullptr));
    }
    // Right after three InvokeMethod calls no handler has run, which shows calls are queued on the
    // event loop rather than dispatched inline.
    EXPECT_TRUE(held.empty()) << "a call was delivered inside InvokeMethod";
    ASSERT_TRUE(RunUntil([&] { return held.size() == 3; }));
    // The handler ran on the same thread as the test, the one pumping the event loop.
    EXPECT_EQ(handler_thread, std::this_thread::get_id());
    // Answer the calls last first: replies arrive in the order of answering.
    held[2]->Success(EncodableValue(int32_t(2)));
    held[0]->Success(EncodableValue(int32_t(0)));
    held[1]->Success(EncodableValue(int32_t(1)));
    EXPECT_TRUE(order.empty()) << "a reply was delivered inside Success";
    ASSERT_TRUE(RunUntil([&] { return order.size() == 3; }));
    // Answered as 2, then 0, then 1, so the order {2, 0, 1} shows that replies follow the order of
    // answering, not of invocation.
    EXPECT_EQ(order, (std::vector<int>{2, 0, 1}));
    for (const auto& out : outs) {
        EXPECT_EQ(out->answers, 1);
        EXPECT_EQ(out->thread, std::this_thread::get_id());
    }
}

TEST_F(MethodChannelTest, EachCallIsAnsweredExactlyOnce) {
    MethodChannel server(&messenger, kChannel);
    // One handler covers each way a call can end: answering three times, an error with details,
    // dropping the result, throwing, and plain not-implemented.
    server.SetMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        if (call.method_name() == "twice") {
            result->Success(EncodableValue(int32_t(1)));
            result->Error("late", "ignored");
            result->NotImplemented();
        } else if (call.method_name() == "error") {
            result->Error("bad_args", "dx/dy required", EncodableValue(int32_t(3)));
        } else if (call.method_name() == "dropped") {
            // Result destroyed unanswered: the caller must still hear back.
        } else if (call.method_name() == "throws") {
            // The rows below expect this exception to reach the caller as an error with code
            // handler_exception and the exception text as message.
            throw std::runtime_error("boom");
        } else {
            result->NotImplemented();
        }
    });
    struct Row {
        const char* method;
        MethodReply::Kind kind;
        std::string code;
    };
    // Each row gives the only reply kind and code the caller may see. "twice" must end as Success
    // because the first answer counts and the later Error and NotImplemented are ignored.
    const std::vector<Row> rows = {
        {"twice", MethodReply::Kind::Success, ""},
        {"error", MethodReply::Kind::Error, "bad_args"},
        {"dropped", MethodReply::Kind::NotImplemented, ""},
        {"throws", MethodReply::Kind::Error, "handler_exception"},
        {"unknown", MethodReply::Kind::NotImplemented, ""},
    };
    std::vector<std::shared_ptr<Outcome>> outs;
    for (const auto& row : rows) {
        outs.push_back(std::make_shared<Outcome>());
        client.InvokeMethod(row.method, EncodableValue(), Record(outs.back()));
    }
    // Waits until every call has at least one answer; the duplicate check follows after more event
    // processing.
    ASSERT_TRUE(RunUntil([&] {
        for (auto& out : outs)
            if (out->answers == 0) return false;
        return true;
    }));
    // Let any duplicate reply that might have been queued arrive.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].method);
        // Exactly one answer per call catches the extra answers from "twice" and any second reply
        // sent for a dropped result.
        EXPECT_EQ(outs[i]->answers, 1);
        EXPECT_EQ(outs[i]->kind, rows[i].kind);
        EXPECT_EQ(outs[i]->code, rows[i].code);
    }
    // Index 1 is the "error" row and index 3 the "throws" row, following the order of rows.
    EXPECT_EQ(outs[1]->message, "dx/dy required");
    EXPECT_EQ(outs[1]->value, EncodableValue(int32_t(3)));
    EXPECT_EQ(outs[3]->message, "boom");
}

TEST_F(MethodChannelTest, HandlerIsClearedWhenTheServingChannelIsDestroyed) {
    int calls = 0;
    {
        // The server lives only in this block, so its destructor runs before the call is made.
        MethodChannel server(&messenger, kChannel);
        server.SetMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
            ++calls;
            result->Success();
        });
        EXPECT_TRUE(messenger.HasHandler(kChannel));
    }
    // The messenger holds the handler only while the channel that installed it exists.
    EXPECT_FALSE(messenger.HasHandler(kChannel));
    auto out = std::make_shared<Outcome>();
    client.InvokeMethod("any", EncodableValue(), Record(out));
    ASSERT_TRUE(RunUntil([&] { return out->answers > 0; }));
    EXPECT_EQ(calls, 0);
    // With no handler the caller still gets a reply, and it is NotImplemented rather than silence.
    EXPECT_EQ(out->kind, MethodReply::Kind::NotImplemented);
}

TEST_F(MethodChannelTest, AChannelClearsOnlyTheHandlerItInstalled) {
    // Returns a handler that counts its calls into the given int and answers Success.
    auto serve = [](int* calls) {
        return [calls](const MethodCall&, std::unique_ptr<MethodResult> result) {
            ++*calls;
            result->Success();
        };
    };
    // Makes one call, waits for its reply and returns the kind, so each check below is a full
    // round trip.
    auto call = [&] {
        auto out = std::make_shared<Outcome>();
        client.InvokeMethod("any", EncodableValue(), Record(out));
        EXPECT_TRUE(RunUntil([&] { return out->answers > 0; }));
        return out->kind;
    };
    int first_calls = 0, second_calls = 0;
    auto first = std::make_unique<MethodChannel>(&messenger, kChannel);
    auto second = std::make_unique<MethodChannel>(&messenger, kChannel);
    first->SetMethodCallHandler(serve(&first_calls));
    // Both channels use the same name, so the second handler replaces the first in the messenger.
    second->SetMethodCallHandler(serve(&second_calls));

    // The first channel's handler was replaced: removing it, or destroying its channel, leaves the
    // second one serving.
    first->SetMethodCallHandler(nullptr);
    EXPECT_EQ(call(), MethodReply::Kind::Success);
    first.reset();
    EXPECT_EQ(call(), MethodReply::Kind::Success);
    // Both calls reached the second handler, so first_calls stays 0 and second_calls is 2.
    EXPECT_EQ(first_calls, 0);
    EXPECT_EQ(second_calls, 2);

    // The owner of the current handler does remove it.
    second->SetMethodCallHandler(nullptr);
    // Clearing the handler from the channel that owns it removes the messenger's entry, and calls
    // then get NotImplemented.
    EXPECT_FALSE(messenger.HasHandler(kChannel));
    EXPECT_EQ(call(), MethodReply::Kind::NotImplemented);
    // Installing again and being destroyed clears it too.
    second->SetMethodCallHandler(serve(&second_calls));
    EXPECT_TRUE(messenger.HasHandler(kChannel));
    second.reset();
    EXPECT_FALSE(messenger.HasHandler(kChannel));
}

TEST_F(MethodChannelTest, ACallQueuedBeforeTheServerGoesAwayIsNotDeliveredToIt) {
    auto out = std::make_shared<Outcome>();
    int calls = 0;
    {
        MethodChannel server(&messenger, kChannel);
        server.SetMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
            ++calls;
            result->Success();
        });
        // The call is queued while the server exists; the server is destroyed at the end of this
        // block, before the event loop delivers anything.
        client.InvokeMethod("any", EncodableValue(), Record(out));
    }
    ASSERT_TRUE(RunUntil([&] { return out->answers > 0; }));
    // The destroyed server's handler never runs, and the caller still receives a NotImplemented
    // reply.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(out->kind, MethodReply::Kind::NotImplemented);
}

TEST_F(MethodChannelTest, AMessageThatDoesNotDecodeGetsAnEmptyReply) {
    MethodChannel server(&messenger, kChannel);
    int calls = 0;
    server.SetMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
        ++calls;
        result->Success();
    });
    // Bytes the method codec cannot decode as a call.
    const uint8_t garbage[] = {0xEE, 1, 2};
    int replies = 0;
    // Starts at 99 so a reply of size 0 can be told apart from no reply having been seen.
    size_t reply_size = 99;
    messenger.Send(kChannel, garbage, sizeof garbage, [&](const uint8_t*, size_t size) {
        ++replies;
        reply_size = size;
    });
    ASSERT_TRUE(RunUntil([&] { return replies > 0; }));
    EXPECT_EQ(calls, 0);
    // An empty reply is what the method codec decodes as NotImplemented, so the caller still hears
    // back, and the handler was never called.
    EXPECT_EQ(reply_size, 0u);
}

TEST(EventLoopMessenger, QueuedDeliveriesAreDroppedWithTheMessenger) {
    int replies = 0;
    int handled = 0;
    {
        // A bare messenger, no channels: this checks the messenger's own queue.
        EventLoopMessenger messenger;
        messenger.SetMessageHandler(kChannel, [&](const uint8_t*, size_t, MessageReply reply) {
            ++handled;
            reply.Send(nullptr, 0);
        });
        const uint8_t byte = 0;
        // Both the delivery to the handler and its reply stay queued until events are processed,
        // which happens only after the messenger is gone.
        messenger.Send(kChannel, &byte, 1, [&](const uint8_t*, size_t) { ++replies; });
    }
    // Pumping after destruction must run neither the handler nor the reply callback.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(replies, 0);
}

}  // namespace
}  // namespace embedding
