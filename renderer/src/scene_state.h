// The renderer's CPU scene: objects packed, in the order they arrive, into chunks that are drawn as one
// renderable each. Every query of the renderer reads this copy; hiding, removing and highlighting never
// rebuild geometry (hidden and removed objects are masked out of the uploaded index buffer, highlights
// repaint vertex colours). All engine work is deferred to the next frame: the operations here only change
// CPU state and queue chunks for upload.
//
// Reading the scene (for queries):
//  - `chunks` in order; in each chunk its `objects` in order of addition, removed ones included.
//  - an object is drawn and queried when `visible && !removed`; a chunk with `visibleCount == 0` has
//    nothing to draw.
//  - an object's triangles are the chunk's `indices[firstIndex .. firstIndex + indexCount)`, each index
//    naming a chunk vertex (`positions[3 * index ..]`); `objectPositions` gives its own vertices.
//  - `findObject` looks a live object up by id.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "camera_rig.h"

namespace filament {
class VertexBuffer;
class IndexBuffer;
}  // namespace filament

namespace kvr::detail {

inline constexpr uint32_t kMaxChunkVertices = 65536;
inline constexpr uint32_t kMaxChunkIndices = 393216;

using Rgba8 = std::array<uint8_t, 4>;
inline constexpr Rgba8 kHighlightOrange{255, 115, 13, 255};  // style 1
inline constexpr Rgba8 kHighlightBlue{30, 160, 255, 255};    // style 2
inline constexpr uint8_t kMaxHighlightStyle = 2;

// An object's colour from four floats: a value that is not finite counts as 0, the others are clamped to
// [0, 1]; then value x 255 is rounded half away from zero.
Rgba8 colourBytes(const float rgba[4]);

// The engine objects of one renderable (a chunk or the helper mesh), owned through the renderer's engine
// and released by the GPU layer.
struct RenderableGpu {
    uint32_t entity = 0;  // the renderable's entity id; 0 when it has none
    filament::VertexBuffer* vertexBuffer = nullptr;
    filament::IndexBuffer* indexBuffer = nullptr;
    bool inScene = false;

    friend bool operator==(const RenderableGpu&, const RenderableGpu&) = default;
};

// One object inside a chunk.
struct ObjectEntry {
    uint32_t id = 0;           // caller's id, never 0
    uint32_t firstVertex = 0;  // position of its first vertex in the chunk
    uint32_t vertexCount = 0;
    uint32_t firstIndex = 0;  // position of its first index in the chunk's indices
    uint32_t indexCount = 0;  // a multiple of 3
    Rgba8 colour{};           // own colour
    FloatBox bounds;          // box around its vertices
    bool visible = true;
    uint8_t highlight = 0;  // 0 own colour, 1 orange, 2 blue
    bool removed = false;   // the entry stays so that positions in the chunk keep their meaning

    friend bool operator==(const ObjectEntry&, const ObjectEntry&) = default;
};

// One batch of objects, drawn as one renderable.
struct MeshChunk {
    std::vector<float> positions;      // 3 per vertex, the objects' vertices in order of addition
    std::vector<uint32_t> indices;     // triangle corners as chunk vertex numbers
    std::vector<ObjectEntry> objects;  // in order of addition, removed ones included
    FloatBox bounds;                   // around every object ever added (never shrinks)
    uint32_t visibleCount = 0;         // objects visible and not removed
    uint32_t liveCount = 0;            // objects not removed
    RenderableGpu gpu;
    bool geometryDirty = false;  // buffers and renderable must be rebuilt
    bool indicesDirty = false;   // the index buffer must be re-uploaded with the current masking
    bool coloursDirty = false;   // the colour buffer must be re-uploaded (writeVertexColours)
    bool queued = false;         // the chunk's number is in dirtyChunks

    uint32_t vertexCount() const { return uint32_t(positions.size() / 3); }

