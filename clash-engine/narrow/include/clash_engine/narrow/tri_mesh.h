// One object's triangle mesh in the form the exact tests read: validated triangles with their corners
// copied out (one contiguous record of nine doubles per triangle), a box per triangle indexed by a
// `Bvh`, and the overall bounds.
//
// `TriMesh::create` is the only way to make one and is where every geometric input of the exact tests
// is checked, so those tests may assume finite coordinates. A mesh is read-only once built and may be
// read from several threads at once. Coordinates are in the caller's units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <spatial_index/aabb.h>
#include <spatial_index/bvh.h>

namespace kv::clash {

using spatial::Aabb;
using spatial::Point3;

// Corners in the order of the index triple. Edges are always taken as c0->c1, c1->c2, c2->c0 and
// the normal is (c1 - c0) x (c2 - c0).
struct Triangle {
  Point3 c0;
  Point3 c1;
  Point3 c2;

  const Point3& corner(int k) const noexcept { return k == 0 ? c0 : (k == 1 ? c1 : c2); }
  friend bool operator==(const Triangle&, const Triangle&) = default;
};

class TriMesh {
 public:
  // positions: x, y, z per vertex; indices: three per triangle. Gives no mesh when the index list is
  // empty, when either length is not a multiple of 3, when an index is not below the vertex count, or
  // when a vertex that a triangle uses has a non-finite coordinate. Unused vertices are not checked;
  // degenerate triangles (repeated corners, zero area) are kept. Throws only std::bad_alloc (and
  // std::length_error beyond 2^32 - 1 triangles).
  static std::optional<TriMesh> create(std::span<const double> positions,
                                       std::span<const std::uint32_t> indices);

  const std::vector<Triangle>& triangles() const noexcept { return triangles_; }
  std::size_t triangle_count() const noexcept { return triangles_.size(); }
  // Item i of the tree is triangle i.
  const spatial::Bvh& bvh() const noexcept { return bvh_; }
  // The root node's bounds: the union of all triangle boxes.
  const Aabb& bounds() const noexcept { return bounds_; }

 private:
  TriMesh() = default;

  std::vector<Triangle> triangles_;
  spatial::Bvh bvh_;
  Aabb bounds_;
};

// Per-axis minimum and maximum of the three corners.
Aabb triangle_box(const Triangle& t) noexcept;

}  // namespace kv::clash
