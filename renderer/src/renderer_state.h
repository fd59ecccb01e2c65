// The state behind a KvRenderer handle. CPU state (scene, planes, camera, size, queues) is plain data
// readable without the engine; the engine objects sit behind `gpu`, which is null only in renderers
// built for tests without a display.
#pragma once

#include <cstdint>
#include <memory>

#include "camera_rig.h"
#include "picking/query_caches.h"
#include "request_queues.h"
#include "scene_state.h"
#include "section_planes.h"

namespace kvr::detail {
struct GpuState;
}

struct KvRenderer {
    KvRenderer(uint32_t width, uint32_t height);
    ~KvRenderer();
    KvRenderer(const KvRenderer&) = delete;
    KvRenderer& operator=(const KvRenderer&) = delete;

    // Viewport size in pixels, never 0.
    uint32_t width;
    uint32_t height;

    kvr::detail::SceneState scene;
    kvr::detail::SectionPlanes planes;
    kvr::detail::CameraRig camera;
    kvr::detail::RequestQueues requests;
    // Feature records and the pick index; told by removal and clearing (QueryCaches).
    kvr::detail::QueryCaches queries;

    // Engine objects; destroyed first (explicitly, in the destructor), before the CPU state they mirror.
    std::unique_ptr<kvr::detail::GpuState> gpu;
};
