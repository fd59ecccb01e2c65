// Entry point: section planes.
#include "api_guard.h"
#include "gpu/gpu_state.h"
#include "renderer_state.h"

using namespace kvr::detail;

extern "C" {

// Planes reach the GPU only when acceptSectionPlanes accepts them. Without GPU state they still
// land in renderer->planes, which the line queries and clear-view search read.
KV_RENDERER_API int kv_renderer_set_section_planes(KvRenderer* renderer, const float* planes, size_t count) {
    return guardResult([&] {
        if (renderer == nullptr) return kInvalidArgument;
        if (!acceptSectionPlanes(planes, count, renderer->planes)) return kInvalidArgument;
        if (renderer->gpu) uploadSectionPlanes(*renderer->gpu, renderer->planes);
        return kOk;
    });
}

}  // extern "C"
