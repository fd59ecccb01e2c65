// The floor grid computed from a box of the shown models: spacing, corners, height, widths, scale
// label, key, ship-side words and what is sent to the viewport.
#include <floor_grid/floor_grid.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fake_viewport_channel.h"

namespace qv {
namespace {

using namespace qv::testing;

struct AroundRow {
    const char* name;
    Vec3d lo, hi;
    double step;
    int majorEvery;
    std::array<double, 2> min, max;
    double z, width;
    const char* scale;
};

TEST(FloorGrid, AroundPicksSpacingCornersHeightAndWidth) {
    const AroundRow rows[] = {
        {"20 m by 5 m", {0, 0, 0}, {20000, 5000, 0}, 500, 2, {-2000, -2000}, {22000, 7000}, -20, 8, "1 m"},
        {"small part", {0, 0, 0}, {1000, 400, 10}, 100, 5, {-200, -200}, {1200, 600}, -20, 4, "500 mm"},
        // 1.3 * 61538 / 1000 = 79.9994: the last extent that keeps the 1000 mm step.
        {"61538 mm keeps 1 m",
         {0, 0, 0},
         {61538, 0, 0},
         1000,
         5,
         {-5000, -5000},
         {67000, 5000},
         -20,
         61538 / 2500.0,
         "5 m"},
        {"61539 mm takes 5 m",
         {0, 0, 0},
         {61539, 0, 0},
         5000,
         2,
         {-10000, -10000},
         {75000, 10000},
         -20,
         61539 / 2500.0,
         "10 m"},
        {"100 m ship",
         {0, -8000, 0},
         {100000, 8000, 30000},
         5000,
         2,
         {-10000, -20000},
         {110000, 20000},
         -300,
         40,
         "10 m"},
        {"beyond the table",
         {0, 0, 0},
         {2000000, 0, 0},
         10000,
         5,
         {-160000, -160000},
         {2160000, 160000},
         -20,
         40,
         "50 m"},
        {"50 m high drops 300",
         {0, 0, 0},
         {1000, 1000, 50000},
         100,
         5,
         {-200, -200},
         {1200, 1200},
         -300,
         4,
         "500 mm"},
        {"5 m high drops 50",
         {0, 0, 100},
         {1000, 1000, 5100},
         100,
         5,
         {-200, -200},
         {1200, 1200},
         50,
         4,
         "500 mm"},
        {"negative corners round outwards",
         {-1234, -50, 0},
         {-234, 950, 0},
         100,
         5,
         {-1500, -300},
         {0, 1200},
         -20,
         4,
         "500 mm"},
    };
    for (const AroundRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto grid = FloorGrid::around(row.lo, row.hi);
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->step, row.step);
        EXPECT_EQ(grid->majorEvery, row.majorEvery);
        EXPECT_EQ(grid->min, row.min);
        EXPECT_EQ(grid->max, row.max);
        EXPECT_DOUBLE_EQ(grid->z, row.z);
        EXPECT_DOUBLE_EQ(grid->width, row.width);
        EXPECT_EQ(grid->scaleLabel(), QString::fromUtf8(row.scale));
    }
}

struct ReadableRow {
    const char* name;
    Vec3d lo, hi;
    double gridAcrossPx;  // how many pixels the grid's length spans on screen
    bool widens;          // the line width of `around` is thinner than the minimum there
};

// Seen whole, a 439 m ship's grid has a 40 mm line where a pixel covers about 400 mm: drawn at
// that width it breaks into scattered pixels. Widened to the minimum, every line spans at least
// the asked pixels, and lines wide enough already, as on a small part seen close, keep their width.
TEST(FloorGrid, ReadableAtKeepsLinesAtLeastTheAskedPixelsWide) {
    const ReadableRow rows[] = {
        {"439 m ship seen whole", {0, -30000, 0}, {439000, 30000, 40000}, 1400, true},
        {"100 m ship seen whole", {0, -8000, 0}, {100000, 8000, 30000}, 1400, true},
        {"small part seen close", {0, 0, 0}, {1000, 400, 10}, 4000, false},
        {"20 m model filling a wide screen", {0, 0, 0}, {20000, 5000, 0}, 12000, false},
    };
    for (const ReadableRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<FloorGrid> grid = FloorGrid::around(row.lo, row.hi);
        ASSERT_TRUE(grid);
        const double pxPerMm = row.gridAcrossPx / (grid->max[0] - grid->min[0]);
        const FloorGrid readable = grid->readableAt(pxPerMm);
        EXPECT_EQ(grid->width * pxPerMm < FloorGrid::kReadableLinePx, row.widens);
        EXPECT_GE(readable.width * pxPerMm, FloorGrid::kReadableLinePx - 1e-9);
        EXPECT_LE(readable.width, readable.step * FloorGrid::kMaxLineShareOfStep);
        if (!row.widens) {
            EXPECT_EQ(readable, *grid);
        }
        // Only the width changes: the grid's place, spacing and key stay.
        FloorGrid sameWidth = readable;
        sameWidth.width = grid->width;
        EXPECT_EQ(sameWidth, *grid);
        EXPECT_EQ(readable.key(), grid->key());
        const GridSpec spec = readable.spec(ModelScene());
        EXPECT_DOUBLE_EQ(spec.minorWidth, readable.width / 1000);
        EXPECT_DOUBLE_EQ(spec.majorWidth, 2.2 * readable.width / 1000);
    }
}

TEST(FloorGrid, ReadableAtNeverFillsTheCellsAndIgnoresAScaleThatIsNoNumber) {
    const std::optional<FloorGrid> grid = FloorGrid::around({0, 0, 0}, {439000, 60000, 40000});
    ASSERT_TRUE(grid);
    // Far away a pixel covers more than a whole step: the line stops at a tenth of the spacing.
    EXPECT_DOUBLE_EQ(grid->readableAt(1.0 / (2 * grid->step)).width, grid->step * FloorGrid::kMaxLineShareOfStep);
    for (double pxPerMm :
         {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(pxPerMm);
        EXPECT_EQ(grid->readableAt(pxPerMm), *grid);
    }
}

TEST(FloorGrid, BoundsThatAreNotFiniteGiveNoGrid) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::pair<Vec3d, Vec3d> boxes[] = {
        {{nan, 0, 0}, {1000, 1000, 1000}},
        {{0, 0, 0}, {1000, nan, 1000}},
        {{0, 0, -inf}, {1000, 1000, 1000}},
        {{0, 0, 0}, {inf, 1000, 1000}},
        {{-inf, 0, 0}, {inf, 0, 0}},
        // Finite, but the margin pushes the corner past the largest double.
        {{0, 0, 0}, {std::numeric_limits<double>::max(), 0, 0}},
    };
    for (const auto& [lo, hi] : boxes) {
        SCOPED_TRACE(::testing::PrintToString(lo) + " " + ::testing::PrintToString(hi));
        EXPECT_FALSE(FloorGrid::around(lo, hi));
    }
}

TEST(FloorGrid, KeysAreExactAndDifferForDifferentGrids) {
    const FloorGrid grid = *FloorGrid::around({0, 0, 0}, {20000, 5000, 0});
    EXPECT_EQ(grid.key(), QStringLiteral("-2000 -2000 22000 7000 -20 500 2"));

    // Heights that differ in the last bit still give two keys; each reads back as its number.
    FloorGrid a = grid;
    FloorGrid b = grid;
    a.z = 0.1 + 0.2;
    b.z = 0.3;
    ASSERT_NE(a.z, b.z);
    EXPECT_NE(a.key(), b.key());
    EXPECT_EQ(a.key().split(QLatin1Char(' '))[4].toDouble(), a.z);
    FloorGrid c = grid;
    c.min[0] = -2000.0000000001;
    EXPECT_NE(c.key(), grid.key());
    c = grid;
    c.majorEvery = 5;
    EXPECT_NE(c.key(), grid.key());
}

TEST(FloorGrid, LabelsStandPastTheEdgeOfEachSide) {
    const FloorGrid grid = *FloorGrid::around({0, 0, 0}, {20000, 5000, 0});
    // Offset max(500, 0.012 * (24000 + 9000)) = 500 past the edges; centre (10000, 2500); z -20.
    const Vec3d east{22500, 2500, -20}, west{-2500, 2500, -20}, north{10000, 7500, -20},
        south{10000, -2500, -20};
    struct Row {
        BowAxis bow;
        Vec3d bowPoint, stern, starboard, port;
    };
    const Row rows[] = {
        {BowAxis::plusX, east, west, south, north},
        {BowAxis::plusY, north, south, east, west},
        {BowAxis::minusX, west, east, north, south},
        {BowAxis::minusY, south, north, west, east},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(name(row.bow)));
        EXPECT_EQ(grid.labels(row.bow), (std::vector<FloorGridLabel>{
                                            {QStringLiteral("BAŞ"), row.bowPoint, true},
                                            {QStringLiteral("KIÇ"), row.stern, false},
                                            {QStringLiteral("SANCAK"), row.starboard, false},
                                            {QStringLiteral("İSKELE"), row.port, false},
                                        }));
    }
    EXPECT_TRUE(grid.labels(std::nullopt).empty());

