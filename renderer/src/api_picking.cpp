// Entry points: the queued pick, snap and face outline, and the object normal. The answers come from
// picking.h, inside the next frame tick (queued requests) or at once (object normal).
#include <cmath>

#include "api_guard.h"
#include "picking.h"
#include "renderer_state.h"

using namespace kvr::detail;

namespace {

// Pixel coordinates are zero-based. On an 800-pixel-wide output x = 799 is inside and x = 800 is
// not.
bool pixelInside(const KvRenderer& renderer, uint32_t x, uint32_t y) {
    return x < renderer.width && y < renderer.height;
}

}  // namespace

extern "C" {

// The request is only queued. The callback runs when a later render call runs the frame tick, so
// the callback and user pointer must stay usable until then. An invalid pixel is refused now
// rather than at answer time.
KV_RENDERER_API int kv_renderer_pick(KvRenderer* renderer, uint32_t x, uint32_t y, PickCallback callback,
                                     void* user) {
    return guardResult([&] {
        if (renderer == nullptr || callback == nullptr || !pixelInside(*renderer, x, y))
            return kInvalidArgument;
        renderer->requests.picks.push_back(PickRequest{x, y, callback, user});
        return kOk;
    });
}

// The radius is checked only for being finite, so zero or a negative radius is queued as given.
KV_RENDERER_API int kv_renderer_snap(KvRenderer* renderer, uint32_t x, uint32_t y, float radius,
                                     SnapCallback callback, void* user) {
    return guardResult([&] {
        if (renderer == nullptr || callback == nullptr || !pixelInside(*renderer, x, y) ||
            !std::isfinite(radius)) {
            return kInvalidArgument;
        }
        renderer->requests.snaps.push_back(SnapRequest{x, y, radius, callback, user});
        return kOk;
    });
}

// Queued like a pick; the same pixel and callback rules apply.
KV_RENDERER_API int kv_renderer_face_outline(KvRenderer* renderer, uint32_t x, uint32_t y,
                                             FaceOutlineCallback callback, void* user) {
    return guardResult([&] {
        if (renderer == nullptr || callback == nullptr || !pixelInside(*renderer, x, y))
            return kInvalidArgument;
        renderer->requests.outlines.push_back(OutlineRequest{x, y, callback, user});
        return kOk;
    });
}

// Answered immediately without waiting for a frame. The result code from objectNormal is passed
// through unchanged.
KV_RENDERER_API int kv_renderer_object_normal(KvRenderer* renderer, uint32_t id, float normal[3],
                                              float* areaFraction) {
    return guardResult([&] {
        if (renderer == nullptr || normal == nullptr || areaFraction == nullptr) return kInvalidArgument;
        return objectNormal(*renderer, id, normal, areaFraction);
    });
}

}  // extern "C"
