/*
 * Maintains the CPU scene: objects are appended into size-capped chunks, and hiding, removal and
 * highlighting only flip flags and queue the chunk for upload. Each mutating operation reserves
 * the vector space it will need before touching any state, so a std::bad_alloc leaves the scene
 * unchanged. Chunks reach `dirtyChunks` only through queueChunk, whose `queued` flag stops
 * duplicates. `boundsDirty_` is set by every change to the visible set, and visibleBox rebuilds
 * its cached box from it.
 */
#include "scene_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kvr::detail {

namespace {

// Grows capacity geometrically so that `extra` more elements fit; appending afterwards cannot allocate.
template <class T>
void reserveForAppend(std::vector<T>& values, std::size_t extra) {
    const std::size_t needed = values.size() + extra;
    // Example: capacity 10 and 11 needed reserves 20, so a run of single appends costs amortised
    // constant time.
    if (needed > values.capacity()) values.reserve(std::max(needed, 2 * values.capacity()));
}

// The same for a chunk's vertex and index arrays, whose growth stops at what a chunk may hold
// (`limit`): doubling past it would leave a filled chunk with up to twice the memory its geometry needs,
// and a large model is nearly all filled chunks.
template <class T>
void reserveForChunkAppend(std::vector<T>& values, std::size_t extra, std::size_t limit) {
    const std::size_t needed = values.size() + extra;
    // Example: 40000 index capacity and 40100 needed gives 80000; 300000 capacity and 300100
    // needed gives min(600000, 393216) = 393216.
    if (needed > values.capacity()) values.reserve(std::max(needed, std::min(2 * values.capacity(), limit)));
}

void unite(FloatBox& box, const FloatBox& other) {
    for (int axis = 0; axis < 3; ++axis) {
        box.min[axis] = std::min(box.min[axis], other.min[axis]);
        box.max[axis] = std::max(box.max[axis], other.max[axis]);
    }
}

uint8_t colourByte(float value) {
    // NaN and infinities give 0; the others are clamped, so 0.5 gives lround(127.5) = 128.
    if (!std::isfinite(value)) return 0;
    const double clamped = std::clamp(double(value), 0.0, 1.0);
    return uint8_t(std::lround(clamped * 255.0));
}

bool holdsEngineObjects(const RenderableGpu& gpu) {
    // A renderable counts as holding engine objects if any one of its three handles is set.
    return gpu.entity != 0 || gpu.vertexBuffer != nullptr || gpu.indexBuffer != nullptr;
}

// Smallest radius of the visible bounds, so that a single point still frames and fits planes.
constexpr double kMinBoundsRadius = 0.001;

}  // namespace

Rgba8 colourBytes(const float rgba[4]) {
    return {colourByte(rgba[0]), colourByte(rgba[1]), colourByte(rgba[2]), colourByte(rgba[3])};
}

// `out` must hold chunk.indices.size() entries; the indices of objects that are hidden or removed
// become 0, giving degenerate triangles.
void writeMaskedIndices(const MeshChunk& chunk, uint32_t* out) {
    std::copy(chunk.indices.begin(), chunk.indices.end(), out);
    for (const ObjectEntry& entry : chunk.objects) {
        if (entry.visible && !entry.removed) continue;
        std::fill_n(out + entry.firstIndex, entry.indexCount, 0u);
    }
}

const ObjectEntry* SceneState::findObject(uint32_t id, ObjectLocation* location) const {
    const auto found = idMap.find(id);
    if (found == idMap.end()) return nullptr;
    if (location != nullptr) *location = found->second;
    // The pointer aims into `chunks`, so a later addObject that grows `chunks` or that chunk's
    // `objects` can move it.
    return &chunks[found->second.chunk].objects[found->second.entry];
}

void SceneState::queueChunk(uint32_t chunkNumber) {
    MeshChunk& chunk = chunks[chunkNumber];
    // The flag keeps each chunk number in `dirtyChunks` at most once.
    if (chunk.queued) return;
    dirtyChunks.push_back(chunkNumber);
    chunk.queued = true;
}

Rgba8 paintedColour(const ObjectEntry& entry) {
    // Style 2 is blue and 1 orange; any other value paints the object's own colour.
    return entry.highlight == 2 ? kHighlightBlue : entry.highlight == 1 ? kHighlightOrange : entry.colour;
}