    // A small grid keeps the words at least one step out.
    const FloorGrid small = *FloorGrid::around({0, 0, 0}, {100, 100, 0});
    EXPECT_EQ(small.labels(BowAxis::plusX)[0].pointMm, (Vec3d{300 + 100, 50, -20}));
}

TEST(FloorGrid, ApplySendsTheGridInSceneMetresAndReportsTheLineCount) {
    auto channel = std::make_shared<FakeViewportChannel>();
    std::vector<double> gridReply{57};
    channel->responder = [&gridReply](const std::string& method, const EncodableMap& arguments) {
        if (method == "query") return EncodableValue(gridReply);
        return liveViewportReply(method, arguments);
    };
    auto controller = awaitTask(QuorVanelViewportController::create(channel, 640, 480));
    ModelScene scene;
    const FloorGrid grid = *FloorGrid::around({0, 0, 0}, {20000, 5000, 0});

    const GridSpec spec = grid.spec(scene);
    EXPECT_EQ(spec.minX, -2);
    EXPECT_EQ(spec.minY, -2);
    EXPECT_EQ(spec.maxX, 22);
    EXPECT_EQ(spec.maxY, 7);
    EXPECT_EQ(spec.z, -0.02);
    EXPECT_EQ(spec.step, 0.5);
    EXPECT_EQ(spec.majorEvery, 2);
    EXPECT_EQ(spec.firstXIndex, -4);  // major lines fall on multiples of 1000 mm
    EXPECT_EQ(spec.firstYIndex, -4);
    EXPECT_EQ(spec.minorWidth, 0.008);
    EXPECT_DOUBLE_EQ(spec.majorWidth, 0.0176);

    EXPECT_EQ(awaitTask(grid.apply(*controller, scene)), 57);
    const auto& call = channel->calls.back();
    EXPECT_EQ(call.method, "query");
    EXPECT_EQ(channel->argument(channel->calls.size() - 1, "kind"), EncodableValue(std::int32_t(6)));
    const auto& args = std::get<std::vector<double>>(channel->argument(channel->calls.size() - 1, "args"));
    ASSERT_EQ(args.size(), 17u);
    EXPECT_EQ(std::vector<double>(args.begin(), args.begin() + 9),
              (std::vector<double>{-2, -2, 22, 7, -0.02, 0.5, 2, -4, -4}));

    gridReply.clear();  // the viewport refuses the grid
    EXPECT_EQ(awaitTask(grid.apply(*controller, scene)), 0);
}

}  // namespace
}  // namespace qv
