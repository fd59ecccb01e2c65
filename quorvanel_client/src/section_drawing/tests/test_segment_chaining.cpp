/*
 * Checks collectLines, which joins scene segments in metres into drawing lines in millimetres
 * through a frame and an origin. Segments chain only when they share an exact end point, belong to
 * the same part and continue nearly straight. Each chain starts at a seed segment and grows at
 * both ends. The tests cover which pairs join, the growth order and how output is ordered by part
 * and seed. They also check segment selection, line flags, frame projection and repeatable output.
 */
#include "segment_chaining.h"

#include "line_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using qv::DrawingLine;
using qv::test::Seg;

// A zero origin, so drawing coordinates are the scene coordinates seen through the plan frame.
const std::array<double, 3> kOrigin{0, 0, 0};

// Chains all segments as cut and not far into a fresh vector.
std::vector<DrawingLine> chain(const std::vector<Seg>& segs)
{
    std::vector<DrawingLine> out;
    qv::detail::collectLines(out, qv::test::arraysOf(segs), qv::test::planFrame(), kOrigin, {.cut = true, .far = false});
    return out;
}

// Scene floats in metres carry about 1e-4 mm of rounding at 1 m; the expected ends are exact decimals.
constexpr double kFloatMm = 1e-3;

struct ChainRow {
    const char* name;
    std::vector<Seg> segs;
    std::size_t lines;
};

TEST(SegmentChaining, WhatJoins)
{
    // The end height of a 1 m segment turned 1°, about 0.01745 m.
    const float kink1deg = static_cast<float>(std::sin(std::numbers::pi / 180)); // 1 m segment turned 1°
    // The 0.04 mm tolerance in the row names separates the 0.035 mm kink from the 0.045 mm kink
    // over 2 m. Ends must match to the last float bit and in z as well. A point shared by three
    // segments joins none of them. Two float steps at 1 m are about 0.00024 mm, below the 0.001 mm
    // minimum.
    const ChainRow rows[] = {
        {"collinear pair joins", {{0, 0, 0, 1, 0, 0}, {1, 0, 0, 2, 0, 0}}, 1},
        {"three segments at one point stay apart", {{0, 0, 0, 1, 0, 0}, {1, 0, 0, 2, 0, 0}, {1, 0, 0, 1, 1, 0}}, 3},
        {"1 degree kink of 1 m segments does not join", {{0, 0, 0, 1, 0, 0}, {1, 0, 0, 2, kink1deg, 0}}, 2},
        {"0.01 mm kink joins", {{0, 0, 0, 1, 0.00001f, 0}, {1, 0.00001f, 0, 2, 0, 0}}, 1},
        {"0.035 mm kink over 2 m joins (tolerance 0.04 mm)", {{0, 0, 0, 1, 0.000035f, 0}, {1, 0.000035f, 0, 2, 0, 0}}, 1},
        {"0.045 mm kink over 2 m does not", {{0, 0, 0, 1, 0.000045f, 0}, {1, 0.000045f, 0, 2, 0, 0}}, 2},
        {"fold back along the seed does not join", {{0, 0, 0, 1, 0, 0}, {1, 0, 0, 0.5f, 0, 0}}, 2},
        {"zero-length segment is ignored", {{0, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0}, {1, 0, 0, 2, 0, 0}}, 1},
        {"other part does not join", {{0, 0, 0, 1, 0, 0, 1}, {1, 0, 0, 2, 0, 0, 2}}, 2},
        {"ends one float step apart are different points",
         {{0, 0, 0, 1, 0, 0}, {std::nextafter(1.0f, 2.0f), 0, 0, 2, 0, 0}}, 2},
        {"ends differing only in z are different points", {{0, 0, 0, 1, 0, 0}, {1, 0, 0.5f, 2, 0, 0.5f}}, 2},
        {"chain longer than two joins at both ends", {{1, 0, 0, 2, 0, 0}, {0, 0, 0, 1, 0, 0}, {2, 0, 0, 3, 0, 0}}, 1},
        {"chain under 0.001 mm is dropped",
         {{1, 0, 0, std::nextafter(std::nextafter(1.0f, 2.0f), 2.0f), 0, 0}}, 0},
        {"segment with a NaN coordinate is left out", {{0, 0, 0, 1, 0, 0}, {1, 0, 0, std::nanf(""), 0, 0}}, 1},
    };
    for (const ChainRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(chain(row.segs).size(), row.lines);
    }
}

