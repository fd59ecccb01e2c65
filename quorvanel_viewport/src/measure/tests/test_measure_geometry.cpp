/*
 * Checks EntityDistance::between, Arc::through, edgeWedge and faceWedge against cases worked out
 * by hand. Each table is written in its own simple pose, and every row is re-run in each frame
 * from testFrames: the canonical pose, a rotated one, and one rotated and moved 1e6 mm from the
 * origin. Inputs go through Frame::entity or Frame::point and expected points through
 * Frame::point, so one table serves all poses. Angles, radii and sweeps do not change under a
 * rigid motion and are compared as written.
 */
#include <gtest/gtest.h>
#include <measure/measure_geometry.h>
#include <measure/measure_vector.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "frames.h"

namespace {

using qv::Arc;
using qv::EntityDistance;
using qv::EntityKind;
using qv::MeasureEntity;
using qv::Vec3d;
using qv::test::Frame;
using qv::test::testFrames;
namespace vec = qv::vec;

// Points are compared to a micrometre's thousandth: far below the 0.1 mm the screen shows, yet
// above what 1e6 mm coordinates (one rounding step about 1e-10 mm) lose through the formulas.
constexpr double kPositionTolMm = 1e-6;
// Angles through acos of a dot product of unit vectors keep about 1e-8 degrees.
constexpr double kAngleTolDeg = 1e-7;

constexpr double kPi = std::numbers::pi;

double rad(double degrees) {
    return degrees * kPi / 180.0;
}

// Divides by the norm, so callers pass a nonzero vector; the helpers below use it so tables can
// write directions such as {1, 1, 0} without normalising them.
Vec3d unit(const Vec3d& v) {
    return vec::scale(v, 1.0 / vec::norm(v));
}

MeasureEntity pointAt(const Vec3d& p) {
    return MeasureEntity::atPoint(p);
}
MeasureEntity lineAt(const Vec3d& p, const Vec3d& d) {
    return MeasureEntity(EntityKind::line, p, unit(d));
}
MeasureEntity planeAt(const Vec3d& p, const Vec3d& n) {
    return MeasureEntity(EntityKind::plane, p, unit(n));
}

// The tolerance is absolute, not relative to the coordinates, so it must hold at 1e6 mm too; the
// trace names which point failed when several are checked in a row.
void expectNear(const Vec3d& actual, const Vec3d& expected, const char* what) {
    SCOPED_TRACE(what);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(actual[k], expected[k], kPositionTolMm) << "component " << k;
    }
}

// Expected points are in the row's own pose and are moved through the frame before comparing;
// expectedAngle is none where between should report no angle, as for pairs with a point or pairs
// counted as parallel.
struct DistanceRow {
    const char* name;
    MeasureEntity first;
    MeasureEntity second;
    Vec3d expectedFirst;
    Vec3d expectedSecond;
    std::optional<double> expectedAngle;
};

