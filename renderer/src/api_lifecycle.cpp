// Entry points: creation, destruction, output and frames.
#include <memory>

#include "api_guard.h"
#include "frame_tick.h"
#include "gpu/engine_start.h"
#include "gpu/gpu_state.h"
#include "renderer_state.h"

using namespace kvr::detail;

extern "C" {

// Any failure returns null and nothing leaks: a null config, a zero width or height, a backend
// above kBackendMetal, GPU state creation failing, or any exception. Until release() on success,
// the unique_ptr owns the renderer and deletes it on every early return.
KV_RENDERER_API KvRenderer* kv_renderer_create(const RendererConfig* config) {
    return guardValue<KvRenderer*>(nullptr, [&]() -> KvRenderer* {
        if (config == nullptr || config->width == 0 || config->height == 0 ||
            config->backend > kBackendMetal) {
            return nullptr;
        }
        auto renderer = std::make_unique<KvRenderer>(config->width, config->height);
        renderer->gpu = createGpuState(config->nativeWindow, config->width, config->height, config->backend);
        // An empty GPU state ends creation here, and the unique_ptr frees the half-built renderer.
        if (!renderer->gpu) return nullptr;
        // Projection and look-at are set before the first frame.
        updateCamera(*renderer);
        // The flag is cleared only after updateCamera has placed the camera. The first frame tick
        // then has no placement left to do.
        renderer->camera.cameraDirty = false;
        return renderer.release();
    });
}

KV_RENDERER_API void kv_renderer_destroy(KvRenderer* renderer) {
    // Deleting null is a no-op in C++. The guard swallows any exception thrown from the
    // destructor.
    guardVoid([&] { delete renderer; });
}

KV_RENDERER_API int kv_renderer_set_native_window(KvRenderer* renderer, uint64_t nativeWindow, uint32_t width,
                                                  uint32_t height) {
    return guardResult([&] {
        if (renderer == nullptr || width == 0 || height == 0) return kInvalidArgument;
        // The size is recorded even without GPU state. Queries and picking validate against width
        // and height, and the camera is marked because the aspect may have changed.
        if (renderer->gpu) replaceSwapChain(*renderer->gpu, nativeWindow, width, height);
        renderer->width = width;
        renderer->height = height;
        renderer->camera.cameraDirty = true;
        return kOk;
    });
}

KV_RENDERER_API int kv_renderer_resize(KvRenderer* renderer, uint32_t width, uint32_t height) {
    return guardResult([&] {
        if (renderer == nullptr || width == 0 || height == 0) return kInvalidArgument;
        // An unchanged size returns Ok without touching the output or marking the camera.
        if (width == renderer->width && height == renderer->height) return kOk;
        renderer->width = width;
        renderer->height = height;
        if (renderer->gpu) resizeOutput(*renderer->gpu, width, height);
        renderer->camera.cameraDirty = true;
        return kOk;
    });
}

// Reports 0 for a null renderer, a renderer without GPU state, or an exception. Otherwise it
// reports the engine's backend number.
KV_RENDERER_API int kv_renderer_backend(KvRenderer* renderer) {
    return guardValue(0, [&] {
        if (renderer == nullptr || !renderer->gpu) return 0;
        return backendNumber(*renderer->gpu->engine);
    });
}

// Returns 1 only when drawFrame reports a drawn frame, and 0 in every other case, including a null
// renderer.
KV_RENDERER_API int kv_renderer_render(KvRenderer* renderer) {
    return guardValue(0, [&] {
        if (renderer == nullptr) return 0;
        // Queued requests are answered even when the engine then skips the frame.
        runFrameTick(*renderer);
        if (!renderer->gpu) return 0;
        return drawFrame(*renderer->gpu) ? 1 : 0;
    });
}

KV_RENDERER_API int kv_renderer_render_and_read(KvRenderer* renderer, void* pixels, size_t byteCount) {
    return guardResult([&] {
        if (renderer == nullptr || pixels == nullptr) return kInvalidArgument;
        // Checks that byteCount holds width*height four-byte pixels by dividing, so the product
        // cannot overflow. For example, at 800x600 a byteCount of 1,919,999 gives 479,999 / 800 =
        // 599, which is below 600, so it is rejected. Width is non-zero because creation and
        // resize refuse 0.
        if (byteCount / 4 / renderer->width < renderer->height) return kInvalidArgument;
        runFrameTick(*renderer);
        // The frame tick has already run, so queued picks and snaps are answered even when this
        // call then returns Failed.
        if (!renderer->gpu) return kFailed;
        return drawAndReadFrame(*renderer->gpu, renderer->width, renderer->height, pixels) ? kOk : kFailed;
    });
}

}  // extern "C"
