// Shape of a penetration between two meshes that the exact test found penetrating: a contact at one
// end of an elongated object (end), in the middle of an elongated object whose partner is not
// elongated (crossing), or otherwise small when the smaller object's bounds diagonal is below a
// limit. Pure functions, safe from several threads; units are the caller's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <clash_engine/narrow/tri_mesh.h>

namespace kv::clash {

enum class PenetrationShape : std::uint8_t { None = 0, End = 1, Crossing = 2, Small = 3 };

// Principal axis of a mesh's corners, found by 64 steps of power iteration on their scatter matrix.
struct AxisFrame {
  Point3 centroid{};       // mean of all corners (3 per triangle, counted with repetition)
  Point3 axis{};           // unit vector
  double min_along = 0.0;  // smallest projection of a corner on the axis, from the centroid
  double max_along = 0.0;  // largest such projection
  double width = 0.0;      // twice the largest distance of a corner from the axis line
};

// None when the corners have no principal direction (all coincide, or the iteration overflows).
std::optional<AxisFrame> principal_axis(std::span<const Triangle> triangles) noexcept;

// Classifies the contact of a and b (in that order). limit: the small-shape size; callers pass a
// finite non-negative value. Gives None when no triangle pair touches at distance exactly 0.
PenetrationShape penetration_shape(const TriMesh& a, const TriMesh& b, double limit);

}  // namespace kv::clash
