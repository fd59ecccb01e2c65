// The split rule of the hierarchy build: which axis a range of items is divided on, and the total
// order of doubles that the median selection compares centroids in.
#pragma once

#include <bit>
#include <cstdint>

#include <spatial_index/aabb.h>

namespace kv::spatial::detail {

// x when its extent is strictly larger than y's, else y; that one when strictly larger than z's,
// else z. Ties go to the later axis, so equal extents (all centroids equal) split on z.
int split_axis(const Point3& extent) noexcept;

// Integer key whose signed order is the IEEE total order of doubles (-0 before +0).
inline std::int64_t total_order_key(double value) noexcept {
  const auto bits = std::bit_cast<std::int64_t>(value);
  return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

inline bool total_less(double a, double b) noexcept {
  return total_order_key(a) < total_order_key(b);
}

}  // namespace kv::spatial::detail
