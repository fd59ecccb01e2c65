// Entry points: scene content. Every change to the object set or to visibility also marks the camera, so
// that the near and far planes follow the visible objects; highlight changes do not.
#include <algorithm>
#include <optional>

#include "api_guard.h"
#include "gpu/gpu_state.h"
#include "mesh_input.h"
#include "renderer_state.h"

using namespace kvr::detail;

extern "C" {

// The checks run in a fixed order: null pointers and counts, then duplicate id, then index range,
// then finite positions. A duplicate id is therefore reported before bad indices. Id 0 is refused.
// The counts are narrowed to uint32_t only after meshCountsValid has accepted them.
KV_RENDERER_API int kv_renderer_add_mesh(KvRenderer* renderer, uint32_t id, const float* xyz,
                                         size_t vertexCount, const uint32_t* indices, size_t indexCount,
                                         const float* rgba) {
    return guardResult([&] {
        if (renderer == nullptr || id == 0 || xyz == nullptr || indices == nullptr || rgba == nullptr ||
            !meshCountsValid(vertexCount, indexCount)) {
            return kInvalidArgument;
        }
        // The duplicate check comes before the index scan and the bounding-box pass over all
        // vertices.
        if (renderer->scene.contains(id)) return kDuplicateId;
        if (!indicesInRange(indices, indexCount, vertexCount)) return kInvalidArgument;
        const std::optional<FloatBox> box = finiteBox(xyz, vertexCount);
        if (!box) return kInvalidArgument;
        // Out of memory: the scene throws before any change is visible, the guard answers Failed.
        renderer->scene.addObject(id, xyz, uint32_t(vertexCount), indices, uint32_t(indexCount), *box,
                                  colourBytes(rgba));
        // Adding an object can change the visible bounds, so the near and far planes must be
        // refitted.
        renderer->camera.cameraDirty = true;
        return kOk;
    });
}

// The query state is told of the removal only when the scene actually held the id. The camera is
// marked because the visible bounds may shrink.
KV_RENDERER_API int kv_renderer_remove_object(KvRenderer* renderer, uint32_t id) {
    return guardResult([&] {
        if (renderer == nullptr) return kInvalidArgument;
        if (!renderer->scene.removeObject(id)) return kUnknownId;
        renderer->queries.objectRemoved(id);
        renderer->camera.cameraDirty = true;
        return kOk;
    });
}

// No result is reported, so a null renderer is simply ignored.
KV_RENDERER_API void kv_renderer_clear(KvRenderer* renderer) {
    guardVoid([&] {
        if (renderer == nullptr) return;
        renderer->scene.clear();
        renderer->queries.sceneCleared();
        renderer->camera.cameraDirty = true;
    });
}

KV_RENDERER_API int kv_renderer_set_visible(KvRenderer* renderer, uint32_t id, int visible) {
    return guardResult([&] {
        if (renderer == nullptr) return kInvalidArgument;
        // Any non-zero visible counts as true. Only a real change marks the camera; setting the
        // same visibility again returns Ok with no effect.
        switch (renderer->scene.setVisible(id, visible != 0)) {
            case SceneState::VisibilityChange::UnknownId:
                return kUnknownId;
            case SceneState::VisibilityChange::Changed:
                renderer->camera.cameraDirty = true;
                break;
            case SceneState::VisibilityChange::Unchanged:
                break;
        }
        return kOk;
    });
}

KV_RENDERER_API int kv_renderer_set_highlight_style(KvRenderer* renderer, uint32_t id, uint32_t style) {
    return guardResult([&] {
        // The style is range-checked before being narrowed to uint8_t, so large values cannot wrap
        // into valid ones. The camera is not marked, because highlighting does not change the
        // bounds.
        if (renderer == nullptr || style > kMaxHighlightStyle) return kInvalidArgument;
        return renderer->scene.setHighlightStyle(id, uint8_t(style)) ? kOk : kUnknownId;
    });
}

KV_RENDERER_API int kv_renderer_set_highlighted(KvRenderer* renderer, uint32_t id, int on) {
    // On maps to style 1 and off to style 0. Any non-zero on means on.
    return kv_renderer_set_highlight_style(renderer, id, on != 0 ? 1 : 0);
}

KV_RENDERER_API int kv_renderer_set_helper_mesh(KvRenderer* renderer, const float* xyz, const uint32_t* rgba8,
                                                size_t vertexCount, const uint32_t* indices,
                                                size_t indexCount) {
    return guardResult([&] {
        if (renderer == nullptr) return kInvalidArgument;
        // A vertex count of 0 removes the helper mesh whatever the other arguments are, and they
        // may be null.
        if (vertexCount == 0) {
            if (renderer->gpu) releaseHelperMesh(*renderer->gpu, renderer->scene);
            renderer->scene.helperPresent = false;
            renderer->camera.cameraDirty = true;
            return kOk;
        }
        if (xyz == nullptr || rgba8 == nullptr || indices == nullptr ||
            !meshCountsValid(vertexCount, indexCount) || !indicesInRange(indices, indexCount, vertexCount)) {
            return kInvalidArgument;
        }
        const std::optional<FloatBox> box = finiteBox(xyz, vertexCount);
        if (!box) return kInvalidArgument;
        // The GPU copy is replaced first. If that fails, helperBox and helperPresent keep their
        // old values and Failed is returned. Without GPU state, only the box and flag are
        // recorded.
        if (renderer->gpu && !replaceHelperMesh(*renderer->gpu, renderer->scene, xyz, rgba8,
                                                uint32_t(vertexCount), indices, uint32_t(indexCount), *box)) {
            return kFailed;
        }
        renderer->scene.helperBox = *box;
        renderer->scene.helperPresent = true;
        renderer->camera.cameraDirty = true;
        return kOk;
    });
}

// Passing both buffers as null asks only for the counts. The counts are written before the
// capacity check, so a too-small call still reports the needed sizes. xyzCapacity counts floats:
// 10 vertices need 30, and 29 / 3 = 9 is too few.
KV_RENDERER_API int kv_renderer_object_mesh(KvRenderer* renderer, uint32_t id, float* xyz, size_t xyzCapacity,
                                            uint32_t* indices, size_t indexCapacity, size_t* vertexCount,
                                            size_t* indexCount) {
    return guardResult([&] {
        if (renderer == nullptr || vertexCount == nullptr || indexCount == nullptr) return kInvalidArgument;
        ObjectLocation location;
        const ObjectEntry* entry = renderer->scene.findObject(id, &location);
        if (entry == nullptr) return kUnknownId;
        *vertexCount = entry->vertexCount;
        *indexCount = entry->indexCount;
        if (xyz == nullptr && indices == nullptr) return kOk;
        if (xyz == nullptr || indices == nullptr || xyzCapacity / 3 < entry->vertexCount ||
            indexCapacity < entry->indexCount) {
            return kInvalidArgument;
        }
        const MeshChunk& chunk = renderer->scene.chunks[location.chunk];
        const float* positions = objectPositions(chunk, *entry);
        std::copy(positions, positions + 3 * size_t(entry->vertexCount), xyz);
        const uint32_t* first = chunk.indices.data() + entry->firstIndex;
        // Chunk indices are stored relative to the whole chunk, so firstVertex is subtracted to
        // give object-local indices. For example, with firstVertex 100, a stored 102 becomes 2.
        for (uint32_t i = 0; i < entry->indexCount; ++i) indices[i] = first[i] - entry->firstVertex;
        return kOk;
    });
}

}  // extern "C"
