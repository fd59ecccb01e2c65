// The pick: the nearest visible, uncut triangle under a pixel, from the CPU copy of the scene.
//
// Broad phase: object boxes (grown by 1e-4) that the ray enters within [near, far], nearest first,
// found through the renderer's pick index; narrow phase: the object's triangles (Moller-Trumbore),
// stopping at the first object whose box starts beyond the best hit. Ties keep the first tested: boxes
// of equal depth in chunk and entry order, triangles in index order.
#include "picking.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <queue>

#include "picking/pixel_ray.h"
#include "ray_triangle.h"
#include "renderer_state.h"

namespace kvr::detail {

namespace {

// Boxes are grown so that flat objects (a zero extent) and hits on a box face are not lost to rounding.
constexpr double kBoxGrowth = 1e-4;

// Slab test of a float box against the ray within [near, far]; the entry depth goes to `tmin`.
// `rejectBehind`: an object box whose entry lies behind the eye is no candidate (inner index nodes
// skip that test, as it does not carry over from a node to the boxes inside it).
bool slab(const float boxMin[3], const float boxMax[3], const PixelRay& ray, double near, double far,
          bool rejectBehind, double& tminOut) {
    double tmin = near, tmax = far;
    const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    for (int axis = 0; axis < 3; ++axis) {
        const double lo = double(boxMin[axis]) - kBoxGrowth;
        const double hi = double(boxMax[axis]) + kBoxGrowth;
        if (d[axis] == 0.0) {
            if (o[axis] < lo || o[axis] > hi) return false;
            continue;
        }
        double t1 = (lo - o[axis]) / d[axis];
        double t2 = (hi - o[axis]) / d[axis];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    if (rejectBehind && tmin < 0.0) return false;
    tminOut = tmin;
    return true;
}

// Work item of the ordered walk: an index node, or an object box that passed every broad-phase test.
// Items come out by depth; at equal depth nodes first (so every box of that depth is known before one
// is tested), then boxes in chunk and entry order.
struct WalkItem {
    double depth;
    bool isEntry;
    uint32_t chunk;
    uint32_t entry;  // for a node: its number
};

struct LaterFirst {
    bool operator()(const WalkItem& a, const WalkItem& b) const {
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.isEntry != b.isEntry) return a.isEntry;  // nodes before boxes
        if (a.chunk != b.chunk) return a.chunk > b.chunk;
        return a.entry > b.entry;
    }
};

struct NarrowState {
    double best;
    uint32_t id = 0;
    PickHit hit;
};

void testTriangles(const KvRenderer& renderer, const PixelRay& ray, double near, const MeshChunk& chunk,
                   const ObjectEntry& entry, NarrowState& state) {
    const Vec3 o = ray.origin, dir = ray.direction;
    const float* positions = chunk.positions.data();
    const uint32_t* indices = chunk.indices.data();
    for (uint32_t i = 0; i < entry.indexCount; i += 3) {
        const uint32_t at = entry.firstIndex + i;
        const Vec3 a = widen(positions + 3 * std::size_t(indices[at]));
        const Vec3 b = widen(positions + 3 * std::size_t(indices[at + 1]));
        const Vec3 c = widen(positions + 3 * std::size_t(indices[at + 2]));
        const std::optional<double> hit = rayTriangle(o, dir, a, b, c);
        if (!hit) continue;
        const double t = *hit;
        if (t < near || t >= state.best) continue;
        if (renderer.planes.cutsAway(o + t * dir, 0.0)) continue;
        state.best = t;
        state.id = entry.id;
        state.hit.chunk = &chunk;
        state.hit.entry = &entry;
        state.hit.indexPosition = at;
        const Vec3 n = cross(b - a, c - a);
        Vec3 unit = n / length(n);
        if (dot(dir, unit) > 0.0) unit = -unit;
        state.hit.normal = unit;
    }
}

}  // namespace

bool boxClipped(const KvRenderer& renderer, const float boxMin[3], const float boxMax[3]) {
    const SectionPlanes& planes = renderer.planes;
    for (std::size_t i = 0; i < planes.count; ++i) {
        double smallest = std::numeric_limits<double>::infinity();
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 p{(corner & 1) ? boxMax[0] : boxMin[0], (corner & 2) ? boxMax[1] : boxMin[1],
                         (corner & 4) ? boxMax[2] : boxMin[2]};
            smallest = std::min(smallest, planes.planes[i].valueAt(p));
        }
        if (smallest > kBoxGrowth) return true;
    }
    return false;
}

bool pointClipped(const KvRenderer& renderer, const Vec3& point, double margin) {
    return renderer.planes.cutsAway(point, margin);
}

