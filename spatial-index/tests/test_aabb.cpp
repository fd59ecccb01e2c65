/*
 * Unit tests of Aabb: which boxes create accepts, closed overlap on every axis, NaN handling in
 * merged, the Euclidean gap and grown; the table tests check both argument orders of the symmetric
 * relations and name each row with SCOPED_TRACE.
 */
#include <spatial_index/aabb.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kv::spatial {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Dereferences the optional without a check, so every fixture passed here must be a valid box.
Aabb box(Point3 lo, Point3 hi) { return *Aabb::create(lo, hi); }

TEST(Aabb, CreateAcceptsFlatAndPointBoxes) {
  ASSERT_TRUE(Aabb::create({0, 0, 0}, {1, 2, 3}));
  ASSERT_TRUE(Aabb::create({0, 0, 0}, {1, 0, 3}));
  // A point box, min equal to max on all three axes, is valid.
  ASSERT_TRUE(Aabb::create({5, 5, 5}, {5, 5, 5}));
  const auto b = Aabb::create({-1, -2, -3}, {1, 2, 3});
  EXPECT_EQ(b->min, (Point3{-1, -2, -3}));
  EXPECT_EQ(b->max, (Point3{1, 2, 3}));
}

TEST(Aabb, CreateRejectsNonFiniteOrInvertedValues) {
  struct Row {
    const char* name;
    Point3 lo;
    Point3 hi;
  };
  // Each row breaks exactly one rule on one axis, so a pass shows that rule alone rejects the box.
  const Row rows[] = {
      {"nan min x", {kNan, 0, 0}, {1, 1, 1}},   {"nan max z", {0, 0, 0}, {1, 1, kNan}},
      {"inf max y", {0, 0, 0}, {1, kInf, 1}},   {"-inf min z", {0, 0, -kInf}, {1, 1, 1}},
      {"min > max x", {2, 0, 0}, {1, 1, 1}},    {"min > max y", {0, 2, 0}, {1, 1, 1}},
      {"min > max z", {0, 0, 1.5}, {1, 1, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(Aabb::create(row.lo, row.hi));
  }
}

TEST(Aabb, OverlapIsClosedOnEveryAxis) {
  const Aabb unit = box({0, 0, 0}, {1, 1, 1});
  struct Row {
    const char* name;
    Aabb other;
    bool overlaps;
  };
  // The face, edge and corner rows meet the unit box at coordinate 1 on one, two and three axes;
  // the point row touches only at the origin.
  const Row rows[] = {
      {"inside", box({0.2, 0.2, 0.2}, {0.3, 0.3, 0.3}), true},
      {"face", box({1, 0, 0}, {2, 1, 1}), true},
      {"edge", box({1, 1, 0}, {2, 2, 1}), true},
      {"corner", box({1, 1, 1}, {2, 2, 2}), true},
      {"point on corner", box({0, 0, 0}, {0, 0, 0}), true},
      {"just apart on x", box({1.0000001, 0, 0}, {2, 1, 1}), false},
      {"apart on z below", box({0, 0, -2}, {1, 1, -0.5}), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(unit.overlaps(row.other), row.overlaps);
    EXPECT_EQ(row.other.overlaps(unit), row.overlaps);
  }
}

TEST(Aabb, MergedTakesTheOtherOperandWhereOneIsNan) {
  const Aabb a = box({0, 0, 0}, {1, 1, 1});
  const Aabb b = box({-1, 0.5, 2}, {0.5, 3, 4});
  const Aabb u = a.merged(b);
  EXPECT_EQ(u, box({-1, 0, 0}, {1, 3, 4}));

  // Set directly because create refuses NaN; min x and max z become NaN so both lower and upper
  // meet a NaN from each side.
  Aabb with_nan = a;
  with_nan.min[0] = kNan;
  with_nan.max[2] = kNan;
  const Aabb m1 = with_nan.merged(b);
  const Aabb m2 = b.merged(with_nan);
  EXPECT_EQ(m1.min[0], -1);
  EXPECT_EQ(m1.max[2], 4);
  EXPECT_EQ(m2.min[0], -1);
  EXPECT_EQ(m2.max[2], 4);
}

TEST(Aabb, DistanceIsTheEuclideanGap) {
  const Aabb a = box({0, 0, 0}, {1, 1, 1});
  struct Row {
    const char* name;
    Aabb other;
    double gap;
  };
  // Gaps of 3 and 4 on two axes give the 3-4-5 triangle, whose sum and root are exact doubles, so
  // EXPECT_EQ is sound.
  const Row rows[] = {
      {"3 on x and 4 on y", box({4, 5, 0}, {5, 6, 1}), 5.0},
      {"3 on x and 4 on y, other side", box({-4, -5, 0}, {-3, -4, 1}), 5.0},
      {"overlapping", box({0.5, 0.5, 0.5}, {3, 3, 3}), 0.0},
      {"touching face", box({1, 0, 0}, {2, 1, 1}), 0.0},
      {"apart on z only", box({0, 0, 3}, {1, 1, 4}), 2.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(a.distance(row.other), row.gap);
    EXPECT_EQ(row.other.distance(a), row.gap);
  }
}

TEST(Aabb, GrownEnlargesAllSides) {
  // A margin of 0.5 moves each min down and each max up by 0.5.
  EXPECT_EQ(box({0, 0, 0}, {1, 2, 3}).grown(0.5), box({-0.5, -0.5, -0.5}, {1.5, 2.5, 3.5}));
}

}  // namespace
}  // namespace kv::spatial
