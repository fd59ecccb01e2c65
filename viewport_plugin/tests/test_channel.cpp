#include <embedding/event_loop_messenger.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <limits>

#include "channel_client.h"
#include "fake_renderer.h"
#include "quorvanel_viewport_plugin.h"

namespace quorvanel {
namespace {

using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;

using channeltest::Map;
using channeltest::Reply;

// Replies and log lines come within this time.
template <typename Pred>
bool RunUntil(Pred done, int ms = 3000) {
    // Returns false when the predicate did not become true within ms milliseconds; callers turn
    // that into a test failure through EXPECT or ASSERT.
    return channeltest::RunUntil(done, ms);
}

// Runs the event loop until the renderer log holds the line at or after position from.
bool SeeLine(const std::string& line, size_t from = 0) {
    // A fresh copy of the log is taken on every poll because the render thread keeps appending;
    // starting at from ignores earlier copies of the same line, such as the frame_all of a
    // previous flush.
    return RunUntil([&] {
        auto log = fake::Log();
        for (size_t i = from; i < log.size(); ++i)
            if (log[i] == line) return true;
        return false;
    });
}

class ViewportChannelTest : public ::testing::Test {
protected:
    ViewportChannelTest() {
        // Reset runs before the plug-in exists, so the log and counters such as live_renderers
        // start from zero for this test.
        fake::Reset();
        plugin = std::make_unique<QuorvanelViewportPlugin>(&registrar, &fake::Api());
    }
    // The plug-in goes first, while the messenger and texture registrar it was built with still
    // exist.
    ~ViewportChannelTest() override { plugin.reset(); }

    std::shared_ptr<Reply> Send(const std::string& method, EncodableValue args) {
        // Returns at once; the shared Reply is filled in only when the event loop delivers the
        // answer, which lets tests hold creation or picks and check that no reply came yet.
        return channeltest::Send(client, method, std::move(args));
    }

    Reply Call(const std::string& method, EncodableValue args) {
        auto reply = Send(method, std::move(args));
        // A missing reply is reported with the method name, and the unfilled reply is still
        // returned, so the caller's own checks fail instead of crashing.
        EXPECT_TRUE(RunUntil([&] { return reply->done; })) << method << " got no reply";
        return *reply;
    }

    // Adds "textureId" to a map of arguments.
    EncodableValue WithId(int64_t id, EncodableValue args = EncodableValue(EncodableMap{})) {
        // The arguments must already be a map, or std::get throws; every caller passes one. An
        // existing textureId entry is overwritten.
        std::get<EncodableMap>(args)[EncodableValue("textureId")] = EncodableValue(id);
        return args;
    }

    int64_t CreateViewport(int width = 64, int height = 32) {
        // Width and height are sent as int32 values.
        Reply reply = Call("create", Map({{"width", EncodableValue(int32_t(width))},
                                          {"height", EncodableValue(int32_t(height))}}));
        EXPECT_EQ(reply.kind, Reply::Success) << reply.code << " " << reply.message;
        // A missing or non-int64 textureId yields -1, which any later call answers with
        // no_viewport.
        const EncodableValue* id = reply.value.Find("textureId");
        EXPECT_TRUE(id && std::holds_alternative<int64_t>(*id));
        return id ? std::get<int64_t>(*id) : -1;
    }

    // The renderer calls logged since `from`, once the render thread has run everything posted so far.
    std::vector<std::string> CallsAfter(size_t from, int64_t id) {
        // The frame gate is opened first so a test that held frames cannot stall the flush.
        fake::OpenRender(true);
        // frameAll is posted after everything sent before it; once its frame_all line appears, the
        // render thread has logged all earlier calls, given that it runs posted work in order.
        EXPECT_EQ(Call("frameAll", WithId(id)).kind, Reply::Success);
        EXPECT_TRUE(SeeLine("frame_all", from));
        auto log = fake::Log();
        std::vector<std::string> calls;
        for (size_t i = from; i < log.size(); ++i)
            if (log[i] != "frame_all") calls.push_back(log[i]);
        return calls;
    }

