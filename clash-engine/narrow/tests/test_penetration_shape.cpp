/*
 * Checks that penetration_shape sorts pairs of box meshes into None, End, Crossing or Small, and
 * that principal_axis measures a set of triangles along its main direction. Each table row is run
 * under every fixture motion, including the rotation far from the origin, and must give the same
 * enum each time. The principal_axis tests check exact centroids, extents and widths on flat or
 * one-dimensional input.
 */
#include <clash_engine/narrow/penetration_shape.h>

#include <gtest/gtest.h>

#include "mesh_fixtures.h"

namespace kv::clash {
namespace {

using fixtures::box_triangles;
using fixtures::mesh_from;

// The size limit used by most rows. Rows that only change it to 200 turn None into Small for the
// same pair of meshes.
constexpr double kLimit = 80.0;

// A 100 x 4 x 4 bar along x from x0, and a 2 mm plate of 400 x 400 across x at x.
std::vector<Triangle> bar_along_x(double x0) { return box_triangles({x0, -2, -2}, {x0 + 100, 2, 2}); }
std::vector<Triangle> plate_across_x(double x) {
  return box_triangles({x - 1, -200, -200}, {x + 1, 200, 200});
}

// a is taken by value, so the caller's list is left alone. The result is one mesh made of both
// lists.
std::vector<Triangle> joined(std::vector<Triangle> a, const std::vector<Triangle>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PenetrationShape, Table) {
  struct Row {
    const char* name;
    std::vector<Triangle> a;
    std::vector<Triangle> b;
    double limit;
    PenetrationShape shape;
  };
  // Several pairs are listed in both orders, so the expected shape must not depend on which mesh
  // comes first.
  const Row rows[] = {
      {"no contact", bar_along_x(10), plate_across_x(0), kLimit, PenetrationShape::None},
      {"bar end in a plate", bar_along_x(-5), plate_across_x(0), kLimit, PenetrationShape::End},
      {"bar end in a plate, plate first", plate_across_x(0), bar_along_x(-5), kLimit,
       PenetrationShape::End},
      {"bar through the middle of a plate", bar_along_x(-50), plate_across_x(0), kLimit,
       PenetrationShape::Crossing},
      {"bar through the middle of a plate, plate first", plate_across_x(0), bar_along_x(-50),
       kLimit, PenetrationShape::Crossing},
      {"two bars crossing at their middles, larger than the limit", bar_along_x(-50),
       box_triangles({-2, -50, -1}, {2, 50, 3}), kLimit, PenetrationShape::None},
      {"two bars crossing at their middles, smaller than the limit", bar_along_x(-50),
       box_triangles({-2, -50, -1}, {2, 50, 3}), 200.0, PenetrationShape::Small},
      {"bar touching plates at both ends is not an end clash", bar_along_x(-50),
       joined(plate_across_x(-48), plate_across_x(48)), kLimit, PenetrationShape::None},
      {"bar at both ends, small limit", bar_along_x(-50),
       joined(plate_across_x(-48), plate_across_x(48)), 200.0, PenetrationShape::Small},
  };
  // Each row is rebuilt under every motion, so the expected shape must survive rotation and large
  // shifts.
  for (const auto& tf : fixtures::transforms()) {
    SCOPED_TRACE(tf.name);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      EXPECT_EQ(penetration_shape(mesh_from(tf.apply(row.a)), mesh_from(tf.apply(row.b)), row.limit),
                row.shape);
    }
  }
}

TEST(PrincipalAxis, LineOfDegenerateTriangles) {
  const std::vector<Triangle> line = {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
                                      {{2, 0, 0}, {5, 0, 0}, {8, 0, 0}}};
  const auto frame = principal_axis(line);
  ASSERT_TRUE(frame);
  // The six corners lie at x = 0, 1, 2, 2, 5, 8. Their mean, 18 / 6 = 3, is the centroid, so every
  // corner is counted, repeats included.
  EXPECT_EQ(frame->centroid, (Point3{3, 0, 0}));
  EXPECT_EQ(frame->axis, (Point3{1, 0, 0}));
  // Extents are measured from the centroid: 0 - 3 = -3 and 8 - 3 = 5.
  EXPECT_EQ(frame->min_along, -3.0);
  EXPECT_EQ(frame->max_along, 5.0);
  EXPECT_EQ(frame->width, 0.0);
}

TEST(PrincipalAxis, NoFrameWhenAllCornersCoincide) {
  // Zero spread has no direction, so no frame is returned. The same holds when there are no
  // triangles at all.
  EXPECT_FALSE(principal_axis(std::vector<Triangle>{{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}}));
  EXPECT_FALSE(principal_axis(std::vector<Triangle>{}));
}

// A flat diamond with corners (+-1.5, 0) and (0, +-0.5): length exactly three times its width.
std::vector<Triangle> diamond() {
  return {{{-1.5, 0, 0}, {1.5, 0, 0}, {0, 0.5, 0}}, {{-1.5, 0, 0}, {1.5, 0, 0}, {0, -0.5, 0}}};
}

TEST(PrincipalAxis, LengthExactlyThreeWidthsIsElongated) {
  const auto frame = principal_axis(diamond());
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->axis, (Point3{1, 0, 0}));
  // The x extent runs from -1.5 to 1.5, giving 3. The width is the full y span from -0.5 to 0.5,
  // giving 1.
  EXPECT_EQ(frame->max_along - frame->min_along, 3.0);
  EXPECT_EQ(frame->width, 1.0);
  // A sliver through the diamond near its +x end: all contacts in a's high zone. Were the diamond
  // not elongated, the elongated sliver (contacts in its middle) would make this a crossing.
  const std::vector<Triangle> sliver = {{{1.3, 0, -1}, {1.3, 0, 1}, {1.35, 0.05, 1}}};
  EXPECT_EQ(penetration_shape(mesh_from(diamond()), mesh_from(sliver), kLimit),
            PenetrationShape::End);
}

}  // namespace
}  // namespace kv::clash
