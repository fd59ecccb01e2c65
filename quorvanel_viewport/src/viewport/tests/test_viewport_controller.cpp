/*
 * Drives QuorVanelViewportController against a FakeViewportChannel that records each call's method
 * and arguments and answers through a responder the test can replace. The tests check how every
 * method encodes its arguments, including the textureId that create returned. They check which
 * calls raise cameraRevision and how replies are decoded or refused. They also check how the
 * controller keeps its own selection state, and that nothing is sent after dispose or for refused
 * input. awaitTask gives back a task's result or rethrows its exception. The main at the end
 * builds a QCoreApplication so that the timer-driven tests can process events.
 */
#include "fake_viewport_channel.h"
#include "viewport/quorvanel_viewport_controller.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace qv::testing;

// These build keys and int32 values of the exact variant alternative the controller sends. An
// int64 or double value would not compare equal in the expected maps.
EncodableValue k(const char* name) { return EncodableValue(std::string(name)); }
EncodableValue i32(std::int32_t v) { return EncodableValue(v); }

class ControllerTest : public ::testing::Test {
protected:
    // Pick answers come from nextPick, query answers from queryReply and loadPackage answers from
    // loadReply. Every other method gets liveViewportReply. Tests steer replies by changing these
    // fields.
    void SetUp() override {
        channel->responder = [this](const std::string& method, const EncodableMap& args) {
            if (method == "pick") return EncodableValue(std::int32_t(nextPick));
            if (method == "query") return queryReply;
            if (method == "loadPackage") return loadReply;
            return liveViewportReply(method, args);
        };
        // The controller reads its time from the lambda, so a test moves that clock only by
        // changing now. The create call is cleared afterwards so that it never counts in a test's
        // call totals.
        controller = awaitTask(QuorVanelViewportController::create(channel, 640, 480, [this] { return now; }));
        channel->calls.clear();
    }

    std::size_t callCount() const { return channel->calls.size(); }

    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    std::unique_ptr<QuorVanelViewportController> controller;
    std::chrono::steady_clock::time_point now{};
    std::int64_t nextPick = 0;
    EncodableValue queryReply;
    // loadMs is a double on purpose; a later step shows that an integer loadMs is refused.
    EncodableValue loadReply = EncodableMap{
        {k("objects"), i32(3)}, {k("triangles"), i32(36)}, {k("loadMs"), EncodableValue(12.5)}};
};

// create sends only width and height. The textureId 7 and backend "opengl" that the test expects
// come from liveViewportReply.
TEST_F(ControllerTest, CreateSendsSizeWithoutTextureIdAndKeepsTheReply) {
    auto fresh = std::make_shared<FakeViewportChannel>();
    fresh->responder = liveViewportReply;
    auto created = awaitTask(QuorVanelViewportController::create(fresh, 1280, 720));
    ASSERT_EQ(fresh->calls.size(), 1u);
    EXPECT_EQ(fresh->calls[0].method, "create");
    EXPECT_EQ(fresh->calls[0].arguments, (EncodableMap{{k("width"), i32(1280)}, {k("height"), i32(720)}}));
    EXPECT_EQ(created->textureId(), 7);
    EXPECT_EQ(created->backend(), QStringLiteral("opengl"));

    // A textureId sent as the double 7.0 has the right value but the wrong type, and create must
    // fail with code bad_reply.
    fresh->responder = [](const std::string&, const EncodableMap&) {
        return EncodableValue(EncodableMap{{k("textureId"), EncodableValue(7.0)}, {k("backend"), "opengl"}});
    };
    try {
        awaitTask(QuorVanelViewportController::create(fresh, 10, 10));
        FAIL() << "a textureId that is not an integer must be refused";
    } catch (const ViewportCallError& error) {
        EXPECT_EQ(error.code(), "bad_reply");
    }
}

