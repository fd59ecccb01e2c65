#include <clash_engine/narrow/mesh_distance.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "mesh_fixtures.h"

namespace kv::clash {
namespace {

using fixtures::box_triangles;
using fixtures::mesh_from;
using fixtures::octahedron_triangles;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// Contact tolerance of the rows: small against the features (0.5 and up), large against rounding.
constexpr double kTolerance = 0.01;
// After a rotation far from the origin coordinates are ~1e5, whose ulp is ~1.5e-11; a handful of
// operations stay well inside this.
constexpr double kRounding = 1e-9;

double distance(const Point3& p, const Point3& q) {
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                   (p[2] - q[2]) * (p[2] - q[2]));
}

// Distance from p to the nearest triangle of a mesh.
double distance_to_mesh(const Point3& p, const std::vector<Triangle>& mesh) {
  double best = INFINITY;
  for (const Triangle& t : mesh) best = std::min(best, distance(p, closest_point_on_triangle(p, t)));
  return best;
}

// A flat square from (0,0) to (2,2) at z = 0, split along its diagonal x = y.
std::vector<Triangle> square() {
  return {{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {{0, 0, 0}, {2, 2, 0}, {0, 2, 0}}};
}

struct Row {
  const char* name;
  std::vector<Triangle> a;
  std::vector<Triangle> b;
  double search;
  NarrowKind kind;
  double distance;        // for Separated
  bool has_point = false;  // crossing point or closest point on a to check
  Point3 point{};
  // Results that hang on an exact tie (a distance equal to the search, a crossing exactly on an
  // edge) are only checked under motions that keep the coordinates exact or small.
  bool needs_small_coordinates = false;
};

std::vector<Row> rows() {
  std::vector<Row> out;
  out.push_back({"bounds apart: beyond", box_triangles({0, 0, 0}, {1, 1, 1}),
                 box_triangles({6, 0, 0}, {7, 1, 1}), 1.0, NarrowKind::Beyond, 0});
  out.push_back({"NaN search acts as 0", box_triangles({0, 0, 0}, {1, 1, 1}),
                 box_triangles({1.5, 0, 0}, {2.5, 1, 1}), kNan, NarrowKind::Beyond, 0});
  out.push_back({"negative search acts as 0 and touching still counts",
                 box_triangles({0, 0, 0}, {1, 1, 1}), box_triangles({1, 0, 0}, {2, 1, 1}), -4.0,
                 NarrowKind::Separated, 0, false, {}, true});
  out.push_back({"within search", box_triangles({0, 0, 0}, {1, 1, 1}),
                 box_triangles({3, 0.25, 0.5}, {4, 2, 2}), 5.0, NarrowKind::Separated, 2});
  out.push_back({"distance equal to the search: separated", box_triangles({0, 0, 0}, {1, 1, 1}),
                 box_triangles({3, 0, 0}, {4, 1, 1}), 2.0, NarrowKind::Separated, 2, false, {},
                 true});
  out.push_back({"just beyond the search", box_triangles({0, 0, 0}, {1, 1, 1}),
                 box_triangles({3, 0, 0}, {4, 1, 1}), 1.999, NarrowKind::Beyond, 0});
  out.push_back({"nested without contact", box_triangles({-10, -10, -10}, {10, 10, 10}),
                 box_triangles({-1, -2, -3}, {1, 2, 3}), 50.0, NarrowKind::Separated, 7});
  out.push_back({"two copies touch without penetrating", box_triangles({0, 0, 0}, {3, 2, 1}),
                 box_triangles({0, 0, 0}, {3, 2, 1}), 1.0, NarrowKind::Separated, 0});
  out.push_back({"corner within the tolerance of a face", box_triangles({0, 0, -1}, {10, 10, 0}),
                 octahedron_triangles({7, 2, 1 - 0.5 * kTolerance}, 1.0), 1.0,
                 NarrowKind::Separated, 0});
  out.push_back({"clean edge through a face", box_triangles({0, 0, -1}, {10, 10, 0}),
                 {{{3, 2, -0.5}, {3, 2, 1}, {3, 3, 1}}}, 1.0, NarrowKind::Penetrating, 0, true,
                 {3, 2, 0}});
  // Only the edge between the two corners away from the plate goes through it; the third corner
  // lies within the tolerance of the plate's face.
  out.push_back({"clean edge through a face, third corner within the tolerance",
                 box_triangles({0, 0, -1}, {10, 10, 0}),
                 {{{3, 2, -0.5}, {3, 2, 1}, {4, 2, 0.5 * kTolerance}}}, 1.0,
                 NarrowKind::Penetrating, 0, true, {3, 2, 0}});
  out.push_back({"edge through the shared edge of two coplanar triangles", square(),
                 {{{1, 1, -1}, {1, 1, 1}, {5, 5, 1}}}, 1.0, NarrowKind::Penetrating, 0, true,
                 {1, 1, 0}, true});
  // The edge x = 1, y = 0 meets the plate (z = 0) on its border, but lies in the wall (y = 0)
  // below it; the other mesh's edge along the border lies in b's second triangle: only grazing.
  out.push_back({"edge on a shared edge that a neighbour shows grazing",
                 {{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 0, 0}, {2, 0, 0}, {1, 0, -2}}},
                 {{{1, 0, -1}, {1, 0, 1}, {1.5, -3, 1}}, {{1, 0, -1}, {1, 0, 1}, {3, 0, 0}}}, 1.0,
                 NarrowKind::Separated, 0, false, {}, true});
  // The first walker triangle only touches (best becomes 0); the second passes through. A test
  // that examined only new best pairs would stop at contact.
  out.push_back({"penetration after the first contact",
                 {{{0.5, 1.5, 0}, {0.7, 1.5, 1}, {0.5, 1.7, 1}},
                  {{1.5, 0.5, -1}, {1.5, 0.5, 1}, {1.7, 0.5, 1}}},
                 square(), 1.0, NarrowKind::Penetrating, 0, true, {1.5, 0.5, 0}});
  out.push_back({"box and octahedron apart (12 against 8 triangles)",
                 box_triangles({0, 0, 0}, {1, 1, 1}), octahedron_triangles({3, 0.5, 0.5}, 1.0),
                 5.0, NarrowKind::Separated, 1, true, {1, 0.5, 0.5}});
  out.push_back({"box and octahedron penetrating", box_triangles({0, 0, 0}, {1, 1, 1}),
                 octahedron_triangles({1.5, 0.5, 0.5}, 1.0), 5.0, NarrowKind::Penetrating, 0});
  return out;
}

void check(const Row& row, const std::vector<Triangle>& a, const std::vector<Triangle>& b,
           const NarrowResult& got, const fixtures::Transform& tf) {
  ASSERT_EQ(got.kind, row.kind);
  if (got.kind == NarrowKind::Beyond) return;
  EXPECT_NEAR(got.distance, row.distance, kRounding);
  EXPECT_NEAR(distance(got.point_a, got.point_b), got.distance, kRounding);
  EXPECT_LE(distance_to_mesh(got.point_a, a), kRounding) << "point_a lies on a";
  EXPECT_LE(distance_to_mesh(got.point_b, b), kRounding) << "point_b lies on b";
  if (got.kind == NarrowKind::Penetrating) {
    EXPECT_EQ(got.point_a, got.point_b);
  }
  if (row.has_point) {
    const Point3 want = tf.apply(row.point);
    EXPECT_LE(distance(got.point_a, want), kRounding);
  }
}

TEST(MeshDistance, TableUnderMotions) {
  for (const auto& tf : fixtures::transforms()) {
    SCOPED_TRACE(tf.name);
    const bool far = !tf.exact && std::fabs(tf.shift[0]) > 1000;
    for (const Row& row : rows()) {
      SCOPED_TRACE(row.name);
      if (row.needs_small_coordinates && (far || (!tf.exact && row.search == row.distance))) {
        continue;
      }
      const auto a = tf.apply(row.a);
      const auto b = tf.apply(row.b);
      check(row, a, b, mesh_distance(mesh_from(a), mesh_from(b), row.search, kTolerance), tf);
    }
  }
}

TEST(MeshDistance, SwappingTheMeshesKeepsKindAndDistance) {
  for (const auto& tf : fixtures::transforms()) {
    SCOPED_TRACE(tf.name);
    for (const Row& row : rows()) {
      SCOPED_TRACE(row.name);
      if (row.needs_small_coordinates && !tf.exact) continue;
      const auto a = tf.apply(row.a);
      const auto b = tf.apply(row.b);
      const NarrowResult forward = mesh_distance(mesh_from(a), mesh_from(b), row.search, kTolerance);
      const NarrowResult swapped = mesh_distance(mesh_from(b), mesh_from(a), row.search, kTolerance);
      ASSERT_EQ(forward.kind, swapped.kind);
      if (forward.kind == NarrowKind::Beyond) continue;
      EXPECT_NEAR(forward.distance, swapped.distance, kRounding);
      // The points are reported as (on the first argument, on the second) either way.
      EXPECT_LE(distance_to_mesh(swapped.point_a, b), kRounding);
      EXPECT_LE(distance_to_mesh(swapped.point_b, a), kRounding);
    }
  }
}

TEST(MeshDistance, ToleranceThatIsNotFiniteCountsAsZero) {
  // A corner 0.005 into the plate: contact under the tolerance, penetration without one.
  const TriMesh plate = mesh_from(box_triangles({0, 0, -1}, {10, 10, 0}));
  const TriMesh tip = mesh_from(octahedron_triangles({7, 2, 1 - 0.005}, 1.0));
  EXPECT_EQ(mesh_distance(plate, tip, 1.0, 0.01).kind, NarrowKind::Separated);
  EXPECT_EQ(mesh_distance(plate, tip, 1.0, 0.0).kind, NarrowKind::Penetrating);
  EXPECT_EQ(mesh_distance(plate, tip, 1.0, kNan).kind, NarrowKind::Penetrating);
}

}  // namespace
}  // namespace kv::clash