TEST(EntityDistance, PairsOfKinds) {
    // Directions 0.4 and 40 degrees from the x axis in the xy plane: the first is meant to fall
    // under the parallel threshold, the second well above it.
    const double c04 = std::cos(rad(0.4)), s04 = std::sin(rad(0.4));
    const double c40 = std::cos(rad(40)), s40 = std::sin(rad(40));
    // Worked rows: the skew lines cross the z axis at (0, 0, 0) and (0, 0, 10), so those are the
    // closest points. In the near-parallel row the first point stays at the first line's own point
    // (100, 0, 50) and the second is its foot on the other line, which runs through the origin
    // along (c04, s04, 0): t = 100·c04, giving (100·c04², 100·c04·s04, 0). Plane rows with flipped
    // normals show that the normal's sign does not change the result.
    const DistanceRow rows[] = {
        {"two points", pointAt({1, 2, 3}), pointAt({4, 6, 3}), {1, 2, 3}, {4, 6, 3}, std::nullopt},
        {"point to line: foot on the line",
         pointAt({3, 7, 2}),
         lineAt({-5, 0, 0}, {1, 0, 0}),
         {3, 7, 2},
         {3, 0, 0},
         std::nullopt},
        {"line to point: the pair is swapped back",
         lineAt({-5, 0, 0}, {1, 0, 0}),
         pointAt({3, 7, 2}),
         {3, 0, 0},
         {3, 7, 2},
         std::nullopt},
        {"point to plane",
         pointAt({3, 7, 2}),
         planeAt({100, -4, 9}, {0, 0, 1}),
         {3, 7, 2},
         {3, 7, 9},
         std::nullopt},
        {"plane to point",
         planeAt({100, -4, 9}, {0, 0, -1}),
         pointAt({3, 7, 2}),
         {3, 7, 9},
         {3, 7, 2},
         std::nullopt},
        {"skew lines 40 degrees apart",
         lineAt({5, 0, 0}, {1, 0, 0}),
         lineAt({3 * c40, 3 * s40, 10}, {c40, s40, 0}),
         {0, 0, 0},
         {0, 0, 10},
         40.0},
        {"intersecting lines give one point",
         lineAt({5, 0, 0}, {-1, 0, 0}),
         lineAt({3 * c40, 3 * s40, 0}, {c40, s40, 0}),
         {0, 0, 0},
         {0, 0, 0},
         40.0},
        {"lines 0.4 degrees apart count as parallel",
         lineAt({100, 0, 50}, {1, 0, 0}),
         lineAt({7 * c04, 7 * s04, 0}, {c04, s04, 0}),
         {100, 0, 50},
         {100 * c04 * c04, 100 * c04 * s04, 0},
         std::nullopt},
        {"line through a plane at 30 degrees",
         lineAt({-10 * std::cos(rad(30)), 0, 10 * std::sin(rad(30))},
                {std::cos(rad(30)), 0, -std::sin(rad(30))}),
         planeAt({3, 4, 0}, {0, 0, 1}),
         {0, 0, 0},
         {0, 0, 0},
         30.0},
        {"plane and line at 30 degrees, swapped",
         planeAt({3, 4, 0}, {0, 0, -1}),
         lineAt({-10 * std::cos(rad(30)), 0, 10 * std::sin(rad(30))},
                {std::cos(rad(30)), 0, -std::sin(rad(30))}),
         {0, 0, 0},
         {0, 0, 0},
         30.0},
        {"line parallel to a plane",
         lineAt({4, 1, 7}, {1, 1, 0}),
         planeAt({0, 0, 0}, {0, 0, 1}),
         {4, 1, 7},
         {4, 1, 0},
         std::nullopt},
        {"perpendicular planes meet on their common line",
         planeAt({5, 2, 0}, {0, 0, 1}),
         planeAt({0, 3, 4}, {1, 0, 0}),
         {0, 2, 0},
         {0, 2, 0},
         90.0},
        {"parallel planes with opposite normals",
         planeAt({0, 0, 0}, {0, 0, 1}),
         planeAt({1, 2, 5}, {0, 0, -1}),
         {0, 0, 0},
         {0, 0, 5},
         std::nullopt},
        {"a line without direction counts as its point",
         MeasureEntity(EntityKind::line, {1, 1, 1}, std::nullopt),
         planeAt({0, 0, 0}, {0, 0, 1}),
         {1, 1, 1},
         {1, 1, 0},
         std::nullopt},
    };
    // Each frame moves the entities and the expected points alike, so a result that depends on
    // where the origin is or which way the axes point shows up as a mismatch in the far frame.
    for (const Frame& frame : testFrames()) {
        SCOPED_TRACE(frame.name);
        for (const DistanceRow& row : rows) {
            SCOPED_TRACE(row.name);
            const EntityDistance result =
                EntityDistance::between(frame.entity(row.first), frame.entity(row.second));
            expectNear(result.first, frame.point(row.expectedFirst), "first point");
            expectNear(result.second, frame.point(row.expectedSecond), "second point");
            // ASSERT so the dereference below never runs on a missing angle; a mismatch ends the
            // whole test.
            ASSERT_EQ(result.angleDegrees.has_value(), row.expectedAngle.has_value());
            if (row.expectedAngle) {
                EXPECT_NEAR(*result.angleDegrees, *row.expectedAngle, kAngleTolDeg);
            }
        }
    }
}