uint32_t pickRayWithoutIndex(KvRenderer& renderer, uint32_t x, uint32_t y, PickHit* hit) {
    const SceneState& scene = renderer.scene;
    const PixelRay ray = pixelRay(renderer.camera.current, renderer.width, renderer.height, x, y);
    const double near = renderer.camera.clip.nearDistance;
    const double far = renderer.camera.clip.farDistance;
    std::vector<WalkItem> candidates;
    for (uint32_t c = 0; c < scene.chunks.size(); ++c) {
        const MeshChunk& chunk = scene.chunks[c];
        double depth;
        if (chunk.visibleCount == 0 || boxClipped(renderer, chunk.bounds.min, chunk.bounds.max) ||
            !slab(chunk.bounds.min, chunk.bounds.max, ray, near, far, true, depth))
            continue;
        for (uint32_t e = 0; e < chunk.objects.size(); ++e) {
            const ObjectEntry& entry = chunk.objects[e];
            if (!entry.visible || entry.removed || boxClipped(renderer, entry.bounds.min, entry.bounds.max) ||
                !slab(entry.bounds.min, entry.bounds.max, ray, near, far, true, depth))
                continue;
            candidates.push_back({depth, true, c, e});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const WalkItem& a, const WalkItem& b) { return a.depth < b.depth; });
    NarrowState state;
    state.best = far;
    for (const WalkItem& item : candidates) {
        if (item.depth > state.best) break;
        const MeshChunk& chunk = scene.chunks[item.chunk];
        testTriangles(renderer, ray, near, chunk, chunk.objects[item.entry], state);
    }
    if (state.id != 0 && hit != nullptr) {
        *hit = state.hit;
        hit->t = state.best;
        hit->point = ray.origin + state.best * ray.direction;
    }
    return state.id;
}

namespace {

uint32_t pickThroughIndex(KvRenderer& renderer, uint32_t x, uint32_t y, PickHit* hit) {
    const SceneState& scene = renderer.scene;
    PickIndex& index = renderer.queries.pickIndex;
    try {
        index.refresh(scene);
    } catch (...) {
        index.invalidate();
        throw;
    }
    const PixelRay ray = pixelRay(renderer.camera.current, renderer.width, renderer.height, x, y);
    const double near = renderer.camera.clip.nearDistance;
    const double far = renderer.camera.clip.farDistance;

    // Chunk-level tests, once per chunk.
    std::vector<uint8_t> chunkOpen(scene.chunks.size(), 0);
    for (std::size_t c = 0; c < scene.chunks.size(); ++c) {
        const MeshChunk& chunk = scene.chunks[c];
        double depth;
        chunkOpen[c] = chunk.visibleCount > 0 && !boxClipped(renderer, chunk.bounds.min, chunk.bounds.max) &&
                       slab(chunk.bounds.min, chunk.bounds.max, ray, near, far, true, depth);
    }

    std::priority_queue<WalkItem, std::vector<WalkItem>, LaterFirst> queue;
    const auto offerEntry = [&](const IndexedEntry& e) {
        if (e.chunk >= scene.chunks.size() || !chunkOpen[e.chunk]) return;
        const MeshChunk& chunk = scene.chunks[e.chunk];
        if (e.entry >= chunk.objects.size()) return;
        const ObjectEntry& entry = chunk.objects[e.entry];
        if (!entry.visible || entry.removed || boxClipped(renderer, entry.bounds.min, entry.bounds.max))
            return;
        double depth;
        if (slab(entry.bounds.min, entry.bounds.max, ray, near, far, true, depth))
            queue.push({depth, true, e.chunk, e.entry});
    };
    const auto offerNode = [&](uint32_t number) {
        const PickIndexNode& node = index.nodes()[number];
        double depth;
        if (slab(node.min, node.max, ray, near, far, false, depth)) queue.push({depth, false, 0, number});
    };
    if (!index.nodes().empty()) offerNode(0);
    for (const IndexedEntry& e : index.tail()) offerEntry(e);

    NarrowState state;
    state.best = far;
    while (!queue.empty()) {
        const WalkItem item = queue.top();
        queue.pop();
        if (item.depth > state.best) break;
        if (item.isEntry) {
            const MeshChunk& chunk = scene.chunks[item.chunk];
            testTriangles(renderer, ray, near, chunk, chunk.objects[item.entry], state);
            continue;
        }
        const PickIndexNode& node = index.nodes()[item.entry];
        if (node.count == 0) {
            offerNode(node.first);
            offerNode(node.first + 1);
        } else {
            for (uint32_t i = node.first; i < node.first + node.count; ++i) offerEntry(index.entries()[i]);
        }
    }

    if (state.id != 0 && hit != nullptr) {
        *hit = state.hit;
        hit->t = state.best;
        hit->point = ray.origin + state.best * ray.direction;
    }
    return state.id;
}

}  // namespace

uint32_t pickRay(KvRenderer& renderer, uint32_t x, uint32_t y, PickHit* hit) {
    try {
        return pickThroughIndex(renderer, x, y, hit);
    } catch (const std::bad_alloc&) {
        // A pick that cannot get its working memory finds nothing, rather than leaving later requests
        // of the frame unanswered.
        return 0;
    }
}

}  // namespace kvr::detail
