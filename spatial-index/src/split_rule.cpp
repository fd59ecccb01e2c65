/*
 * Picks the split axis by comparing extents in total order, ties going later.
 */
#include "split_rule.h"

namespace kv::spatial::detail {

int split_axis(const Point3& extent) noexcept {
  const int xy = total_less(extent[1], extent[0]) ? 0 : 1;
  return total_less(extent[2], extent[xy]) ? xy : 2;
}

}  // namespace kv::spatial::detail