// The expectation is written against qv::kParallelDegrees, so the two sample angles cover both
// outcomes only while that threshold lies between 0.49 and 0.51 degrees.
TEST(EntityDistance, ParallelThresholdIsHalfADegree) {
    // Just above the threshold the lines get an angle, just below they do not.
    for (const double degrees : {0.49, 0.51}) {
        SCOPED_TRACE(degrees);
        // The second line is lifted 5 mm in z so the pair is skew, not intersecting.
        const EntityDistance result =
            EntityDistance::between(lineAt({0, 0, 0}, {1, 0, 0}),
                                    lineAt({0, 0, 5}, {std::cos(rad(degrees)), std::sin(rad(degrees)), 0}));
        EXPECT_EQ(result.angleDegrees.has_value(), degrees > qv::kParallelDegrees);
    }
}

// sweep is in radians; center, radius and sweep are unused when exists is false.
struct ArcRow {
    const char* name;
    Vec3d a, b, c;
    bool exists;
    Vec3d center;
    double radius;
    double sweep;
};

// A point on the circle of radius 50 about (10, 20, -3) in the plane z = -3, at the given angle
// from the x direction.
Vec3d onCircle(double degrees) {
    return {10 + 50 * std::cos(rad(degrees)), 20 + 50 * std::sin(rad(degrees)), -3};
}

TEST(Arc, ThroughThreePoints) {
    // The sweep runs from a through b to c: taps at 0, 180 and 270 degrees travel 270 degrees
    // (1.5π), not the short 90, and 0, -30, -60 turns the other way for 60 degrees (π/3), so the
    // direction comes from where the middle tap lies. Coincident or collinear taps define no
    // circle.
    const ArcRow rows[] = {
        {"half circle", onCircle(0), onCircle(90), onCircle(180), true, {10, 20, -3}, 50, kPi},
        {"middle point on the longer way round",
         onCircle(0),
         onCircle(180),
         onCircle(270),
         true,
         {10, 20, -3},
         50,
         1.5 * kPi},
        {"turning the other way", onCircle(0), onCircle(-30), onCircle(-60), true, {10, 20, -3}, 50, kPi / 3},
        {"nearly a full circle", onCircle(0), onCircle(180), onCircle(-1), true, {10, 20, -3}, 50, rad(359)},
        {"collinear points", {0, 0, 0}, {1, 1, 1}, {5, 5, 5}, false, {}, 0, 0},
        {"first two coincide", {1, 2, 3}, {1, 2, 3}, {5, 5, 5}, false, {}, 0, 0},
        {"all coincide", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, false, {}, 0, 0},
    };
    for (const Frame& frame : testFrames()) {
        SCOPED_TRACE(frame.name);
        for (const ArcRow& row : rows) {
            SCOPED_TRACE(row.name);
            const Vec3d a = frame.point(row.a), b = frame.point(row.b), c = frame.point(row.c);
            const std::optional<Arc> arc = Arc::through(a, b, c);
            ASSERT_EQ(arc.has_value(), row.exists);
            if (!arc) {
                continue;
            }
            expectNear(arc->center, frame.point(row.center), "centre");
            EXPECT_NEAR(arc->radius, row.radius, kPositionTolMm);
            EXPECT_NEAR(arc->sweep, row.sweep, kAngleTolDeg);
            // u and v must form an orthonormal basis of the circle's plane, so the angle measured
            // with them below is a true angle.
            EXPECT_NEAR(vec::norm(arc->u), 1.0, 1e-12);
            EXPECT_NEAR(vec::norm(arc->v), 1.0, 1e-12);
            EXPECT_NEAR(vec::dot(arc->u, arc->v), 0.0, 1e-12);
            // pointAt takes a fraction of the sweep: 0 lands on the first tap and 1 on the last.
            expectNear(arc->pointAt(0), a, "start");
            expectNear(arc->pointAt(1), c, "end");
            // The middle point lies on the travelled part: at the fraction of the sweep its angle has.
            const Vec3d toB = vec::sub(b, arc->center);
            // atan2 gives (-π, π]; adding 2π to negative values puts the angle in [0, 2π), the
            // range the sweep is measured in.
            double angleB = std::atan2(vec::dot(toB, arc->v), vec::dot(toB, arc->u));
            if (angleB < 0) {
                angleB += 2 * kPi;
            }
            // b must come before c along the travel, and pointAt at b's share of the sweep must
            // land back on b.
            EXPECT_LT(angleB, arc->sweep);
            expectNear(arc->pointAt(angleB / arc->sweep), b, "through the middle point");
        }
    }
}

