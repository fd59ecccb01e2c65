// "loadPackage", "pick" and "query" over the channel with the recording renderer stand-in and a small
// generated package: reply layouts of every query kind, argument refusals, the near-plane cut of kind
// 5, the floor grid and its refusals, object distances and the camera pose.

#include <embedding/event_loop_messenger.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <limits>

#include "channel_client.h"
#include "fake_renderer.h"
#include "quorvanel_viewport_plugin.h"
#include "test_packages.h"

namespace quorvanel {
namespace {

using embedding::EncodableMap;
using embedding::EncodableValue;
using testpkg::Box;

using channeltest::Map;
using channeltest::Reply;

// Forwards to channeltest::RunUntil with a five-second default; the tests pass its bool result
// straight to EXPECT_TRUE or ASSERT_TRUE, so false means the wait ran out.
template <typename Pred>
bool RunUntil(Pred done, int ms = 5000) {
    return channeltest::RunUntil(done, ms);
}

// Five boxes in millimetres: 1 and 2 touch on a face, 3 and 4 penetrate, 5 stands 5 m beyond 1.
const std::vector<Box> kBoxes = {
    {{0, 0, 0}, {1000, 1000, 1000}},    {{1000, 0, 0}, {2000, 1000, 1000}},
    {{0, 3000, 0}, {1000, 4000, 1000}}, {{500, 3500, 500}, {1500, 4500, 1500}},
    {{6000, 0, 0}, {7000, 1000, 1000}},
};

// Each test gets its own fixture: the fake's state is cleared, a plugin is built over this
// fixture's registrar, one 64 by 32 viewport is created, and the five boxes are written as a
// package under the temporary folder. No package is loaded here, so tests that need objects call
// Load first.
class QueryChannelTest : public ::testing::Test {
protected:
    QueryChannelTest() {
        // Cleared before the plugin is built, so objects, logs and control flags from an earlier
        // test cannot reach this one.
        fake::Reset();
        plugin = std::make_unique<QuorvanelViewportPlugin>(&registrar, &fake::Api());
        // Call pumps the event loop until "create" replies, so the texture id is known before the
        // constructor goes on.
        Reply created = Call("create", Map({{"width", EncodableValue(64)}, {"height", EncodableValue(32)}}));
        // Every later call gets this id through WithId.
        id = std::get<int64_t>(*created.value.Find("textureId"));
        mesh_file = testpkg::WriteBoxes(temp.path() / "pkg", kBoxes);
    }
    // The body runs before any member is destroyed, so the plugin goes first, while the temporary
    // folder, registrar, messenger and client channel it uses still exist.
    ~QueryChannelTest() override { plugin.reset(); }

    // Uses EXPECT rather than ASSERT, so a missing reply is reported and the test goes on with
    // whatever the reply holds.
    Reply Call(const std::string& method, EncodableValue args) {
        auto reply = channeltest::Send(client, method, std::move(args));
        EXPECT_TRUE(RunUntil([&] { return reply->done; })) << method << " got no reply";
        return *reply;
    }

    // The arguments must hold an EncodableMap; any textureId already in it is overwritten with the
    // fixture's id.
    EncodableValue WithId(EncodableValue args) {
        std::get<EncodableMap>(args)[EncodableValue("textureId")] = EncodableValue(id);
        return args;
    }

    Reply Load(EncodableValue args) { return Call("loadPackage", WithId(std::move(args))); }

    // The query's answer; nullopt for a null reply.
    std::optional<std::vector<double>> Query(int kind, std::vector<double> args) {
        // The query's arguments always travel as a list of doubles. A null reply still passes the
        // ok() check; only a null value becomes nullopt, and any other value must be a double
        // list.
        Reply reply =
            Call("query", WithId(Map({{"kind", EncodableValue(kind)}, {"args", EncodableValue(args)}})));
        EXPECT_TRUE(reply.ok()) << reply.Describe();
        if (reply.value.IsNull()) return std::nullopt;
        return std::get<std::vector<double>>(reply.value);
    }