    friend bool operator==(const MeshChunk&, const MeshChunk&) = default;
};

// Where a live object sits.
struct ObjectLocation {
    uint32_t chunk = 0;
    uint32_t entry = 0;

    friend bool operator==(const ObjectLocation&, const ObjectLocation&) = default;
};

// The chunk's vertex colours as uploaded, 4 bytes per vertex: each object's painted colour (its own,
// or its highlight's) on all its vertices. They are made for each upload rather than kept, as the
// objects hold all they come from. `out` holds 4 x chunk.vertexCount() bytes.
Rgba8 paintedColour(const ObjectEntry& entry);
void writeVertexColours(const MeshChunk& chunk, uint8_t* out);

// A copy of `chunk.indices` in which the index range of every hidden or removed object is 0, so its
// triangles become (0, 0, 0) and draw nothing. `out` holds chunk.indices.size() entries.
void writeMaskedIndices(const MeshChunk& chunk, uint32_t* out);

class SceneState {
public:
    // Chunks in order of creation; a chunk's number is its position and never changes until clear().
    std::vector<MeshChunk> chunks;
    // Live objects only.
    std::unordered_map<uint32_t, ObjectLocation> idMap;
    // Chunks to upload at the next frame, without duplicates (guarded by MeshChunk::queued).
    std::vector<uint32_t> dirtyChunks;
    // New objects may be appended to the last chunk.
    bool appendOpen = false;
    // Renderables of emptied or cleared chunks, released by the next upload (or at destruction).
    std::vector<RenderableGpu> retiredRenderables;

    // The single helper mesh (an overlay such as the floor grid). Only its box is kept on the CPU, for the
    // far plane; it takes no part in queries, visible bounds or framing.
    bool helperPresent = false;
    FloatBox helperBox;
    RenderableGpu helperGpu;

    // The live object `id`, or null; `location` receives where it sits.
    const ObjectEntry* findObject(uint32_t id, ObjectLocation* location = nullptr) const;
    bool contains(uint32_t id) const { return idMap.count(id) != 0; }

    // Adds an object whose input was already validated: a new id, vertexCount vertices (3 floats each,
    // finite, with their box), indexCount indices below vertexCount. Throws std::bad_alloc when memory
    // runs out, and then leaves the scene exactly as it was.
    void addObject(uint32_t id, const float* xyz, uint32_t vertexCount, const uint32_t* indices,
                   uint32_t indexCount, const FloatBox& box, const Rgba8& colour);

    // Removes a live object; false for an unknown id. An emptied chunk keeps its number as an empty husk;
    // when it is the last chunk, the next object starts a new one.
    bool removeObject(uint32_t id);

    // Removes every object (the helper mesh stays).
    void clear();

    // Shows or hides a live object.
    enum class VisibilityChange { UnknownId, Unchanged, Changed };
    VisibilityChange setVisible(uint32_t id, bool visible);

    // Highlight style 0, 1 or 2 (checked by the caller); false for an unknown id.
    bool setHighlightStyle(uint32_t id, uint8_t style);

    // Box of the visible objects (cached until the object set or visibility changes), or nothing when no
    // object is visible.
    std::optional<FloatBox> visibleBox();
    // Centre and radius (at least 0.001) of visibleBox().
    std::optional<BoundingSphere> visibleBounds();
    bool boundsDirty() const { return boundsDirty_; }

private:
    void queueChunk(uint32_t chunkNumber);
    // Queues the chunk for a colour upload after an object's painted colour changed.
    void repaintChunk(uint32_t chunkNumber);

    bool boundsDirty_ = true;
    bool boundsValid_ = false;
    FloatBox visibleBox_;
};

// The vertices of an object: a pointer into its chunk's positions (3 floats per vertex).
inline const float* objectPositions(const MeshChunk& chunk, const ObjectEntry& entry) {
    return chunk.positions.data() + 3 * std::size_t(entry.firstVertex);
}

}  // namespace kvr::detail
