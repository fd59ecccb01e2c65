// Closest points of two segments, each given as a start point and a direction (end - start).
#pragma once

#include <spatial_index/aabb.h>

namespace kv::clash::detail {

struct SegmentPoints {
  double s = 0.0;  // parameter on segment 1, in [0, 1]
  double t = 0.0;  // parameter on segment 2, in [0, 1]
  spatial::Point3 on_first{};
  spatial::Point3 on_second{};
};

// A segment whose squared length is at most the machine epsilon of doubles counts as a point;
// parallel segments take s = 0.
SegmentPoints segment_closest_points(const spatial::Point3& p1, const spatial::Point3& d1,
                                     const spatial::Point3& p2, const spatial::Point3& d2) noexcept;

}  // namespace kv::clash::detail