    embedding::EventLoopMessenger messenger;
    embedding::TextureRegistrar textures;
    // Built from messenger and textures, so those two members must stay declared above it.
    embedding::PluginRegistrar registrar{"QuorvanelViewportPluginCApi", &messenger, &textures};
    // The test's end of the channel, on the same messenger the plugin is registered with.
    embedding::MethodChannel client{&messenger, "quorvanel/viewport"};
    std::unique_ptr<QuorvanelViewportPlugin> plugin;
    // Stays -1 only until "create" replies in the constructor.
    int64_t id = -1;
    testpkg::TempFolder temp;
    std::filesystem::path mesh_file;
};

TEST_F(QueryChannelTest, LoadPackageRepliesCountsOrTheLoadersMessage) {
    // With idBase 10 the last of the five boxes must land at render id 15, as the count below
    // checks.
    Reply ok = Load(Map({{"path", mesh_file.string()}, {"idBase", EncodableValue(int64_t(10))}}));
    ASSERT_TRUE(ok.ok()) << ok.Describe();
    EXPECT_EQ(*ok.value.Find("objects"), EncodableValue(int64_t(5)));
    // Five boxes at twelve triangles each give 60.
    EXPECT_EQ(*ok.value.Find("triangles"), EncodableValue(int64_t(60)));
    EXPECT_TRUE(std::holds_alternative<double>(*ok.value.Find("loadMs")));
    EXPECT_EQ(fake::Objects().count(15), 1u);

    // "append" counts only as a bool; an int leaves the load replacing.
    Reply appended = Load(Map({{"path", mesh_file.string()},
                               {"append", EncodableValue(1)},
                               {"translation", EncodableValue(std::vector<double>{0, 0, 1})}}));
    // With an int "append" the load replaces rather than adds, so the count stays at 5 and not 10,
    // and without idBase the first box gets id 1.
    ASSERT_TRUE(appended.ok()) << appended.Describe();
    auto objects = fake::Objects();
    EXPECT_EQ(objects.size(), 5u);
    // Box 0's first corner is the all-minimum corner, at z 0; the translation of 1 moves it to z
    // 1.
    EXPECT_FLOAT_EQ(objects.at(1).xyz[2], 1.0f);

    struct FailRow {
        const char* name;
        EncodableValue args;
        const char* code;
        const char* message;
    };
    // 4294967295 plus the package's ids runs past 32 bits. 1e300 is finite as a double but
    // overflows a float, and it gets the same "not finite" message as NaN. A negative idBase is
    // refused as bad_args, and the other rows as load_failed.
    const std::vector<FailRow> rows = {
        {"missing file", Map({{"path", "/nonexistent/meshes.bin"}}), "load_failed",
         "mesh file could not be opened"},
        {"id base too large for the records", Map({{"path", mesh_file.string()}, {"idBase", 4294967295.0}}),
         "load_failed", "render id out of range"},
        {"translation not finite",
         Map({{"path", mesh_file.string()}, {"translation", EncodableValue(std::vector<double>{0, NAN, 0})}}),
         "load_failed", "translation is not finite"},
        {"translation beyond the float range",
         Map({{"path", mesh_file.string()},
              {"translation", EncodableValue(std::vector<double>{1e300, 0, 0})}}),
         "load_failed", "translation is not finite"},
        {"id base negative", Map({{"path", mesh_file.string()}, {"idBase", -1}}), "bad_args",
         "idBase out of range"},
    };
    // Each refusal must be an error reply with its exact code and message and a null value.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Reply reply = Load(row.args);
        EXPECT_EQ(reply.kind, Reply::Error);
        EXPECT_EQ(reply.code, row.code);
        EXPECT_EQ(reply.message, row.message);
        EXPECT_TRUE(reply.value.IsNull());
    }
}

// The add delay of 100000 microseconds per object keeps the load running long enough for the
// dispose to arrive in the middle of it.
TEST_F(QueryChannelTest, DisposeDuringALoadRepliesClosedDuringLoading) {
    fake::control().add_delay_us = 100000;
    // Sent without waiting, so the test can act while the load is still running.
    auto reply = channeltest::Send(client, "loadPackage", WithId(Map({{"path", mesh_file.string()}})));
    // The first object reaching the fake shows the load has begun.
    ASSERT_TRUE(RunUntil([] { return !fake::Objects().empty(); }));
    // The dispose itself replies ok; only the pending load gets the error.
    EXPECT_TRUE(Call("dispose", WithId(Map({}))).ok());
    ASSERT_TRUE(RunUntil([&] { return reply->done; }));
    EXPECT_EQ(reply->kind, Reply::Error);
    EXPECT_EQ(reply->code, "load_failed");
    EXPECT_EQ(reply->message, "viewport was closed during loading");
}

struct QueryRow {
    const char* name;
    int kind;
    std::vector<double> args;
    std::optional<std::vector<double>> answer;  // nullopt: null reply
};

// Presence and length are ASSERTed, so the first mismatch ends the whole run; the values must
// agree within 1e-5. The test pointer is not used.
void RunRows(QueryChannelTest* test, const std::vector<QueryRow>& rows,
             std::function<std::optional<std::vector<double>>(int, std::vector<double>)> query) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto answer = query(row.kind, row.args);
        ASSERT_EQ(answer.has_value(), row.answer.has_value());
        if (!answer) continue;
        ASSERT_EQ(answer->size(), row.answer->size());
        for (size_t i = 0; i < answer->size(); ++i)
            EXPECT_NEAR((*answer)[i], (*row.answer)[i], 1e-5) << "value " << i;
    }
    (void)test;
}

