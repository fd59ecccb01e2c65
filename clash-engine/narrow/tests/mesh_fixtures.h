// Small meshes built in code for the exact-test tests, and the rigid transforms that the geometry
// rows are re-run under.
#pragma once

#include <clash_engine/narrow/tri_mesh.h>

#include <cmath>
#include <string>
#include <vector>

namespace kv::clash::fixtures {

inline TriMesh mesh_from(const std::vector<Triangle>& triangles) {
  std::vector<double> positions;
  std::vector<std::uint32_t> indices;
  for (const Triangle& t : triangles) {
    for (const Point3* c : {&t.c0, &t.c1, &t.c2}) {
      indices.push_back(static_cast<std::uint32_t>(positions.size() / 3));
      positions.insert(positions.end(), c->begin(), c->end());
    }
  }
  return *TriMesh::create(positions, indices);
}

// Closed box surface from lo to hi: 12 triangles, wound outward.
inline std::vector<Triangle> box_triangles(const Point3& lo, const Point3& hi) {
  auto p = [&](int x, int y, int z) {
    return Point3{x ? hi[0] : lo[0], y ? hi[1] : lo[1], z ? hi[2] : lo[2]};
  };
  return {
      {p(0, 0, 0), p(0, 1, 0), p(1, 1, 0)}, {p(0, 0, 0), p(1, 1, 0), p(1, 0, 0)},  // bottom
      {p(0, 0, 1), p(1, 0, 1), p(1, 1, 1)}, {p(0, 0, 1), p(1, 1, 1), p(0, 1, 1)},  // top
      {p(0, 0, 0), p(1, 0, 0), p(1, 0, 1)}, {p(0, 0, 0), p(1, 0, 1), p(0, 0, 1)},  // front
      {p(0, 1, 0), p(0, 1, 1), p(1, 1, 1)}, {p(0, 1, 0), p(1, 1, 1), p(1, 1, 0)},  // back
      {p(0, 0, 0), p(0, 0, 1), p(0, 1, 1)}, {p(0, 0, 0), p(0, 1, 1), p(0, 1, 0)},  // left
      {p(1, 0, 0), p(1, 1, 0), p(1, 1, 1)}, {p(1, 0, 0), p(1, 1, 1), p(1, 0, 1)},  // right
  };
}

// Octahedron around `centre` with corners `r` away on each axis: 8 triangles.
inline std::vector<Triangle> octahedron_triangles(const Point3& centre, double r) {
  const Point3 px{centre[0] + r, centre[1], centre[2]}, nx{centre[0] - r, centre[1], centre[2]};
  const Point3 py{centre[0], centre[1] + r, centre[2]}, ny{centre[0], centre[1] - r, centre[2]};
  const Point3 pz{centre[0], centre[1], centre[2] + r}, nz{centre[0], centre[1], centre[2] - r};
  return {{px, py, pz}, {py, nx, pz}, {nx, ny, pz}, {ny, px, pz},
          {py, px, nz}, {nx, py, nz}, {ny, nx, nz}, {px, ny, nz}};
}

// A rigid motion: rotation (row-major matrix) then translation.
struct Transform {
  std::string name;
  double m[3][3];
  Point3 shift;
  bool exact;  // maps integer coordinates to exactly representable results

  Point3 apply(const Point3& p) const {
    Point3 out;
    for (int r = 0; r < 3; ++r) {
      out[static_cast<std::size_t>(r)] =
          m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + shift[static_cast<std::size_t>(r)];
    }
    return out;
  }
  Triangle apply(const Triangle& t) const { return {apply(t.c0), apply(t.c1), apply(t.c2)}; }
  std::vector<Triangle> apply(const std::vector<Triangle>& ts) const {
    std::vector<Triangle> out;
    for (const Triangle& t : ts) out.push_back(apply(t));
    return out;
  }
};

inline std::vector<Transform> transforms() {
  // A general rotation: unit quaternion (0.8, 0.36, 0.48, 0) turned into a matrix.
  const double w = 0.8, x = 0.36, y = 0.48, z = 0.0;
  const double n = std::sqrt(w * w + x * x + y * y + z * z);
  const double qw = w / n, qx = x / n, qy = y / n, qz = z / n;
  Transform general{"general rotation far from the origin",
                    {{1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy - qz * qw), 2 * (qx * qz + qy * qw)},
                     {2 * (qx * qy + qz * qw), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz - qx * qw)},
                     {2 * (qx * qz - qy * qw), 2 * (qy * qz + qx * qw), 1 - 2 * (qx * qx + qy * qy)}},
                    {123456.0, -65432.0, 23456.0},
                    false};
  Transform near = general;
  near.name = "general rotation near the origin";
  near.shift = {0.25, -0.5, 1.0};
  return {
      {"identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}, true},
      {"quarter turn about z, shifted", {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {1000, -2048, 512}, true},
      {"axes permuted cyclically", {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {-7, 3, 250}, true},
      near,
      general,
  };
}

}  // namespace kv::clash::fixtures