void writeVertexColours(const MeshChunk& chunk, uint8_t* out) {
    for (const ObjectEntry& entry : chunk.objects) {
        const Rgba8 colour = paintedColour(entry);
        // Colours are 4 bytes per vertex, so an object starting at vertex 100 begins at byte 400.
        uint8_t* first = out + 4 * std::size_t(entry.firstVertex);
        for (uint32_t v = 0; v < entry.vertexCount; ++v) std::copy(colour.begin(), colour.end(), first + 4 * v);
    }
}

void SceneState::repaintChunk(uint32_t chunkNumber) {
    chunks[chunkNumber].coloursDirty = true;
    queueChunk(chunkNumber);
}

void SceneState::addObject(uint32_t id, const float* xyz, uint32_t vertexCount, const uint32_t* indices,
                           uint32_t indexCount, const FloatBox& box, const Rgba8& colour) {
    // Example: a last chunk with 65000 vertices cannot take a 600-vertex object (65600 > 65536),
    // so a new chunk opens.
    const bool appendToLast = appendOpen && !chunks.empty() &&
                              std::size_t(chunks.back().vertexCount()) + vertexCount <= kMaxChunkVertices &&
                              chunks.back().indices.size() + indexCount <= kMaxChunkIndices;

    // Every allocation happens before the first visible change; when one fails, the chunk opened for this
    // object is dropped again, so a failed add leaves no trace.
    if (!appendToLast) chunks.emplace_back();
    const uint32_t chunkNumber = uint32_t(chunks.size() - 1);
    MeshChunk& chunk = chunks.back();
    try {
        reserveForChunkAppend(chunk.positions, 3 * std::size_t(vertexCount), 3 * std::size_t(kMaxChunkVertices));
        reserveForChunkAppend(chunk.indices, indexCount, kMaxChunkIndices);
        reserveForAppend(chunk.objects, 1);
        reserveForAppend(dirtyChunks, 1);
        // The map insert is the last step that can throw; its location names the entry that
        // push_back adds below.
        idMap.emplace(id, ObjectLocation{chunkNumber, uint32_t(chunk.objects.size())});
    } catch (...) {
        // Only a chunk opened for this object is dropped; reserved capacity in an existing chunk
        // stays but changes nothing visible.
        if (!appendToLast) chunks.pop_back();
        throw;
    }

    // From here on nothing allocates.
    if (!appendToLast) appendOpen = true;
    ObjectEntry entry;
    entry.id = id;
    // Taken before the positions are appended, so it is the object's offset in the chunk.
    entry.firstVertex = chunk.vertexCount();
    entry.vertexCount = vertexCount;
    entry.firstIndex = uint32_t(chunk.indices.size());
    entry.indexCount = indexCount;
    entry.colour = colour;
    entry.bounds = box;

    chunk.positions.insert(chunk.positions.end(), xyz, xyz + 3 * std::size_t(vertexCount));
    // Indices arrive relative to the object; with firstVertex 100, an index 2 is stored as 102.
    for (uint32_t i = 0; i < indexCount; ++i) chunk.indices.push_back(indices[i] + entry.firstVertex);
    // The first object sets the chunk's box, so the default box never enters the union.
    if (chunk.objects.empty()) {
        chunk.bounds = box;
    } else {
        unite(chunk.bounds, box);
    }
    chunk.objects.push_back(entry);
    ++chunk.visibleCount;
    ++chunk.liveCount;

    repaintChunk(chunkNumber);
    chunk.geometryDirty = true;
    boundsDirty_ = true;
}

