// Entry points: the orbit camera.
#include <cmath>
#include <optional>

#include "api_guard.h"
#include "renderer_state.h"

using namespace kvr::detail;

extern "C" {

KV_RENDERER_API void kv_renderer_orbit(KvRenderer*, float, float) {}
KV_RENDERER_API void kv_renderer_pan(KvRenderer*, float, float) {}
KV_RENDERER_API void kv_renderer_zoom(KvRenderer*, float) {}
KV_RENDERER_API void kv_renderer_zoom_at(KvRenderer*, float, float, float) {}
KV_RENDERER_API void kv_renderer_set_view(KvRenderer*, float, float) {}
KV_RENDERER_API void kv_renderer_set_parallel(KvRenderer*, int) {}
KV_RENDERER_API void kv_renderer_set_pivot(KvRenderer*, float, float, float) {}
KV_RENDERER_API void kv_renderer_clear_pivot(KvRenderer*) {}
KV_RENDERER_API void kv_renderer_frame_all(KvRenderer*) {}
KV_RENDERER_API void kv_renderer_frame_sphere(KvRenderer*, float, float, float, float) {}
KV_RENDERER_API void kv_renderer_set_transition(KvRenderer*, float) {}

KV_RENDERER_API int kv_renderer_get_camera_state(KvRenderer* renderer, CameraState* out) {
    return guardResult([&] {
        if (renderer == nullptr || out == nullptr) return kInvalidArgument;
        const ViewState& state = renderer->camera.current;
        *out = CameraState{state.target.x, state.target.y, state.target.z,
                           state.distance, state.yaw,      state.pitch};
        return kOk;
    });
}

KV_RENDERER_API int kv_renderer_set_camera_state(KvRenderer* renderer, const CameraState* state) {
    return guardResult([&] {
        if (renderer == nullptr || state == nullptr) return kInvalidArgument;
        return kOk;
    });
}

KV_RENDERER_API int kv_renderer_animating(KvRenderer*) {
    return 0;
}

KV_RENDERER_API int kv_renderer_camera(KvRenderer* renderer, float eye[3], float dir[3],
                                       float* nearDistance) {
    return guardResult([&] {
        if (renderer == nullptr || eye == nullptr || dir == nullptr || nearDistance == nullptr) {
            return kInvalidArgument;
        }
        const ViewState& state = renderer->camera.current;
        const Vec3 eyePoint = eyePosition(state);
        const Vec3 toTarget = state.target - eyePoint;
        const Vec3 forward = toTarget / length(toTarget);
        eye[0] = float(eyePoint.x), eye[1] = float(eyePoint.y), eye[2] = float(eyePoint.z);
        dir[0] = float(forward.x), dir[1] = float(forward.y), dir[2] = float(forward.z);
        *nearDistance = float(renderer->camera.clip.nearDistance);
        return kOk;
    });
}

KV_RENDERER_API int kv_renderer_project(KvRenderer* renderer, const float* xyz, size_t count, float* pixels,
                                        uint8_t* ok) {
    return guardResult([&] {
        if (renderer == nullptr) return kInvalidArgument;
        if (count > 0 && (xyz == nullptr || pixels == nullptr || ok == nullptr)) return kInvalidArgument;
        for (size_t i = 0; i < count; ++i) {
            const Vec3 p = widen(xyz + 3 * i);
            std::optional<PixelPoint> pixel;
            if (isFinite(p))
                pixel = projectPoint(renderer->camera.current, p, renderer->width, renderer->height);
            pixels[2 * i] = pixel ? float(pixel->x) : 0.0f;
            pixels[2 * i + 1] = pixel ? float(pixel->y) : 0.0f;
            ok[i] = pixel ? 1 : 0;
        }
        return kOk;
    });
}

}  // extern "C"
