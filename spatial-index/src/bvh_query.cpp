/*
 * Collects visit_overlaps results into a list, and grows a query's node stack from its 64 local
 * slots into a doubling heap buffer.
 */
#include <spatial_index/bvh.h>

namespace kv::spatial {

void Bvh::query(const Aabb& box, std::vector<std::uint32_t>& hits) const {
  hits.clear();
  visit_overlaps(box, [&hits](std::uint32_t item) {
    hits.push_back(item);
    return true;
  });
}

std::vector<std::uint32_t> Bvh::query(const Aabb& box) const {
  std::vector<std::uint32_t> hits;
  query(box, hits);
  return hits;
}

namespace detail {
void NodeStack::grow() {
  if (data_ == local_) {
    // Copies the live entries on the first move to the heap; later growths keep them through
    // resize.
    heap_.assign(local_, local_ + size_);
  }
  heap_.resize(capacity_ * 2);
  capacity_ = heap_.size();
  data_ = heap_.data();
}
}  // namespace detail

}  // namespace kv::spatial
