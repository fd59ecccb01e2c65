/*
 * Tests the narrow-phase triangle routines: closest points of two segments, closest point on a
 * triangle, an edge crossing a triangle, and the closest points of two triangles. The table tests
 * run each row untransformed and under every motion from fixtures::transforms(). Each motion's
 * exact flag picks the tolerance. Two seeded random tests then require triangle_closest_points to
 * agree bit for bit with plain_closest_points, a brute-force version below that tries every
 * candidate in a fixed order.
 */
#include <clash_engine/narrow/mesh_distance.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

#include "mesh_fixtures.h"
#include "segment_closest.h"

namespace kv::clash {
namespace {

using detail::segment_closest_points;

// Rows with integer or halves-only data give exact results untransformed; after a general rotation
// far from the origin (|coordinates| ~ 1e5) a few ulps of 1e5 remain.
constexpr double kExact = 0.0;
constexpr double kRotated = 1e-9;

// Checks each axis separately so a failure names the axis; with kExact the tolerance is 0, so
// EXPECT_NEAR demands equality.
void expect_point(const Point3& got, const Point3& want, double tolerance) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "axis " << k;
}

// Each segment is a start plus a direction, its points being p + s*d for s in [0,1]. s and t are
// compared with EXPECT_EQ, so even these parameters must come out exact. In the first row, x = 1
// on the first segment (s = 0.5) and y = 0 on the second (t = 0.5) are 1 apart along z.
TEST(SegmentClosestPoints, Table) {
  struct Row {
    const char* name;
    Point3 p1, d1, p2, d2;
    double s, t;
    Point3 on_first, on_second;
  };
  // In the "t above 1" row the unclamped t is 3 (y = 0 lies beyond (0,-2,0)); clamping to 1 gives
  // (0,-2,0), and s recomputed for x = 0 gives 0.5.
  const Row rows[] = {
      {"perpendicular, crossing in projection", {0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {0, 2, 0},
       0.5, 0.5, {1, 0, 0}, {1, 0, 1}},
      {"parallel: s starts at 0 and t falls inside", {0, 0, 0}, {2, 0, 0}, {-1, 1, 0}, {4, 0, 0},
       0, 0.25, {0, 0, 0}, {0, 1, 0}},
      {"parallel: t below 0 clamps and s is recomputed", {0, 0, 0}, {2, 0, 0}, {1, 1, 0},
       {2, 0, 0}, 0.5, 0, {1, 0, 0}, {1, 1, 0}},
      {"t above 1 clamps", {-1, 0, 0}, {2, 0, 0}, {0, -3, 0}, {0, 1, 0}, 0.5, 1, {0, 0, 0},
       {0, -2, 0}},
      {"first has zero length", {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {4, 0, 0}, 0, 0.25, {1, 1, 1},
       {1, 0, 0}},
      {"second has zero length", {0, 0, 0}, {4, 0, 0}, {3, 2, 0}, {0, 0, 0}, 0.75, 0, {3, 0, 0},
       {3, 2, 0}},
      {"both zero length", {0, 0, 0}, {0, 0, 0}, {1, 2, 2}, {0, 0, 0}, 0, 0, {0, 0, 0}, {1, 2, 2}},
      {"first shorter than epsilon counts as a point", {1, 1, 1}, {1e-9, 0, 0}, {0, 0, 0},
       {4, 0, 0}, 0, 0.25, {1, 1, 1}, {1, 0, 0}},
      {"s clamps to 1", {0, 0, 0}, {1, 0, 0}, {5, -1, 0}, {0, 2, 0}, 1, 0.5, {1, 0, 0}, {5, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto got = segment_closest_points(row.p1, row.d1, row.p2, row.d2);
    EXPECT_EQ(got.s, row.s);
    EXPECT_EQ(got.t, row.t);
    expect_point(got.on_first, row.on_first, kExact);
    expect_point(got.on_second, row.on_second, kExact);
  }
}

// The triangle lies in z = 0, and each row puts a point in a different region. In the bc row,
// (3,3,0) drops onto the line x + y = 4 at (2,2,0). The expected point is moved with the same
// motion, so each row is checked in every frame.
TEST(ClosestPointOnTriangle, RegionsTable) {
  const Triangle t{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  struct Row {
    const char* name;
    Point3 p;
    Point3 expected;
  };
  const Row rows[] = {
      {"above the interior: orthogonal projection", {1, 1, 5}, {1, 1, 0}},
      {"below the interior", {1, 2, -3}, {1, 2, 0}},
      {"corner a", {-1, -1, 2}, {0, 0, 0}},
      {"corner b", {6, -1, 0}, {4, 0, 0}},
      {"corner c", {-1, 6, 0}, {0, 4, 0}},
      {"edge ab", {2, -3, 1}, {2, 0, 0}},
      {"edge ac", {-3, 2, 0}, {0, 2, 0}},
      {"edge bc", {3, 3, 0}, {2, 2, 0}},
      {"on a corner", {4, 0, 0}, {4, 0, 0}},
  };
  for (const auto& tf : fixtures::transforms()) {
    SCOPED_TRACE(tf.name);
    const double tolerance = tf.exact ? kExact : kRotated;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      expect_point(closest_point_on_triangle(tf.apply(row.p), tf.apply(t)), tf.apply(row.expected),
                   tolerance);
    }
  }
}

// Zero-area triangles. A single repeated point must come back exactly. For the collinear one the
// test fixes only that the result lies on the x axis between 0 and 2, not where.
TEST(ClosestPointOnTriangle, DegenerateTriangles) {
  const Triangle point{{2, 3, 4}, {2, 3, 4}, {2, 3, 4}};
  EXPECT_EQ(closest_point_on_triangle({9, -1, 0}, point), (Point3{2, 3, 4}));
  EXPECT_EQ(closest_point_on_triangle({2, 3, 4}, point), (Point3{2, 3, 4}));
  const Triangle line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const Point3 q = closest_point_on_triangle({1, 1, 0}, line);
  EXPECT_EQ(q[1], 0.0);
  EXPECT_EQ(q[2], 0.0);
  EXPECT_TRUE(q[0] >= 0.0 && q[0] <= 2.0);
}

// In every crossing row, j and k equal the start's and end's height above the plane along the unit
// +z normal. depth is the crossing point's distance to the nearest edge: 1 at (1,1), 0 on edge ab.
TEST(EdgeCrossesTriangle, Table) {
  const Triangle t{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};  // normal +z
  struct Row {
    const char* name;
    Point3 start, end;
    bool crosses;
    Point3 point;
    double j, k, depth;
    bool in_plane = false;
  };
  const Row rows[] = {
      {"straight through the interior", {1, 1, -1}, {1, 1, 1}, true, {1, 1, 0}, -1, 1, 1},
      {"reversed", {1, 1, 3}, {1, 1, -1}, true, {1, 1, 0}, 3, -1, 1},
      {"slanted", {0.5, 1, -1}, {1.5, 1, 1}, true, {1, 1, 0}, -1, 1, 1},
      {"end on the plane", {1, 1, 0}, {1, 1, 2}, true, {1, 1, 0}, 0, 2, 1},
      {"through the boundary", {2, 0, -1}, {2, 0, 1}, true, {2, 0, 0}, -1, 1, 0},
      {"wholly above", {1, 1, 1}, {1, 1, 2}, false, {}, 0, 0, 0},
      {"wholly below", {1, 1, -1}, {2, 1, -3}, false, {}, 0, 0, 0},
      {"lying in the plane", {1, 1, 0}, {2, 1, 0}, false, {}, 0, 0, 0, true},
      {"parallel above", {1, 1, 1}, {2, 1, 1}, false, {}, 0, 0, 0},
      {"outside the triangle", {5, 5, -1}, {5, 5, 1}, false, {}, 0, 0, 0},
      {"outside by 1e-3", {2, -0.001, -1}, {2, -0.001, 1}, false, {}, 0, 0, 0},
  };
  for (const auto& tf : fixtures::transforms()) {
    SCOPED_TRACE(tf.name);
    const double tolerance = tf.exact ? kExact : kRotated;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const auto got = edge_crosses_triangle(tf.apply(row.start), tf.apply(row.end), tf.apply(t));
      // An end on the plane or a point on the boundary: after an inexact motion rounding decides.
      // So does an edge lying in the plane (both end distances a rounding error either side).
      if (!tf.exact && (row.in_plane || (row.crosses && (row.depth == 0 || row.j == 0)))) continue;
      // ASSERT ends the whole test at the first mismatch, so later rows and motions go unchecked
      // after one.
      ASSERT_EQ(got.has_value(), row.crosses);
      if (!got) continue;
      expect_point(got->point, tf.apply(row.point), tolerance);
      EXPECT_NEAR(got->j, row.j, tolerance);
      EXPECT_NEAR(got->k, row.k, tolerance);
      EXPECT_NEAR(got->depth, row.depth, tolerance);
    }
  }
}

// Each probe edge passes through the degenerate shape itself: (1,0,0) lies on the collinear
// triangle's span, and (1,1,0) is the point triangle.
TEST(EdgeCrossesTriangle, DegenerateTrianglesAreNeverCrossed) {
  const Triangle rows[] = {
      {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}},  // collinear: zero normal
      {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}},  // a point
      {{0, 0, 0}, {0, 0, 0}, {0, 4, 0}},  // repeated corner
  };
  for (const Triangle& t : rows) {
    EXPECT_FALSE(edge_crosses_triangle({1, 0, -1}, {1, 0, 1}, t));
    EXPECT_FALSE(edge_crosses_triangle({1, 1, -1}, {1, 1, 1}, t));
  }
}

// In the "corner of the second" row, (2,3,1) projects in the plane onto edge x + y = 4 at
// (1.5,2.5), 0.5 away squared. Adding 1 for the height gives 1.5.
TEST(TriangleClosestPoints, Table) {
  struct Row {
    const char* name;
    Triangle first, second;
    double distance_sq;
    Point3 on_first, on_second;
  };
  const Triangle base{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  const Row rows[] = {
      {"tilted above: the lowest corner of the second over the first", base,
       {{1, 1, 2}, {5, 1, 3}, {1, 5, 3}}, 4, {1, 1, 0}, {1, 1, 2}},
      {"an edge of the second through the first", base, {{1, 1, -1}, {1, 1, 1}, {9, 9, 9}}, 0,
       {1, 1, 0}, {1, 1, 0}},
      {"an edge of the first through the second", {{1, 1, -1}, {1, 1, 1}, {9, 9, 9}}, base, 0,
       {1, 1, 0}, {1, 1, 0}},
      {"corner of the second nearest an edge of the first", base,
       {{2, 3, 1}, {2, 3, 5}, {2, 9, 1}}, 1.5, {1.5, 2.5, 0}, {2, 3, 1}},
      {"touching at a corner", base, {{4, 0, 0}, {6, 0, 0}, {5, 0, 3}}, 0, {4, 0, 0}, {4, 0, 0}},
  };
  for (const auto& tf : fixtures::transforms()) {
    SCOPED_TRACE(tf.name);
    const double tolerance = tf.exact ? kExact : kRotated;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const auto got = triangle_closest_points(tf.apply(row.first), tf.apply(row.second));
      EXPECT_NEAR(got.distance_sq, row.distance_sq, tolerance);
      expect_point(got.on_first, tf.apply(row.on_first), tolerance);
      expect_point(got.on_second, tf.apply(row.on_second), tolerance);
      // The swapped call checks only the distance.
      const auto swapped = triangle_closest_points(tf.apply(row.second), tf.apply(row.first));
      EXPECT_NEAR(swapped.distance_sq, row.distance_sq, tolerance);
    }
  }
}

}  // namespace
}  // namespace kv::clash

