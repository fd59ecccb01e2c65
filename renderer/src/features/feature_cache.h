// The renderer's cache of `Features` records, keyed by object id.
//
// Rule shared by every reader (snap, face outline, view and sight lines): look the id up; when it
// is absent, empty the whole cache if it already holds `kCapacity` or more records, build the
// record and insert it. Removing an object erases its record; clearing the scene empties the cache.
// Records are shared: a reader keeps its own reference for the duration of its query, so emptying
// the cache never frees a record in use. No result may depend on what the cache holds.
//
// Thread: owned by one renderer and used on its thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "features.h"

namespace kvr::detail {

class FeatureCache {
public:
    static constexpr std::size_t kCapacity = 16;

    // The record of object `id`, built from `mesh` when not cached. `mesh` must be that object's
    // current mesh. Throws std::bad_alloc when memory runs out (the cache is then unchanged or empty).
    std::shared_ptr<const Features> get(std::uint32_t id, const MeshView& mesh);

    // The cached record of `id`, or null; never builds.
    std::shared_ptr<const Features> find(std::uint32_t id) const;

    // Drops the record of a removed object.
    void erase(std::uint32_t id);
    // Drops every record (scene cleared).
    void clear();

    std::size_t size() const { return records_.size(); }

private:
    std::unordered_map<std::uint32_t, std::shared_ptr<const Features>> records_;
};

}  // namespace kvr::detail