    // Delivers channel messages through the event loop, which is why replies need RunUntil.
    embedding::EventLoopMessenger messenger;
    // Receives the frames; tests also use it to refuse texture registration.
    embedding::TextureRegistrar textures;
    embedding::PluginRegistrar registrar{"QuorvanelViewportPluginCApi", &messenger, &textures};
    // The test's end of the channel the plug-in serves.
    embedding::MethodChannel client{&messenger, "quorvanel/viewport"};
    std::unique_ptr<QuorvanelViewportPlugin> plugin;
};

// Every row is a malformed call that must fail with bad_args and the row's message; the viewport
// is created first so that the failures come from argument checks and not from lookup.
TEST_F(ViewportChannelTest, EveryBadArgumentRowFailsAndPostsNothing) {
    const int64_t id = CreateViewport();
    struct Row {
        const char* name;
        const char* method;
        EncodableValue args;
        const char* message;
    };
    // The NaN rows show that NaN fails a numeric check instead of being converted.
    const EncodableValue nan(std::numeric_limits<double>::quiet_NaN());
    // Rows cover range limits (sizes 1..16384, object ids from 1 up), wrong types (a string for a
    // number, a plain list or Float32List where a Float64List is required) and absent keys. For
    // example resize width 0.5 is truncated to 0 and fails the size check like 0, and 6 or 28
    // plane values fail because they are not 4 per plane up to 6 planes.
    const std::vector<Row> rows = {
        {"create height 0", "create", Map({{"width", EncodableValue(800)}, {"height", EncodableValue(0)}}),
         "width/height must be in 1..16384"},
        {"create width above range", "create",
         Map({{"width", EncodableValue(16385)}, {"height", EncodableValue(10)}}),
         "width/height must be in 1..16384"},
        {"create width a string", "create", Map({{"width", "10"}, {"height", EncodableValue(10)}}),
         "width/height must be in 1..16384"},
        {"resize width 0.5 truncates to 0", "resize",
         Map({{"width", EncodableValue(0.5)}, {"height", EncodableValue(10)}}),
         "width/height must be in 1..16384"},
        {"resize NaN", "resize", Map({{"width", nan}, {"height", EncodableValue(10)}}),
         "width/height must be in 1..16384"},
        {"orbit without dy", "orbit", Map({{"dx", EncodableValue(1.0)}}), "dx/dy required"},
        {"pan with a string", "pan", Map({{"dx", EncodableValue(1.0)}, {"dy", "2"}}), "dx/dy required"},
        {"zoom", "zoom", Map({}), "factor required"},
        {"cameraOp", "cameraOp", Map({{"a", EncodableValue(1.0)}}), "op required"},
        {"frameSphere without radius", "frameSphere",
         Map({{"x", EncodableValue(0.0)}, {"y", EncodableValue(0.0)}, {"z", EncodableValue(0.0)}}),
         "x/y/z/radius required"},
        {"planes absent", "setSectionPlanes", Map({}),
         "planes must be a Float64List of 4 values per plane (max 6)"},
        {"planes of 6 values", "setSectionPlanes",
         Map({{"planes", EncodableValue(std::vector<double>(6, 0.0))}}),
         "planes must be a Float64List of 4 values per plane (max 6)"},
        {"planes of 28 values", "setSectionPlanes",
         Map({{"planes", EncodableValue(std::vector<double>(28, 0.0))}}),
         "planes must be a Float64List of 4 values per plane (max 6)"},
        {"planes as a plain list", "setSectionPlanes",
         Map({{"planes", EncodableValue(EncodableList(4, EncodableValue(0.0)))}}),
         "planes must be a Float64List of 4 values per plane (max 6)"},
        {"planes as a Float32List", "setSectionPlanes",
         Map({{"planes", EncodableValue(std::vector<float>(4, 0.0f))}}),
         "planes must be a Float64List of 4 values per plane (max 6)"},
        {"removeObjects first 0", "removeObjects",
         Map({{"first", EncodableValue(0)}, {"count", EncodableValue(1)}}), "first/count required"},
        {"removeObjects negative count", "removeObjects",
         Map({{"first", EncodableValue(1)}, {"count", EncodableValue(-1)}}), "first/count required"},
        {"removeObjects past the largest id", "removeObjects",
         Map({{"first", EncodableValue(int64_t(4294967295))}, {"count", EncodableValue(1)}}),
         "first/count required"},
        {"removeObjects NaN", "removeObjects", Map({{"first", nan}, {"count", EncodableValue(1)}}),
         "first/count required"},
        {"setHighlighted id 0", "setHighlighted",
         Map({{"objectId", EncodableValue(0)}, {"on", EncodableValue(true)}}), "objectId/on required"},
        {"setHighlighted id too large", "setHighlighted",
         Map({{"objectId", EncodableValue(int64_t(4294967296))}, {"on", EncodableValue(true)}}),
         "objectId/on required"},
        {"setHighlighted without on", "setHighlighted", Map({{"objectId", EncodableValue(3)}}),
         "objectId/on required"},
        {"setVisible plain list", "setVisible",
         Map({{"ids", EncodableValue(EncodableList{EncodableValue(1)})}, {"visible", EncodableValue(true)}}),
         "ids (Int32List) and visible (bool) required"},
        {"setVisible visible as int", "setVisible",
         Map({{"ids", EncodableValue(std::vector<int32_t>{1})}, {"visible", EncodableValue(1)}}),
         "ids (Int32List) and visible (bool) required"},
        {"loadPackage without path", "loadPackage", Map({}), "path (meshes.bin) required"},
        {"loadPackage path not a string", "loadPackage", Map({{"path", EncodableValue(3)}}),
         "path (meshes.bin) required"},
        {"loadPackage negative idBase", "loadPackage",
         Map({{"path", "/m/meshes.bin"}, {"idBase", EncodableValue(-1)}}), "idBase out of range"},
        {"loadPackage idBase too large", "loadPackage",
         Map({{"path", "/m/meshes.bin"}, {"idBase", EncodableValue(4294967296.0)}}), "idBase out of range"},
        {"loadPackage translation of 2", "loadPackage",
         Map({{"path", "/m/meshes.bin"}, {"translation", EncodableValue(std::vector<double>{1, 2})}}),
         "translation must be a Float64List of 3 values"},
        {"pick x above range", "pick", Map({{"x", EncodableValue(16385)}, {"y", EncodableValue(1)}}),
         "x/y required"},
        {"pick NaN", "pick", Map({{"x", nan}, {"y", EncodableValue(1)}}), "x/y required"},
        {"query args plain list", "query",
         Map({{"kind", EncodableValue(1)}, {"args", EncodableValue(EncodableList{EncodableValue(1.0)})}}),
         "kind and args (Float64List) required"},
        {"query without kind", "query", Map({{"args", EncodableValue(std::vector<double>{1})}}),
         "kind and args (Float64List) required"},
    };
    // The log length is taken before the first bad call, so one flush at the end can show that
    // none of the rows reached the renderer.
    const size_t before = fake::Log().size();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EncodableValue args = row.args;
        // create is the only method that names no viewport; every other row is sent to the live
        // one.
        if (std::string(row.method) != "create") args = WithId(id, args);
        Reply reply = Call(row.method, args);
        EXPECT_EQ(reply.kind, Reply::Error);
        EXPECT_EQ(reply.code, "bad_args");
        EXPECT_EQ(reply.message, row.message);
        // The message string is the whole answer; errors have a null details value.
        EXPECT_TRUE(reply.value.IsNull()) << "errors carry no details";
    }
    // One flush after all rows covers every row at once.
    EXPECT_TRUE(CallsAfter(before, id).empty()) << "a failed check posts nothing";
    // The failed create rows added nothing beside the fixture's viewport.
    EXPECT_EQ(plugin->ViewportCount(), 1u) << "a failed create creates nothing";
}

// The textureId lookup is checked before the method name and its arguments: an unknown or
// unreadable id gives no_viewport even for an unknown method or bad arguments, and NotImplemented
// comes only for a live viewport.
TEST_F(ViewportChannelTest, TheViewportIsLookedUpBeforeTheMethod) {
    const int64_t id = CreateViewport();
    struct Row {
        const char* name;
        const char* method;
        EncodableValue args;
        int kind;
        const char* code;
    };
    // Ids are accepted as int64, int32 or a double truncated toward zero (id + 0.9 names id); a
    // string id or arguments that are not a map count as no id. The last two rows pass every
    // check: loadPackage with a null translation reaches the loader and fails there on the absent
    // file, and query kind 7 with empty args reaches the render thread and succeeds.
    const std::vector<Row> rows = {
        {"unknown method without id", "spin", Map({}), Reply::Error, "no_viewport"},
        {"unknown method with id", "spin", WithId(id), Reply::NotImplemented, ""},
        {"stats without id", "stats", Map({}), Reply::Error, "no_viewport"},
        {"bad args on an unknown viewport", "orbit", WithId(id + 100), Reply::Error, "no_viewport"},
        {"negative id", "stats", WithId(-1), Reply::Error, "no_viewport"},
        {"fractional id names its truncation", "stats",
         Map({{"textureId", EncodableValue(double(id) + 0.9)}}), Reply::Success, ""},
        {"int32 id", "stats", Map({{"textureId", EncodableValue(int32_t(id))}}), Reply::Success, ""},
        {"string id", "stats", Map({{"textureId", EncodableValue(std::to_string(id))}}), Reply::Error,
         "no_viewport"},
        {"arguments not a map", "stats", EncodableValue(int32_t(id)), Reply::Error, "no_viewport"},
        {"loadPackage of a missing file reaches the loader", "loadPackage",
         WithId(id, Map({{"path", "/m/meshes.bin"}, {"translation", EncodableValue()}})), Reply::Error,
         "load_failed"},
        {"query with valid arguments reaches the render thread", "query",
         WithId(id, Map({{"kind", EncodableValue(7)}, {"args", EncodableValue(std::vector<double>{})}})),
         Reply::Success, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Reply reply = Call(row.method, row.args);
        EXPECT_EQ(reply.kind, row.kind);
        EXPECT_EQ(reply.code, row.code);
        // Only the lookup failure has a fixed message checked here.
        if (reply.code == "no_viewport") {
            EXPECT_EQ(reply.message, "Unknown textureId");
        }
    }
}

// Each row's call must succeed and produce exactly the listed renderer calls, showing how values
// are converted: ints, doubles and bools all become numbers (true is 1), cameraOp's op is
// truncated (2.9 acts as op 2), and set_parallel is 1 only when a is above 0.5.
TEST_F(ViewportChannelTest, CallsBecomeRendererCallsInOrder) {
    const int64_t id = CreateViewport(64, 32);
    struct Row {
        const char* name;
        const char* method;
        EncodableValue args;
        std::vector<std::string> calls;
    };
    // Further rules shown here: op 5 with a of 0.5 or an unknown op logs nothing; setPivot without
    // z clears the pivot; removeObjects with count 2.7 removes ids 7 and 8 and count 0 removes
    // none; a NaN on counts as on; setVisible drops ids below 1 but keeps duplicates; resizing to
    // the current size still logs a resize.
    const std::vector<Row> rows = {
        {"orbit as f32",
         "orbit",
         Map({{"dx", EncodableValue(0.5)}, {"dy", EncodableValue(int64_t(-2))}}),
         {"orbit 0.5 -2"}},
        {"pan with bools",
         "pan",
         Map({{"dx", EncodableValue(true)}, {"dy", EncodableValue(false)}}),
         {"pan 1 0"}},
        {"zoom", "zoom", Map({{"factor", EncodableValue(1.25)}}), {"zoom 1.25"}},
        {"set view",
         "cameraOp",
         Map({{"op", EncodableValue(1)}, {"a", EncodableValue(0.25)}, {"b", EncodableValue(-0.5)}}),
         {"set_view 0.25 -0.5"}},
        {"parallel needs a above 0.5",
         "cameraOp",
         Map({{"op", EncodableValue(2)}, {"a", EncodableValue(0.5)}}),
         {"set_parallel 0"}},
        {"parallel on",
         "cameraOp",
         Map({{"op", EncodableValue(2.9)}, {"a", EncodableValue(0.6)}}),
         {"set_parallel 1"}},
        {"transition",
         "cameraOp",
         Map({{"op", EncodableValue(3)}, {"a", EncodableValue(0.25)}}),
         {"set_transition 0.25"}},
        {"zoom at",
         "cameraOp",
         Map({{"op", EncodableValue(4)},
              {"a", EncodableValue(0.5)},
              {"b", EncodableValue(10)},
              {"c", EncodableValue(20)}}),
         {"zoom_at 0.5 10 20"}},
        {"highlight style",
         "cameraOp",
         Map({{"op", EncodableValue(5)}, {"a", EncodableValue(1)}, {"b", EncodableValue(2)}}),
         {"set_highlight_style 1 2"}},
        {"highlight style below id 1 does nothing",
         "cameraOp",
         Map({{"op", EncodableValue(5)}, {"a", EncodableValue(0.5)}, {"b", EncodableValue(2)}}),
         {}},
        {"unknown op does nothing", "cameraOp", Map({{"op", EncodableValue(9)}}), {}},
        {"pivot",
         "setPivot",
         Map({{"x", EncodableValue(1)}, {"y", EncodableValue(2)}, {"z", EncodableValue(3.5)}}),
         {"set_pivot 1 2 3.5"}},
        {"pivot with two values clears",
         "setPivot",
         Map({{"x", EncodableValue(1)}, {"y", EncodableValue(2)}}),
         {"clear_pivot"}},
        {"frame sphere",
         "frameSphere",
         Map({{"x", EncodableValue(1)},
              {"y", EncodableValue(2)},
              {"z", EncodableValue(3)},
              {"radius", EncodableValue(4)}}),
         {"frame_sphere 1 2 3 4"}},
        {"no section planes",
         "setSectionPlanes",
         Map({{"planes", EncodableValue(std::vector<double>{})}}),
         {"set_section_planes 0"}},
        {"one section plane",
         "setSectionPlanes",
         Map({{"planes", EncodableValue(std::vector<double>{0, 0, 1, -0.1})}}),
         {"set_section_planes 1 0 0 1 -0.1"}},
        {"remove two",
         "removeObjects",
         Map({{"first", EncodableValue(7)}, {"count", EncodableValue(2.7)}}),
         {"remove_object 7", "remove_object 8"}},
        {"remove none",
         "removeObjects",
         Map({{"first", EncodableValue(7)}, {"count", EncodableValue(0)}}),
         {}},
        {"highlight on",
         "setHighlighted",
         Map({{"objectId", EncodableValue(5)}, {"on", EncodableValue(true)}}),
         {"set_highlighted 5 1"}},
        {"highlight off with a bool",
         "setHighlighted",
         Map({{"objectId", EncodableValue(5)}, {"on", EncodableValue(false)}}),
         {"set_highlighted 5 0"}},
        {"NaN on counts as on",
         "setHighlighted",
         Map({{"objectId", EncodableValue(5)}, {"on", EncodableValue(std::nan(""))}}),
         {"set_highlighted 5 1"}},
        {"visible drops ids below 1",
         "setVisible",
         Map({{"ids", EncodableValue(std::vector<int32_t>{0, -3, 5, 5})},
              {"visible", EncodableValue(false)}}),
         {"set_visible 5 0", "set_visible 5 0"}},
        {"resize to the same size",
         "resize",
         Map({{"width", EncodableValue(64)}, {"height", EncodableValue(32.0)}}),
         {"resize 64 32"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The position is taken per row so each comparison sees only that row's calls.
        const size_t before = fake::Log().size();
        Reply reply = Call(row.method, WithId(id, row.args));
        EXPECT_EQ(reply.kind, Reply::Success) << reply.code << " " << reply.message;
        // Successful commands reply with null.
        EXPECT_TRUE(reply.value.IsNull());
        EXPECT_EQ(CallsAfter(before, id), row.calls);
    }
}

// create must not reply until the renderer exists. Creation is held, the first attempt's log line
// ("create <back end> <width> <height>") is awaited, and 50 ms pass with no reply before the gate
// opens. In the rows, back end 0 is tried first and back end 1 only when bit 0 of failing_backends
// is set; the reported value maps to the reply's backend string (2 vulkan, 1 opengl, 9 unknown).
TEST_F(ViewportChannelTest, CreateRepliesOnlyAfterTheRendererStarted) {
    struct Row {
        const char* name;
        unsigned failing;
        int reported;
        const char* backend;
        std::vector<std::string> creations;
    };
    const std::vector<Row> rows = {
        {"default back end", 0, 2, "vulkan", {"create 0 64 32"}},
        {"OpenGL after the default failed", 0b01, 1, "opengl", {"create 0 64 32", "create 1 64 32"}},
        {"unknown back end value", 0, 9, "unknown", {"create 0 64 32"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fake::Reset();
        fake::control().failing_backends = row.failing;
        fake::control().backend_reported = row.reported;
        fake::OpenCreate(false);
        auto reply = Send("create", Map({{"width", EncodableValue(64)}, {"height", EncodableValue(32)}}));
        ASSERT_TRUE(SeeLine("create 0 64 32"));
        // A predicate that never holds pumps the loop for 50 ms, so a premature reply would have
        // been delivered by now.
        RunUntil([] { return false; }, 50);
        EXPECT_FALSE(reply->done) << "no reply before the renderer exists";
        fake::OpenCreate(true);
        ASSERT_TRUE(RunUntil([&] { return reply->done; }));
        ASSERT_EQ(reply->kind, Reply::Success);
        EXPECT_EQ(reply->value.Find("backend")->AsVariant(), EncodableValue(row.backend).AsVariant());
        EXPECT_GE(std::get<int64_t>(*reply->value.Find("textureId")), 0);
        std::vector<std::string> creations;
        // rfind at position 0 is a prefix test; the collected lines show which back ends were
        // tried and in what order.
        for (const auto& line : fake::Log())
            if (line.rfind("create", 0) == 0) creations.push_back(line);
        EXPECT_EQ(creations, row.creations);
    }
}

// Both creation failures leave no viewport: with bits 0 and 1 set every back end fails, and when
// texture registration is refused after the renderer started, live_renderers returning to 0 shows
// that renderer was stopped.
TEST_F(ViewportChannelTest, CreationFailuresReleaseTheViewport) {
    fake::control().failing_backends = 0b11;
    Reply unavailable = Call("create", Map({{"width", EncodableValue(64)}, {"height", EncodableValue(32)}}));
    EXPECT_EQ(unavailable.code, "renderer_unavailable");
    EXPECT_EQ(unavailable.message, "Neither Vulkan nor OpenGL 4.1 could be initialised");
    EXPECT_EQ(plugin->ViewportCount(), 0u);

    fake::control().failing_backends = 0;
    textures.SetFailRegistrationForTesting(true);
    Reply texture = Call("create", Map({{"width", EncodableValue(64)}, {"height", EncodableValue(32)}}));
    EXPECT_EQ(texture.code, "texture_failed");
    EXPECT_FALSE(texture.message.empty());
    EXPECT_EQ(plugin->ViewportCount(), 0u);
    EXPECT_EQ(fake::control().live_renderers.load(), 0) << "the render thread was stopped";
    // Registration is allowed again before the fixture is torn down.
    textures.SetFailRegistrationForTesting(false);
}

// FinishCreate given an entry the plug-in never listed answers disposed instead of using it; the
// answer comes before FinishCreate returns, as the check right after the call shows.
TEST_F(ViewportChannelTest, AReadyReportForAViewportNoLongerListedAnswersDisposed) {
    auto reply = std::make_shared<Reply>();
    auto result = std::make_shared<embedding::MethodResultFunctions>(
        nullptr,
        [reply](const std::string& code, const std::string& message, const EncodableValue&) {
            reply->done = true;
            reply->code = code;
            reply->message = message;
        },
        nullptr);
    Entry stranger;
    plugin->FinishCreate(&stranger, true, result);
    EXPECT_TRUE(reply->done);
    EXPECT_EQ(reply->code, "disposed");
    EXPECT_EQ(reply->message, "Viewport was disposed during creation");
}

// Frames are held before create, so stats first report all zeros, width and height included,
// although create itself has already succeeded. After one frame the count is 1 and the size is the
// one rendered.
TEST_F(ViewportChannelTest, StatsBeforeAndAfterFrames) {
    fake::OpenRender(false);
    const int64_t id = CreateViewport(64, 32);
    Reply before = Call("stats", WithId(id));
    ASSERT_EQ(before.kind, Reply::Success);
    EXPECT_EQ(before.value, Map({{"frames", EncodableValue(int64_t(0))},
                                 {"lastFrameMs", EncodableValue(0.0)},
                                 {"averageFrameMs", EncodableValue(0.0)},
                                 {"width", EncodableValue(int64_t(0))},
                                 {"height", EncodableValue(int64_t(0))}}));
    fake::OpenRender(true);
    // Waits on the host's own counters, then checks that the channel reply agrees.
    ASSERT_TRUE(RunUntil([&] { return plugin->HostForTesting(id)->FrameStats().frames == 1; }));
    Reply after = Call("stats", WithId(id));
    EXPECT_EQ(*after.value.Find("frames"), EncodableValue(int64_t(1)));
    EXPECT_EQ(*after.value.Find("width"), EncodableValue(int64_t(64)));
    EXPECT_EQ(*after.value.Find("height"), EncodableValue(int64_t(32)));
    EXPECT_TRUE(std::holds_alternative<double>(*after.value.Find("lastFrameMs")));
    EXPECT_GE(std::get<double>(*after.value.Find("averageFrameMs")), 0.0);
}

// pick replies only once the renderer answers; y 4.9 reaches it as 4, and a point outside the
// 64-wide viewport answers 0. With picks withheld, disposing the viewport must still answer the
// waiting pick, with 0.
TEST_F(ViewportChannelTest, PickAnswersLaterAndDisposeAnswersAWaitingPickWithZero) {
    const int64_t id = CreateViewport(64, 32);
    fake::control().pick_answer = 77;
    Reply hit = Call("pick", WithId(id, Map({{"x", EncodableValue(3)}, {"y", EncodableValue(4.9)}})));
    EXPECT_EQ(hit.value, EncodableValue(int64_t(77)));
    EXPECT_TRUE(SeeLine("pick 3 4"));
    Reply outside = Call("pick", WithId(id, Map({{"x", EncodableValue(500)}, {"y", EncodableValue(4)}})));
    EXPECT_EQ(outside.value, EncodableValue(int64_t(0)));

    fake::control().withhold_picks = true;
    auto waiting = Send("pick", WithId(id, Map({{"x", EncodableValue(5)}, {"y", EncodableValue(6)}})));
    ASSERT_TRUE(SeeLine("pick 5 6"));
    std::vector<std::string> order;
    auto disposed = Send("dispose", WithId(id));
    // Waits until both the dispose and the withheld pick have replied.
    ASSERT_TRUE(RunUntil([&] {
        if (disposed->done && order.empty()) order.push_back("dispose");
        if (waiting->done && (order.empty() || order.back() != "pick")) order.push_back("pick");
        return disposed->done && waiting->done;
    }));
    EXPECT_EQ(disposed->kind, Reply::Success);
    EXPECT_EQ(waiting->value, EncodableValue(int64_t(0)));
    // After dispose the id no longer resolves to a viewport.
    EXPECT_EQ(Call("stats", WithId(id)).code, "no_viewport") << "the old id is forgotten";
    EXPECT_EQ(plugin->ViewportCount(), 0u);
}

TEST_F(ViewportChannelTest, HundredCreateDisposeCyclesLeaveNothingBehind) {
    for (int i = 0; i < 100; ++i) {
        const int64_t id = CreateViewport(16, 16);
        Call("orbit", WithId(id, Map({{"dx", EncodableValue(0.1)}, {"dy", EncodableValue(0.1)}})));
        EXPECT_EQ(Call("dispose", WithId(id)).kind, Reply::Success);
    }
    EXPECT_EQ(plugin->ViewportCount(), 0u);
    EXPECT_EQ(fake::control().live_renderers.load(), 0);
}

// Destroying the plug-in stops all its renderers and removes its channel handler, so a later call
// goes unanswered by any handler and comes back NotImplemented.
TEST_F(ViewportChannelTest, DestroyingThePluginStopsViewportsAndClearsTheHandler) {
    CreateViewport();
    CreateViewport();
    EXPECT_EQ(fake::control().live_renderers.load(), 2);
    EXPECT_TRUE(messenger.HasHandler("quorvanel/viewport"));
    plugin.reset();
    EXPECT_EQ(fake::control().live_renderers.load(), 0);
    EXPECT_FALSE(messenger.HasHandler("quorvanel/viewport"));
    Reply after = Call("stats", Map({{"textureId", EncodableValue(int64_t(1))}}));
    EXPECT_EQ(after.kind, Reply::NotImplemented) << "nobody serves the channel any more";
}

TEST_F(ViewportChannelTest, DestroyingAnEarlierPluginLeavesTheLaterOnesHandler) {
    // A second plug-in object on the same messenger takes the channel over; the first one going away
    // must not silence it.
    auto second = std::make_unique<QuorvanelViewportPlugin>(&registrar, &fake::Api());
    // The viewport belongs to the second plug-in, the one that registered last, as the counts
    // below show.
    const int64_t id = CreateViewport();
    EXPECT_EQ(second->ViewportCount(), 1u);
    EXPECT_EQ(plugin->ViewportCount(), 0u);
    // The first plug-in's destruction must leave the second one's handler in place.
    plugin.reset();
    ASSERT_TRUE(messenger.HasHandler("quorvanel/viewport"));
    EXPECT_EQ(Call("stats", WithId(id)).kind, Reply::Success) << "the later plug-in still serves";
    second.reset();
    EXPECT_FALSE(messenger.HasHandler("quorvanel/viewport"));
}

// Frames reach the texture registrar from the render thread, so the test polls until one is there,
// then checks its size and the top-left pixel.
TEST_F(ViewportChannelTest, FramesReachTheTexture) {
    const int64_t id = CreateViewport(8, 4);
    ASSERT_TRUE(RunUntil([&] { return !textures.LatestFrame(id).isNull(); }));
    QImage frame = textures.LatestFrame(id);
    EXPECT_EQ(frame.size(), QSize(8, 4));
    EXPECT_EQ(QColor(frame.pixel(0, 0)), QColor(0x40, 0x40, 0x40));
}

}  // namespace
}  // namespace quorvanel