// Each row must send exactly one call. textureId 7 is added to every expected map before
// comparing. raisesRevision records which calls bump cameraRevision: visibility and section planes
// do not.
TEST_F(ControllerTest, EveryCallCarriesItsMethodArgumentKindsAndRevision) {
    struct Row {
        const char* name;
        std::function<QCoro::Task<>()> call;
        std::string method;
        EncodableMap arguments;  // without "textureId"
        bool raisesRevision;
    };
    const double yaw = 0.5, pitch = -0.25;
    // setView, setParallel and zoomAt all become cameraOp, with op codes 1, 2 and 4 and slots a, b
    // and c. Unused slots are sent as 0, and setParallel(true) sends a as 1.0. Section planes are
    // flattened, four values per plane. A null pivot sends no coordinates. removeObjects' first
    // id, 4294967000, does not fit in int32 and is sent as int64. clearGrid is query kind 6 with
    // empty args.
    const Row rows[] = {
        {"resize", [&] { return controller->resize(800, 600); }, "resize",
         {{k("width"), i32(800)}, {k("height"), i32(600)}}, true},
        {"orbit", [&] { return controller->orbit(0.1, 0.2); }, "orbit",
         {{k("dx"), EncodableValue(0.1)}, {k("dy"), EncodableValue(0.2)}}, true},
        {"pan", [&] { return controller->pan(3, -4); }, "pan",
         {{k("dx"), EncodableValue(3.0)}, {k("dy"), EncodableValue(-4.0)}}, true},
        {"frameAll", [&] { return controller->frameAll(); }, "frameAll", {}, true},
        {"setView", [&] { return controller->setView(yaw, pitch); }, "cameraOp",
         {{k("op"), i32(1)}, {k("a"), EncodableValue(yaw)}, {k("b"), EncodableValue(pitch)}, {k("c"), EncodableValue(0.0)}},
         true},
        {"setParallel", [&] { return controller->setParallel(true); }, "cameraOp",
         {{k("op"), i32(2)}, {k("a"), EncodableValue(1.0)}, {k("b"), EncodableValue(0.0)}, {k("c"), EncodableValue(0.0)}},
         true},
        {"zoomAt", [&] { return controller->zoomAt(0.9, 10, 20); }, "cameraOp",
         {{k("op"), i32(4)}, {k("a"), EncodableValue(0.9)}, {k("b"), EncodableValue(10.0)}, {k("c"), EncodableValue(20.0)}},
         true},
        {"setPivot", [&] { return controller->setPivot(Vec3d{1, 2, 3}); }, "setPivot",
         {{k("x"), EncodableValue(1.0)}, {k("y"), EncodableValue(2.0)}, {k("z"), EncodableValue(3.0)}}, true},
        {"clear pivot", [&] { return controller->setPivot(std::nullopt); }, "setPivot", {}, true},
        {"frameSphere", [&] { return controller->frameSphere({1, 2, 3}, 4); }, "frameSphere",
         {{k("x"), EncodableValue(1.0)}, {k("y"), EncodableValue(2.0)}, {k("z"), EncodableValue(3.0)},
          {k("radius"), EncodableValue(4.0)}},
         true},
        {"setVisible", [&] { return controller->setVisible({5, 3, 9}, false); }, "setVisible",
         {{k("ids"), std::vector<std::int32_t>{5, 3, 9}}, {k("visible"), false}}, false},
        {"setSectionPlanes", [&] { return controller->setSectionPlanes({{0, 0, 1, -2}, {1, 0, 0, 3}}); },
         "setSectionPlanes", {{k("planes"), std::vector<double>{0, 0, 1, -2, 1, 0, 0, 3}}}, false},
        {"no section planes", [&] { return controller->setSectionPlanes({}); }, "setSectionPlanes",
         {{k("planes"), std::vector<double>{}}}, false},
        {"removeObjects", [&] { return controller->removeObjects(4294967000LL, 5); }, "removeObjects",
         {{k("first"), EncodableValue(std::int64_t(4294967000LL))}, {k("count"), i32(5)}}, true},
        {"clearGrid", [&] { return controller->clearGrid(); }, "query",
         {{k("kind"), i32(6)}, {k("args"), std::vector<double>{}}}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        channel->calls.clear();
        // The revision is read before the call so the check below sees only that call's effect.
        const int revision = controller->cameraRevision();
        awaitTask(row.call());
        ASSERT_EQ(callCount(), 1u);
        EXPECT_EQ(channel->calls[0].method, row.method);
        EncodableMap expected = row.arguments;
        expected[k("textureId")] = i32(7);
        EXPECT_EQ(channel->calls[0].arguments, expected);
        EXPECT_EQ(controller->cameraRevision(), revision + (row.raisesRevision ? 1 : 0));
    }
}

TEST_F(ControllerTest, LoadMeshesGridAndQueriesEncodeTheirValues) {
    controller->highlightOnly({4, 5});
    // A load that does not append clears the highlighted ids. idBase is sent as int32 and the
    // translation as a three-element list.
    auto stats = awaitTask(controller->loadMeshes("/m/meshes.bin", {.append = false, .idBase = 1000, .translation = Vec3d{1, 2, 3}}));
    EXPECT_EQ(stats.loadMs, 12.5);
    EXPECT_TRUE(controller->highlightedRenderIds().empty());
    const auto& load = channel->calls.back();
    EXPECT_EQ(load.method, "loadPackage");
    EXPECT_EQ(load.arguments,
              (EncodableMap{{k("textureId"), i32(7)}, {k("path"), "/m/meshes.bin"}, {k("append"), false},
                            {k("idBase"), i32(1000)}, {k("translation"), std::vector<double>{1, 2, 3}}}));

    // Appending keeps the selection and sends no translation when none is given.
    controller->highlightOnly({4});
    // Default options leave translation unset, so the key is left out of the call rather than
    // being sent empty.
    LoadMeshesOptions appending;
    appending.append = true;
    awaitTask(controller->loadMeshes("/m/meshes.bin", appending));
    EXPECT_EQ(controller->highlightedRenderIds(), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(channel->calls.back().arguments.count(k("translation")), 0u);

    // The same reply with an integer loadMs makes loadMeshes throw ViewportCallError.
    loadReply = EncodableMap{{k("objects"), i32(3)}, {k("triangles"), i32(36)}, {k("loadMs"), i32(12)}};
    EXPECT_THROW(awaitTask(controller->loadMeshes("/m/meshes.bin")), ViewportCallError);

    queryReply = std::vector<double>{42};
    const int revision = controller->cameraRevision();
    // setGrid sends its eleven fields in declaration order, followed by six fixed values. It
    // returns the one-value reply, here 42, as the line count and raises the revision.
    const auto lineCount = awaitTask(controller->setGrid(
        {.minX = -5, .minY = -6, .maxX = 5, .maxY = 6, .z = -1, .step = 0.5, .majorEvery = 10, .firstXIndex = -10,
         .firstYIndex = -12, .minorWidth = 0.01, .majorWidth = 0.02}));
    EXPECT_EQ(lineCount, 42);
    EXPECT_EQ(controller->cameraRevision(), revision + 1);
    EXPECT_EQ(channel->argument(channel->calls.size() - 1, "args"),
              EncodableValue(std::vector<double>{-5, -6, 5, 6, -1, 0.5, 10, -10, -12, 0.01, 0.02, 0.42, 0.45, 0.5,
                                                 0.58, 0.62, 0.68}));

    // The two-element reply is converted, but cameraPose needs six values, so the result is none.
    queryReply = EncodableList{EncodableValue(1.5), i32(2)};  // a plain list is converted element-wise
    const auto pose = awaitTask(controller->cameraPose());
    EXPECT_EQ(pose, std::nullopt);

    // sightLines sends query kind 12. Its args are the plane's four values, then the four scalars,
    // then the ids.
    queryReply = std::vector<double>{0, 0, 0, 10, 0.5, 0.25};
    awaitTask(controller->sightLines({0, 1, 0, -2}, {11, 12}, 0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(channel->argument(channel->calls.size() - 1, "kind"), i32(12));
    EXPECT_EQ(channel->argument(channel->calls.size() - 1, "args"),
              EncodableValue(std::vector<double>{0, 1, 0, -2, 0.1, 0.2, 0.3, 0.4, 11, 12}));

    // Empty input returns an empty result without calling the plug-in.
    const std::size_t before = callCount();
    EXPECT_TRUE(awaitTask(controller->project({})).empty());
    EXPECT_TRUE(awaitTask(controller->projectLoops({}, {})).empty());
    EXPECT_EQ(callCount(), before);  // empty input sends nothing
}

// Refused input and empty ids both send nothing: the count stays at 0 after all three attempts.
// Seven planes exceed the limit of six, and a plane of three values is refused as well.
TEST_F(ControllerTest, RefusedArgumentsSendNothing) {
    EXPECT_NO_THROW(awaitTask(controller->setVisible({}, true)));
    try {
        awaitTask(controller->setSectionPlanes(std::vector<std::vector<double>>(7, {0, 0, 1, 0})));
        FAIL();
    } catch (const ViewportArgumentError& error) {
        EXPECT_EQ(error.name(), "planes");
        EXPECT_EQ(error.message(), "at most 6 planes of 4 values each");
    }
    EXPECT_THROW(awaitTask(controller->setSectionPlanes({{0, 0, 1}})), ViewportArgumentError);
    EXPECT_EQ(callCount(), 0u);
}

// A ViewportCallError thrown by the channel reaches the caller with its code and message
// unchanged.
TEST_F(ControllerTest, PlugInErrorsReachTheCaller) {
    channel->responder = [](const std::string&, const EncodableMap&) -> EncodableValue {
        throw ViewportCallError("no_viewport", "Unknown textureId");
    };
    try {
        awaitTask(controller->pick(1, 2));
        FAIL();
    } catch (const ViewportCallError& error) {
        EXPECT_EQ(error.code(), "no_viewport");
        EXPECT_EQ(error.message(), "Unknown textureId");
    }
    const int revision = controller->cameraRevision();
    EXPECT_THROW(awaitTask(controller->orbit(1, 1)), ViewportCallError);
    // orbit raises the revision before awaiting the plug-in, so a failed orbit still counts.
    EXPECT_EQ(controller->cameraRevision(), revision + 1);  // raised before the reply came
}

// Collects (objectId, on) from every setHighlighted call, in the order the calls were sent. It
// assumes both arguments are present in each such call.
std::vector<std::pair<std::int64_t, bool>> highlightCalls(const FakeViewportChannel& channel) {
    std::vector<std::pair<std::int64_t, bool>> calls;
    for (std::size_t i = 0; i < channel.calls.size(); ++i) {
        if (channel.calls[i].method != "setHighlighted") continue;
        calls.emplace_back(*channel.argument(i, "objectId").IntegerValue(),
                           std::get<bool>(channel.argument(i, "on")));
    }
    return calls;
}

// A picked id of 0 means empty space, and selectAt returns the picked id in every row. Without
// add, the picked object becomes the only selection, and only ids whose state changes get a
// setHighlighted call. With add, the picked id is toggled. When it is removed, the primary falls
// back to the last id still highlighted, or to 0 when none is left. An add on empty space changes
// nothing.
TEST_F(ControllerTest, SelectAt) {
    struct Row {
        const char* name;
        std::vector<std::int64_t> highlighted;
        std::int64_t picked;
        bool add;
        std::int64_t returned;
        std::vector<std::int64_t> after;
        std::int64_t primary;
        std::vector<std::pair<std::int64_t, bool>> sent;
    };
    const Row rows[] = {
        {"replace", {3, 4}, 5, false, 5, {5}, 5, {{3, false}, {4, false}, {5, true}}},
        {"empty space clears", {3, 4}, 0, false, 0, {}, 0, {{3, false}, {4, false}}},
        {"same object again", {5}, 5, false, 5, {5}, 5, {}},
        {"add a new one", {3}, 5, true, 5, {3, 5}, 5, {{5, true}}},
        {"add removes a highlighted one", {3, 5, 4}, 5, true, 5, {3, 4}, 4, {{5, false}}},
        {"add removes the only one", {5}, 5, true, 5, {}, 0, {{5, false}}},
        {"add on nothing changes nothing", {3}, 0, true, 0, {3}, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        awaitTask(controller->highlightOnly(row.highlighted));
        channel->calls.clear();
        nextPick = row.picked;
        EXPECT_EQ(awaitTask(controller->selectAt(10, 20, row.add)), row.returned);
        EXPECT_EQ(controller->highlightedRenderIds(), row.after);
        EXPECT_EQ(controller->primaryId(), row.primary);
        EXPECT_EQ(highlightCalls(*channel), row.sent);
        // The first recorded call of every row is the pick, carrying x as int32.
        EXPECT_EQ(channel->argument(0, "x"), i32(10));
    }
}

// Equal ids send only one setHighlighted. Distinct ids add a cameraOp with op 5, the second id as
// a and 2.0 as b.
TEST_F(ControllerTest, HighlightPairAndRemoveObjects) {
    awaitTask(controller->highlightPair(8, 8));
    EXPECT_EQ(highlightCalls(*channel), (std::vector<std::pair<std::int64_t, bool>>{{8, true}}));
    EXPECT_EQ(callCount(), 1u);  // no style change for equal ids

    channel->calls.clear();
    awaitTask(controller->highlightPair(8, 9));
    EXPECT_EQ(channel->methods(), (std::vector<std::string>{"setHighlighted", "cameraOp"}));
    EXPECT_EQ(channel->argument(1, "op"), i32(5));
    EXPECT_EQ(channel->argument(1, "a"), EncodableValue(9.0));
    EXPECT_EQ(channel->argument(1, "b"), EncodableValue(2.0));

    nextPick = 9;
    // 9 was highlighted by the pair, so adding it again removes it and the primary falls back to
    // 8.
    awaitTask(controller->selectAt(0, 0, true));  // 9 removed: primary falls back to 8
    nextPick = 12;
    awaitTask(controller->selectAt(0, 0, true));
    ASSERT_EQ(controller->primaryId(), 12);
    channel->calls.clear();
    // The removed range, 5 ids from 10, holds 12 but not 8. The primary drops to 0 rather than
    // falling back, 8 stays highlighted, and no setHighlighted call is sent.
    awaitTask(controller->removeObjects(10, 5));
    EXPECT_EQ(controller->primaryId(), 0);
    EXPECT_EQ(controller->highlightedRenderIds(), (std::vector<std::int64_t>{8}));
    EXPECT_EQ(channel->methods(), (std::vector<std::string>{"removeObjects"}));
}

// A second dispose sends nothing. After dispose, pick gives 0, selectAt gives the earlier
// selection 6 without calling, snapAt gives none, camera calls are silent and following ends.
TEST_F(ControllerTest, CallsAfterDisposeAreHarmless) {
    nextPick = 6;
    awaitTask(controller->selectAt(1, 1));
    awaitTask(controller->dispose());
    awaitTask(controller->dispose());
    EXPECT_EQ(channel->methods(), (std::vector<std::string>{"pick", "setHighlighted", "dispose"}));
    channel->calls.clear();

    EXPECT_EQ(awaitTask(controller->pick(1, 1)), 0);
    EXPECT_EQ(awaitTask(controller->selectAt(1, 1)), 6);
    EXPECT_EQ(awaitTask(controller->snapAt(1, 1, 8)), std::nullopt);
    awaitTask(controller->setTransition(1));
    awaitTask(controller->orbit(1, 1));
    EXPECT_FALSE(controller->following());
    EXPECT_EQ(callCount(), 0u);
}

// setTransition sends its duration as a and starts following. While following, timer ticks raise
// the revision until 250 + 150 ms have passed on the controller's clock. Both wait loops stop
// after 2 s of real time so that a broken build cannot hang.
TEST_F(ControllerTest, TransitionsAreFollowedUntilShortlyAfterTheirEnd) {
    awaitTask(controller->setTransition(0.25));
    EXPECT_EQ(channel->argument(0, "a"), EncodableValue(0.25));
    ASSERT_TRUE(controller->following());

    // Ticks raise the revision until 250 + 150 ms have passed on the controller's clock.
    const int revision = controller->cameraRevision();
    QElapsedTimer wait;
    wait.start();
    while (controller->cameraRevision() == revision && wait.elapsed() < 2000) QCoreApplication::processEvents();
    EXPECT_GT(controller->cameraRevision(), revision);
    EXPECT_TRUE(controller->following());
    // 401 ms is just past the 400 ms window, so the next tick must stop following.
    now += std::chrono::milliseconds(401);
    wait.restart();
    while (controller->following() && wait.elapsed() < 2000) QCoreApplication::processEvents();
    EXPECT_FALSE(controller->following());

    awaitTask(controller->orbit(0.1, 0));  // a later camera call follows again
    EXPECT_TRUE(controller->following());
    // A zero duration stops following at once, and later camera calls do not start it again.
    awaitTask(controller->setTransition(0));
    EXPECT_FALSE(controller->following());
    EXPECT_EQ(channel->argument(channel->calls.size() - 1, "a"), EncodableValue(0.0));
    awaitTask(controller->orbit(0.1, 0));
    EXPECT_FALSE(controller->following());
}

}  // namespace
}  // namespace qv

// processEvents and the controller's tick timer need a QCoreApplication to exist before the tests
// run.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