bool SceneState::removeObject(uint32_t id) {
    const auto found = idMap.find(id);
    if (found == idMap.end()) return false;
    const ObjectLocation location = found->second;
    MeshChunk& chunk = chunks[location.chunk];
    // Worked out before the counts change: removing the last live object empties the chunk.
    const bool chunkEmpties = chunk.liveCount == 1;
    if (chunkEmpties) {
        // Reserves happen before any flag changes, so a failed reservation leaves the object in
        // place.
        if (holdsEngineObjects(chunk.gpu)) reserveForAppend(retiredRenderables, 1);
    } else {
        reserveForAppend(dirtyChunks, 1);
    }

    ObjectEntry& entry = chunk.objects[location.entry];
    if (entry.visible) --chunk.visibleCount;
    entry.removed = true;
    entry.visible = false;
    --chunk.liveCount;
    idMap.erase(found);

    if (!chunkEmpties) {
        // The geometry stays; only the index mask is re-uploaded, now zeroing this object's range.
        chunk.indicesDirty = true;
        queueChunk(location.chunk);
    } else {
        // The chunk keeps its number as an empty husk; its memory goes now, its renderable at the next
        // upload.
        if (holdsEngineObjects(chunk.gpu)) retiredRenderables.push_back(chunk.gpu);
        const bool queued = chunk.queued;
        chunk = MeshChunk{};
        // The number may still be in `dirtyChunks`; keeping the flag stops queueChunk from adding
        // it twice.
        chunk.queued = queued;
        // An emptied last chunk takes no more objects, so the next add opens a fresh one.
        if (location.chunk + 1 == chunks.size()) appendOpen = false;
    }
    boundsDirty_ = true;
    return true;
}

void SceneState::clear() {
    // Reserving room for every chunk first means the push_back calls in the loop cannot throw
    // midway.
    reserveForAppend(retiredRenderables, chunks.size());
    for (const MeshChunk& chunk : chunks) {
        if (holdsEngineObjects(chunk.gpu)) retiredRenderables.push_back(chunk.gpu);
    }
    chunks.clear();
    idMap.clear();
    dirtyChunks.clear();
    appendOpen = false;
    boundsDirty_ = true;
}

SceneState::VisibilityChange SceneState::setVisible(uint32_t id, bool visible) {
    const auto found = idMap.find(id);
    if (found == idMap.end()) return VisibilityChange::UnknownId;
    const ObjectLocation location = found->second;
    MeshChunk& chunk = chunks[location.chunk];
    ObjectEntry& entry = chunk.objects[location.entry];
    // A call that changes nothing neither queues the chunk nor dirties the bounds.
    if (entry.visible == visible) return VisibilityChange::Unchanged;
    // Reserved before the flag changes, so the push in queueChunk cannot fail after the state has
    // moved.
    reserveForAppend(dirtyChunks, 1);
    entry.visible = visible;
    if (visible) {
        ++chunk.visibleCount;
    } else {
        --chunk.visibleCount;
    }
    chunk.indicesDirty = true;
    queueChunk(location.chunk);
    boundsDirty_ = true;
    return VisibilityChange::Changed;
}

bool SceneState::setHighlightStyle(uint32_t id, uint8_t style) {
    const auto found = idMap.find(id);
    if (found == idMap.end()) return false;
    const ObjectLocation location = found->second;
    ObjectEntry& entry = chunks[location.chunk].objects[location.entry];
    // An unchanged style returns true without queueing a repaint.
    if (entry.highlight == style) return true;
    reserveForAppend(dirtyChunks, 1);
    entry.highlight = style;
    repaintChunk(location.chunk);
    return true;
}

std::optional<FloatBox> SceneState::visibleBox() {
    if (boundsDirty_) {
        boundsValid_ = false;
        for (const MeshChunk& chunk : chunks) {
            // Chunks with no visible object are skipped without scanning their entries.
            if (chunk.visibleCount == 0) continue;
            for (const ObjectEntry& entry : chunk.objects) {
                if (!entry.visible || entry.removed) continue;
                // `boundsValid_` marks whether a first box has been taken; it stays false when
                // nothing is visible.
                if (boundsValid_) {
                    unite(visibleBox_, entry.bounds);
                } else {
                    visibleBox_ = entry.bounds;
                    boundsValid_ = true;
                }
            }
        }
        boundsDirty_ = false;
    }
    if (!boundsValid_) return std::nullopt;
    return visibleBox_;
}

std::optional<BoundingSphere> SceneState::visibleBounds() {
    const std::optional<FloatBox> box = visibleBox();
    if (!box) return std::nullopt;
    const Vec3 lo = widen(box->min), hi = widen(box->max);
    // The radius is half the box diagonal, but never below 0.001, so a box of a single point gives
    // 0.001.
    return BoundingSphere{(lo + hi) / 2.0, std::max(length(hi - lo) / 2.0, kMinBoundsRadius)};
}

}  // namespace kvr::detail
