#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "features/features.h"
#include "mesh_fixtures.h"

namespace kvr::test {
namespace {

using detail::analyzeFeatures;
using detail::Features;

// Fixture coordinates are float; a fitted circle from three of its exact vertices is off only by
// float rounding, far inside the fit's own acceptance band of 2 % of the radius.
constexpr double kCircleTolerance = 1e-4;

int countStraight(const Features& f) {
    return static_cast<int>(
        std::count_if(f.segments.begin(), f.segments.end(), [](auto& s) { return s.straight == 1; }));
}

int countSmoothSlots(const Features& f) {
    return static_cast<int>(
        std::count_if(f.neighbours.begin(), f.neighbours.end(), [](int n) { return n >= 0; }));
}

bool hasPoint(const Features& f, double x, double y, double z, double tol = 1e-5) {
    for (std::size_t i = 0; i < f.pointCount(); ++i) {
        if (std::fabs(f.points[3 * i] - x) <= tol && std::fabs(f.points[3 * i + 1] - y) <= tol &&
            std::fabs(f.points[3 * i + 2] - z) <= tol)
            return true;
    }
    return false;
}

struct SummaryRow {
    const char* name;
    std::function<Mesh()> mesh;
    std::size_t positions;
    std::size_t points;
    std::size_t segments;
    int straight;
    std::size_t circles;
    int smoothSlots;  // neighbour entries >= 0 (two per smooth edge)
    std::size_t formEdges;
};

// Each row is run as built and moved far from the origin, where float spacing is coarse.
TEST(AnalyzeFeatures, SummaryOfFixtures) {
    const SummaryRow rows[] = {
        // 12 folds, 8 degree-3 corners, each fold one straight segment; only the 6 face diagonals smooth.
        {"box", [] { return box(1, 2, 3); }, 8, 8, 12, 12, 0, 12, 0},
        // Open plate: the border is feature, the four plate corners are the only corners; each side
        // collapses into one straight segment over its collinear border vertices.
        {"plate 3x2", [] { return plate(3, 2, 3, 2); }, 12, 4, 4, 4, 0, 2 * 13, 0},
        // 32 facets, 11.25 degrees apart: smooth sides, two circular rims of 32 edges each, no corner.
        {"cylinder 32", [] { return cylinder(1, 2, 32); }, 66, 0, 64, 0, 2, 2 * (32 + 32 + 32 + 32), 0},
        // 45 degree turns: 8 corners, 8 straight sides, no circle.
        {"octagon", octagon, 9, 8, 8, 8, 0, 2 * 8, 0},
        // 36 degree turns: every vertex is a corner (above 30), yet the circle chain runs through
        // them (below 40): 10 corners and 10 single-edge straight segments, all on one circle.
        {"decagon", [] { return polygon(10); }, 11, 10, 10, 10, 1, 2 * 10, 0},
        // 3 plate corners, 2 tangent points, 1 virtual corner; 4 straight sides and 8 arc facets.
        {"filleted plate", [] { return filletedPlate(8); }, 13, 6, 12, 4, 1, 2 * 12, 0},
        // The plate's side edges run on into the strip: the tangent point where they start to bend is
        // a transition vertex; the strip's arc is too short for its own radius to count as a circle.
        {"plate with knuckle", [] { return plateWithKnuckle(6, 3); }, 16, 6, 16, 4, 0, 2 * (7 + 6), 1},
    };
    const double offsets[][3] = {{0, 0, 0}, {1000, -2000, 500}};
    for (const SummaryRow& row : rows) {
        for (const auto& o : offsets) {
            SCOPED_TRACE(std::string(row.name) + " at offset " + std::to_string(o[0]));
            const Mesh mesh = row.mesh().translated(o[0], o[1], o[2]);
            const auto f = analyzeFeatures(mesh.view());
            EXPECT_EQ(f->positions.size(), 3 * row.positions);
            EXPECT_EQ(f->triangles.size(), mesh.indices.size());
            EXPECT_EQ(f->neighbours.size(), mesh.indices.size());
            EXPECT_EQ(f->pointCount(), row.points);
            EXPECT_EQ(f->points.size(), 3 * row.points);
            EXPECT_EQ(f->segments.size(), row.segments);
            EXPECT_EQ(countStraight(*f), row.straight);
            EXPECT_EQ(f->circles.size(), row.circles);
            EXPECT_EQ(countSmoothSlots(*f), row.smoothSlots);
            EXPECT_EQ(f->formEdges.size(), row.formEdges);
        }
    }
}

TEST(AnalyzeFeatures, BoxSegmentsAreTheTwelveEdges) {
    const auto f = analyzeFeatures(box(1, 2, 3).view());
    for (const auto& s : f->segments) {
        EXPECT_EQ(s.circle, -1);
        // Every box edge runs along one axis with the length of that side.
        int axes = 0;
        double len = 0;
        for (int i = 0; i < 3; ++i) {
            if (s.a[i] != s.b[i]) {
                ++axes;
                len = std::fabs(s.b[i] - s.a[i]);
            }
        }
        EXPECT_EQ(axes, 1);
        EXPECT_TRUE(len == 1 || len == 2 || len == 3);
    }
    for (int x = 0; x <= 1; ++x)
        for (int y = 0; y <= 2; y += 2)
            for (int z = 0; z <= 3; z += 3) EXPECT_TRUE(hasPoint(*f, x, y, z)) << x << " " << y << " " << z;
    EXPECT_TRUE(std::all_of(f->pointCircles.begin(), f->pointCircles.end(), [](int c) { return c == -1; }));
    // Neighbours are symmetric: across a smooth edge each triangle names the other.
    for (std::size_t k = 0; k < f->triangleCount(); ++k) {
        for (int slot = 0; slot < 3; ++slot) {
            const int u = f->neighbours[3 * k + slot];
            if (u < 0) continue;
            const auto* back = &f->neighbours[3 * u];
            EXPECT_TRUE(back[0] == int(k) || back[1] == int(k) || back[2] == int(k));
        }
    }
}

TEST(AnalyzeFeatures, CylinderRimsAreCircles) {
    const double offsets[][3] = {{0, 0, 0}, {250, 40, -10}};
    for (const auto& o : offsets) {
        SCOPED_TRACE(o[0]);
        const auto f = analyzeFeatures(cylinder(1.5, 2, 32, o[0], o[1]).translated(0, 0, o[2]).view());
        ASSERT_EQ(f->circles.size(), 2u);
        const double zs[2] = {o[2], o[2] + 2};
        for (int c = 0; c < 2; ++c) {
            const auto& circle = f->circles[c];
            EXPECT_NEAR(circle.centre[0], o[0], kCircleTolerance * 1000);
            EXPECT_NEAR(circle.centre[1], o[1], kCircleTolerance * 100);
            EXPECT_NEAR(circle.radius, 1.5, kCircleTolerance * 100);
            EXPECT_TRUE(std::fabs(circle.centre[2] - zs[0]) < 1e-4 ||
                        std::fabs(circle.centre[2] - zs[1]) < 1e-4);
        }
        EXPECT_NE(f->circles[0].centre[2], f->circles[1].centre[2]);
        // Each rim segment carries the circle of its own rim.
        for (const auto& s : f->segments) {
            ASSERT_GE(s.circle, 0);
            EXPECT_EQ(s.straight, 0);
            EXPECT_EQ(s.a[2], s.b[2]);
            EXPECT_NEAR(f->circles[s.circle].centre[2], s.a[2], 1e-4);
        }
    }
}

TEST(AnalyzeFeatures, CylinderRimIsTracedFromItsLowestEdgeInOrder) {
    const auto f = analyzeFeatures(cylinder(1, 2, 32).view());
    ASSERT_EQ(f->segments.size(), 64u);
    // A closed rim comes out edge by edge, each segment starting where the previous one ended.
    for (int rim = 0; rim < 2; ++rim) {
        for (int i = 1; i < 32; ++i) {
            const auto& prev = f->segments[32 * rim + i - 1];
            const auto& s = f->segments[32 * rim + i];
            EXPECT_EQ(std::vector<float>(prev.b, prev.b + 3), std::vector<float>(s.a, s.a + 3));
        }
        const auto& first = f->segments[32 * rim];
        const auto& last = f->segments[32 * rim + 31];
        EXPECT_EQ(std::vector<float>(last.b, last.b + 3), std::vector<float>(first.a, first.a + 3));
    }
}

TEST(AnalyzeFeatures, CornersOnACircleCarryIt) {
    const auto f = analyzeFeatures(polygon(10, 2.5).view());
    ASSERT_EQ(f->circles.size(), 1u);
    EXPECT_NEAR(f->circles[0].radius, 2.5, kCircleTolerance);
    for (int c : f->pointCircles) EXPECT_EQ(c, 0);
    for (const auto& s : f->segments) {
        EXPECT_EQ(s.straight, 1);
        EXPECT_EQ(s.circle, 0);
    }
}

TEST(AnalyzeFeatures, FilletGivesTangentPointsAndVirtualCorner) {
    const auto f = analyzeFeatures(filletedPlate(8).view());
    ASSERT_EQ(f->pointCount(), 6u);
    // Corner vertices first in welded order, then the virtual corner.
    EXPECT_TRUE(hasPoint(*f, 0, 0, 0));
    EXPECT_TRUE(hasPoint(*f, 10, 0, 0));
    EXPECT_TRUE(hasPoint(*f, 0, 10, 0));
    EXPECT_TRUE(hasPoint(*f, 10, 8, 0));
    EXPECT_TRUE(hasPoint(*f, 8, 10, 0));
    EXPECT_NEAR(f->points[15], 10, 1e-5);
    EXPECT_NEAR(f->points[16], 10, 1e-5);
    EXPECT_NEAR(f->points[17], 0, 1e-5);
    for (int c : f->pointCircles) EXPECT_EQ(c, -1);
    // The arc is a circle of radius 2 around (8, 8), carried by its 8 facets only.
    ASSERT_EQ(f->circles.size(), 1u);
    EXPECT_NEAR(f->circles[0].centre[0], 8, kCircleTolerance);
    EXPECT_NEAR(f->circles[0].centre[1], 8, kCircleTolerance);
    EXPECT_NEAR(f->circles[0].radius, 2, kCircleTolerance);
    int onCircle = 0;
    for (const auto& s : f->segments) {
        if (s.circle == 0) {
            ++onCircle;
            EXPECT_EQ(s.straight, 0);
        } else {
            EXPECT_EQ(s.straight, 1);
        }
    }
    EXPECT_EQ(onCircle, 8);
}

TEST(AnalyzeFeatures, FilletTooSharplyBentGivesNoVirtualCorner) {
    // Two facets of 45 degrees: the run bends too much per vertex to be an arc chain, every fillet
    // vertex is a corner, and no tangent point or virtual corner appears.
    const auto f = analyzeFeatures(filletedPlate(2).view());
    EXPECT_EQ(f->circles.size(), 0u);
    EXPECT_FALSE(hasPoint(*f, 10, 10, 0));
}

TEST(AnalyzeFeatures, TripleEdgeIsFeatureEvenWhenCoplanar) {
    Mesh m;
    const auto a = m.vertex(0, 0, 0), b = m.vertex(1, 0, 0);
    const auto c = m.vertex(0.5, 1, 0), d = m.vertex(0.5, -1, 0), e = m.vertex(0.5, 2, 0);
    m.triangle(a, b, c);
    m.triangle(b, a, d);
    m.triangle(a, b, e);
    const auto f = analyzeFeatures(m.view());
    EXPECT_EQ(countSmoothSlots(*f), 0);
    // The shared edge is one feature segment from (0,0,0) to (1,0,0) among the others.
    bool found = false;
    for (const auto& s : f->segments) {
        const bool ab = s.a[0] == 0 && s.b[0] == 1 && s.a[1] == 0 && s.b[1] == 0;
        const bool ba = s.a[0] == 1 && s.b[0] == 0 && s.a[1] == 0 && s.b[1] == 0;
        found = found || ab || ba;
    }
    EXPECT_TRUE(found);
}

TEST(AnalyzeFeatures, FoldedBackPairIsNotACrease) {
    Mesh m;
    const auto a = m.vertex(0, 0, 0), b = m.vertex(1, 0, 0), c = m.vertex(0, 1, 0), d = m.vertex(0.3, 0.8, 0);
    m.triangle(a, b, c);
    m.triangle(b, a, d);  // same plane, opposite normal, lying on top of the first
    const auto f = analyzeFeatures(m.view());
    EXPECT_EQ(f->neighbours[0], 1);
    EXPECT_EQ(f->neighbours[3], 0);
    EXPECT_EQ(countSmoothSlots(*f), 2);
}

TEST(AnalyzeFeatures, RightAngleFoldIsACrease) {
    Mesh m;
    const auto a = m.vertex(0, 0, 0), b = m.vertex(1, 0, 0), c = m.vertex(0, 1, 0), d = m.vertex(0, 0, 1);
    m.triangle(a, b, c);
    m.triangle(b, a, d);
    const auto f = analyzeFeatures(m.view());
    EXPECT_EQ(countSmoothSlots(*f), 0);
}

TEST(AnalyzeFeatures, KnuckleFormEdgeLiesBetweenPlateAndStrip) {
    const auto f = analyzeFeatures(plateWithKnuckle(6, 3).view());
    ASSERT_EQ(f->formEdges.size(), 1u);
    const auto& e = f->formEdges[0];
    EXPECT_EQ(e.a[1], 10.0f);
    EXPECT_EQ(e.b[1], 10.0f);
    EXPECT_EQ(e.a[2], 0.0f);
    EXPECT_EQ(e.b[2], 0.0f);
    EXPECT_EQ(std::fabs(e.a[0] - e.b[0]), 10.0f);
    // A strip that bends by only 1 degree per facet stays within the 2 degree form-edge limit.
    EXPECT_TRUE(analyzeFeatures(plateWithKnuckle(6, 1).view())->formEdges.empty());
}

TEST(AnalyzeFeatures, WeldIsExactOnBitPatternsWithSignedZeroJoined) {
    struct Row {
        const char* name;
        float second[3];  // second copy of the shared corner (0, 0, 1)
        std::size_t positions;
        bool shared;
    };
    const Row rows[] = {
        {"identical", {0.0f, 0.0f, 1.0f}, 4, true},
        {"negative zero", {0.0f, -0.0f, 1.0f}, 4, true},
        {"negative zero in x", {-0.0f, 0.0f, 1.0f}, 4, true},
        {"1e-7 apart", {1e-7f, 0.0f, 1.0f}, 5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Two triangles over a diagonal from (0,0,1) to (1,1,1), written as six separate vertices.
        Mesh m;
        m.xyz = {0, 0, 1, 1, 0, 1, 1, 1, 1, row.second[0], row.second[1], row.second[2], 1, 1, 1, 0, 1, 1};
        m.indices = {0, 1, 2, 3, 4, 5};
        const auto f = analyzeFeatures(m.view());
        EXPECT_EQ(f->positions.size(), 3 * row.positions);
        EXPECT_EQ(countSmoothSlots(*f), row.shared ? 2 : 0);
        // Welded positions are stored with +0.
        for (float v : f->positions) EXPECT_FALSE(v == 0.0f && std::signbit(v));
    }
}

TEST(AnalyzeFeatures, DegenerateAndEmptyInput) {
    Mesh degenerate;
    const auto a = degenerate.vertex(0, 0, 0), b = degenerate.vertex(1, 0, 0), c = degenerate.vertex(2, 0, 0);
    degenerate.triangle(a, b, c);  // collinear
    degenerate.triangle(a, a, b);  // repeated corner
    const auto f = analyzeFeatures(degenerate.view());
    EXPECT_EQ(f->positions.size(), 9u);
    EXPECT_EQ(f->triangles, (std::vector<std::uint32_t>{0, 1, 2, 0, 0, 1}));
    EXPECT_EQ(f->neighbours, std::vector<std::int32_t>(6, -1));
    EXPECT_TRUE(f->points.empty() && f->segments.empty() && f->circles.empty() && f->formEdges.empty());

    Mesh noTriangles;
    noTriangles.vertex(1, 2, 3);
    const auto g = analyzeFeatures(noTriangles.view());
    EXPECT_EQ(g->positions.size(), 3u);
    EXPECT_TRUE(g->triangles.empty() && g->neighbours.empty());

    EXPECT_EQ(*analyzeFeatures(detail::MeshView{}), Features{});
}

TEST(AnalyzeFeatures, IndexBaseSelectsTheObjectInsideAChunk) {
    // An object stored after another one: indices count from the chunk's first vertex.
    const Mesh first = box(1, 1, 1);
    const Mesh second = cylinder(1, 2, 32, 5, 5);
    std::vector<float> xyz = first.xyz;
    xyz.insert(xyz.end(), second.xyz.begin(), second.xyz.end());
    const auto base = static_cast<std::uint32_t>(first.xyz.size() / 3);
    std::vector<std::uint32_t> indices;
    for (auto i : second.indices) indices.push_back(i + base);
    const detail::MeshView view{xyz.data() + 3 * base, second.xyz.size() / 3, indices.data(), indices.size(),
                                base};
    EXPECT_EQ(*analyzeFeatures(view), *analyzeFeatures(second.view()));
}

TEST(AnalyzeFeatures, RepeatedAnalysisIsBitIdentical) {
    const Mesh meshes[] = {cylinder(0.37, 1.3, 32, 12.5, -3.25), filletedPlate(12), plateWithKnuckle(9, 4)};
    for (const Mesh& m : meshes) EXPECT_EQ(*analyzeFeatures(m.view()), *analyzeFeatures(m.view()));
}

TEST(AnalyzeFeatures, TriangleNormalIsUnitAndZeroForDegenerate) {
    Mesh m;
    const auto a = m.vertex(0, 0, 0), b = m.vertex(2, 0, 0), c = m.vertex(0, 3, 0);
    m.triangle(a, b, c);
    m.triangle(a, a, b);
    const auto f = analyzeFeatures(m.view());
    double n[3];
    detail::triangleNormal(*f, 0, n);
    EXPECT_EQ(n[0], 0.0);
    EXPECT_EQ(n[1], 0.0);
    EXPECT_EQ(n[2], 1.0);
    detail::triangleNormal(*f, 1, n);
    EXPECT_EQ(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 0.0);
}

// Random triangle soups over a few shared points: non-manifold edges, repeated and degenerate
// triangles, fans of many triangles. The record must stay consistent and the analysis deterministic.
TEST(AnalyzeFeatures, RandomSoupsGiveConsistentRecords) {
    std::mt19937 random(99);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::uniform_int_distribution<int> coordinate(0, 4), count(1, 60);
        Mesh m;
        const int points = 3 + round % 20;
        for (int i = 0; i < points; ++i)
            m.vertex(coordinate(random), coordinate(random), coordinate(random) * 0.5);
        std::uniform_int_distribution<std::uint32_t> corner(0, points - 1);
        const int triangles = count(random);
        for (int t = 0; t < triangles; ++t) m.triangle(corner(random), corner(random), corner(random));
        const auto f = analyzeFeatures(m.view());
        EXPECT_EQ(*f, *analyzeFeatures(m.view()));
        ASSERT_EQ(f->neighbours.size(), 3u * triangles);
        for (std::size_t k = 0; k < f->triangleCount(); ++k) {
            for (int slot = 0; slot < 3; ++slot) {
                const int u = f->neighbours[3 * k + slot];
                if (u < 0) continue;
                ASSERT_LT(u, triangles);
                const auto* back = &f->neighbours[3 * u];
                EXPECT_TRUE(back[0] == int(k) || back[1] == int(k) || back[2] == int(k));
            }
        }
        EXPECT_EQ(f->points.size(), 3 * f->pointCircles.size());
        for (int c : f->pointCircles) EXPECT_LT(c, int(f->circles.size()));
        for (const auto& s : f->segments) EXPECT_LT(s.circle, int(f->circles.size()));
    }
}

TEST(FitCircle, RejectsTooFewCollinearAndOffCirclePoints) {
    const double square[] = {1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0};
    double centre[3], r = 0;
    ASSERT_TRUE(detail::fitCircle(square, 4, centre, &r));
    EXPECT_NEAR(r, 1, 1e-12);
    EXPECT_NEAR(centre[0], 0, 1e-12);
    EXPECT_FALSE(detail::fitCircle(square, 3, centre, &r));
    const double line[] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
    EXPECT_FALSE(detail::fitCircle(line, 4, centre, &r));
    // One point 5 % off the radius.
    const double bumpy[] = {1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1.05, 0, 0.70710678, -0.70710678, 0};
    EXPECT_FALSE(detail::fitCircle(bumpy, 5, centre, &r));
    // One point out of the circle's plane.
    const double warped[] = {1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0.1};
    EXPECT_FALSE(detail::fitCircle(warped, 4, centre, &r));
}

}  // namespace
}  // namespace kvr::test
