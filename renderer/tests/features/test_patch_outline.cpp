#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "features/patch_outline.h"
#include "mesh_fixtures.h"

namespace kvr::test {
namespace {

using detail::analyzeFeatures;
using detail::outlinePatch;

// Flat annulus: a square outline of half-size 2 sampled at `sides` angles, around a round hole of
// radius 1 with `sides` rim vertices.
Mesh plateWithHole(int sides) {
    Mesh m;
    std::vector<std::uint32_t> outer, inner;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * std::numbers::pi * i / sides;
        const double c = std::cos(a), s = std::sin(a);
        const double scale = 2 / std::max(std::fabs(c), std::fabs(s));
        outer.push_back(m.vertex(scale * c, scale * s, 0));
        inner.push_back(m.vertex(c, s, 0));
    }
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % sides;
        m.quad(inner[i], outer[i], outer[j], inner[j]);
    }
    return m;
}

// Flat strip of `teeth` quads whose upper border zigzags by 0.5 at every vertex.
Mesh sawtoothStrip(int teeth) {
    Mesh m;
    std::vector<std::uint32_t> bottom, top;
    for (int i = 0; i <= teeth; ++i) {
        bottom.push_back(m.vertex(i, 0, 0));
        top.push_back(m.vertex(i, 10 + 0.5 * (i % 2), 0));
    }
    for (int i = 0; i < teeth; ++i) m.quad(bottom[i], bottom[i + 1], top[i + 1], top[i]);
    return m;
}

std::vector<std::uint32_t> sortedSizes(const detail::PatchOutline& o) {
    auto sizes = o.loopSizes;
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

TEST(PatchOutline, Shapes) {
    struct Row {
        const char* name;
        Mesh mesh;
        std::size_t start;
        bool planar;
        std::vector<std::uint32_t> sizes;  // sorted
    };
    const Row rows[] = {
        // The first triangle of the box is half of its bottom face: the face's 4 corners.
        {"box face", box(1, 2, 3), 0, true, {4}},
        // The side facets meet at 11.25 degrees: one patch bounded by the two rims.
        {"cylinder side", cylinder(1, 2, 32), 0, false, {32, 32}},
        {"cylinder cap", cylinder(1, 2, 32), 2, true, {32}},
        // Collinear border vertices along the sides drop out: only the 4 plate corners stay.
        {"plate grid", plate(3, 2, 6, 4), 5, true, {4}},
        // Outer square (its side points drop out) and the hole's rim, which keeps every vertex.
        {"plate with hole", plateWithHole(16), 3, true, {4, 16}},
        // Plate and knuckle strip are one smooth patch, tilted by 18 degrees in all; its two sides
        // bend at every strip vertex, so each keeps its plate corner, 5 bends and its end: 2 + 2 x 7.
        {"plate with knuckle", plateWithKnuckle(6, 3), 0, false, {16}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto f = analyzeFeatures(row.mesh.view());
        const auto outline = outlinePatch(*f, row.start);
        EXPECT_EQ(outline.planar, row.planar);
        EXPECT_EQ(sortedSizes(outline), row.sizes);
        std::size_t total = 0;
        for (auto s : outline.loopSizes) total += s;
        EXPECT_EQ(outline.points.size(), 3 * total);
    }
}

TEST(PatchOutline, BoxFaceCornersAreTheFaceCorners) {
    const auto f = analyzeFeatures(box(1, 2, 3).view());
    const auto outline = outlinePatch(*f, 0);  // bottom face, z = 0
    ASSERT_EQ(outline.loopSizes, std::vector<std::uint32_t>{4});
    std::vector<std::pair<float, float>> corners;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(outline.points[3 * i + 2], 0.0f);
        corners.emplace_back(outline.points[3 * i], outline.points[3 * i + 1]);
    }
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (std::vector<std::pair<float, float>>{{0, 0}, {0, 2}, {1, 0}, {1, 2}}));
}

TEST(PatchOutline, LongOutlinesAreThinnedToEveryStepthVertex) {
    // 10,000 zigzag vertices and 2 bottom corners are kept: step 10002 / 4000 + 1 = 3.
    const auto f = analyzeFeatures(sawtoothStrip(9999).view());
    const auto outline = outlinePatch(*f, 0);
    ASSERT_EQ(outline.loopSizes.size(), 1u);
    EXPECT_EQ(outline.loopSizes[0], (10002u + 2) / 3);
    EXPECT_LE(outline.points.size() / 3, detail::kMaxOutlinePoints);
}

TEST(PatchOutline, OpenSingleTriangle) {
    Mesh m;
    m.triangle(m.vertex(0, 0, 0), m.vertex(1, 0, 0), m.vertex(0, 1, 0));
    const auto outline = outlinePatch(*analyzeFeatures(m.view()), 0);
    EXPECT_TRUE(outline.planar);
    EXPECT_EQ(outline.loopSizes, std::vector<std::uint32_t>{3});
}

}  // namespace
}  // namespace kvr::test
