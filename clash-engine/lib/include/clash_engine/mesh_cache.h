// Meshes of one clash run, kept under a triangle budget and dropped least recently used first.
//
// Owned by one run; single-threaded. Every `access` advances the use clock and stamps the entry it
// finds; `insert` stamps with the current clock. The cache holds its meshes; `find` lends one until
// the next call that changes the cache. Eviction takes the oldest stamp first in constant time per
// dropped mesh (entries are kept in stamp order), never one of the current pair's two meshes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>

#include <clash_engine/narrow/tri_mesh.h>
#include <clash_engine/object_id.h>

namespace kv::clash {

class MeshCache {
 public:
  // Advances the clock by one; when `id` is cached, its stamp becomes the new clock value. Returns
  // whether it is cached.
  bool access(const ObjectId& id);
  // Stores `mesh` under `id` stamped with the current clock (no advance), replacing any mesh stored
  // under that id.
  void insert(const ObjectId& id, TriMesh mesh);
  // Drops the mesh under `id`, if any.
  void remove(const ObjectId& id);
  // While the cached triangles exceed `budget`, drops the entry with the oldest stamp that is neither
  // `keep_a` nor `keep_b`; stops when only those remain. A total equal to the budget is kept.
  void evict(std::uint64_t budget, const ObjectId& keep_a, const ObjectId& keep_b);

  // The cached mesh under `id`, or null.
  const TriMesh* find(const ObjectId& id) const;
  std::optional<std::uint64_t> stamp(const ObjectId& id) const;

  std::uint64_t triangles() const noexcept { return triangles_; }
  std::uint64_t clock() const noexcept { return clock_; }
  std::size_t size() const noexcept { return index_.size(); }

 private:
  struct Entry {
    ObjectId id;
    TriMesh mesh;
    std::uint64_t stamp;
  };
  using Lru = std::list<Entry>;  // oldest stamp at the front

  void drop(Lru::iterator at);

  Lru lru_;
  std::unordered_map<ObjectId, Lru::iterator, ObjectIdHash> index_;
  std::uint64_t triangles_ = 0;
  std::uint64_t clock_ = 0;
};

}  // namespace kv::clash
