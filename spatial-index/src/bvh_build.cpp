// Hierarchy build by median splits: each range of more than four items is divided at the median
// centroid on the axis of largest centroid extent, found with a linear-time selection (not a sort).
#include <spatial_index/bvh.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>
#include <memory>
#include <utility>
#include <stdexcept>

#include "split_rule.h"

namespace kv::spatial {

namespace {

// Centroid and item number moved together through the selection, so that each level walks one
// compact array instead of gathering centroids through `order`.
struct BuildItem {
  double centroid[3];
  std::uint32_t item;
};

std::int64_t key_of(const BuildItem& item, int axis) noexcept {
  return detail::total_order_key(item.centroid[axis]);
}

// Puts the item of rank k (by key on `axis`) at position k of a[0, n), smaller-or-equal keys before it
// and greater-or-equal after. Quickselect whose partition writes every item to both ends of a scratch
// buffer and advances one end by the comparison, so the loop has no data-dependent branch: the build's
// partitions are mostly coin flips, which a branching partition mispredicts half the time.
void select_rank(BuildItem* a, std::uint32_t n, std::uint32_t k, int axis, BuildItem* scratch) {
  // The passes alternate between `a` and `scratch` (same offsets); a part that drops out of the
  // search while it sits in `scratch` is copied home, so every item is copied back at most once.
  BuildItem* src = a;
  BuildItem* dst = scratch;
  std::uint32_t base = 0;
  auto settle = [&](std::uint32_t from, std::uint32_t to) {
    if (dst != a && to > from) std::copy(dst + from, dst + to, a + from);
  };
  // Two-ended write: every item goes to both ends and one end advances, chosen by `goes_left`.
  auto partition = [&](auto goes_left) {
    std::uint32_t lo = base;
    std::uint32_t hi = base + n;
    for (std::uint32_t i = base; i < base + n; ++i) {
      const BuildItem item = src[i];
      const bool left = goes_left(item);
      dst[lo] = item;
      dst[hi - 1] = item;
      lo += left;
      hi -= !left;
    }
    return lo - base;
  };
  // Any bad luck with pivots beyond this many passes falls back to the library's introselect.
  int passes_left = 64;
  while (n > 16 && --passes_left > 0) {
    std::int64_t p0 = key_of(src[base], axis), p1 = key_of(src[base + n / 2], axis),
                 p2 = key_of(src[base + n - 1], axis);
    if (p1 < p0) std::swap(p0, p1);
    if (p2 < p1) p1 = p2 < p0 ? p0 : p2;
    const std::int64_t pivot = p1;

    std::uint32_t left = partition([&](const BuildItem& item) { return key_of(item, axis) < pivot; });
    if (left == 0) {
      // The pivot is the smallest key: split off the items equal to it instead.
      std::swap(src, dst);
      left = partition([&](const BuildItem& item) { return key_of(item, axis) == pivot; });
      if (k < left) {
        settle(base, base + n);
        return;
      }
    }
    if (k < left) {
      settle(base + left, base + n);
      n = left;
    } else {
      settle(base, base + left);
      base += left;
      n -= left;
      k -= left;
    }
    std::swap(src, dst);
  }
  if (src != a) std::copy(src + base, src + base + n, a + base);
  std::nth_element(a + base, a + base + k, a + base + n,
                   [axis](const BuildItem& x, const BuildItem& y) {
                     return key_of(x, axis) < key_of(y, axis);
                   });
}

// Union of two valid boxes (no NaN to take care of), inlined into the build's loops.
void merge_valid(Aabb& into, const Aabb& box) noexcept {
  for (int a = 0; a < 3; ++a) {
    into.min[a] = box.min[a] < into.min[a] ? box.min[a] : into.min[a];
    into.max[a] = box.max[a] > into.max[a] ? box.max[a] : into.max[a];
  }
}

// Number of nodes the build makes for a range of n items: the tree is fixed by n alone, so the node
// array can be sized exactly once.
// Each level holds ranges of two neighbouring sizes m and m + 1, so counting both together takes one
// step per level.
std::pair<std::size_t, std::size_t> node_counts(std::uint32_t m) {
  auto single = [](std::uint32_t c, std::size_t half_lo, std::size_t half_hi, std::uint32_t h) {
    if (c <= Bvh::kMaxLeafItems) return std::size_t{1};
    return c == 2 * h ? 1 + 2 * half_lo : 1 + half_lo + half_hi;
  };
  if (m + 1 <= Bvh::kMaxLeafItems) return {1, 1};
  const std::uint32_t h = m / 2;  // halves of m and m + 1 are h or h + 1
  const auto [fh, fh1] = node_counts(h);
  std::size_t fm = single(m, fh, fh1, h);
  std::size_t fm1;
  if ((m + 1) % 2 == 0) {
    fm1 = m + 1 <= Bvh::kMaxLeafItems ? 1 : 1 + 2 * fh1;  // m + 1 = 2(h + 1)
  } else {
    fm1 = 1 + fh + fh1;  // m + 1 = 2h + 1
  }
  if (m <= Bvh::kMaxLeafItems) fm = 1;
  return {fm, fm1};
}

std::size_t node_count(std::uint32_t n) { return node_counts(n).first; }

class Builder {
 public:
  static constexpr std::uint32_t kPrefetchRange = 64;