// Rounds through a float, so the expected values carry the same rounding the plugin's float
// results do; F(0.6) is 0.6000000238…, not 0.6.
double F(double value) {
    return double(float(value));
}

TEST_F(QueryChannelTest, EveryKindAnswersItsLayout) {
    ASSERT_TRUE(Load(Map({{"path", mesh_file.string()}})).ok());
    // The expected snap answer: 5 and 2, then sixteen values from 6 to 9.75 in steps of 0.25.
    std::vector<double> snap = {5, 2};
    for (int i = 0; i < 16; ++i) snap.push_back(6 + 0.25 * i);
    // The expected outline answer: 3, 1, 2, 3, 4, then 21 values from 4 to 24.
    std::vector<double> outline = {3, 1, 2, 3, 4};
    for (int i = 0; i < 21; ++i) outline.push_back(4 + i);
    // Colours are packed as r·65536 + g·256 + b, so colour7 is 66051 (1, 2, 3) and colour8 is
    // 16744448 (255, 128, 0).
    const double colour7 = 1 * 65536 + 2 * 256 + 3, colour8 = 255 * 65536 + 128 * 256;
    // The expected line answer: 5 and 2, then entry 7 with its colour plus flags and six values
    // from first, then entry 8 the same way with the next six. Sight-line flags are multiples of
    // 16777216, so they sit above the 24 colour bits.
    auto lines = [&](double first, double flags7, double flags8) {
        std::vector<double> answer = {5, 2, 7, colour7 + flags7};
        for (int i = 0; i < 6; ++i) answer.push_back(first + i);
        answer.insert(answer.end(), {8, colour8 + flags8});
        for (int i = 6; i < 12; ++i) answer.push_back(first + i);
        return answer;
    };
    // Each kind takes an exact argument count and refuses any other with a null reply. Snap
    // refuses pixel 16384 and above and negative pixels. Project answers three values per point:
    // (1, 2, 3) in front gives 10, 20, 1, and (4, 5, -1) behind gives zeros. Ids of 0 or 2^32 and
    // above are refused. A camera pose with distance 0 is refused, and kinds 0, 8 and 14 answer
    // null.
    const std::vector<QueryRow> rows = {
        {"snap", 1, {5, 6, 4}, snap},
        {"snap at 16384 outside the viewport", 1, {16384, 6, 4}, std::nullopt},
        {"snap beyond 16384", 1, {16385, 6, 4}, std::nullopt},
        {"snap at a negative pixel", 1, {-1, 6, 4}, std::nullopt},
        {"snap with two values", 1, {5, 6}, std::nullopt},
        {"snap with four values", 1, {5, 6, 4, 1}, std::nullopt},
        {"project", 2, {1, 2, 3, 4, 5, -1}, std::vector<double>{10, 20, 1, 0, 0, 0}},
        {"project no points", 2, {}, std::nullopt},
        {"project four values", 2, {1, 2, 3, 4}, std::nullopt},
        {"distance of an unknown object", 3, {1, 99}, std::nullopt},
        {"distance of id 0", 3, {0, 1}, std::nullopt},
        {"distance of an id beyond 32 bits", 3, {4294967296.0, 1}, std::nullopt},
        {"distance with three values", 3, {1, 2, 3}, std::nullopt},
        {"face outline", 4, {3, 4}, outline},
        {"face outline with three values", 4, {3, 4, 5}, std::nullopt},
        {"face outline at NaN", 4, {NAN, 4}, std::nullopt},
        {"camera pose read", 7, {}, std::vector<double>{0, 0, 0, 10, 0, 0}},
        {"camera pose with five values", 7, {1, 2, 3, 4, 5}, std::nullopt},
        {"camera pose with distance 0", 7, {1, 2, 3, 0, 0, 0}, std::nullopt},
        {"section lines", 9, {1, 0, 0, 0}, lines(1, 0, 0)},
        {"section lines with five values", 9, {1, 0, 0, 0, 1}, std::nullopt},
        {"view lines", 10, {2, 0, 0, 0, 0.5, 0.25}, lines(2, 0, 0)},
        {"view lines with four values", 10, {2, 0, 0, 0}, std::nullopt},
        {"object normal", 11, {1}, std::vector<double>{0, F(0.6), F(0.8), 0.5}},
        {"object normal of id 0", 11, {0}, std::nullopt},
        {"object normal with two values", 11, {1, 2}, std::nullopt},
        {"sight lines carry their flags",
         12,
         {3, 0, 0, 0, 0.1, 0.2},
         lines(3, 5 * 16777216.0, 2 * 16777216.0)},
        {"sight lines with five values", 12, {3, 0, 0, 0, 0.1}, std::nullopt},
        {"clear view", 13, {0.1, 0.2, 5, 3}, std::vector<double>{F(F(0.1) + 1), F(F(0.2) + 0.5f), 0.75}},
        {"clear view without usable ids", 13, {0.1, 0.2, 5, 0, -1, 4294967296.0}, std::nullopt},
        {"clear view with three values", 13, {0.1, 0.2, 5}, std::nullopt},
        {"kind 8 is no query", 8, {}, std::nullopt},
        {"kind 0 is no query", 0, {1}, std::nullopt},
        {"kind 14 is no query", 14, {1}, std::nullopt},
    };
    // The lambda's this is the fixture, so each row runs through Query with its ok check.
    RunRows(this, rows, [this](int kind, std::vector<double> args) { return Query(kind, std::move(args)); });
}