TEST(SegmentChaining, GrowsStartThenEndFromTheSeed)
{
    // The seed is the first segment (the middle one); end 0 grows back to x = 0, end 1 on to x = 3000.
    const auto lines = chain({{1, 0, 0, 2, 0, 0, 7, 0xAB123456}, {0, 0, 0, 1, 0, 0, 7, 0x00FFFFFF}, {2, 0, 0, 3, 0, 0, 7, 0}});
    ASSERT_EQ(lines.size(), 1u);
    // x1 reaches back to 0 and x2 on to 3000 mm.
    EXPECT_NEAR(lines[0].x1, 0, kFloatMm);
    EXPECT_NEAR(lines[0].x2, 3000, kFloatMm);
    EXPECT_EQ(lines[0].id, 7u);
    EXPECT_EQ(lines[0].color, 0x123456u); // the seed's colour, flags stripped
    EXPECT_TRUE(lines[0].cut);
    EXPECT_FALSE(lines[0].far);
    EXPECT_EQ(lines[0].thickness, 0);
}

TEST(SegmentChaining, PartsInOrderOfFirstSegmentChainsInSeedOrder)
{
    // Part 2 appears first, so its chains come first. Within part 2, chain A's seed comes before
    // chain B's, and part 1 follows.
    const auto lines = chain({
        {0, 5, 0, 1, 5, 0, 2},     // part 2, chain A
        {0, 0, 0, 1, 0, 0, 1},     // part 1
        {0, 9, 0, 0, 10, 0, 2},    // part 2, chain B
        {1, 5, 0, 2, 5, 0, 2},     // part 2, joins chain A
    });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].id, 2u);
    EXPECT_NEAR(lines[0].x2, 2000, kFloatMm);
    EXPECT_EQ(lines[1].id, 2u);
    // Chain B starts at y 9 m, which gives y1 9000.
    EXPECT_NEAR(lines[1].y1, 9000, kFloatMm);
    EXPECT_EQ(lines[2].id, 1u);
}

TEST(SegmentChaining, SelectionAndFlags)
{
    const qv::LineArrays arrays = qv::test::arraysOf({{0, 0, 0, 1, 0, 0}, {1, 0, 0, 2, 0, 0}, {5, 0, 0, 6, 0, 0}});
    std::vector<DrawingLine> out;
    // Only segments 0 and 2 are selected, so segment 1 cannot bridge them.
    const std::vector<std::size_t> only{0, 2};
    qv::detail::collectLines(out, arrays, qv::test::planFrame(), kOrigin, {.cut = false, .far = true}, &only);
    ASSERT_EQ(out.size(), 2u); // segment 1 is not selected: the first chain ends at x = 1000
    EXPECT_NEAR(out[0].x2, 1000, kFloatMm);
    EXPECT_TRUE(out[0].far);
    EXPECT_FALSE(out[0].cut);
}

TEST(SegmentChaining, OriginAndFrameApply)
{
    qv::DrawingFrame frame; // transverse: x along -Y, y along Z
    frame.h = {0, -1, 0};
    frame.v = {0, 0, 1};
    std::vector<DrawingLine> out;
    // The origin is added in millimetres before projection. Point (0, 1, 2) m becomes (100, 2000,
    // 1500), so x is −2000 along −Y and y is 1500 along Z.
    qv::detail::collectLines(out, qv::test::arraysOf({{0, 1, 2, 0, 2, 2}}), frame, {100, 1000, -500}, {});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x1, -2000, kFloatMm);
    EXPECT_NEAR(out[0].x2, -3000, kFloatMm);
    EXPECT_NEAR(out[0].y1, 1500, kFloatMm);
}

TEST(SegmentChaining, SameInputGivesBitIdenticalLines)
{
    std::vector<Seg> segs;
    // Fifty consecutive 0.1 m segments on one straight line, with parts cycling 0, 1, 2, so
    // neighbours never share a part.
    for (int i = 0; i < 50; ++i) {
        const float a = 0.1f * static_cast<float>(i), b = 0.1f * static_cast<float>(i + 1);
        segs.push_back({a, 0.3f * a, 0, b, 0.3f * b, 0, static_cast<qv::PartId>(i % 3)});
    }
    // The vectors are compared with operator==, so every field of every line must match.
    EXPECT_EQ(chain(segs), chain(segs));
}

} // namespace
