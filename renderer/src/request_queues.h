// Deferred requests: picks, snaps and face outlines wait here until the next frame tick answers them,
// picks first, then snaps, then outlines, each queue taken whole and in request order.
#pragma once

#include <cstdint>
#include <vector>

#include "kv_renderer.h"

namespace kvr::detail {

struct PickRequest {
    uint32_t x = 0;
    uint32_t y = 0;
    PickCallback callback = nullptr;
    void* user = nullptr;
};

struct SnapRequest {
    uint32_t x = 0;
    uint32_t y = 0;
    float radius = 0.0f;  // pixels; 0 or less asks for the surface at the exact pixel only
    SnapCallback callback = nullptr;
    void* user = nullptr;
};

struct OutlineRequest {
    uint32_t x = 0;
    uint32_t y = 0;
    FaceOutlineCallback callback = nullptr;
    void* user = nullptr;
};

struct RequestQueues {
    std::vector<PickRequest> picks;
    std::vector<SnapRequest> snaps;
    std::vector<OutlineRequest> outlines;
};

}  // namespace kvr::detail
