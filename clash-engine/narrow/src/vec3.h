// Small vector arithmetic on Point3 for the exact tests. Each operation is written out so that the
// rounding of every result is fixed by the source (no contraction, see the build flags).
#pragma once

#include <cmath>

#include <spatial_index/aabb.h>

namespace kv::clash::detail {

using spatial::Point3;

inline Point3 sub(const Point3& a, const Point3& b) noexcept {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Point3 add(const Point3& a, const Point3& b) noexcept {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline Point3 scale(const Point3& a, double s) noexcept { return {a[0] * s, a[1] * s, a[2] * s}; }
inline double dot(const Point3& a, const Point3& b) noexcept {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline Point3 cross(const Point3& a, const Point3& b) noexcept {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double length_sq(const Point3& a) noexcept { return dot(a, a); }
inline double distance_sq(const Point3& a, const Point3& b) noexcept { return length_sq(sub(a, b)); }

}  // namespace kv::clash::detail
