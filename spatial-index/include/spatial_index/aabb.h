// Axis-aligned box of six doubles: the bound of an object, of a triangle or of a search region.
//
// Coordinates are in the caller's units (millimetres in the clash program, metres in the viewport
// plug-in); nothing here converts them. A valid box has six finite values and min <= max on every
// axis; a flat box or a point (min == max) is valid. Only `Aabb::create` checks validity: the other
// calls assume valid operands. Plain value type, no state, callable from any thread.
#pragma once

#include <array>
#include <optional>

namespace kv::spatial {

using Point3 = std::array<double, 3>;

struct Aabb {
  Point3 min{};
  Point3 max{};

  // A box when, on every axis, both values are finite and min <= max; otherwise none.
  static std::optional<Aabb> create(const Point3& min, const Point3& max) noexcept;

  // Closed intervals: boxes that touch on a face, an edge or a corner overlap.
  bool overlaps(const Aabb& other) const noexcept {
    return min[0] <= other.max[0] && max[0] >= other.min[0] &&  //
           min[1] <= other.max[1] && max[1] >= other.min[1] &&  //
           min[2] <= other.max[2] && max[2] >= other.min[2];
  }

  // Per axis the smaller min and the larger max; when one operand is NaN the other is taken.
  Aabb merged(const Aabb& other) const noexcept;

  // The box enlarged by `margin` on all six sides.
  Aabb grown(double margin) const noexcept;

  // Euclidean gap between two boxes; 0 when they overlap or touch.
  double distance(const Aabb& other) const noexcept;

  friend bool operator==(const Aabb&, const Aabb&) = default;
};

}  // namespace kv::spatial