namespace kv::clash {
namespace {

// The closest-points routine written out plainly: all six edge crossings, all nine segment pairs,
// all six corner projections, strictly smaller replacing the best.
TrianglePoints plain_closest_points(const Triangle& t1, const Triangle& t2) {
  // First the edges of t1 are tried against t2, then those of t2 against t1. The first crossing
  // returns distance 0, with the crossing point standing for both closest points.
  for (const auto& [edges, other] : {std::pair{&t1, &t2}, std::pair{&t2, &t1}}) {
    for (int e = 0; e < 3; ++e) {
      if (auto x = edge_crosses_triangle(edges->corner(e), edges->corner((e + 1) % 3), *other)) {
        return {0.0, x->point, x->point};
      }
    }
  }
  auto minus = [](const Point3& p, const Point3& q) {
    return Point3{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
  };
  auto dist_sq = [&](const Point3& p, const Point3& q) {
    const Point3 d = minus(p, q);
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  };
  // Starting at infinity, the first candidate always replaces best. Because replacement needs
  // strictly smaller, a tie keeps the earliest candidate in the order segment pairs, t1 corners,
  // t2 corners. The bit-for-bit tests hold triangle_closest_points to that same order.
  TrianglePoints best{INFINITY, {}, {}};
  for (int e = 0; e < 3; ++e) {
    for (int f = 0; f < 3; ++f) {
      // Edges go in as start and start-to-next-corner difference, the direction form
      // segment_closest_points takes.
      const auto s = detail::segment_closest_points(t1.corner(e), minus(t1.corner((e + 1) % 3), t1.corner(e)),
                                                    t2.corner(f), minus(t2.corner((f + 1) % 3), t2.corner(f)));
      const double d = dist_sq(s.on_first, s.on_second);
      if (d < best.distance_sq) best = {d, s.on_first, s.on_second};
    }
  }
  for (int k = 0; k < 3; ++k) {
    const Point3 q = closest_point_on_triangle(t1.corner(k), t2);
    const double d = dist_sq(t1.corner(k), q);
    if (d < best.distance_sq) best = {d, t1.corner(k), q};
  }
  for (int k = 0; k < 3; ++k) {
    const Point3 p = closest_point_on_triangle(t2.corner(k), t1);
    const double d = dist_sq(p, t2.corner(k));
    if (d < best.distance_sq) best = {d, p, t2.corner(k)};
  }
  return best;
}

// The fixed seed makes every run identical. Odd rounds move both triangles 5e4 along x, where
// rounding is coarser. The results are compared with ASSERT_EQ, so skipping candidates may never
// change the chosen points, even on ties.
TEST(TriangleClosestPoints, SkippingFarCandidatesKeepsEveryBit) {
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> pos(0, 6), off(-2, 2);
  std::uniform_int_distribution<int> snap(0, 3);
  for (int round = 0; round < 6000; ++round) {
    Triangle t[2];
    for (Triangle& tri : t) {
      // Both centres fall in the same 6-unit cube and corners stray up to 2 per axis, so pairs
      // overlap, touch or lie apart.
      const Point3 c{pos(rng) + 5e4 * (round % 2), pos(rng), pos(rng)};
      for (Point3* corner : {&tri.c0, &tri.c1, &tri.c2}) {
        *corner = {c[0] + off(rng), c[1] + off(rng), c[2] + off(rng)};
        // Some exact ties: coordinates on a coarse grid.
        if (snap(rng) == 0) {
          // One corner in four (snap == 0 out of 0..3) is rounded to integers.
          for (double& v : *corner) v = std::round(v);
        }
      }
    }
    const TrianglePoints got = triangle_closest_points(t[0], t[1]);
    const TrianglePoints want = plain_closest_points(t[0], t[1]);
    ASSERT_EQ(got.distance_sq, want.distance_sq) << round;
    ASSERT_EQ(got.on_first, want.on_first) << round;
    ASSERT_EQ(got.on_second, want.on_second) << round;
  }
}

TEST(TriangleClosestPoints, PairsJustApartKeepEveryBit) {
  // The first triangle reaches farthest along one axis at a corner; the second starts a gap beyond
  // that corner and reaches away, so the boxes lie exactly that gap apart (or touch) and the
  // triangles are about the gap apart: from far below rounding to plainly apart. The crossing
  // checks may be skipped only where no crossing can come out of them.
  std::mt19937_64 rng(57);
  std::uniform_real_distribution<double> unit(-1, 1), size(0.2, 3);
  const double gaps[] = {0.0, 1e-13, 1e-10, 1e-8, 1e-6, 1e-3, 0.5};
  int near = 0;
  for (int round = 0; round < 7000; ++round) {
    // axis, far and gap cycle with periods 3, 2 and 7, and the corner order cycles with period 5.
    // Every combination recurs every 210 rounds.
    const int axis = round % 3;
    const double far = round % 2 ? 3e4 : 0.0;
    const double gap = gaps[round % 7];
    // Moves a point sign*along on the chosen axis and up to 3 either way on the other two.
    auto point = [&](double along, const Point3& base, double sign) {
      Point3 p = base;
      p[axis] += sign * along;
      p[(axis + 1) % 3] += size(rng) * unit(rng);
      p[(axis + 2) % 3] += size(rng) * unit(rng);
      return p;
    };
    const Point3 corner{far + unit(rng), -far + unit(rng), unit(rng)};
    Triangle t[2];
    // Both other corners of t[0] lie on the negative side of corner along axis, so that corner
    // reaches farthest. t[1] starts gap beyond it and extends positive.
    t[0] = {corner, point(size(rng), corner, -1), point(size(rng), corner, -1)};
    Point3 start = corner;
    start[axis] += gap;
    t[1] = {start, point(size(rng), start, 1), point(size(rng), start, 1)};
    // Vary which corner touches.
    if (round % 5 == 1) t[0] = {t[0].c1, t[0].c2, t[0].c0};
    if (round % 5 == 2) t[1] = {t[1].c2, t[1].c0, t[1].c1};
    // Swapping follows round % 2 like far, so every far round is swapped and no round at the
    // origin is.
    if (round % 2) std::swap(t[0], t[1]);
    const TrianglePoints got = triangle_closest_points(t[0], t[1]);
    const TrianglePoints want = plain_closest_points(t[0], t[1]);
    ASSERT_EQ(got.distance_sq, want.distance_sq) << round;
    ASSERT_EQ(got.on_first, want.on_first) << round;
    ASSERT_EQ(got.on_second, want.on_second) << round;
    // Counts pairs whose squared distance is under 1e-12.
    near += want.distance_sq < 1e-12;
  }
  // More than 2000 such near-contact pairs out of 7000 are required, so the test really exercises
  // near contact.
  EXPECT_GT(near, 2000);
}

}  // namespace
}  // namespace kv::clash
