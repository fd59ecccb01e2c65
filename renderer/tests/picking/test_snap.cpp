#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "picking_scene.h"

namespace kvr::test {
namespace {

using P3 = std::array<double, 3>;

std::array<float, 3> f3(const float* v) {
    return {v[0], v[1], v[2]};
}
std::array<float, 3> f3(P3 p) {
    return {float(p[0]), float(p[1]), float(p[2])};
}

bool allZero(const float* v, int n = 3) {
    for (int i = 0; i < n; ++i)
        if (v[i] != 0.0f) return false;
    return true;
}

// Distance of point p from the segment a-b.
double offSegment(const float* p, const float* a, const float* b) {
    double e[3], w[3], ee = 0, we = 0;
    for (int i = 0; i < 3; ++i) {
        e[i] = double(b[i]) - a[i];
        w[i] = double(p[i]) - a[i];
        ee += e[i] * e[i];
        we += w[i] * e[i];
    }
    const double s = std::clamp(we / ee, 0.0, 1.0);
    double d2 = 0;
    for (int i = 0; i < 3; ++i) d2 += (w[i] - s * e[i]) * (w[i] - s * e[i]);
    return std::sqrt(d2);
}

// A 10 x 10 x 10 box seen from above at an angle: each box edge spans well over 100 pixels.
struct BoxView : PickingScene {
    BoxView() {
        add(5, box(10, 10, 10));
        look({5, 5, 5}, 40, 0.5, 0.8);
    }
};

TEST(Snap, NothingFoundGivesAnAllZeroRecord) {
    BoxView view;
    const SnapResult none = view.snap(0, 0, 0.0f);
    EXPECT_TRUE(allZero(reinterpret_cast<const float*>(&none), sizeof none / 4));
    // Seen from straight above (screen right is world +y, about 9 pixels per unit): background 20
    // pixels beside the box. A ring probe finds the box, but no feature lies within the radius.
    view.look({5, 5, 5}, 40, 0.0, 1.55);
    const auto beside = view.pixelOf({5, 10 + 20.0 / 9, 10});
    ASSERT_EQ(view.pick(beside), 0u);
    ASSERT_EQ(view.pick(beside[0] - 24, beside[1]), 5u);
    const SnapResult r = view.snap(beside, 10.0f);
    EXPECT_TRUE(allZero(reinterpret_cast<const float*>(&r), sizeof r / 4));
    // With a radius reaching the box's edge the probe's surface leads to that edge's midpoint.
    const SnapResult reached = view.snap(beside, 30.0f);
    EXPECT_EQ(reached.kind, 3u);
    EXPECT_EQ(f3(reached.point), f3(P3{5, 10, 10}));
}

TEST(Snap, TheScaledRingFollowsTheRadiusUpToTheLargestFloat) {
    // A strip about 3 pixels wide seen from above (screen right is world +y). The snap pixel lies on
    // the background 3 pixels right of the strip's last column: only a ring of exactly 3 pixels finds
    // the strip, the rings of 2, 24 and 48 pixels miss it.
    PickingScene scene;
    scene.add(7, plate(10, 0.3, 1, 1, 0).translated(0, 5, 0));
    scene.look({5, 5, 0}, 40, 0.0, 1.55);
    auto column = scene.pixelOf({5, 5.15, 0});
    while (scene.pick(column[0] + 1, column[1]) == 7u) ++column[0];
    ASSERT_EQ(scene.pick(column), 7u);
    const std::array<uint32_t, 2> pixel{column[0] + 3, column[1]};
    ASSERT_EQ(scene.pick(pixel), 0u);
    ASSERT_EQ(scene.pick(pixel[0] - 2, pixel[1]), 0u);
    ASSERT_EQ(scene.pick(pixel[0] - 24, pixel[1]), 0u);

    struct Row {
        const char* name;
        float radius;
        bool found;
    };
    const Row rows[] = {
        {"radius 5: the second ring is 3 pixels", 5.0f, true},
        {"radius 50: the second ring is 30 pixels", 50.0f, false},
        {"radius 1e19: the second ring lies far outside the viewport", 1e19f, false},
        {"radius 1e20: beyond the range of a rounded long", 1e20f, false},
        {"largest float radius", std::numeric_limits<float>::max(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SnapResult r = scene.snap(pixel, row.radius);
        if (row.found) {
            EXPECT_EQ(r.id, 7u);
            EXPECT_NE(r.kind, 0u);
        } else {
            EXPECT_TRUE(allZero(reinterpret_cast<const float*>(&r), sizeof r / 4));
        }
    }
}

TEST(Snap, SurfaceAtTheExactPixel) {
    BoxView view;
    const auto pixel = view.pixelOf({5, 5, 10});
    for (float radius : {0.0f, -4.0f, 3.0f}) {
        SCOPED_TRACE(radius);
        const SnapResult r = view.snap(pixel, radius);
        EXPECT_EQ(r.kind, 1u);
        EXPECT_EQ(r.id, 5u);
        EXPECT_NEAR(r.point[2], 10.0f, 1e-4);
        EXPECT_EQ(f3(r.normal), (std::array<float, 3>{0, 0, 1}));
        EXPECT_TRUE(allZero(r.edgeStart) && allZero(r.edgeEnd) && allZero(r.circleCentre));
        EXPECT_EQ(r.circleRadius, 0.0f);
    }
}

TEST(Snap, CornerMidpointAndEdge) {
    BoxView view;
    struct Row {
        const char* name;
        P3 near;  // the snap pixel is the projection of this point
        uint32_t kind;
        P3 expected;  // exact for kinds 3 and 4
    };
    const Row rows[] = {
        {"corner", {9.8, 0.3, 10}, 4, {10, 0, 10}},
        {"midpoint of a straight edge", {5.2, 0.2, 10}, 3, {5, 0, 10}},
        {"point on an edge", {2.7, 0.2, 10}, 2, {2.7, 0, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SnapResult r = view.snap(view.pixelOf(row.near), 12.0f);
        EXPECT_EQ(r.kind, row.kind);
        EXPECT_EQ(r.id, 5u);
        EXPECT_EQ(f3(r.normal), (std::array<float, 3>{0, 0, 1}));
        EXPECT_TRUE(allZero(r.circleCentre));
        EXPECT_EQ(r.circleRadius, 0.0f);
        if (row.kind == 4) {
            EXPECT_EQ(f3(r.point), f3(row.expected));
            EXPECT_TRUE(allZero(r.edgeStart) && allZero(r.edgeEnd));
        } else {
            // The edge from (0,0,10) to (10,0,10), whole, either way round.
            const auto a = f3(r.edgeStart), b = f3(r.edgeEnd);
            const std::array<float, 3> p0{0, 0, 10}, p1{10, 0, 10};
            EXPECT_TRUE((a == p0 && b == p1) || (a == p1 && b == p0));
            if (row.kind == 3) {
                EXPECT_EQ(f3(r.point), f3(row.expected));
            } else {
                EXPECT_LT(offSegment(r.point, r.edgeStart, r.edgeEnd), 1e-5);
                EXPECT_NEAR(r.point[0], row.expected[0], 0.2);
            }
        }
    }
}

TEST(Snap, CornerBeatsANearerEdgeAndMidpointBeatsEdgePoints) {
    BoxView view;
    // The pixel lies right on the edge, 8 units from the corner but within the 40 pixel radius of it.
    const auto onEdge = view.pixelOf({9.2, 0, 10});
    const SnapResult r = view.snap(onEdge, 60.0f);
    EXPECT_EQ(r.kind, 4u);
    EXPECT_EQ(f3(r.point), f3(P3{10, 0, 10}));
    // With a radius that excludes the corners the midpoint wins over the point under the pixel.
    const auto nearMid = view.pixelOf({5.8, 0, 10});
    const SnapResult m = view.snap(nearMid, 30.0f);
    EXPECT_EQ(m.kind, 3u);
    EXPECT_EQ(f3(m.point), f3(P3{5, 0, 10}));
}

TEST(Snap, SectionPlaneHidesFeaturesBeyondIt) {
    BoxView view;
    // Cut away x > 9: the corner at x = 10 is gone, the edge is visible up to x = 9.
    view.setPlanes({1, 0, 0, -9});
    const SnapResult r = view.snap(view.pixelOf({8.9, 0.1, 10}), 25.0f);
    EXPECT_NE(r.kind, 4u);
    EXPECT_FALSE(f3(r.point) == f3(P3{10, 0, 10}));
    if (r.kind == 2) {
        EXPECT_LE(r.point[0], 9.0001f);
    }
}

TEST(Snap, FeaturesOfTheCylinderCarryTheirCircle) {
    PickingScene scene;
    scene.add(3, cylinder(2, 4, 32));
    scene.look({0, 0, 2}, 20, 0.3, 0.6);
    // A rim point between two rim vertices, on the top rim.
    const double a = 2 * std::numbers::pi * 5.5 / 32;
    const SnapResult r = scene.snap(scene.pixelOf({2 * std::cos(a) * 0.99, 2 * std::sin(a) * 0.99, 4}), 6.0f);
    EXPECT_EQ(r.kind, 2u);
    EXPECT_EQ(r.id, 3u);
    EXPECT_NEAR(r.circleCentre[0], 0, 1e-4);
    EXPECT_NEAR(r.circleCentre[1], 0, 1e-4);
    EXPECT_NEAR(r.circleCentre[2], 4, 1e-4);
    EXPECT_NEAR(r.circleRadius, 2, 1e-4);
    EXPECT_NEAR(r.point[2], 4, 1e-5);
}

TEST(Snap, CornerOfAnArcCarriesTheArcCircle) {
    // D-shaped plate: a half circle of radius 3 (12 facets) closed by its diameter along y = 0. Both
    // ends of the arc are corners whose feature edges include arc edges.
    std::vector<double> outline;
    for (int i = 0; i <= 12; ++i) {
        const double a = std::numbers::pi * i / 12;
        outline.push_back(3 * std::cos(a));
        outline.push_back(3 * std::sin(a));
    }
    PickingScene scene;
    scene.add(9, fan(outline, 0, 1));
    scene.look({0, 1.5, 0}, 15, -1.2, 1.0);
    const SnapResult r = scene.snap(scene.pixelOf({2.9, 0.1, 0}), 15.0f);
    EXPECT_EQ(r.kind, 4u);
    EXPECT_EQ(f3(r.point), f3(P3{3, 0, 0}));
    EXPECT_NEAR(r.circleCentre[0], 0, 1e-4);
    EXPECT_NEAR(r.circleCentre[1], 0, 1e-4);
    EXPECT_NEAR(r.circleRadius, 3, 1e-4);
}

TEST(Snap, MidpointOfAStraightEdgeOnACircle) {
    // A decagon: its sides are straight single-edge segments that all lie on one fitted circle.
    PickingScene scene;
    scene.add(4, polygon(10, 5));
    scene.look({0, 0, 0}, 30, 0.2, 1.2);
    const double a0 = 0, a1 = 2 * std::numbers::pi / 10;
    const P3 mid{2.5 * (std::cos(a0) + std::cos(a1)), 2.5 * (std::sin(a0) + std::sin(a1)), 0};
    const SnapResult r = scene.snap(scene.pixelOf({mid[0] * 0.97, mid[1] * 0.97, 0}), 10.0f);
    EXPECT_EQ(r.kind, 3u);
    EXPECT_EQ(r.id, 4u);
    EXPECT_NEAR(r.point[0], mid[0], 1e-5);
    EXPECT_NEAR(r.point[1], mid[1], 1e-5);
    EXPECT_NEAR(r.circleRadius, 5, 1e-4);
    EXPECT_NEAR(r.circleCentre[0], 0, 1e-4);
    const std::array<float, 3> c0 = f3(P3{5, 0, 0}), c1 = f3(P3{5 * std::cos(a1), 5 * std::sin(a1), 0});
    const auto s = f3(r.edgeStart), e = f3(r.edgeEnd);
    EXPECT_TRUE((s == c0 && e == c1) || (s == c1 && e == c0));
}

TEST(Snap, NeighbouringObjectFeaturesAreFoundThroughRingProbes) {
    // A small plate beside a large one: snapping on the large plate near the small one's corner takes
    // that corner (the small plate is found by a ring probe), with the large plate's surface normal.
    // About 12 pixels per unit here: the large plate's own corners and midpoints are beyond the radius.
    PickingScene scene;
    scene.add(1, plate(10, 10, 1, 1, 0));
    scene.add(2, plate(1, 1, 1, 1, 0.0).translated(10.05, 3.5, 0));
    scene.look({5, 5, 0}, 30, 0.0, 1.3);
    const auto pixel = scene.pixelOf({9.95, 3.3, 0});
    ASSERT_EQ(scene.pick(pixel), 1u);
    const SnapResult r = scene.snap(pixel, 20.0f);
    EXPECT_EQ(r.kind, 4u);
    EXPECT_EQ(r.id, 2u);
    EXPECT_EQ(f3(r.point), f3(P3{10.05, 3.5, 0}));
    EXPECT_EQ(f3(r.normal), (std::array<float, 3>{0, 0, 1}));
}

TEST(Snap, NeighbourFeatureBehindThePickedSurfaceIsNotTaken) {
    // A plate at z = 1 over a box whose corners (9.8, 2, 0.5) and (9.8, 3, 0.5) lie 6 pixels from the
    // cursor, behind the plate; the box sticks out beyond the plate's edge at x = 10, where a ring probe
    // finds it. The corners are within the radius but hidden, so the plate's own edge 0.2 units (about
    // 2.5 pixels) away is taken.
    PickingScene scene;
    scene.add(1, plate(10, 10, 1, 1, 1));
    scene.add(2, box(3.2, 1, 0.5, 9.8, 2, 0));
    scene.look({5, 5, 0.5}, 30, 0.0, 1.3);
    const auto pixel = scene.pixelOf({9.8, 2.5, 1});
    ASSERT_EQ(scene.pick(pixel), 1u);
    const SnapResult r = scene.snap(pixel, 8.0f);
    EXPECT_EQ(r.kind, 2u);
    EXPECT_EQ(r.id, 1u);
    EXPECT_EQ(r.point[0], 10.0f);
    EXPECT_EQ(r.point[2], 1.0f);
}

}  // namespace
}  // namespace kvr::test