// Taps that stray a little from a straight edge give no arc; a curve that bends a little more than
// that keeps the exact form. Each row is checked in every frame, 1e6 mm from the origin included.
TEST(Arc, NearlyCollinearTaps) {
    struct Row {
        const char* name;
        Vec3d a, b, c;
        std::optional<double> radius;  // none: no arc
    };
    // Bent rows expect the sagitta rule's radius: half chord 1000 and sagitta 0.1 give (1e6 +
    // 0.01) / 0.2 ≈ 5e6 mm; half chord 25 and sagitta 0.02 give (625 + 0.0004) / 0.04 ≈ 15625 mm.
    const Row rows[] = {
        {"1 um off a 2 m chord", {0, 0, 0}, {1000, 0.001, 0}, {2000, 0, 0}, std::nullopt},
        {"10 um off a 2 m chord", {0, 0, 0}, {1000, 0.01, 0}, {2000, 0, 0}, std::nullopt},
        {"10 um off a 2 m chord, near one end", {0, 0, 0}, {100, 0, 0.01}, {2000, 0, 0}, std::nullopt},
        {"5 um off a 50 mm chord", {0, 0, 0}, {25, 0.005, 0}, {50, 0, 0}, std::nullopt},
        // (half chord² + sagitta²) / (2 sagitta)
        {"0.1 mm off a 2 m chord", {0, 0, 0}, {1000, 0.1, 0}, {2000, 0, 0}, (1e6 + 0.01) / 0.2},
        {"0.02 mm off a 50 mm chord", {0, 0, 0}, {25, 0.02, 0}, {50, 0, 0}, (625 + 0.0004) / 0.04},
    };
    for (const Frame& frame : testFrames()) {
        SCOPED_TRACE(frame.name);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const std::optional<Arc> arc = Arc::through(frame.point(row.a), frame.point(row.b), frame.point(row.c));
            ASSERT_EQ(arc.has_value(), row.radius.has_value());
            if (arc) {
                // The tolerance is one millionth of the radius, since radii here reach 5e6 mm.
                EXPECT_NEAR(arc->radius, *row.radius, *row.radius * 1e-6);
            }
        }
    }
}

