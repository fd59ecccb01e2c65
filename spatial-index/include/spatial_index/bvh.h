// Bounding-volume hierarchy over a fixed list of boxes, built once by median splits and then asked
// any number of times for the items whose boxes overlap a query box.
//
// Ownership: a `Bvh` owns a copy of the input boxes; it is immutable after `build` and may be read
// from several threads at once. Errors: more than 2^32 - 1 boxes is a fatal caller error, raised as
// std::length_error("BVH item count exceeds u32"). Boxes must be valid (see Aabb::create).
//
// Tree layout: nodes are numbered in pre-order (root 0, a node before its children, the whole left
// subtree before the right one); a leaf holds 1 to 4 items as a contiguous run of `order()`. The exact
// mesh test evaluates candidates in the traversal order of `query`, so that order is part of the
// contract: the stack pops the right child before the left one, and a leaf yields its items in `order`.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <spatial_index/aabb.h>

namespace kv::spatial {

enum class BvhNodeKind : std::uint32_t { Leaf = 0, Interior = 1 };

struct BvhNode {
  Aabb bounds;       // union of the boxes of all items below the node
  BvhNodeKind kind;  // leaf or interior
  std::uint32_t first;  // leaf: position in order() of its first item; interior: left child index
  std::uint32_t count;  // leaf: number of items (1 to 4); interior: right child index

  std::uint32_t left() const noexcept { return first; }
  std::uint32_t right() const noexcept { return count; }
};

class Bvh {
 public:
  static constexpr std::uint32_t kMaxLeafItems = 4;

  Bvh() = default;

  // Builds the tree over a copy of `boxes`; item i is boxes[i]. Throws std::length_error when there
  // are more than 2^32 - 1 boxes.
  static Bvh build(std::span<const Aabb> boxes);
  // The same tree, taking over the caller's box list instead of copying it.
  static Bvh build_owning(std::vector<Aabb>&& boxes);

  const std::vector<Aabb>& items() const noexcept { return items_; }
  const std::vector<BvhNode>& nodes() const noexcept { return nodes_; }
  const std::vector<std::uint32_t>& order() const noexcept { return order_; }
  bool empty() const noexcept { return nodes_.empty(); }

  // Replaces the contents of `hits` with the indices of the items whose boxes overlap `box`, in
  // traversal order. Allocates only when `hits` or the (normally fixed) node stack must grow.
  void query(const Aabb& box, std::vector<std::uint32_t>& hits) const;
  std::vector<std::uint32_t> query(const Aabb& box) const;

  // Calls visit(item) for every item whose box overlaps `box`, in exactly the order `query` lists
  // them, without building a list. `visit` returns true to go on and false to stop the walk.
  template <class Visit>
  void visit_overlaps(const Aabb& box, Visit&& visit) const;

 private:
  void build_over_items();

  std::vector<Aabb> items_;
  std::vector<BvhNode> nodes_;
  std::vector<std::uint32_t> order_;
};

namespace detail {
// Node stack of a query: 64 entries on the machine stack cover any tree of up to 2^32 items (a
// median-split tree is at most 31 levels deep, and the walk holds at most one entry per level plus
// one); the heap is used only if that ever proves too small.
class NodeStack {
 public:
  NodeStack() = default;
  NodeStack(const NodeStack&) = delete;
  NodeStack& operator=(const NodeStack&) = delete;

  void push(std::uint32_t node) {
    if (size_ == capacity_) grow();
    data_[size_++] = node;
  }
  bool empty() const noexcept { return size_ == 0; }
  std::uint32_t pop() noexcept { return data_[--size_]; }

 private:
  void grow();
  std::uint32_t local_[64];
  std::vector<std::uint32_t> heap_;
  std::uint32_t* data_ = local_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 64;
};
}  // namespace detail

template <class Visit>
void Bvh::visit_overlaps(const Aabb& box, Visit&& visit) const {
  if (nodes_.empty()) return;
  detail::NodeStack stack;
  stack.push(0);
  const BvhNode* nodes = nodes_.data();
  const Aabb* items = items_.data();
  const std::uint32_t* order = order_.data();
  while (!stack.empty()) {
    const BvhNode& node = nodes[stack.pop()];
    if (!node.bounds.overlaps(box)) continue;
    if (node.kind == BvhNodeKind::Interior) {
      stack.push(node.left());
      stack.push(node.right());
      continue;
    }
    for (std::uint32_t k = node.first; k < node.first + node.count; ++k) {
      const std::uint32_t item = order[k];
      if (items[item].overlaps(box) && !visit(item)) return;
    }
  }
}

}  // namespace kv::spatial
