// Closest points of two segments after Ericson, "Real-Time Collision Detection" (2005), 5.1.9,
// each given as a start point and a direction (end - start).
#pragma once

#include <spatial_index/aabb.h>

#include "vec3.h"

namespace kv::clash::detail {

struct SegmentPoints {
  double s = 0.0;  // parameter on segment 1, in [0, 1]
  double t = 0.0;  // parameter on segment 2, in [0, 1]
  spatial::Point3 on_first{};
  spatial::Point3 on_second{};
};

// A segment whose squared length is at most the machine epsilon of doubles counts as a point;
// parallel segments take s = 0. Inline: it is the inner loop of the triangle distance.
// Squared lengths at most this are treated as zero: a segment that short is a point.
inline constexpr double kSegmentEpsilon = 2.220446049250313e-16;

inline double clamp01(double v) noexcept { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

inline SegmentPoints segment_closest_points(const Point3& p1, const Point3& d1, const Point3& p2,
                                     const Point3& d2) noexcept {
  const double a = dot(d1, d1);
  const double e = dot(d2, d2);
  const Point3 r = sub(p1, p2);
  const double f = dot(d2, r);
  double s = 0.0;
  double t = 0.0;
  if (a <= kSegmentEpsilon && e <= kSegmentEpsilon) {
    // both points
  } else if (a <= kSegmentEpsilon) {
    t = clamp01(f / e);
  } else {
    const double c = dot(d1, r);
    if (e <= kSegmentEpsilon) {
      s = clamp01(-c / a);
    } else {
      const double b = dot(d1, d2);
      const double denom = a * e - b * b;
      s = denom > 0.0 ? clamp01((b * f - c * e) / denom) : 0.0;
      t = (b * s + f) / e;
      if (t < 0.0) {
        t = 0.0;
        s = clamp01(-c / a);
      } else if (t > 1.0) {
        t = 1.0;
        s = clamp01((b - c) / a);
      }
    }
  }
  return {s, t, add(p1, scale(d1, s)), add(p2, scale(d2, t))};
}


}  // namespace kv::clash::detail