  Builder(const std::vector<Aabb>& items, std::vector<BvhNode>& nodes)
      : items_(items), nodes_(nodes) {
    // Default-initialised: every record is written below, so the arrays are not zero-filled first.
    work_.reset(new BuildItem[items.size()]);
    scratch_.reset(new BuildItem[items.size()]);
    for (std::uint32_t i = 0; i < items.size(); ++i) {
      const Aabb& box = items[i];
      for (int k = 0; k < 3; ++k) work_[i].centroid[k] = (box.min[k] + box.max[k]) * 0.5;
      work_[i].item = i;
    }
  }

  // Builds the range [start, end) of positions and returns its node index. Node bounds are unions of
  // the children's bounds, which equal the unions of the items below (min and max are exact).
  std::uint32_t build(std::uint32_t start, std::uint32_t end, bool prefetched = false) {
    assert(end > start && "node range is non-empty");
    const std::uint32_t count = end - start;
    if (count <= Bvh::kMaxLeafItems) {
      Aabb bounds = items_[work_[start].item];
      for (std::uint32_t k = start + 1; k < end; ++k) merge_valid(bounds, items_[work_[k].item]);
      return append({bounds, BvhNodeKind::Leaf, start, count});
    }

    // Centroids are finite, so plain min and max give the extents (the sign of a zero extent does
    // not matter to the axis choice).
    double lo[3] = {work_[start].centroid[0], work_[start].centroid[1], work_[start].centroid[2]};
    double hi[3] = {lo[0], lo[1], lo[2]};
    for (std::uint32_t k = start + 1; k < end; ++k) {
      for (int a = 0; a < 3; ++a) {
        const double c = work_[k].centroid[a];
        lo[a] = c < lo[a] ? c : lo[a];
        hi[a] = c > hi[a] ? c : hi[a];
      }
    }
    const int axis = detail::split_axis({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});

    if (count <= kPrefetchRange && !prefetched) {
      // The leaves below read their items' boxes from all over `items`: ask for them all now so the
      // cache misses overlap instead of following one another.
      for (std::uint32_t k = start; k < end; ++k) {
        const Aabb* box = &items_[work_[k].item];
        __builtin_prefetch(box);
        __builtin_prefetch(reinterpret_cast<const char*>(box) + sizeof(Aabb) - 1);
      }
      prefetched = true;
    }

    const std::uint32_t mid = count / 2;
    select_rank(work_.get() + start, count, mid, axis, scratch_.get());

    const std::uint32_t self = append({Aabb{}, BvhNodeKind::Interior, 0, 0});
    const std::uint32_t left = build(start, start + mid, prefetched);
    const std::uint32_t right = build(start + mid, end, prefetched);
    BvhNode& node = nodes_[self];
    node.bounds = nodes_[left].bounds;
    merge_valid(node.bounds, nodes_[right].bounds);
    node.first = left;
    node.count = right;
    return self;
  }

  void write_order(std::vector<std::uint32_t>& order) const {
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = work_[k].item;
  }

 private:
  std::uint32_t append(const BvhNode& node) {
    nodes_.push_back(node);  // capacity is exact: never reallocates
    return static_cast<std::uint32_t>(nodes_.size() - 1);
  }

  const std::vector<Aabb>& items_;
  std::vector<BvhNode>& nodes_;
  std::unique_ptr<BuildItem[]> work_;
  std::unique_ptr<BuildItem[]> scratch_;
};

}  // namespace

Bvh Bvh::build(std::span<const Aabb> boxes) {
  if (boxes.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("BVH item count exceeds u32");
  }
  Bvh tree;
  tree.items_.assign(boxes.begin(), boxes.end());
  tree.build_over_items();
  return tree;
}

Bvh Bvh::build_owning(std::vector<Aabb>&& boxes) {
  if (boxes.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("BVH item count exceeds u32");
  }
  Bvh tree;
  tree.items_ = std::move(boxes);
  tree.build_over_items();
  return tree;
}

void Bvh::build_over_items() {
  const auto n = static_cast<std::uint32_t>(items_.size());
  order_.resize(n);
  if (n == 0) return;
  nodes_.reserve(node_count(n));
  {
    // The builder's centroid array lives only for the build.
    Builder builder(items_, nodes_);
    builder.build(0, n);
    builder.write_order(order_);
  }
  assert(nodes_.size() == nodes_.capacity());
}

}  // namespace kv::spatial