namespace kv::clash {
namespace {

// The search as first principles give it: every walker triangle's box grown by min(search, best),
// every candidate measured in query order, a strictly smaller distance replacing the best. Used for
// meshes that do not touch, where no crossing checks arise.
NarrowResult reference_distance(const TriMesh& a, const TriMesh& b, double search) {
  NarrowResult r;
  r.kind = NarrowKind::Beyond;
  if (a.bounds().distance(b.bounds()) > search) return r;
  const bool a_walks = a.triangle_count() <= b.triangle_count();
  const TriMesh& w = a_walks ? a : b;
  const TriMesh& s = a_walks ? b : a;
  double best_sq = INFINITY;
  TrianglePoints best;
  for (const Triangle& t : w.triangles()) {
    const double g = std::min(search, std::sqrt(best_sq));
    Aabb box = triangle_box(t);
    if (g > 0 && g < INFINITY) box = box.grown(g);
    for (std::uint32_t k : s.bvh().query(box)) {
      const TrianglePoints p = triangle_closest_points(t, s.triangles()[k]);
      if (p.distance_sq < best_sq) {
        best_sq = p.distance_sq;
        best = p;
      }
    }
  }
  if (search < std::sqrt(best_sq)) return r;
  r.kind = NarrowKind::Separated;
  r.distance = std::sqrt(best_sq);
  r.point_a = a_walks ? best.on_first : best.on_second;
  r.point_b = a_walks ? best.on_second : best.on_first;
  return r;
}

// A cloud of n random small triangles around `centre`.
std::vector<Triangle> cloud(std::mt19937_64& rng, const Point3& centre, double spread, int n) {
  std::uniform_real_distribution<double> pos(-spread, spread), off(-0.3 * spread, 0.3 * spread);
  std::vector<Triangle> out;
  for (int k = 0; k < n; ++k) {
    const Point3 c{centre[0] + pos(rng), centre[1] + pos(rng), centre[2] + pos(rng)};
    out.push_back({{c[0] + off(rng), c[1] + off(rng), c[2] + off(rng)},
                   {c[0] + off(rng), c[1] + off(rng), c[2] + off(rng)},
                   {c[0] + off(rng), c[1] + off(rng), c[2] + off(rng)}});
  }
  return out;
}

TEST(MeshDistance, PruningGivesTheSameBitsAsTheFullSearch) {
  // Clouds far enough apart never touch; the pruned walk must pick the very same pair.
  std::mt19937_64 rng(99);
  int separated = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const double far = 1000.0 * (round % 3);  // also away from the origin
    const auto a = cloud(rng, {far, far, 0}, 10, 40 + round % 7);
    const auto b = cloud(rng, {far + 24 + round % 5, far, 3}, 10, 30 + round % 11);
    const TriMesh ma = mesh_from(a), mb = mesh_from(b);
    const double search = 2.0 + round % 6;
    const NarrowResult got = mesh_distance(ma, mb, search, kTolerance);
    const NarrowResult want = reference_distance(ma, mb, search);
    ASSERT_EQ(got.kind, want.kind);
    if (got.kind == NarrowKind::Beyond) continue;
    ++separated;
    EXPECT_EQ(got.distance, want.distance);
    EXPECT_EQ(got.point_a, want.point_a);
    EXPECT_EQ(got.point_b, want.point_b);
  }
  EXPECT_GT(separated, 20) << "the rounds must mostly land within the search";
}

// A plate: an n x n grid of triangles on a gently curved surface through `origin` spanned by the
// directions u and v, bulging along w by `bulge` at its middle.
std::vector<Triangle> plate(const Point3& origin, const Point3& u, const Point3& v, const Point3& w,
                            double size, double bulge, int n) {
  auto at = [&](int i, int j) {
    const double x = size * i / n, y = size * j / n;
    const double fx = 2.0 * i / n - 1.0, fy = 2.0 * j / n - 1.0;
    const double h = bulge * (1.0 - fx * fx) * (1.0 - fy * fy);
    Point3 p;
    for (int k = 0; k < 3; ++k) p[k] = origin[k] + x * u[k] + y * v[k] + h * w[k];
    return p;
  };
  std::vector<Triangle> out;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      out.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      out.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  }
  return out;
}

