// Queries answered from the renderer's CPU copy of the scene under a pixel: the pick, the snap, the
// face outline, and the object normal. The frame tick calls pickRay, computeSnap and traceFaceOutline
// for the queued requests; kv_renderer_zoom_at calls pickRay to follow the surface under the cursor.
// Line queries reach the per-object feature records through featuresFor.
//
// All arithmetic is in double from the float positions; results are handed out as floats. A point is
// cut away by a section plane when n.p + d > 0. Thread: the renderer's thread; nothing here is
// reentrant with the scene operations.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "camera_rig.h"
#include "features/features.h"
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

// Id of the nearest visible, uncut triangle under pixel (x, y) between the near and far planes, 0 when
// nothing is hit; fills `hit` (when given) only on a hit. x and y are not checked against the viewport.
// Refreshes the renderer's pick index. When memory runs out the answer is 0.
uint32_t pickRay(KvRenderer& renderer, uint32_t x, uint32_t y, PickHit* hit);

// The same pick by the plain walk over every chunk and object, without the pick index. Gives the same
// answer as pickRay; kept for tests and benchmarks that check and measure what the index saves.
uint32_t pickRayWithoutIndex(KvRenderer& renderer, uint32_t x, uint32_t y, PickHit* hit);

// Best measuring point near pixel (x, y) within `radius` pixels; kind 0 and all fields 0 when none
// (also when memory runs out). May build feature records and empty the feature cache.
SnapResult computeSnap(KvRenderer& renderer, uint32_t x, uint32_t y, float radius);

// Outline of the face under pixel (x, y); id 0 and no loops over background (or when memory runs out).
OutlineResult traceFaceOutline(KvRenderer& renderer, uint32_t x, uint32_t y);

// Dominant face direction of object `id` (hidden objects included); RendererResult 0, or 2 for an
// unknown id or no usable triangle (outputs untouched). The pointers are not null.
int objectNormal(KvRenderer& renderer, uint32_t id, float normal[3], float* areaFraction);

// True when some active section plane has its smallest n.p + d over the box's corners above 1e-4 (the
// box lies wholly in the cut-away half-space with that margin); false with no active plane.
bool boxClipped(const KvRenderer& renderer, const float boxMin[3], const float boxMax[3]);

// True when n.p + d > margin for some active section plane.
bool pointClipped(const KvRenderer& renderer, const Vec3& point, double margin);

// The feature record of a live object through the renderer's cache: looked up by id; when absent, the
// cache is emptied if it holds 16 or more records, then the record is built and inserted. The caller
// keeps the returned reference for the duration of its query. Throws std::bad_alloc.
std::shared_ptr<const Features> featuresFor(KvRenderer& renderer, const MeshChunk& chunk,
                                            const ObjectEntry& entry);

}  // namespace kvr::detail
