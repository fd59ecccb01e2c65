#include "hollow_parts.h"
#include "sight_band_filters.h"

#include "line_fixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using qv::detail::PlaneOfCut;
using qv::test::Seg;

// The plane z = 0 mm with the scene origin 500 mm below the model origin: a scene z of 0.5 m (exact in
// float) is then exactly 0 mm, and distances like 5.5 mm come out exact through the origin.
PlaneOfCut planeZ(double originZ)
{
    return {{0, 0, 1}, {0, 0, originZ}, 0.0};
}

// Moved ends are rounded to float scene metres: about 6e-5 mm at 0.5 m.
constexpr double kFloatMm = 1e-4;

double zMm(const qv::LineArrays& a, std::size_t segment, int end, double originZ)
{
    return static_cast<double>(a.segments[6 * segment + 3 * static_cast<std::size_t>(end) + 2]) * 1000.0 + originZ;
}

TEST(DepthClipping, DropsSegmentsWhollyBeyondOneSide)
{
    // Origin -485 mm: scene z 0.5 m is 15 mm above the plane, -0.5 m is 985 mm below. Depth 5.
    const PlaneOfCut plane = planeZ(-485);
    const auto above = qv::test::arraysOf({{0, 0, 0.5f, 1, 0, 0.5f}});
    const auto below = qv::test::arraysOf({{0, 0, -0.5f, 1, 0, -0.5f}});
    const auto across = qv::test::arraysOf({{0, 0, 0.5f, 1, 0, -0.5f}});
    EXPECT_EQ(qv::detail::clipToDepth(above, plane, 5, {}).count(), 0u);
    EXPECT_EQ(qv::detail::clipToDepth(below, plane, 5, {}).count(), 0u);
    EXPECT_EQ(qv::detail::clipToDepth(across, plane, 5, {}).count(), 1u) << "ends beyond on opposite sides";
    EXPECT_EQ(qv::detail::clipToDepth(above, plane, 5, {1}), above) << "a flange part is never clipped";
}

TEST(DepthClipping, CrossingSegmentKeepsItsMiddle)
{
    // Ends at -250 and +250 mm (scene 0.25 and 0.75 m, origin -500): kept between -5.5 and +5.5 mm.
    const double origin = -500;
    const auto a = qv::test::arraysOf({{0, 0, 0.25f, 0, 1, 0.75f, 3, 0x1ABCDEF}});
    const qv::LineArrays out = qv::detail::clipToDepth(a, planeZ(origin), 5, {});
    ASSERT_EQ(out.count(), 1u);
    EXPECT_NEAR(zMm(out, 0, 0, origin), -5.5, kFloatMm);
    EXPECT_NEAR(zMm(out, 0, 1, origin), 5.5, kFloatMm);
    // y moves in step with z along the segment: the middle of a 1 m run.
    EXPECT_NEAR(out.segments[1] * 1000.0, 500 - 5.5 * 2, 1e-3);
    EXPECT_EQ(out.ids[0], 3u);
    EXPECT_EQ(out.colors[0], 0x1ABCDEFu);
}

TEST(DepthClipping, EndExactlyAtTheLimitStays)
{
    // 0.5 m with origin -494.5 mm is exactly 5.5 mm: depth 5 + 0.5 slack. Not moved, bit for bit.
    const auto a = qv::test::arraysOf({{0.125f, 0, 0.5f, 0.25f, 0, 0.4945f}});
    const qv::LineArrays out = qv::detail::clipToDepth(a, planeZ(-494.5), 5, {});
    EXPECT_EQ(out, a);
    // Both ends exactly at the limit on one side: kept, not dropped.
    const auto along = qv::test::arraysOf({{0.125f, 0, 0.5f, 0.25f, 0, 0.5f}});
    EXPECT_EQ(qv::detail::clipToDepth(along, planeZ(-494.5), 5, {}), along);
}

TEST(DepthClipping, OneEndBeyondIsPulledOntoTheLimit)
{
    const double origin = -500;
    const auto a = qv::test::arraysOf({{0, 0, 0.5f, 0, 0, 0.625f}}); // 0 mm and 125 mm
    const qv::LineArrays out = qv::detail::clipToDepth(a, planeZ(origin), 20, {});
    ASSERT_EQ(out.count(), 1u);
    EXPECT_EQ(out.segments[2], 0.5f);
    EXPECT_NEAR(zMm(out, 0, 1, origin), 20.5, kFloatMm);
}

struct TouchRow {
    const char* name;
    double origin; // puts a part's only segment, at scene z 0.5 m, this far from the plane: 500 + origin
    std::set<qv::PartId> flanges;
    bool kept;
};

