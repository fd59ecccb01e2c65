// Entry points: section, view and sight lines and the clear-view search. Each line query collects its
// answer in buffers of its own, hands them to the callback exactly once before returning 0, and frees
// them; invalid input returns 1 without a callback, and memory running out returns 4 without one.
#include <cmath>
#include <optional>

#include "api_guard.h"
#include "clear_view.h"
#include "lines/section_lines.h"
#include "lines/sight_lines.h"
#include "lines/view_lines.h"
#include "picking.h"
#include "renderer_state.h"

using namespace kvr::detail;

namespace {

// Zero is an allowed band width. NaN, infinities and negative widths are rejected.
bool bandWidthValid(float width) {
    return std::isfinite(width) && width >= 0.0f;
}

// Feature records through the renderer's cache, shared with picking and snapping.
FeatureSource cachedFeatures(KvRenderer& renderer) {
    // The lambda holds a reference to the renderer, so the source is only usable while the
    // renderer lives. Each query below uses it within the call only.
    return [&renderer](const MeshChunk& chunk, const ObjectEntry& entry) {
        return featuresFor(renderer, chunk, entry);
    };
}

}  // namespace

extern "C" {

// Validation comes first, then the plane is normalised. Both failures return before any callback.
// The sink is capped at maxSegments, and the callback receives both its stored count and its total
// count.
KV_RENDERER_API int kv_renderer_section_lines(KvRenderer* renderer, const float plane[4], size_t maxSegments,
                                              SegmentsCallback callback, void* user) {
    return guardResult([&] {
        if (renderer == nullptr || plane == nullptr || callback == nullptr) return kInvalidArgument;
        const std::optional<QueryPlane> query = normaliseQueryPlane(plane);
        if (!query) return kInvalidArgument;
        // The second argument is false because section and view lines carry no per-segment flags.
        // The sight line queries pass true and hand sink.flags() to their callback.
        SegmentSink sink(maxSegments, false);
        sectionLines(renderer->scene, renderer->planes, *query, sink);
        callback(sink.coords(), sink.ids(), sink.colours(), sink.storedCount(), sink.totalCount(), user);
        return kOk;
    });
}

KV_RENDERER_API int kv_renderer_view_lines(KvRenderer* renderer, const float plane[4], float below,
                                           float above, size_t maxSegments, SegmentsCallback callback,
                                           void* user) {
    return guardResult([&] {
        if (renderer == nullptr || plane == nullptr || callback == nullptr || !bandWidthValid(below) ||
            !bandWidthValid(above)) {
            return kInvalidArgument;
        }
        const std::optional<QueryPlane> query = normaliseQueryPlane(plane);
        if (!query) return kInvalidArgument;
        SegmentSink sink(maxSegments, false);
        // View lines read feature records through the renderer's cache, unlike section lines,
        // which use only the scene and planes.
        viewLines(renderer->scene, renderer->planes, *query, below, above, cachedFeatures(*renderer), sink);
        callback(sink.coords(), sink.ids(), sink.colours(), sink.storedCount(), sink.totalCount(), user);
        return kOk;
    });
}

// All four band widths must be finite and non-negative. ids may be null only when idCount is 0,
// and then no objects are treated as attached.
KV_RENDERER_API int kv_renderer_sight_lines_attached(KvRenderer* renderer, const float plane[4], float a,
                                                     float b, float c, float d, const uint32_t* ids,
                                                     size_t idCount, size_t maxSegments,
                                                     SightSegmentsCallback callback, void* user) {
    return guardResult([&] {
        if (renderer == nullptr || plane == nullptr || callback == nullptr || !bandWidthValid(a) ||
            !bandWidthValid(b) || !bandWidthValid(c) || !bandWidthValid(d) ||
            (idCount > 0 && ids == nullptr)) {
            return kInvalidArgument;
        }
        const std::optional<QueryPlane> query = normaliseQueryPlane(plane);
        if (!query) return kInvalidArgument;
        SegmentSink sink(maxSegments, true);
        sightLines(renderer->scene, renderer->planes, *query, SightBands{a, b, c, d}, ids, idCount,
                   cachedFeatures(*renderer), sink);
        callback(sink.coords(), sink.ids(), sink.colours(), sink.flags(), sink.storedCount(),
                 sink.totalCount(), user);
        return kOk;
    });
}

KV_RENDERER_API int kv_renderer_sight_lines(KvRenderer* renderer, const float plane[4], float below,
                                            float above, size_t maxSegments, SightSegmentsCallback callback,
                                            void* user) {
    // Plain sight lines reuse the attached form with a = c = below, b = d = above and no ids. Its
    // validation and callback behaviour are therefore identical.
    return kv_renderer_sight_lines_attached(renderer, plane, below, above, below, above, nullptr, 0,
                                            maxSegments, callback, user);
}

KV_RENDERER_API int kv_renderer_sight_lines_near(KvRenderer* renderer, const float plane[4], float a, float b,
                                                 float c, const uint32_t* ids, size_t idCount,
                                                 size_t maxSegments, SightSegmentsCallback callback,
                                                 void* user) {
    // Near sight lines repeat b as the fourth band width.
    return kv_renderer_sight_lines_attached(renderer, plane, a, b, c, b, ids, idCount, maxSegments, callback,
                                            user);
}

// yaw and pitch are read as the starting direction, so they must hold finite values on entry. The
// test !(radius > 0) rejects zero, negatives and NaN. The search uses the camera's destination
// state, not a state partway through a transition.
KV_RENDERER_API int kv_renderer_clear_view(KvRenderer* renderer, const uint32_t* ids, size_t idCount,
                                           float radius, float* yaw, float* pitch, float* visibleFraction) {
    return guardResult([&] {
        if (renderer == nullptr || ids == nullptr || idCount == 0 || yaw == nullptr || pitch == nullptr ||
            visibleFraction == nullptr || !allFinite(*yaw, *pitch, radius) || !(radius > 0.0f)) {
            return kInvalidArgument;
        }
        const ClearViewAnswer answer =
            clearView(renderer->scene, renderer->planes, renderer->camera.destinationState(), renderer->width,
                      renderer->height, ids, idCount, radius, *yaw, *pitch);
        // A non-Ok answer from clearView is returned unchanged, and none of the three outputs is
        // written.
        if (answer.result != kOk) return answer.result;
        // yaw and pitch are overwritten only when a search actually ran. visibleFraction is
        // written on every Ok answer.
        if (answer.searched) {
            *yaw = float(answer.yaw);
            *pitch = float(answer.pitch);
        }
        *visibleFraction = float(answer.visibleFraction);
        return kOk;
    });
}

}  // extern "C"
