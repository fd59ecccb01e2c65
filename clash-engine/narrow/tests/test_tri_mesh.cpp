/*
 * Checks TriMesh::create. Positions come as flat x, y, z triples and indices as corner triples.
 * Only a non-empty list of whole triples, with indices inside the vertex count, builds a mesh. NaN
 * and infinity are rejected only in vertices that the indices reference. The built mesh keeps
 * corners in index order, gives each triangle's box to the BVH as item t, and sets bounds to the
 * union of those boxes.
 */
#include <clash_engine/narrow/tri_mesh.h>

#include <gtest/gtest.h>

#include <limits>

namespace kv::clash {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Vertices (0,0,0), (4,0,1) and (1,3,-2). Their box runs from (0,0,-2) to (4,3,1).
const std::vector<double> kThreeVertices = {0, 0, 0, 4, 0, 1, 1, 3, -2};

TEST(TriMesh, OneTriangleMakesOneLeafWithItsBox) {
  const std::vector<std::uint32_t> indices = {0, 1, 2};
  const auto mesh = TriMesh::create(kThreeVertices, indices);
  ASSERT_TRUE(mesh);
  ASSERT_EQ(mesh->triangle_count(), 1u);
  EXPECT_EQ(mesh->triangles()[0], (Triangle{{0, 0, 0}, {4, 0, 1}, {1, 3, -2}}));
  // A single triangle gives a tree of exactly one node, which is a leaf.
  ASSERT_EQ(mesh->bvh().nodes().size(), 1u);
  EXPECT_EQ(mesh->bvh().nodes()[0].kind, spatial::BvhNodeKind::Leaf);
  const Aabb expected{{0, 0, -2}, {4, 3, 1}};
  EXPECT_EQ(mesh->bounds(), expected);
  EXPECT_EQ(mesh->bvh().items()[0], expected);
}

TEST(TriMesh, CornersFollowTheIndexOrderAndTreeItemsAreTriangles) {
  const std::vector<double> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 5, 5};
  // Triangle 0 uses vertices 2, 0, 1, which are (0,1,0), (0,0,0), (1,0,0). Triangle 2 is the
  // degenerate triple 4, 4, 4 at (5,5,5).
  const std::vector<std::uint32_t> indices = {2, 0, 1, 3, 1, 0, 4, 4, 4, 1, 2, 3, 0, 4, 2, 3, 3, 1};
  const auto mesh = TriMesh::create(positions, indices);
  ASSERT_TRUE(mesh);
  ASSERT_EQ(mesh->triangle_count(), 6u);
  EXPECT_EQ(mesh->triangles()[0], (Triangle{{0, 1, 0}, {0, 0, 0}, {1, 0, 0}}));
  EXPECT_EQ(mesh->triangles()[2], (Triangle{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}));
  for (std::size_t t = 0; t < mesh->triangle_count(); ++t) {
    // Tree items are indexed by triangle, in input order.
    EXPECT_EQ(mesh->bvh().items()[t], triangle_box(mesh->triangles()[t]));
  }
  EXPECT_EQ(mesh->bounds(), (Aabb{{0, 0, 0}, {5, 5, 5}}));
}

TEST(TriMesh, ValidationTable) {
  struct Row {
    const char* name;
    std::vector<double> positions;
    std::vector<std::uint32_t> indices;
    bool valid;
  };
  // The added fourth vertex is never indexed, so its NaN or infinity does not stop the build.
  std::vector<double> nan_unused = kThreeVertices;
  nan_unused.insert(nan_unused.end(), {kNan, 0, 0});
  std::vector<double> inf_unused = kThreeVertices;
  inf_unused.insert(inf_unused.end(), {0, kInf, 0});
  std::vector<double> nan_used = kThreeVertices;
  // Position 4 is the y of vertex 1, and position 8 is the z of vertex 2. Both vertices are used.
  nan_used[4] = kNan;
  std::vector<double> inf_used = kThreeVertices;
  inf_used[8] = -kInf;
  // A valid input has a position count that is a multiple of 3, a non-zero index count that is a
  // multiple of 3, and indices below the vertex count. Degenerate triangles are still accepted.
  const Row rows[] = {
      {"three indices over nine values", kThreeVertices, {0, 1, 2}, true},
      {"eight values: not a multiple of 3", {0, 0, 0, 4, 0, 1, 1, 3}, {0, 1, 2}, false},
      {"six values: index 2 out of range", {0, 0, 0, 4, 0, 1}, {0, 1, 2}, false},
      {"index equal to the vertex count", kThreeVertices, {0, 1, 3}, false},
      {"four indices", kThreeVertices, {0, 1, 2, 0}, false},
      {"no indices", kThreeVertices, {}, false},
      {"no indices and no positions", {}, {}, false},
      {"NaN in an unused vertex", nan_unused, {0, 1, 2}, true},
      {"infinity in an unused vertex", inf_unused, {0, 1, 2}, true},
      {"NaN in a used vertex", nan_used, {0, 1, 2}, false},
      {"-infinity in a used vertex", inf_used, {0, 1, 2}, false},
      {"all three indices equal", kThreeVertices, {1, 1, 1}, true},
      {"largest index", kThreeVertices, {0, 1, 0xFFFFFFFFu}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TriMesh::create(row.positions, row.indices).has_value(), row.valid);
  }
}

TEST(TriMesh, RepeatedCornersGiveAPointBox) {
  // A triangle whose three corners are all (4,0,1) gives a box with lo equal to hi.
  const auto mesh = TriMesh::create(kThreeVertices, std::vector<std::uint32_t>{1, 1, 1});
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->bounds(), (Aabb{{4, 0, 1}, {4, 0, 1}}));
}

}  // namespace
}  // namespace kv::clash
