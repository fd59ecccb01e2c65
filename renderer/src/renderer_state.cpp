#include "renderer_state.h"

#include "gpu/gpu_state.h"

KvRenderer::KvRenderer(uint32_t width_, uint32_t height_) : width(width_), height(height_) {}

KvRenderer::~KvRenderer() {
    if (gpu) {
        // Renderables go first, while the engine and the material they use still exist.
        kvr::detail::releaseSceneGpu(*gpu, scene);
        gpu.reset();
    }
}