TEST_F(QueryChannelTest, SeparatedObjectsAnswerTheirClosestPoints) {
    ASSERT_TRUE(Load(Map({{"path", mesh_file.string()}})).ok());
    struct DistanceRow {
        const char* name;
        double a, b;
        double distance, x_a, x_b;
    };
    // Facing faces are parallel, so the closest points may lie anywhere on them: x is fixed, y and z
    // only lie within the faces and agree between the two points.
    const std::vector<DistanceRow> rows = {
        {"touching on a face", 1, 2, 0, 1, 1},
        {"5 m apart", 1, 5, 5, 1, 6},
        {"the other way round", 5, 1, 5, 6, 1},
    };
    // Answer layout: [0] distance, [1..3] the point on a, [4..6] the point on b, [7] the
    // penetration flag. Coordinates come back in metres, so box 1's face at 1000 mm reads 1 and
    // box 5's at 6000 mm reads 6.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto answer = Query(3, {row.a, row.b});
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->size(), 8u);
        EXPECT_NEAR((*answer)[0], row.distance, 1e-6);
        EXPECT_NEAR((*answer)[1], row.x_a, 1e-6);
        EXPECT_NEAR((*answer)[4], row.x_b, 1e-6);
        // The facing faces share y and z from 0 to 1 m, so both points must agree there and stay
        // inside that range.
        for (int axis = 1; axis < 3; ++axis) {
            EXPECT_NEAR((*answer)[1 + axis], (*answer)[4 + axis], 1e-6);
            EXPECT_GE((*answer)[1 + axis], -1e-6);
            EXPECT_LE((*answer)[1 + axis], 1 + 1e-6);
        }
        EXPECT_EQ((*answer)[7], 0.0) << "touching is contact, not penetration";
    }
}

// Boxes 3 and 4 overlap on x 0.5 to 1, y 3.5 to 4 and z 0.5 to 1 m; only the x and y bounds are
// checked.
TEST_F(QueryChannelTest, PenetratingObjectsMeetAtOneCrossingPoint) {
    ASSERT_TRUE(Load(Map({{"path", mesh_file.string()}})).ok());
    // A distance of exactly 0, the flag 1 and identical points are all required.
    const auto answer = Query(3, {3, 4});
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 8u);
    EXPECT_EQ((*answer)[0], 0.0);
    EXPECT_EQ((*answer)[7], 1.0) << "penetrating";
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ((*answer)[1 + axis], (*answer)[4 + axis]);
    // The crossing lies in the overlap of the two boxes.
    EXPECT_GE((*answer)[1], 0.5 - 1e-6);
    EXPECT_LE((*answer)[1], 1.0 + 1e-6);
    EXPECT_GE((*answer)[2], 3.5 - 1e-6);
    EXPECT_LE((*answer)[2], 4.0 + 1e-6);
}

