// Queries answered from the renderer's CPU copy of the scene under a pixel: the pick, the snap, the
// face outline and the object normal. The frame tick calls pickRay, computeSnap and traceFaceOutline
// for the queued requests; kv_renderer_zoom_at calls pickRay to follow the surface under the cursor.
#pragma once

#include <cstdint>
#include <vector>

#include "kv_renderer.h"
#include "vec3.h"

struct KvRenderer;

namespace kvr::detail {

struct MeshChunk;
struct ObjectEntry;

// The exact hit of a pick, for internal callers.
struct PickHit {
    const MeshChunk* chunk = nullptr;
    const ObjectEntry* entry = nullptr;
    uint32_t indexPosition = 0;  // position in the chunk's indices of the hit triangle's first corner
    double t = 0.0;              // ray parameter, equal to the hit's depth along the view direction
    Vec3 point;
    Vec3 normal;  // unit, facing the camera
};

// Outline of the smooth patch under a pixel; the buffers live until the callback has run.
struct OutlineResult {
    uint32_t id = 0;  // 0 when nothing was hit
    bool planar = false;
    std::vector<float> points;        // x, y, z per point, loop after loop
    std::vector<uint32_t> loopSizes;  // points per loop
};

// Id of the nearest visible, uncut triangle under pixel (x, y), 0 when nothing is hit; fills `hit`
// (when given) only on a hit. x and y are not checked against the viewport.
uint32_t pickRay(const KvRenderer& renderer, uint32_t x, uint32_t y, PickHit* hit);

// Best measuring point near pixel (x, y) within `radius` pixels; kind 0 and all fields 0 when none.
SnapResult computeSnap(KvRenderer& renderer, uint32_t x, uint32_t y, float radius);

// Outline of the face under pixel (x, y).
OutlineResult traceFaceOutline(KvRenderer& renderer, uint32_t x, uint32_t y);

// Dominant face direction of object `id`; RendererResult 0, or 2 for an unknown id or no usable
// triangle (outputs untouched). The pointers are not null.
int objectNormal(KvRenderer& renderer, uint32_t id, float normal[3], float* areaFraction);

}  // namespace kvr::detail