TEST(TouchingFilter, FortyMillimetreLimit)
{
    const TouchRow rows[] = {
        {"40 mm is touching", -460, {}, true},
        {"40.1 mm is not", -459.9, {}, false},
        {"40.1 mm flange part is kept", -459.9, {9}, true},
        {"below the plane counts by distance", -540, {}, true},
    };
    for (const TouchRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto a = qv::test::arraysOf({{0, 0, 0.5f, 1, 0, 0.5f, 9}});
        EXPECT_EQ(qv::detail::touchingOnly(a, planeZ(row.origin), row.flanges).count(), row.kept ? 1u : 0u);
    }
}

// Segments the drawing leaves out (a coordinate that is not finite) measure nothing, wherever they come
// in the reply: the part is judged by its other segments.
TEST(TouchingFilter, SegmentsThatAreNotFiniteMeasureNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::vector<Seg> segs;
        std::vector<qv::PartId> kept;
    } rows[] = {
        {"NaN end first, touching segment after", {{0, 0, nan, 1, 0, 0.5f, 1}, {0, 0, 0.52f, 1, 0, 0.9f, 1}}, {1, 1}},
        {"touching segment first, NaN end after", {{0, 0, 0.52f, 1, 0, 0.9f, 1}, {0, 0, 0.5f, nan, 0, 0.5f, 1}}, {1, 1}},
        {"infinite end near nothing", {{0, 0, inf, 1, 0, 0.5f, 1}, {0, 0, 0.9f, 1, 0, 0.9f, 1}}, {}},
        {"a part of NaN segments only is dropped", {{nan, 0, 0.5f, 1, 0, 0.5f, 2}, {0, 0, 0.5f, 1, 0, 0.5f, 1}}, {1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(qv::detail::touchingOnly(qv::test::arraysOf(row.segs), planeZ(-500), {}).ids, row.kept);
    }
}

TEST(TouchingFilter, WholePartKeptByItsNearestEndInOrder)
{
    const double origin = -500;
    const auto a = qv::test::arraysOf({
        {0, 0, 0.9f, 1, 0, 0.9f, 1},   // part 1 far (400 mm) ...
        {0, 0, 0.9f, 1, 0, 0.9f, 2},   // part 2 only far: removed
        {0, 0, 0.52f, 0, 0, 0.9f, 1},  // ... but part 1 comes to 20 mm here
    });
    const qv::LineArrays out = qv::detail::touchingOnly(a, planeZ(origin), {});
    EXPECT_EQ(out.ids, (std::vector<qv::PartId>{1, 1}));
    EXPECT_EQ(out.segments[2], 0.9f);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct HollowRow {
    const char* name;
    std::vector<Seg> segs;
    std::set<qv::PartId> hollow;
};

TEST(HollowParts, ReachTowardTheViewer)
{
    // Origin -500: scene z 0.5 m is the plane; 0.52 is +20 mm, 0.6 is +100 mm, 0.4 is -100 mm.
    const HollowRow rows[] = {
        {"viewer on +z: part 1 reaches 100, part 2 only 20",
         {{0, 0, 0.5f, 0, 0, 0.6f, 1}, {0, 0, 0.5f, 0, 0, 0.52f, 2}}, {2}},
        {"beyond flag reverses the side",
         {{0, 0, 0.5f, 0, 0, 0.6f, 1, 0x2000000}, {0, 0, 0.5f, 0, 0, 0.4f, 2}}, {1}},
        {"segments within 1 mm of the plane decide nothing", {{0, 0, 0.5f, 1, 0, 0.5005f, 1}}, {}},
        {"first deciding segment wins, later ones only measured",
         {{0, 0, 0.5f, 1, 0, 0.5f, 3}, {0, 0, 0.4f, 0, 0, 0.45f, 1}, {0, 0, 0.5f, 0, 0, 0.6f, 2}}, {2, 3}},
        {"NaN segment first measures nothing",
         {{0, 0, kNaN, 0, 0, 0.5f, 1}, {0, 0, 0.5f, 0, 0, 0.6f, 2}, {0, 0, 0.5f, 0, 0, 0.52f, 1}}, {1}},
        {"NaN segment last measures nothing",
         {{0, 0, 0.5f, 0, 0, 0.6f, 2}, {0, 0, 0.5f, 0, 0, 0.52f, 1}, {0, 0, 0.5f, 0, 0, kNaN, 1}}, {1}},
        {"infinite segment decides no side",
         {{0, 0, 0.5f, 0, 0, -kInf, 1}, {0, 0, 0.5f, 0, 0, 0.52f, 1}, {0, 0, 0.5f, 0, 0, 0.6f, 2}}, {1}},
    };
    for (const HollowRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(qv::detail::hollowParts(qv::test::arraysOf(row.segs), planeZ(-500)), row.hollow);
    }
}

} // namespace