// Points snapped along a straight edge 100 m from the origin, each coordinate rounded to single
// precision as the renderer hands them over: they lie a few micrometres off one line, never an arc.
TEST(Arc, SinglePrecisionTapsAlongAStraightEdgeFarFromTheOrigin) {
    // Rounds each coordinate to float and back. Near 1e5 mm a float's step is 2^-7 ≈ 0.0078 mm, so
    // a coordinate can move by up to about 0.004 mm.
    const auto snapped = [](const Vec3d& p) {
        return Vec3d{double(float(p[0])), double(float(p[1])), double(float(p[2]))};
    };
    const Vec3d start{100000.3, 2000.7, 500.1};
    const Vec3d along = unit({1, 0.7, 0.2});
    // Distances along the edge for the three taps; the middle one is not always halfway, as in 13,
    // 977, 1999 and 0, 333, 1500.
    const double spots[][3] = {{0, 700, 2000}, {0, 1000, 2000}, {13, 977, 1999}, {0, 333, 1500}};
    for (const auto& spot : spots) {
        const Vec3d a = snapped(vec::add(start, vec::scale(along, spot[0])));
        const Vec3d b = snapped(vec::add(start, vec::scale(along, spot[1])));
        const Vec3d c = snapped(vec::add(start, vec::scale(along, spot[2])));
        SCOPED_TRACE(spot[1]);
        // The rounding moved the middle tap off the chord: the exact test alone would find an arc.
        const Vec3d n = vec::cross(vec::sub(b, a), vec::sub(c, a));
        const double offChord = vec::norm(n) / vec::norm(vec::sub(c, a));
        // These bounds confirm the rounding put b between 1e-6 and 0.01 mm off the chord, so the
        // taps are not collinear in doubles and the refusal of an arc is what is tested.
        EXPECT_GT(offChord, 1e-6);
        EXPECT_LT(offChord, 0.01);
        EXPECT_FALSE(Arc::through(a, b, c).has_value());
    }
}

using Wedge = std::optional<std::array<Vec3d, 3>>;

// The expected points are the first arm's end, the vertex and the second arm's end; none means no
// wedge.
struct WedgeRow {
    const char* name;
    MeasureEntity first;
    MeasureEntity second;
    Wedge expected;
};

// Takes the wedge function as a pointer so edgeWedge and faceWedge share this frame-by-frame
// runner.
void checkWedges(const WedgeRow* begin, const WedgeRow* end,
                 Wedge (*wedge)(const MeasureEntity&, const MeasureEntity&)) {
    for (const Frame& frame : testFrames()) {
        SCOPED_TRACE(frame.name);
        for (const WedgeRow* row = begin; row != end; ++row) {
            SCOPED_TRACE(row->name);
            const Wedge result = wedge(frame.entity(row->first), frame.entity(row->second));
            ASSERT_EQ(result.has_value(), row->expected.has_value());
            if (!result) {
                continue;
            }
            expectNear((*result)[0], frame.point((*row->expected)[0]), "first arm end");
            expectNear((*result)[1], frame.point((*row->expected)[1]), "vertex");
            expectNear((*result)[2], frame.point((*row->expected)[2]), "second arm end");
        }
    }
}

