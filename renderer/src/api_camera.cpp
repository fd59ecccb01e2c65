// Entry points: the orbit camera.
#include <cmath>
#include <optional>

#include "api_guard.h"
#include "picking.h"
#include "renderer_state.h"

using namespace kvr::detail;

extern "C" {

KV_RENDERER_API void kv_renderer_orbit(KvRenderer* renderer, float dyaw, float dpitch) {
    guardVoid([&] {
        // Non-finite deltas are dropped here, so the camera never receives NaN or infinity and the
        // call does nothing.
        if (renderer != nullptr && allFinite(dyaw, dpitch)) renderer->camera.orbit(dyaw, dpitch);
    });
}

KV_RENDERER_API void kv_renderer_pan(KvRenderer* renderer, float dx, float dy) {
    guardVoid([&] {
        if (renderer != nullptr && allFinite(dx, dy)) renderer->camera.pan(dx, dy, renderer->height);
    });
}

KV_RENDERER_API void kv_renderer_zoom(KvRenderer* renderer, float factor) {
    guardVoid([&] {
        // isfinite already rules out NaN and infinity; the second test keeps zero and negative
        // factors away from the camera.
        if (renderer != nullptr && std::isfinite(factor) && factor > 0.0f) renderer->camera.zoom(factor);
    });
}

KV_RENDERER_API void kv_renderer_zoom_at(KvRenderer* renderer, float factor, float px, float py) {
    guardVoid([&] {
        // After allFinite, the negated test equals factor <= 0, so zero and negative factors
        // return before any pick runs.
        if (renderer == nullptr || !allFinite(factor, px, py) || !(factor > 0.0f)) return;
        std::optional<double> hitDepth;
        // Only a pixel inside the viewport is picked, and the bounds test keeps a negative float
        // from being converted to uint32_t. The cast truncates, so (10.7, 4.2) picks pixel (10,
        // 4). Outside, for example px equal to width, the zoom still runs, without a hit depth.
        if (px >= 0.0f && py >= 0.0f && px < float(renderer->width) && py < float(renderer->height)) {
            PickHit hit;
            // A non-zero pickRay result means a surface was hit, and its ray parameter t becomes
            // the depth handed to zoomAt. Otherwise zoomAt receives an empty optional.
            if (pickRay(*renderer, uint32_t(px), uint32_t(py), &hit) != 0) hitDepth = hit.t;
        }
        renderer->camera.zoomAt(factor, px, py, renderer->width, renderer->height, hitDepth);
    });
}

KV_RENDERER_API void kv_renderer_set_view(KvRenderer* renderer, float yaw, float pitch) {
    guardVoid([&] {
        if (renderer != nullptr && allFinite(yaw, pitch)) renderer->camera.setView(yaw, pitch);
    });
}

KV_RENDERER_API void kv_renderer_set_parallel(KvRenderer* renderer, int on) {
    guardVoid([&] {
        if (renderer != nullptr) renderer->camera.setParallel(on != 0);
    });
}

KV_RENDERER_API void kv_renderer_set_pivot(KvRenderer* renderer, float x, float y, float z) {
    guardVoid([&] {
        if (renderer != nullptr && allFinite(x, y, z)) renderer->camera.setPivot({x, y, z});
    });
}

KV_RENDERER_API void kv_renderer_clear_pivot(KvRenderer* renderer) {
    guardVoid([&] {
        if (renderer != nullptr) renderer->camera.clearPivot();
    });
}

KV_RENDERER_API void kv_renderer_frame_all(KvRenderer* renderer) {
    guardVoid([&] {
        if (renderer == nullptr) return;
        // An empty optional means no object is visible. The call then returns before clearPivot,
        // so the pivot survives as well.
        const std::optional<BoundingSphere> bounds = renderer->scene.visibleBounds();
        if (!bounds) return;
        renderer->camera.clearPivot();
        renderer->camera.frameSphere(bounds->centre, bounds->radius, renderer->width, renderer->height);
    });
}

KV_RENDERER_API void kv_renderer_frame_sphere(KvRenderer* renderer, float x, float y, float z, float radius) {
    guardVoid([&] {
        // The negated radius test also rejects zero and negative radii.
        if (renderer == nullptr || !allFinite(x, y, z, radius) || !(radius > 0.0f)) return;
        renderer->camera.frameSphere({x, y, z}, radius, renderer->width, renderer->height);
    });
}

KV_RENDERER_API void kv_renderer_set_transition(KvRenderer* renderer, float seconds) {
    guardVoid([&] {
        // Zero and negative durations pass through to the camera; only NaN and infinity are
        // filtered here.
        if (renderer != nullptr && std::isfinite(seconds)) renderer->camera.setTransitionSeconds(seconds);
    });
}

KV_RENDERER_API int kv_renderer_get_camera_state(KvRenderer* renderer, CameraState* out) {
    return guardResult([&] {
        if (renderer == nullptr || out == nullptr) return kInvalidArgument;
        // This reads destinationState, not current. During a transition the caller gets the end
        // state, so saving and restoring it lands where the camera is heading.
        const ViewState state = renderer->camera.destinationState();
        *out = CameraState{state.target.x, state.target.y, state.target.z,
                           state.distance, state.yaw,      state.pitch};
        return kOk;
    });
}

KV_RENDERER_API int kv_renderer_set_camera_state(KvRenderer* renderer, const CameraState* state) {
    return guardResult([&] {
        if (renderer == nullptr || state == nullptr) return kInvalidArgument;
        // All six values are checked before setState, so one non-finite value leaves the camera
        // unchanged.
        const double values[6] = {state->targetX,  state->targetY, state->targetZ,
                                  state->distance, state->yaw,     state->pitch};
        for (double value : values) {
            if (!std::isfinite(value)) return kInvalidArgument;
        }
        // NaN was caught above; this test rejects zero and negative distances.
        if (!(state->distance > 0.0)) return kInvalidArgument;
        renderer->camera.setState({state->targetX, state->targetY, state->targetZ}, state->distance,
                                  state->yaw, state->pitch);
        return kOk;
    });
}

KV_RENDERER_API int kv_renderer_animating(KvRenderer* renderer) {
    return guardValue(0, [&] { return renderer != nullptr && renderer->camera.animating ? 1 : 0; });
}

KV_RENDERER_API int kv_renderer_camera(KvRenderer* renderer, float eye[3], float dir[3],
                                       float* nearDistance) {
    return guardResult([&] {
        if (renderer == nullptr || eye == nullptr || dir == nullptr || nearDistance == nullptr) {
            return kInvalidArgument;
        }
        // Unlike kv_renderer_get_camera_state, this reads the in-flight current state, so during a
        // transition eye and dir follow the animation.
        const ViewState& state = renderer->camera.current;
        const Vec3 eyePoint = eyePosition(state);
        const Vec3 toTarget = state.target - eyePoint;
        // Example: target (0, 0, 0) and eye (0, -10, 0) give toTarget (0, 10, 0), length 10 and
        // forward (0, 1, 0).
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
        // With count 0 the loop never runs, so null buffers are accepted.
        if (count > 0 && (xyz == nullptr || pixels == nullptr || ok == nullptr)) return kInvalidArgument;
        for (size_t i = 0; i < count; ++i) {
            // Point i reads floats 3i to 3i+2 and writes pixels 2i and 2i+1. For i = 2 that is
            // xyz[6..8] and pixels[4..5].
            const Vec3 p = widen(xyz + 3 * i);
            std::optional<PixelPoint> pixel;
            // A non-finite point skips projection and leaves pixel empty, which writes (0, 0) and
            // ok 0, the same as a point projectPoint cannot place.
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
