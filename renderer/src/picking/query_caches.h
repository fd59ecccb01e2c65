// What the renderer's queries keep between calls: the per-object feature records and the pick index.
// Both depend only on the scene's geometry; the scene operations that take objects away tell them.
//
// Thread: the renderer's thread.
#pragma once

#include <cstdint>

#include "features/feature_cache.h"
#include "picking/pick_index.h"

namespace kvr::detail {

struct QueryCaches {
    FeatureCache features;
    PickIndex pickIndex;

    // Call after an object was removed from the scene.
    void objectRemoved(std::uint32_t id) {
        features.erase(id);
        pickIndex.invalidate();
    }
    // Call after the scene was cleared.
    void sceneCleared() {
        features.clear();
        pickIndex.invalidate();
    }
};

}  // namespace kvr::detail