TEST(Wedges, EdgeWedge) {
    const double c1 = std::cos(rad(1)), s1 = std::sin(rad(1));
    // Two edges 1 degree apart tapped 1 m from where they meet: 17.45 mm between the taps.
    const Vec3d farTap1{1000, 0, 0}, farTap2{1000 * c1, 1000 * s1, 0};
    // For edges 1 degree apart tapped at 1 m, gap = 2·1000·sin(0.5°) ≈ 17.45 mm; the expected
    // wedge puts its vertex midway between the taps with arms 0.6·gap ≈ 10.5 mm long.
    const double gap = vec::norm(vec::sub(farTap1, farTap2));
    const Vec3d middle = vec::scale(vec::add(farTap1, farTap2), 0.5);
    // In the corner rows the arms are as long as the farther tap is from the vertex, 30 mm, and
    // point toward the tap even when the line's direction points away, as edgeY's (0, -1, 0) does;
    // with both taps on the vertex they fall back to 100 mm.
    const WedgeRow rows[] = {
        {"corner of two edges: arms as long as the farther tap", lineAt({30, 0, 0}, {1, 0, 0}),
         lineAt({0, 20, 0}, {0, -1, 0}),
         std::array<Vec3d, 3>{Vec3d{30, 0, 0}, Vec3d{0, 0, 0}, Vec3d{0, 30, 0}}},
        {"skew edges: vertex on the first line", lineAt({30, 0, 0}, {1, 0, 0}), lineAt({0, 20, 8}, {0, 1, 0}),
         std::array<Vec3d, 3>{Vec3d{30, 0, 0}, Vec3d{0, 0, 0}, Vec3d{0, 30, 0}}},
        {"tap on the vertex: the arm follows the edge", lineAt({0, 0, 0}, {1, 0, 0}),
         lineAt({0, 40, 0}, {0, 1, 0}),
         std::array<Vec3d, 3>{Vec3d{40, 0, 0}, Vec3d{0, 0, 0}, Vec3d{0, 40, 0}}},
        {"both taps on the vertex: default reach", lineAt({0, 0, 0}, {1, 0, 0}), lineAt({0, 0, 0}, {0, 1, 0}),
         std::array<Vec3d, 3>{Vec3d{100, 0, 0}, Vec3d{0, 0, 0}, Vec3d{0, 100, 0}}},
        {"meeting far from the taps: centred between them", lineAt(farTap1, {1, 0, 0}),
         lineAt(farTap2, {c1, s1, 0}),
         std::array<Vec3d, 3>{vec::add(middle, Vec3d{0.6 * gap, 0, 0}), middle,
                              vec::add(middle, Vec3d{0.6 * gap * c1, 0.6 * gap * s1, 0})}},
        {"parallel within 0.4 degrees", lineAt({0, 0, 0}, {1, 0, 0}),
         lineAt({0, 5, 0}, {std::cos(rad(0.4)), std::sin(rad(0.4)), 0}), std::nullopt},
        {"a plane is not an edge", planeAt({0, 0, 0}, {0, 0, 1}), lineAt({0, 5, 0}, {0, 1, 0}), std::nullopt},
        {"a line without direction", MeasureEntity(EntityKind::line, {0, 0, 0}, std::nullopt),
         lineAt({0, 5, 0}, {0, 1, 0}), std::nullopt},
    };
    checkWedges(std::begin(rows), std::end(rows), &qv::edgeWedge);
}

TEST(Wedges, FaceWedge) {
    // A plane through the line x = -1000, z = 0 and the point (0, 0, 10): 1 m from taps 10 mm apart.
    const Vec3d tiltedNormal = unit({-10, 0, 1000});
    const Vec3d toFar = unit({1000, 0, 10});
    // In the box row the faces z = 100 and y = 0 meet along y = 0, z = 100; the vertex sits at x =
    // 45, midway between the taps' x of 50 and 40, and both arms are 5 mm long.
    const WedgeRow rows[] = {
        {"box faces tapped near their shared edge", planeAt({50, 3, 100}, {0, 0, 1}),
         planeAt({40, 0, 95}, {0, -1, 0}),
         std::array<Vec3d, 3>{Vec3d{45, 5, 100}, Vec3d{45, 0, 100}, Vec3d{45, 0, 95}}},
        {"taps 10 mm apart meeting 1 m away: 6 mm arms between the taps", planeAt({0, 0, 0}, {0, 0, 1}),
         planeAt({0, 0, 10}, tiltedNormal),
         std::array<Vec3d, 3>{Vec3d{6, 0, 5}, Vec3d{0, 0, 5},
                              vec::add(Vec3d{0, 0, 5}, vec::scale(toFar, 6))}},
        {"a tap on the meeting line: the arm lies in its face", planeAt({5, 0, 0}, {0, 0, 1}),
         planeAt({7, 0, 3}, {0, 1, 0}), std::array<Vec3d, 3>{Vec3d{6, 3, 0}, Vec3d{6, 0, 0}, Vec3d{6, 0, 3}}},
        {"parallel faces", planeAt({0, 0, 0}, {0, 0, 1}), planeAt({0, 0, 10}, {0, 0, -1}), std::nullopt},
        {"an edge is not a face", lineAt({0, 0, 0}, {1, 0, 0}), planeAt({0, 0, 10}, {0, 1, 0}), std::nullopt},
    };
    checkWedges(std::begin(rows), std::end(rows), &qv::faceWedge);
}

}  // namespace
