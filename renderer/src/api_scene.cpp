// Entry points: scene content.
#include <optional>

#include "api_guard.h"
#include "gpu/gpu_state.h"
#include "mesh_input.h"
#include "renderer_state.h"

using namespace kvr::detail;

extern "C" {

KV_RENDERER_API int kv_renderer_add_mesh(KvRenderer* renderer, uint32_t id, const float* xyz,
                                         size_t vertexCount, const uint32_t* indices, size_t indexCount,
                                         const float* rgba) {
    return guardResult([&] {
        if (renderer == nullptr || id == 0 || xyz == nullptr || indices == nullptr || rgba == nullptr ||
            !meshCountsValid(vertexCount, indexCount)) {
            return kInvalidArgument;
        }
        if (!indicesInRange(indices, indexCount, vertexCount)) return kInvalidArgument;
        if (!finiteBox(xyz, vertexCount)) return kInvalidArgument;
        return kOk;
    });
}

KV_RENDERER_API int kv_renderer_remove_object(KvRenderer* renderer, uint32_t) {
    return guardResult([&] { return renderer == nullptr ? kInvalidArgument : kUnknownId; });
}

KV_RENDERER_API void kv_renderer_clear(KvRenderer*) {}

KV_RENDERER_API int kv_renderer_set_visible(KvRenderer* renderer, uint32_t, int) {
    return guardResult([&] { return renderer == nullptr ? kInvalidArgument : kUnknownId; });
}

KV_RENDERER_API int kv_renderer_set_highlighted(KvRenderer* renderer, uint32_t, int) {
    return guardResult([&] { return renderer == nullptr ? kInvalidArgument : kUnknownId; });
}

KV_RENDERER_API int kv_renderer_set_highlight_style(KvRenderer* renderer, uint32_t, uint32_t style) {
    return guardResult([&] { return renderer == nullptr || style > 2 ? kInvalidArgument : kUnknownId; });
}

KV_RENDERER_API int kv_renderer_set_helper_mesh(KvRenderer* renderer, const float* xyz, const uint32_t* rgba8,
                                                size_t vertexCount, const uint32_t* indices,
                                                size_t indexCount) {
    return guardResult([&] {
        if (renderer == nullptr) return kInvalidArgument;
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

KV_RENDERER_API int kv_renderer_object_mesh(KvRenderer* renderer, uint32_t, float*, size_t, uint32_t*, size_t,
                                            size_t* vertexCount, size_t* indexCount) {
    return guardResult([&] {
        if (renderer == nullptr || vertexCount == nullptr || indexCount == nullptr) return kInvalidArgument;
        return kUnknownId;
    });
}

}  // extern "C"
