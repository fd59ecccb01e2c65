#include <clash_engine/mesh_cache.h>

#include <cassert>

namespace kv::clash {

bool MeshCache::access(const ObjectId& id) {
  ++clock_;
  const auto found = index_.find(id);
  if (found == index_.end()) return false;
  // The new stamp is the largest: the entry moves to the young end of the list.
  found->second->stamp = clock_;
  lru_.splice(lru_.end(), lru_, found->second);
  return true;
}

void MeshCache::insert(const ObjectId& id, TriMesh mesh) {
  remove(id);
  triangles_ += mesh.triangle_count();
  lru_.push_back(Entry{id, std::move(mesh), clock_});
  index_.emplace(id, std::prev(lru_.end()));
}

void MeshCache::remove(const ObjectId& id) {
  const auto found = index_.find(id);
  if (found == index_.end()) return;
  drop(found->second);
}

void MeshCache::evict(std::uint64_t budget, const ObjectId& keep_a, const ObjectId& keep_b) {
  // Entries sit in stamp order, so the oldest evictable one is among the first three.
  auto at = lru_.begin();
  while (triangles_ > budget && at != lru_.end()) {
    if (at->id == keep_a || at->id == keep_b) {
      ++at;
      continue;
    }
    const auto next = std::next(at);
    drop(at);
    at = next;
  }
}

const TriMesh* MeshCache::find(const ObjectId& id) const {
  const auto found = index_.find(id);
  return found == index_.end() ? nullptr : &found->second->mesh;
}

std::optional<std::uint64_t> MeshCache::stamp(const ObjectId& id) const {
  const auto found = index_.find(id);
  if (found == index_.end()) return std::nullopt;
  return found->second->stamp;
}

void MeshCache::drop(Lru::iterator at) {
  index_.erase(at->id);
  assert(triangles_ >= at->mesh.triangle_count());
  triangles_ -= at->mesh.triangle_count();
  lru_.erase(at);
}

}  // namespace kv::clash
