/*
 * Tests for building and querying a bounding volume hierarchy over axis-aligned boxes, plus the
 * split helpers and node stack it uses. check_tree walks a built tree recursively with check_node,
 * which rebuilds each subtree's item count, bounds and centroid range from its leaves and checks
 * them against the stored nodes and the split rule. Query results are compared with a brute-force
 * scan over every box and with reference_query, a recursive walk that fixes the expected hit
 * order. visit_overlaps is checked against query for both full and early-stopped traversals.
 */
#include <spatial_index/bvh.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "split_rule.h"

namespace kv::spatial {
namespace {

// Dereferences the result of Aabb::create directly; every caller here passes lo no greater than hi
// on each axis.
Aabb box(Point3 lo, Point3 hi) { return *Aabb::create(lo, hi); }
// A degenerate box whose centroid is exactly the given point, so tests can control centroid order
// precisely.
Aabb point_box(double x, double y, double z) { return box({x, y, z}, {x, y, z}); }

// Midpoint on one axis, e.g. min 2 and max 6 give 4.
double centroid(const Aabb& b, int axis) { return (b.min[axis] + b.max[axis]) * 0.5; }

// Same seed gives the same list. lo lies in [-extent, extent) and each side length in [0, size),
// so hi can pass extent by up to size.
std::vector<Aabb> random_boxes(std::size_t n, std::uint32_t seed, double extent, double size) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> pos(-extent, extent);
  std::uniform_real_distribution<double> len(0.0, size);
  std::vector<Aabb> boxes;
  for (std::size_t i = 0; i < n; ++i) {
    Point3 lo{pos(rng), pos(rng), pos(rng)};
    Point3 hi{lo[0] + len(rng), lo[1] + len(rng), lo[2] + len(rng)};
    boxes.push_back(box(lo, hi));
  }
  return boxes;
}

// Checks the structural promises of a built tree: pre-order numbering, every item in exactly one
// leaf, leaves of 1 to 4 items, bounds that are the union of the items below, left children of
// floor(c/2) items, and the median partition on some axis chosen by the split rule.
struct Walk {
  // Number of items in the subtree; an interior node's count is the sum of its two children.
  std::uint32_t count = 0;
  Aabb bounds;
  // Per-axis minimum and maximum of item centroids below the node, from which the split axis is
  // recomputed.
  Point3 centroid_lo;
  Point3 centroid_hi;
};

// Returns the subtree summary and adds one to seen[item] for every leaf entry, so duplicates and
// gaps show up in check_tree.
Walk check_node(const Bvh& tree, std::uint32_t index, std::vector<int>& seen) {
  const BvhNode& node = tree.nodes()[index];
  Walk w;
  if (node.kind == BvhNodeKind::Leaf) {
    EXPECT_GE(node.count, 1u);
    EXPECT_LE(node.count, 4u);
    for (std::uint32_t k = node.first; k < node.first + node.count; ++k) {
      const std::uint32_t item = tree.order()[k];
      ++seen[item];
      const Aabb& b = tree.items()[item];
      Point3 c{centroid(b, 0), centroid(b, 1), centroid(b, 2)};
      // The first item seeds the summary, so a default-constructed Aabb is never merged into the
      // bounds.
      if (w.count == 0) {
        w.bounds = b;
        w.centroid_lo = c;
        w.centroid_hi = c;
      } else {
        w.bounds = w.bounds.merged(b);
        for (int a = 0; a < 3; ++a) {
          w.centroid_lo[a] = std::min(w.centroid_lo[a], c[a]);
          w.centroid_hi[a] = std::max(w.centroid_hi[a], c[a]);
        }
      }
      ++w.count;
    }
  } else {
    EXPECT_EQ(node.left(), index + 1) << "left child follows its parent in pre-order";
    EXPECT_GT(node.right(), node.left());
    const Walk l = check_node(tree, node.left(), seen);
    const Walk r = check_node(tree, node.right(), seen);
    w.count = l.count + r.count;
    // Up to four items make a single leaf, so any interior node must hold at least five.
    EXPECT_GE(w.count, 5u);
    // The left child takes floor(c/2) items: 5 gives 2 left and 3 right, 37 gives 18 left.
    EXPECT_EQ(l.count, w.count / 2);
    w.bounds = l.bounds.merged(r.bounds);
    for (int a = 0; a < 3; ++a) {
      w.centroid_lo[a] = std::min(l.centroid_lo[a], r.centroid_lo[a]);
      w.centroid_hi[a] = std::max(l.centroid_hi[a], r.centroid_hi[a]);
    }
    // The children's centroid ranges together give this node's centroid extent, from which the
    // builder's axis is derived again.
    const int axis = detail::split_axis({w.centroid_hi[0] - w.centroid_lo[0],
                                         w.centroid_hi[1] - w.centroid_lo[1],
                                         w.centroid_hi[2] - w.centroid_lo[2]});
    // Every left centroid is at most every right centroid on that axis; equality is allowed so
    // boxes with equal centroids can fall on either side.
    EXPECT_LE(l.centroid_hi[axis], r.centroid_lo[axis]) << "median partition on axis " << axis;
  }
  // Stored bounds must equal the union of the items below exactly, not merely contain it.
  EXPECT_EQ(node.bounds, w.bounds);
  return w;
}

void check_tree(const Bvh& tree) {
  std::vector<int> seen(tree.items().size(), 0);
  // An empty tree has no node 0, so the walk must not start.
  if (tree.items().empty()) {
    EXPECT_TRUE(tree.nodes().empty());
    return;
  }
  check_node(tree, 0, seen);
  for (int s : seen) EXPECT_EQ(s, 1);
}

// Reference walk written recursively: right subtree before left, leaf items in `order`.
void reference_query(const Bvh& tree, std::uint32_t index, const Aabb& q,
                     std::vector<std::uint32_t>& out) {
  const BvhNode& node = tree.nodes()[index];
  // Subtrees whose bounds miss q are pruned before their children or items are looked at.
  if (!node.bounds.overlaps(q)) return;
  if (node.kind == BvhNodeKind::Interior) {
    reference_query(tree, node.right(), q, out);
    reference_query(tree, node.left(), q, out);
    return;
  }
  for (std::uint32_t k = node.first; k < node.first + node.count; ++k) {
    // Position k is mapped through order() to the original item index, which is what gets
    // reported.
    if (tree.items()[tree.order()[k]].overlaps(q)) out.push_back(tree.order()[k]);
  }
}

TEST(SplitRule, TiesGoToTheLaterAxis) {
  struct Row {
    const char* name;
    Point3 extent;
    int axis;
  };
  // Ties choose the later axis: x equal to y gives y, x equal to z gives z, and all-zero extents
  // give z.
  const Row rows[] = {
      {"x largest", {3, 2, 1}, 0},       {"y largest", {1, 3, 2}, 1},
      {"z largest", {1, 2, 3}, 2},       {"x equals y", {3, 3, 1}, 1},
      {"x equals z, y smaller", {3, 1, 3}, 2}, {"all zero", {0, 0, 0}, 2},
      {"y equals z, x smaller", {1, 3, 3}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(detail::split_axis(row.extent), row.axis);
  }
}

TEST(SplitRule, TotalOrderPutsNegativeZeroFirst) {
  // Ordinary < treats -0.0 and 0.0 as equal; total_less puts -0.0 first.
  EXPECT_TRUE(detail::total_less(-0.0, 0.0));
  EXPECT_FALSE(detail::total_less(0.0, -0.0));
  EXPECT_TRUE(detail::total_less(-1.0, -0.5));
  EXPECT_TRUE(detail::total_less(-1e300, 1e-300));
  EXPECT_TRUE(detail::total_less(1.0, 2.0));
}

TEST(Bvh, EmptyTreeHasNoNodesAndFindsNothing) {
  const Bvh tree = Bvh::build({});
  EXPECT_TRUE(tree.nodes().empty());
  EXPECT_TRUE(tree.query(box({-1e9, -1e9, -1e9}, {1e9, 1e9, 1e9})).empty());
}

TEST(Bvh, UpToFourBoxesMakeOneLeaf) {
  for (std::size_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const auto boxes = random_boxes(n, 7, 10, 2);
    const Bvh tree = Bvh::build(boxes);
    ASSERT_EQ(tree.nodes().size(), 1u);
    EXPECT_EQ(tree.nodes()[0].kind, BvhNodeKind::Leaf);
    EXPECT_EQ(tree.nodes()[0].first, 0u);
    EXPECT_EQ(tree.nodes()[0].count, n);
    // Seeding with the first box and merging it again leaves the union unchanged.
    Aabb u = boxes[0];
    for (const Aabb& b : boxes) u = u.merged(b);
    EXPECT_EQ(tree.nodes()[0].bounds, u);
  }
}

TEST(Bvh, FiveBoxesSplitTwoAndThree) {
  // Only x varies (centroids 4, 0, 3, 1, 2), so x is the axis and the two smallest, indices 1 and
  // 3, go left.
  const std::vector<Aabb> boxes = {point_box(4, 0, 0), point_box(0, 0, 0), point_box(3, 0, 0),
                                   point_box(1, 0, 0), point_box(2, 0, 0)};
  const Bvh tree = Bvh::build(boxes);
  ASSERT_EQ(tree.nodes().size(), 3u);
  const BvhNode& root = tree.nodes()[0];
  ASSERT_EQ(root.kind, BvhNodeKind::Interior);
  EXPECT_EQ(root.left(), 1u);
  EXPECT_EQ(root.right(), 2u);
  EXPECT_EQ(tree.nodes()[1].count, 2u);
  EXPECT_EQ(tree.nodes()[2].count, 3u);
  std::vector<std::uint32_t> left(tree.order().begin(), tree.order().begin() + 2);
  // Sorted because only the set of items in the left leaf is fixed, not their order.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::uint32_t>{1, 3})) << "the two smallest x centroids";
  check_tree(tree);
}

TEST(Bvh, EqualExtentsSplitOnZ) {
  // x and z centroid extents are both 4: z is taken; splitting on x would put items 0 and 1 left.
  const std::vector<Aabb> boxes = {point_box(0, 0, 4), point_box(1, 0, 3), point_box(2, 0, 2),
                                   point_box(3, 0, 1), point_box(4, 0, 0)};
  const Bvh tree = Bvh::build(boxes);
  std::vector<std::uint32_t> left(tree.order().begin(), tree.order().begin() + 2);
  std::sort(left.begin(), left.end());
  // The smallest z centroids are 0 (item 4) and 1 (item 3).
  EXPECT_EQ(left, (std::vector<std::uint32_t>{3, 4}));
}

TEST(Bvh, AllCentroidsEqualStillBuildsAValidTree) {
  // Every centroid extent is zero, so the split rule falls to z and each split rests on ties.
  std::vector<Aabb> boxes(37, box({-1, -1, -1}, {1, 1, 1}));
  const Bvh tree = Bvh::build(boxes);
  check_tree(tree);
  EXPECT_EQ(tree.query(point_box(0, 0, 0)).size(), 37u);
}

TEST(Bvh, RandomTreesKeepTheirInvariants) {
  // Each size is above the four-item leaf limit, so every tree has interior nodes; the seed is the
  // size itself.
  for (std::size_t n : {5u, 6u, 9u, 17u, 100u, 1000u, 4099u}) {
    SCOPED_TRACE(n);
    check_tree(Bvh::build(random_boxes(n, static_cast<std::uint32_t>(n), 100, 10)));
  }
}

TEST(Bvh, QueryMatchesBruteForceAndTheTraversalOrder) {
  const auto boxes = random_boxes(3000, 42, 100, 8);
  const Bvh tree = Bvh::build(boxes);
  // Queries are spread wider and sized larger than the boxes, so some hit many items and some
  // none.
  const auto queries = random_boxes(300, 43, 110, 30);
  // Reused across queries; the equality checks below would fail from the second query if query(q,
  // hits) appended to the earlier results instead of holding only this query's hits.
  std::vector<std::uint32_t> hits;
  for (const Aabb& q : queries) {
    tree.query(q, hits);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].overlaps(q)) expected.push_back(i);
    }
    // Sorted in a copy because hits must keep traversal order for the next two checks.
    std::vector<std::uint32_t> sorted = hits;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, expected);

    std::vector<std::uint32_t> reference;
    reference_query(tree, 0, q, reference);
    ASSERT_EQ(hits, reference) << "right subtree first, leaf items in order";

    std::vector<std::uint32_t> visited;
    tree.visit_overlaps(q, [&](std::uint32_t item) {
      visited.push_back(item);
      return true;
    });
    ASSERT_EQ(visited, hits);
  }
}

