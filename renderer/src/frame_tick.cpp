/*
 * Runs one frame's work in a fixed order: flushes dirty scene chunks to the GPU when there is one,
 * steps the camera transition, refits the clip range and places the camera when it is marked
 * dirty, then answers the queued pick, snap and outline requests through their callbacks.
 */
#include "frame_tick.h"

#include <optional>
#include <utility>

#include "gpu/gpu_state.h"
#include "picking.h"
#include "renderer_state.h"

namespace kvr::detail {

void updateCamera(KvRenderer& renderer) {
    std::optional<FloatBox> helper;
    if (renderer.scene.helperPresent) helper = renderer.scene.helperBox;
    // The clip range covers the visible bounds plus the helper box when present, and is kept even
    // when there is no GPU.
    renderer.camera.clip = fitClipRange(renderer.camera.current, renderer.scene.visibleBounds(), helper);
    if (renderer.gpu) {
        placeCamera(*renderer.gpu, renderer.camera.current, renderer.camera.clip, renderer.width,
                    renderer.height);
    }
}

namespace {

void answerPicks(KvRenderer& renderer) {
    std::vector<PickRequest> picks;
    // Swapping the queue out first means a request queued from inside a callback waits for the
    // next tick instead of joining this loop.
    picks.swap(renderer.requests.picks);
    for (const PickRequest& request : picks) {
        request.callback(pickRay(renderer, request.x, request.y, nullptr), request.user);
    }
}

void answerSnaps(KvRenderer& renderer) {
    std::vector<SnapRequest> snaps;
    snaps.swap(renderer.requests.snaps);
    for (const SnapRequest& request : snaps) {
        const SnapResult result = computeSnap(renderer, request.x, request.y, request.radius);
        // The result lives on the stack, so its pointer is valid only during the callback.
        request.callback(&result, request.user);
    }
}

void answerOutlines(KvRenderer& renderer) {
    std::vector<OutlineRequest> outlines;
    outlines.swap(renderer.requests.outlines);
    for (const OutlineRequest& request : outlines) {
        const OutlineResult outline = traceFaceOutline(renderer, request.x, request.y);
        const bool empty = outline.loopSizes.empty();
        // An outline without loops hands out null pointers with a loop count of 0.
        request.callback(outline.id, outline.planar, empty ? nullptr : outline.points.data(),
                         empty ? nullptr : outline.loopSizes.data(), outline.loopSizes.size(), request.user);
    }
}

}  // namespace

void runFrameTick(KvRenderer& renderer) {
    if (renderer.gpu) flushDirtyChunks(*renderer.gpu, renderer.scene);
    renderer.camera.stepTransition();
    if (renderer.camera.cameraDirty) {
        updateCamera(renderer);
        renderer.camera.cameraDirty = false;
    }
    answerPicks(renderer);
    answerSnaps(renderer);
    answerOutlines(renderer);
}

}  // namespace kvr::detail