// No package is loaded, and the fake refuses every query; each kind must still reply ok, with a
// null value.
TEST_F(QueryChannelTest, RenderersRefusalsAnswerNull) {
    fake::control().refuse_queries = 1;
    const std::vector<QueryRow> rows = {
        {"snap", 1, {5, 6, 4}, std::nullopt},
        {"face outline", 4, {3, 4}, std::nullopt},
        {"project", 2, {1, 2, 3}, std::nullopt},
        {"project loops", 5, {0}, std::nullopt},
        {"section lines", 9, {1, 0, 0, 0}, std::nullopt},
        {"view lines", 10, {1, 0, 0, 0, 1, 1}, std::nullopt},
        {"sight lines", 12, {1, 0, 0, 0, 1, 1}, std::nullopt},
        {"object normal", 11, {1}, std::nullopt},
        {"clear view", 13, {0, 0, 1, 1}, std::nullopt},
    };
    RunRows(this, rows, [this](int kind, std::vector<double> args) { return Query(kind, std::move(args)); });
}

TEST_F(QueryChannelTest, ProjectLoopsCutsAtTheNearLimit) {
    // The stand-in's eye is at the origin looking along +z with near distance 1: the limit is 1.05,
    // and a point (x, y, z) in front projects to (10x, 10y).
    const double cut = 1.05;
    // A segment from z 0 to z 2 crosses the limit 1.05 at the fraction 1.05 / 2 = 0.525.
    const double t_out = (cut - 0) / (2 - 0);
    // Arguments: the polyline count, a (points, closed) pair for each polyline, then every
    // polyline's coordinates. The answer gives each polyline's point count and its x, y pairs. In
    // row one the segment from (1, 0, 0) to (2, 0, 2) is cut at x 1.525, giving 15.25. In the
    // closed triangle the closing segment from (1, 0, 0) to (0, 0, 2) is cut at x 0.475, giving
    // 4.75. Counts out of range count as none, while malformed point counts or lengths are
    // refused.
    const std::vector<QueryRow> rows = {
        {"open polyline dips behind the limit",
         5,
         {1, 3, 0, 1, 0, 2, 1, 0, 0, 2, 0, 2},
         std::vector<double>{1, 4, 10, 0, 10, 0, F(1 + t_out) * 10, 0, 20, 0}},
        {"closed triangle with one point in front",
         5,
         {1, 3, 1, 0, 0, 2, 0, 0, 0, 1, 0, 0},
         std::vector<double>{1, 3, 0, 0, 0, 0, F(1 - t_out) * 10, 0}},
        {"closed flag on two points is open",
         5,
         {1, 2, 1, 0, 0, 2, 0, 0, 0},
         std::vector<double>{1, 2, 0, 0, 0, 0}},
        {"every point behind", 5, {2, 1, 0, 2, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0}, std::vector<double>{2, 0, 0}},
        {"no polylines", 5, {0}, std::vector<double>{0}},
        {"negative count counts as none", 5, {-1}, std::vector<double>{0}},
        {"count above a million counts as none", 5, {1000001}, std::vector<double>{0}},
        {"empty list", 5, {}, std::nullopt},
        {"one coordinate short", 5, {1, 2, 0, 0, 0, 2, 0, 0}, std::nullopt},
        {"one coordinate too many", 5, {1, 1, 0, 0, 0, 2, 5}, std::nullopt},
        {"header short", 5, {2, 1, 0}, std::nullopt},
        {"point count above ten million", 5, {1, 10000001, 0}, std::nullopt},
        {"negative point count", 5, {1, -1, 0}, std::nullopt},
    };
    RunRows(this, rows, [this](int kind, std::vector<double> args) { return Query(kind, std::move(args)); });
}

// A six-value pose is set and echoed back; an empty read then returns the same values exactly.
TEST_F(QueryChannelTest, CameraPoseSetThenRead) {
    const std::vector<double> pose = {1.5, -2, 3, 12, 0.5, -0.25};
    EXPECT_EQ(Query(7, pose), pose);
    EXPECT_EQ(Query(7, {}), pose);
}

