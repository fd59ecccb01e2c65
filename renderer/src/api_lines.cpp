// Entry points: section, view and sight lines and the clear-view search.
#include <cmath>

#include "api_guard.h"
#include "renderer_state.h"

using namespace kvr::detail;

namespace {

// A query plane needs four finite values and a normal longer than 1e-9.
bool queryPlaneValid(const float* plane) {
    if (plane == nullptr || !allFinite(plane[0], plane[1], plane[2], plane[3])) return false;
    const double a = plane[0], b = plane[1], c = plane[2];
    return std::sqrt(a * a + b * b + c * c) > 1e-9;
}

bool bandWidthValid(float width) {
    return std::isfinite(width) && width >= 0.0f;
}

}  // namespace

extern "C" {

KV_RENDERER_API int kv_renderer_section_lines(KvRenderer* renderer, const float plane[4], size_t,
                                              SegmentsCallback callback, void* user) {
    return guardResult([&] {
        if (renderer == nullptr || callback == nullptr || !queryPlaneValid(plane)) return kInvalidArgument;
        callback(nullptr, nullptr, nullptr, 0, 0, user);
        return kOk;
    });
}

KV_RENDERER_API int kv_renderer_view_lines(KvRenderer* renderer, const float plane[4], float below,
                                           float above, size_t, SegmentsCallback callback, void* user) {
    return guardResult([&] {
        if (renderer == nullptr || callback == nullptr || !queryPlaneValid(plane) || !bandWidthValid(below) ||
            !bandWidthValid(above)) {
            return kInvalidArgument;
        }
        callback(nullptr, nullptr, nullptr, 0, 0, user);
        return kOk;
    });
}

KV_RENDERER_API int kv_renderer_sight_lines_attached(KvRenderer* renderer, const float plane[4], float a,
                                                     float b, float c, float d, const uint32_t* ids,
                                                     size_t idCount, size_t, SightSegmentsCallback callback,
                                                     void* user) {
    return guardResult([&] {
        if (renderer == nullptr || callback == nullptr || !queryPlaneValid(plane) || !bandWidthValid(a) ||
            !bandWidthValid(b) || !bandWidthValid(c) || !bandWidthValid(d) ||
            (idCount > 0 && ids == nullptr)) {
            return kInvalidArgument;
        }
        callback(nullptr, nullptr, nullptr, nullptr, 0, 0, user);
        return kOk;
    });
}

KV_RENDERER_API int kv_renderer_sight_lines(KvRenderer* renderer, const float plane[4], float below,
                                            float above, size_t maxSegments, SightSegmentsCallback callback,
                                            void* user) {
    return kv_renderer_sight_lines_attached(renderer, plane, below, above, below, above, nullptr, 0,
                                            maxSegments, callback, user);
}

KV_RENDERER_API int kv_renderer_sight_lines_near(KvRenderer* renderer, const float plane[4], float a, float b,
                                                 float c, const uint32_t* ids, size_t idCount,
                                                 size_t maxSegments, SightSegmentsCallback callback,
                                                 void* user) {
    return kv_renderer_sight_lines_attached(renderer, plane, a, b, c, b, ids, idCount, maxSegments, callback,
                                            user);
}

KV_RENDERER_API int kv_renderer_clear_view(KvRenderer* renderer, const uint32_t* ids, size_t idCount,
                                           float radius, float* yaw, float* pitch, float* visibleFraction) {
    return guardResult([&] {
        if (renderer == nullptr || ids == nullptr || idCount == 0 || yaw == nullptr || pitch == nullptr ||
            visibleFraction == nullptr || !allFinite(*yaw, *pitch, radius) || !(radius > 0.0f)) {
            return kInvalidArgument;
        }
        return kUnknownId;
    });
}

}  // extern "C"