TEST(MeshDistance, NearbyPlatesGiveTheSameBitsAsTheFullSearch) {
  // Shell plates side by side and stacked with small gaps, tilted and far from the origin: their
  // triangle boxes overlap while the triangles stay apart, so the pairs are set aside by the
  // search distance and by the separation along the triangles' normals rather than by their boxes.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  int separated = 0, beyond = 0;
  for (int round = 0; round < 48; ++round) {
    SCOPED_TRACE(round);
    Point3 u{1, 0.2 * unit(rng), 0.3 * unit(rng)};
    Point3 v{0.2 * unit(rng), 1, 0.3 * unit(rng)};
    const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& c : u) c /= lu;
    Point3 w{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    for (double& c : w) c /= lw;
    const double far = round % 2 ? 2.5e4 : 0.0;
    const Point3 origin{far, -far, 0.5 * far};
    const double gaps[] = {0.3, 0.9, 1.0, 1.6, 4.0, 12.0};
    const double gap = gaps[round % 6];
    const double searches[] = {0.0, 1.0, 2.0, 5.0};
    const double search = searches[(round / 6) % 4];
    const int n = 4 + round % 5;
    const auto a = plate(origin, u, v, w, 600.0, 25.0, n);
    std::vector<Triangle> b;
    if (round % 3 == 0) {
      // Stacked: the same plate lifted along its normal (the same grid, so facets stay parallel).
      Point3 lifted;
      for (int k = 0; k < 3; ++k) lifted[k] = origin[k] + gap * w[k];
      b = plate(lifted, u, v, w, 600.0, 25.0, n);
    } else {
      // Side by side: the next plate along u, a gap away, curving the other way.
      Point3 next;
      for (int k = 0; k < 3; ++k) next[k] = origin[k] + (600.0 + gap) * u[k];
      b = plate(next, u, v, w, 600.0, -25.0 * (round % 3), n + 2);
    }
    const TriMesh ma = mesh_from(a), mb = mesh_from(b);
    const NarrowResult got = mesh_distance(ma, mb, search, kTolerance);
    const NarrowResult want = reference_distance(ma, mb, search);
    ASSERT_EQ(got.kind, want.kind);
    if (got.kind == NarrowKind::Beyond) {
      ++beyond;
      continue;
    }
    ++separated;
    EXPECT_EQ(got.distance, want.distance);
    EXPECT_EQ(got.point_a, want.point_a);
    EXPECT_EQ(got.point_b, want.point_b);
  }
  EXPECT_GT(separated, 10);
  EXPECT_GT(beyond, 10);
}

}  // namespace
}  // namespace kv::clash