std::vector<double> GridArgs(double xmin, double ymin, double xmax, double ymax, double step, double interval,
                             double x_offset = 0, double y_offset = 0) {
    return {xmin, ymin, xmax, ymax, 0.5, step, interval, x_offset, y_offset,
            0.02, 0.06, 0.2,  0.4,  0.6, 1,    0.5,      0};
}

TEST_F(QueryChannelTest, FloorGridLinesAndQuads) {
    const auto answer = Query(6, GridArgs(0, 0, 10, 5, 1, 5, 3, 0));
    ASSERT_EQ(answer, std::vector<double>{17});
    const fake::HelperMesh grid = fake::Helper();
    ASSERT_EQ(grid.xyz.size(), 17u * 4 * 3);
    ASSERT_EQ(grid.indices.size(), 17u * 6);
    // Each line's colour is read from the first of its four vertices; the major colour packs bytes
    // 255, 128, 0, 255.
    auto is_major = [&](size_t line) { return grid.rgba8[4 * line] == 0xFF0080FFu; };
    // Across x, with offset 3 and interval 5, lines 2 and 7 are major; across y (offset 0) lines 0 and 5.
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(is_major(i), i == 2 || i == 7) << "x line " << i;
    // The major lines match index plus offset divisible by the interval: 2 + 3 and 7 + 3 are
    // multiples of 5.
    for (size_t j = 0; j < 6; ++j) EXPECT_EQ(is_major(11 + j), j == 0 || j == 5) << "y line " << j;
    EXPECT_EQ(grid.rgba8[4], 0xFF996633u) << "minor colour bytes 51, 102, 153, 255";
    // x line 2 is major: half width 0.03, from ymin to ymax, at z 0.5.
    const float* quad = &grid.xyz[2 * 12];
    const std::vector<float> expected = {1.97f, 0, 0.5f, 2.03f, 0, 0.5f, 2.03f, 5, 0.5f, 1.97f, 5, 0.5f};
    for (size_t k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(quad[k], expected[k]) << k;
    // y line 1 is minor: half width 0.01, from xmin to xmax.
    const float* y_quad = &grid.xyz[12 * 12];
    EXPECT_FLOAT_EQ(y_quad[1], 0.99f);
    EXPECT_FLOAT_EQ(y_quad[3], 10.0f);
    EXPECT_FLOAT_EQ(y_quad[7], 1.01f);
    const std::vector<uint32_t> first_indices(grid.indices.begin() + 6, grid.indices.begin() + 12);
    EXPECT_EQ(first_indices, (std::vector<uint32_t>{4, 5, 6, 4, 6, 7}));

    // An empty argument list answers 0 and clears the helper mesh rather than being refused.
    EXPECT_EQ(Query(6, {}), std::vector<double>{0});
    EXPECT_TRUE(fake::Helper().xyz.empty()) << "no values removes the grid";
}

TEST_F(QueryChannelTest, FloorGridRefusals) {
    auto with = [](size_t index, double value) {
        auto args = GridArgs(0, 0, 10, 5, 1, 5);
        args[index] = value;
        return args;
    };
    // One value short and one value too many of the seventeen.
    auto args16 = GridArgs(0, 0, 10, 5, 1, 5);
    args16.pop_back();
    auto args18 = GridArgs(0, 0, 10, 5, 1, 5);
    args18.push_back(0);
    // 1999 x lines (0 to 1998) plus 2001 y lines (0 to 2000) make exactly 4000 and are drawn;
    // widening x by one gives 4001 and is refused. Extents, steps or a z that fail in float range
    // are refused. A huge interval or huge offsets still draw all 17 lines.
    const std::vector<QueryRow> rows = {
        {"exactly 4000 lines", 6, GridArgs(0, 0, 1998, 2000, 1, 10), std::vector<double>{4000}},
        {"4001 lines", 6, GridArgs(0, 0, 1999, 2000, 1, 10), std::nullopt},
        {"16 values", 6, args16, std::nullopt},
        {"18 values", 6, args18, std::nullopt},
        {"NaN colour", 6, with(13, NAN), std::nullopt},
        {"infinite z", 6, with(4, INFINITY), std::nullopt},
        {"xmax equal to xmin", 6, GridArgs(0, 0, 0, 5, 1, 5), std::nullopt},
        {"ymax below ymin", 6, GridArgs(0, 5, 10, 0, 1, 5), std::nullopt},
        {"step 0", 6, GridArgs(0, 0, 10, 5, 0, 5), std::nullopt},
        {"negative step", 6, GridArgs(0, 0, 10, 5, -1, 5), std::nullopt},
        {"interval below 1", 6, GridArgs(0, 0, 10, 5, 1, 0.5), std::nullopt},
        {"extents of 1e300 at step 1", 6, GridArgs(-1e300, -1e300, 1e300, 1e300, 1, 5), std::nullopt},
        {"largest finite extents", 6, GridArgs(-1.7e308, 0, 1.7e308, 5, 1, 5), std::nullopt},
        {"tiny step", 6, GridArgs(0, 0, 10, 5, 1e-300, 5), std::nullopt},
        {"few lines beyond the float range", 6, GridArgs(-1e300, 0, 1e300, 5, 1e299, 5), std::nullopt},
        {"z beyond the float range", 6, with(4, 1e300), std::nullopt},
        {"huge interval draws only line 0 major", 6, GridArgs(0, 0, 10, 5, 1, 1e300),
         std::vector<double>{17}},
        {"huge index offset", 6, GridArgs(0, 0, 10, 5, 1, 5, 1e300, -1e300), std::vector<double>{17}},
    };
    // A grid is drawn first so every refusal can be checked against an existing one. Rows that are
    // accepted replace it for the rows after them.
    ASSERT_EQ(Query(6, GridArgs(0, 0, 10, 5, 1, 5)), std::vector<double>{17});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Only log entries added by this row are examined.
        const size_t before = fake::Log().size();
        const fake::HelperMesh previous = fake::Helper();
        const auto answer = Query(row.kind, row.args);
        ASSERT_EQ(answer.has_value(), row.answer.has_value());
        if (answer) {
            EXPECT_EQ(*answer, *row.answer);
            continue;
        }
        const auto log = fake::Log();
        for (size_t i = before; i < log.size(); ++i)
            EXPECT_NE(log[i].rfind("set_helper_mesh", 0), 0u) << "a refused grid leaves the old one";
        EXPECT_EQ(fake::Helper().xyz, previous.xyz) << "the previous grid stays";
    }
}

