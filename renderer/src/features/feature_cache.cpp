#include "feature_cache.h"

namespace kvr::detail {

std::shared_ptr<const Features> FeatureCache::get(std::uint32_t id, const MeshView& mesh) {
    if (auto it = records_.find(id); it != records_.end()) return it->second;
    // Bounded by emptying whole rather than evicting one: cheap, and no reader depends on which
    // records survive.
    if (records_.size() >= kCapacity) records_.clear();
    std::shared_ptr<const Features> built = analyzeFeatures(mesh);
    records_.emplace(id, built);
    return built;
}

std::shared_ptr<const Features> FeatureCache::find(std::uint32_t id) const {
    auto it = records_.find(id);
    return it == records_.end() ? nullptr : it->second;
}

void FeatureCache::erase(std::uint32_t id) {
    records_.erase(id);
}

void FeatureCache::clear() {
    records_.clear();
}

}  // namespace kvr::detail