TEST(Bvh, BuildingFromAMovedListGivesTheSameTree) {
  auto boxes = random_boxes(777, 17, 40, 6);
  const Bvh copied = Bvh::build(boxes);
  // Builds from a temporary copy so boxes stays intact; the two trees are then compared node by
  // node.
  const Bvh moved = Bvh::build_owning(std::vector<Aabb>(boxes));
  EXPECT_EQ(moved.items(), copied.items());
  EXPECT_EQ(moved.order(), copied.order());
  ASSERT_EQ(moved.nodes().size(), copied.nodes().size());
  for (std::size_t k = 0; k < moved.nodes().size(); ++k) {
    EXPECT_EQ(moved.nodes()[k].bounds, copied.nodes()[k].bounds);
    EXPECT_EQ(moved.nodes()[k].first, copied.nodes()[k].first);
    EXPECT_EQ(moved.nodes()[k].count, copied.nodes()[k].count);
  }
}

TEST(Bvh, VisitStopsWhenAsked) {
  const auto boxes = random_boxes(500, 5, 10, 5);
  const Bvh tree = Bvh::build(boxes);
  const Aabb all = box({-100, -100, -100}, {100, 100, 100});
  std::vector<std::uint32_t> visited;
  tree.visit_overlaps(all, [&](std::uint32_t item) {
    visited.push_back(item);
    // Returns false on the third item, so the traversal stops with exactly three, which must be
    // the first three of query's results.
    return visited.size() < 3;
  });
  const auto hits = tree.query(all);
  ASSERT_EQ(visited.size(), 3u);
  EXPECT_TRUE(std::equal(visited.begin(), visited.end(), hits.begin()));
}