TEST_F(QueryChannelTest, ListedIdsAndBandsReachTheRenderer) {
    // No package is loaded; the answers are ignored and only the fake's log is checked, though
    // Query still expects ok replies.
    Query(12, {3, 0, 0, 0, 0.5, 0.25, 9});
    Query(12, {3, 0, 0, 0, 0.5, 0.25, 0.125, 0.0625, 7, -1, 4294967296.0, 0, 8.9});
    Query(13, {0.5, 0.25, 2, 0, 5, NAN, 6.7});
    const auto log = fake::Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "sight_lines 3 0.5 0.25 0.5 0.25 250000 ids"), log.end())
        << "with seven values the first band serves all and no id is listed";
    // The listed ids 7, -1, 2^32, 0 and 8.9 reach the renderer as 7, 0 and 8: the negative and the
    // 33-bit value are dropped and 8.9 is truncated.
    EXPECT_NE(std::find(log.begin(), log.end(), "sight_lines 3 0.5 0.25 0.125 0.0625 250000 ids 7 0 8"),
              log.end());
    // For clear view the ids 0, 5, NaN and 6.7 arrive as 5 and 6, so here 0 and NaN are dropped.
    EXPECT_NE(std::find(log.begin(), log.end(), "clear_view 2 0.5 0.25 ids 5 6"), log.end());
}

TEST_F(QueryChannelTest, DisposeAnswersAWaitingSnapWithNull) {
    // The fake keeps snap requests unanswered, so the query is still pending when the dispose
    // arrives.
    fake::control().withhold_picks = true;
    auto reply = channeltest::Send(
        client, "query",
        WithId(Map({{"kind", EncodableValue(1)}, {"args", EncodableValue(std::vector<double>{1, 1, 3})}})));
    // Dispose must settle the pending snap, answering ok with a null value rather than an error.
    EXPECT_TRUE(Call("dispose", WithId(Map({}))).ok());
    ASSERT_TRUE(RunUntil([&] { return reply->done; }));
    EXPECT_TRUE(reply->ok()) << reply->Describe();
    EXPECT_TRUE(reply->value.IsNull());
}

}  // namespace
}  // namespace quorvanel
