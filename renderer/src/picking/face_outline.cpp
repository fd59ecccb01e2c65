// The face outline under a pixel: the smooth patch of the picked object around the hit triangle.
#include <new>

#include "features/patch_outline.h"
#include "picking.h"
#include "renderer_state.h"

namespace kvr::detail {

namespace {

OutlineResult outlineUnder(KvRenderer& renderer, uint32_t x, uint32_t y) {
    OutlineResult result;
    PickHit hit;
    result.id = pickRay(renderer, x, y, &hit);
    if (result.id == 0) return result;
    const std::shared_ptr<const Features> features = featuresFor(renderer, *hit.chunk, *hit.entry);
    const std::size_t triangle = (hit.indexPosition - hit.entry->firstIndex) / 3;
    if (triangle >= features->triangleCount()) return result;
    PatchOutline outline = outlinePatch(*features, triangle);
    result.planar = outline.planar;
    result.points = std::move(outline.points);
    result.loopSizes = std::move(outline.loopSizes);
    return result;
}

}  // namespace

OutlineResult traceFaceOutline(KvRenderer& renderer, uint32_t x, uint32_t y) {
    try {
        return outlineUnder(renderer, x, y);
    } catch (const std::bad_alloc&) {
        return OutlineResult{};  // nothing under the pixel rather than an unanswered request
    }
}

}  // namespace kvr::detail