TEST(Bvh, TouchingQueriesFindTheItem) {
  auto boxes = random_boxes(200, 11, 50, 3);
  // Random boxes reach at most 53 on any axis, so this box is the only one near the queries below.
  boxes.push_back(box({100, 100, 100}, {101, 101, 101}));
  const std::uint32_t target = static_cast<std::uint32_t>(boxes.size() - 1);
  const Bvh tree = Bvh::build(boxes);
  struct Row {
    const char* name;
    Aabb query;
  };
  // Each query only touches the target on a face, an edge or a corner, so overlap must count
  // shared boundaries.
  const Row rows[] = {
      {"face", box({101, 100.2, 100.2}, {102, 100.5, 100.5})},
      {"edge", box({101, 101, 100.2}, {102, 102, 100.5})},
      {"corner", box({101, 101, 101}, {102, 102, 102})},
      {"point on corner", point_box(100, 100, 100)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(tree.query(row.query), std::vector<std::uint32_t>{target});
  }
}

TEST(Bvh, PointBoxFoundByAnEqualPointQuery) {
  const std::vector<Aabb> boxes = {point_box(1, 2, 3), point_box(1, 2, 3.0000001),
                                   box({5, 5, 5}, {6, 6, 6})};
  const Bvh tree = Bvh::build(boxes);
  // The second point differs by 1e-7 in z and must not match; overlap is exact, with no tolerance.
  EXPECT_EQ(tree.query(point_box(1, 2, 3)), std::vector<std::uint32_t>{0});
}

TEST(Bvh, DeepStacksGrowPastTheFixedBuffer) {
  detail::NodeStack stack;
  // Pushes 300 entries and expects them popped in reverse order.
  for (std::uint32_t k = 0; k < 300; ++k) stack.push(k);
  for (std::uint32_t k = 300; k-- > 0;) ASSERT_EQ(stack.pop(), k);
  EXPECT_TRUE(stack.empty());
}

}  // namespace
}  // namespace kv::spatial
