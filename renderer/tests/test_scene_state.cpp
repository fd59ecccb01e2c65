// Scene chunks and object state, through the C interface on a renderer without an engine (the CPU state
// is all these calls change) and through the scene's own read API.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "box_mesh.h"
#include "renderer_state.h"

namespace kvr::detail {
namespace {

using kvtest::BoxMesh;
using kvtest::boxMesh;

// Non-finite values used to make coordinates and colours invalid in the tables below.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Default colour of addBox; each channel of 0.5 becomes the byte 128 through colourBytes, as the
// colour table's rounding row shows.
constexpr float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};

// Adds the box from (x, 0, 0) to (x + 1, 1, 1) under `id` and returns the add call's code, 0 on
// success; the box has 8 vertices and 36 indices.
int addBox(KvRenderer& renderer, uint32_t id, float x = 0.0f, const float* rgba = kGrey) {
    const BoxMesh box = boxMesh({x, 0, 0}, {x + 1, 1, 1});
    return kv_renderer_add_mesh(&renderer, id, box.xyz.data(), box.vertexCount(), box.indices.data(),
                                box.indices.size(), rgba);
}

// A strip of `vertexCount` vertices (at least 3) with one triangle per three vertices.
int addStrip(KvRenderer& renderer, uint32_t id, uint32_t vertexCount, uint32_t triangleCount) {
    // Positions stay finite for any count: x runs from 0 to 999 and y counts thousands, so strips
    // above kMaxChunkVertices still get valid coordinates.
    std::vector<float> xyz(3 * size_t(vertexCount));
    for (uint32_t v = 0; v < vertexCount; ++v) {
        xyz[3 * v] = float(v % 1000);
        xyz[3 * v + 1] = float(v / 1000);
        xyz[3 * v + 2] = float(v % 3);
    }
    std::vector<uint32_t> indices(3 * size_t(triangleCount));
    // Indices wrap modulo the vertex count, so every index is in range however many triangles are
    // asked for; with 3 vertices and 5 triangles the 15 indices are 0, 1, 2 repeated. The count, 3
    // per triangle, is always a multiple of 3.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint32_t(i % vertexCount);
    return kv_renderer_add_mesh(&renderer, id, xyz.data(), vertexCount, indices.data(), indices.size(),
                                kGrey);
}

// --- adding ---------------------------------------------------------------------------------------------

struct AddRow {
    const char* name;
    uint32_t id;
    // When set, the matching pointer is passed as null.
    bool nullXyz, nullIndices, nullColour;
    size_t vertexCount;   // of the 8 box vertices offered
    size_t indexCount;    // of the 36 box indices offered
    int badIndexAt;       // -1: none; else that index is set to the vertex count
    int badCoordinateAt;  // -1: none; else that coordinate is set to infinity
    // Expected return code: 0 adds the object, 1 rejects the input, 3 rejects an id that is
    // already in use.
    int expected;
};

// Each row runs on a fresh renderer that already holds box 1, so the id rows can collide with it
// and the counts after the call show whether anything was added.
TEST(AddMesh, ValidationTable) {
    // 2^32, one past the largest uint32_t; kHuge + 2 = 4294967298 = 3 × 1431655766 is still a
    // multiple of 3, so that row can fail only on the size limit.
    const size_t kHuge = size_t(std::numeric_limits<uint32_t>::max()) + 1;
    const AddRow rows[] = {
        {"valid", 7, false, false, false, 8, 36, -1, -1, 0},
        {"id 0", 0, false, false, false, 8, 36, -1, -1, 1},
        {"null vertices", 7, true, false, false, 8, 36, -1, -1, 1},
        {"null indices", 7, false, true, false, 8, 36, -1, -1, 1},
        {"null colour", 7, false, false, true, 8, 36, -1, -1, 1},
        {"no vertices", 7, false, false, false, 0, 36, -1, -1, 1},
        {"vertex count above 4294967295", 7, false, false, false, kHuge, 36, -1, -1, 1},
        {"no indices", 7, false, false, false, 8, 0, -1, -1, 1},
        {"index count not a multiple of 3", 7, false, false, false, 8, 35, -1, -1, 1},
        {"index count above 4294967295", 7, false, false, false, 8, kHuge + 2, -1, -1, 1},
        {"index equal to the vertex count", 7, false, false, false, 8, 36, 5, -1, 1},
        {"infinite coordinate", 7, false, false, false, 8, 36, -1, 4, 1},
        {"NaN coordinate", 7, false, false, false, 8, 36, -1, 23, 1},
        {"known id", 1, false, false, false, 8, 36, -1, -1, 3},
        {"known id is found before a bad index", 1, false, false, false, 8, 36, 0, -1, 3},
    };
    for (const AddRow& row : rows) {
        SCOPED_TRACE(row.name);
        KvRenderer renderer(64, 48);
        ASSERT_EQ(addBox(renderer, 1), 0);
        BoxMesh box = boxMesh({0, 0, 0}, {1, 1, 1});
        // With the box's 8 vertices the chosen index becomes 8, one past the last vertex.
        if (row.badIndexAt >= 0) box.indices[size_t(row.badIndexAt)] = uint32_t(row.vertexCount);
        if (row.badCoordinateAt >= 0)
            box.xyz[size_t(row.badCoordinateAt)] = row.badCoordinateAt == 23 ? kNaN : kInf;
        // Counts the objects of chunk 0, which holds box 1 and takes the new box when the add
        // succeeds.
        const size_t chunksBefore = renderer.scene.chunks[0].objects.size();
        EXPECT_EQ(kv_renderer_add_mesh(&renderer, row.id, row.nullXyz ? nullptr : box.xyz.data(),
                                       row.vertexCount, row.nullIndices ? nullptr : box.indices.data(),
                                       row.indexCount, row.nullColour ? nullptr : kGrey),
                  row.expected);
        // Only a successful add leaves a new object entry and a new idMap entry; every failing
        // row, the duplicate id included, leaves both as they were.
        const size_t added = row.expected == 0 ? 1 : 0;
        EXPECT_EQ(renderer.scene.chunks[0].objects.size(), chunksBefore + added);
        EXPECT_EQ(renderer.scene.idMap.size(), 1 + added);
    }
}

// The second box is appended after the first in the same chunk, so its vertex and index ranges
// start where the first box's 8 vertices and 36 indices end.
TEST(AddMesh, ObjectEntryRecordsItsRangesAndBox) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 10, 0.0f), 0);
    ASSERT_EQ(addBox(renderer, 11, 5.0f), 0);
    ASSERT_EQ(renderer.scene.chunks.size(), 1u);
    const MeshChunk& chunk = renderer.scene.chunks[0];
    ASSERT_EQ(chunk.objects.size(), 2u);
    const ObjectEntry& second = chunk.objects[1];
    EXPECT_EQ(second.id, 11u);
    EXPECT_EQ(second.firstVertex, 8u);
    EXPECT_EQ(second.vertexCount, 8u);
    EXPECT_EQ(second.firstIndex, 36u);
    EXPECT_EQ(second.indexCount, 36u);
    EXPECT_TRUE(second.visible);
    EXPECT_FALSE(second.removed);
    EXPECT_EQ(second.highlight, 0);
    EXPECT_EQ(second.bounds.min[0], 5.0f);
    EXPECT_EQ(second.bounds.max[0], 6.0f);
    // Indices count from the chunk's first vertex.
    for (uint32_t i = 0; i < 36; ++i) EXPECT_GE(chunk.indices[36 + i], 8u);
    // The chunk's bounds are the union of both boxes: x from 0 to 1 and from 5 to 6 give 0 to 6.
    EXPECT_EQ(chunk.bounds.min[0], 0.0f);
    EXPECT_EQ(chunk.bounds.max[0], 6.0f);
    // Both objects start visible and live, so each count is 2.
    EXPECT_EQ(chunk.visibleCount, 2u);
    EXPECT_EQ(chunk.liveCount, 2u);
    // Adding marks the chunk's geometry dirty and lists chunk 0 in dirtyChunks only once, even
    // after two adds.
    EXPECT_TRUE(chunk.geometryDirty);
    EXPECT_EQ(renderer.scene.dirtyChunks, (std::vector<uint32_t>{0}));
    ObjectLocation location;
    // findObject returns the entry and fills the location with the chunk index and the entry index
    // within that chunk.
    ASSERT_NE(renderer.scene.findObject(11, &location), nullptr);
    EXPECT_EQ(location.chunk, 0u);
    EXPECT_EQ(location.entry, 1u);
}

struct ColourRow {
    const char* name;
    float rgba[4];
    Rgba8 expected;
};

// Each row is checked three ways: colourBytes directly, the colour stored on the object, and the
// bytes writeVertexColours produces for every vertex.
TEST(AddMesh, ColourTable) {
    // Worked bytes: 0.2 × 255 = 51, 0.25 × 255 = 63.75 gives 64, 0.75 × 255 = 191.25 gives 191,
    // 0.5 × 255 = 127.5 gives 128; values above 1 clamp to 255, below 0 to 0, and positive
    // infinity gives 0, not 255.
    const ColourRow rows[] = {
        {"clamped, NaN and infinity count as 0", {1.5f, -0.2f, kNaN, kInf}, {255, 0, 0, 0}},
        {"half rounds away from zero", {0.5f, 0.5f, 0.5f, 0.5f}, {128, 128, 128, 128}},
        {"plain", {0.0f, 1.0f, 0.2f, 1.0f}, {0, 255, 51, 255}},
        {"negative infinity", {-kInf, 0.25f, 0.75f, 1.0f}, {0, 64, 191, 255}},
    };
    for (const ColourRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(colourBytes(row.rgba), row.expected);
        KvRenderer renderer(64, 48);
        ASSERT_EQ(addBox(renderer, 1, 0.0f, row.rgba), 0);
        const MeshChunk& chunk = renderer.scene.chunks[0];
        EXPECT_EQ(chunk.objects[0].colour, row.expected);
        // Four bytes per chunk vertex; the loop checks all 8 box vertices.
        std::vector<uint8_t> colours(4 * chunk.vertexCount());
        writeVertexColours(chunk, colours.data());
        for (size_t v = 0; v < 8; ++v) {
            EXPECT_EQ((Rgba8{colours[4 * v], colours[4 * v + 1], colours[4 * v + 2], colours[4 * v + 3]}),
                      row.expected);
        }
    }
}

TEST(AddMesh, ChunkLimits) {
    KvRenderer renderer(64, 48);
    // A strip with exactly kMaxChunkVertices vertices still fits and fills the first chunk.
    ASSERT_EQ(addStrip(renderer, 1, kMaxChunkVertices, 1), 0);
    ASSERT_EQ(renderer.scene.chunks.size(), 1u);
    EXPECT_EQ(renderer.scene.chunks[0].vertexCount(), kMaxChunkVertices);
    // Even a single small object does not fit any more.
    ASSERT_EQ(addStrip(renderer, 2, 3, 1), 0);
    EXPECT_EQ(renderer.scene.chunks.size(), 2u);
    // The index limit closes a chunk too.
    ASSERT_EQ(addStrip(renderer, 3, 3, kMaxChunkIndices / 3 - 1), 0);
    EXPECT_EQ(renderer.scene.chunks.size(), 2u);
    EXPECT_EQ(renderer.scene.chunks[1].indices.size(), kMaxChunkIndices);
    // With that index list full, a one-triangle object opens a third chunk.
    ASSERT_EQ(addStrip(renderer, 4, 3, 1), 0);
    EXPECT_EQ(renderer.scene.chunks.size(), 3u);
    // An object beyond the limits alone still gets a chunk of its own.
    ASSERT_EQ(addStrip(renderer, 5, kMaxChunkVertices + 10, 1), 0);
    EXPECT_EQ(renderer.scene.chunks.size(), 4u);
    // The oversized chunk takes nothing more: the next small object opens a fifth chunk.
    ASSERT_EQ(addStrip(renderer, 6, 3, 1), 0);
    EXPECT_EQ(renderer.scene.chunks.size(), 5u);
}

// --- removing, clearing --------------------------------------------------------------------------------

TEST(RemoveObject, MasksTheObjectAndKeepsItsPlace) {
    // Unknown id 3 and a second removal of id 1 both return 2. The removed entry keeps its slot in
    // objects, so object 2 stays at entry 1 with its indices 36 to 71.
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 1), 0);
    ASSERT_EQ(addBox(renderer, 2, 3.0f), 0);
    EXPECT_EQ(kv_renderer_remove_object(&renderer, 3), 2);
    ASSERT_EQ(kv_renderer_remove_object(&renderer, 1), 0);
    EXPECT_EQ(kv_renderer_remove_object(&renderer, 1), 2);
    const MeshChunk& chunk = renderer.scene.chunks[0];
    EXPECT_TRUE(chunk.objects[0].removed);
    EXPECT_FALSE(chunk.objects[0].visible);
    EXPECT_EQ(chunk.liveCount, 1u);
    EXPECT_EQ(chunk.visibleCount, 1u);
    EXPECT_TRUE(chunk.indicesDirty);
    EXPECT_EQ(renderer.scene.findObject(1), nullptr);
    // Masking writes 0 for the removed object's 36 indices and copies the live object's indices
    // unchanged.
    std::vector<uint32_t> masked(chunk.indices.size());
    writeMaskedIndices(chunk, masked.data());
    for (size_t i = 0; i < 36; ++i) EXPECT_EQ(masked[i], 0u);
    for (size_t i = 36; i < 72; ++i) EXPECT_EQ(masked[i], chunk.indices[i]);
    // The id can be used again.
    EXPECT_EQ(addBox(renderer, 1), 0);
}

TEST(RemoveObject, EmptiedLastChunkIsNotReused) {
    // Removing the only object empties the last chunk's lists but keeps the chunk itself;
    // appendOpen goes false, so the next add opens chunk 1 rather than refilling chunk 0.
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 1), 0);
    ASSERT_EQ(kv_renderer_remove_object(&renderer, 1), 0);
    ASSERT_EQ(renderer.scene.chunks.size(), 1u);
    const MeshChunk& husk = renderer.scene.chunks[0];
    EXPECT_TRUE(husk.positions.empty());
    EXPECT_TRUE(husk.indices.empty());
    EXPECT_TRUE(husk.objects.empty());
    EXPECT_EQ(husk.liveCount, 0u);
    EXPECT_TRUE(husk.queued) << "the husk stays queued as it was";
    EXPECT_FALSE(renderer.scene.appendOpen);
    ASSERT_EQ(addBox(renderer, 2), 0);
    EXPECT_EQ(renderer.scene.chunks.size(), 2u);
    ObjectLocation location;
    ASSERT_NE(renderer.scene.findObject(2, &location), nullptr);
    EXPECT_EQ(location.chunk, 1u);
}

TEST(Clear, RemovesObjectsButKeepsHelperCameraAndPlanes) {
    // Clear drops chunks, the id map, the dirty list and the visible bounds but leaves the helper
    // mesh, the one section plane and the orbited camera as they were; afterwards id 1 can be
    // added again.
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 1), 0);
    ASSERT_EQ(addBox(renderer, 2), 0);
    const float xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // One packed 32-bit colour per helper vertex, all bits set.
    const uint32_t colours[3] = {~0u, ~0u, ~0u};
    const uint32_t indices[3] = {0, 1, 2};
    ASSERT_EQ(kv_renderer_set_helper_mesh(&renderer, xyz, colours, 3, indices, 3), 0);
    // Coefficients a, b, c, d of the plane z − 2 = 0.
    const float plane[4] = {0, 0, 1, -2};
    ASSERT_EQ(kv_renderer_set_section_planes(&renderer, plane, 1), 0);
    kv_renderer_orbit(&renderer, 0.3f, 0.1f);
    const ViewState camera = renderer.camera.current;

    kv_renderer_clear(&renderer);
    EXPECT_TRUE(renderer.scene.chunks.empty());
    EXPECT_TRUE(renderer.scene.idMap.empty());
    EXPECT_TRUE(renderer.scene.dirtyChunks.empty());
    EXPECT_FALSE(renderer.scene.appendOpen);
    EXPECT_TRUE(renderer.scene.helperPresent);
    EXPECT_EQ(renderer.planes.count, 1u);
    EXPECT_EQ(renderer.camera.current, camera);
    EXPECT_FALSE(renderer.scene.visibleBounds().has_value());
    EXPECT_EQ(addBox(renderer, 1), 0);
}

// --- visibility and highlight
// -------------------------------------------------------------------------------

TEST(Visibility, HidingMasksWithoutRebuildingAndShowingRestores) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 1), 0);
    ASSERT_EQ(addBox(renderer, 2, 3.0f), 0);
    MeshChunk& chunk = renderer.scene.chunks[0];
    // As after an upload.
    chunk.geometryDirty = chunk.coloursDirty = chunk.queued = false;
    renderer.scene.dirtyChunks.clear();

    // Unknown id 9 returns 2; hiding id 2 then changes only the index mask, so indicesDirty is set
    // while geometryDirty stays false, and the chunk is queued again.
    EXPECT_EQ(kv_renderer_set_visible(&renderer, 9, 0), 2);
    ASSERT_EQ(kv_renderer_set_visible(&renderer, 2, 0), 0);
    EXPECT_FALSE(chunk.geometryDirty);
    EXPECT_TRUE(chunk.indicesDirty);
    EXPECT_EQ(chunk.visibleCount, 1u);
    EXPECT_EQ(renderer.scene.dirtyChunks, (std::vector<uint32_t>{0}));
    std::vector<uint32_t> masked(chunk.indices.size());
    writeMaskedIndices(chunk, masked.data());
    // The hidden box's indices 36 to 71 come out as 0.
    for (size_t i = 36; i < 72; ++i) EXPECT_EQ(masked[i], 0u);

    // A second change in the same frame queues the chunk once.
    ASSERT_EQ(kv_renderer_set_visible(&renderer, 1, 0), 0);
    EXPECT_EQ(renderer.scene.dirtyChunks.size(), 1u);
    EXPECT_EQ(chunk.visibleCount, 0u);
    // With no visible object left there are no visible bounds.
    EXPECT_FALSE(renderer.scene.visibleBounds().has_value());

    // Any nonzero flag shows the object, here 5; repeating it with 1 changes nothing, so
    // visibleCount rises only to 1.
    ASSERT_EQ(kv_renderer_set_visible(&renderer, 2, 5), 0);
    ASSERT_EQ(kv_renderer_set_visible(&renderer, 2, 1), 0);  // unchanged
    EXPECT_EQ(chunk.visibleCount, 1u);
    writeMaskedIndices(chunk, masked.data());
    for (size_t i = 36; i < 72; ++i) EXPECT_EQ(masked[i], chunk.indices[i]);
    EXPECT_FALSE(chunk.geometryDirty);
}

// The colour vertex `vertex` of the chunk is uploaded with.
Rgba8 vertexColour(const MeshChunk& chunk, size_t vertex) {
    // Fills the whole chunk's colour buffer on each call and returns the four bytes of one vertex.
    std::vector<uint8_t> colours(4 * chunk.vertexCount());
    writeVertexColours(chunk, colours.data());
    return {colours[4 * vertex], colours[4 * vertex + 1], colours[4 * vertex + 2], colours[4 * vertex + 3]};
}

TEST(Highlight, StylesPaintTheirColours) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 1), 0);
    const MeshChunk& chunk = renderer.scene.chunks[0];
    const Rgba8 own = colourBytes(kGrey);
    // Style 3 is rejected with 1; an unknown id gives 2 for both calls.
    EXPECT_EQ(kv_renderer_set_highlight_style(&renderer, 1, 3), 1);
    EXPECT_EQ(kv_renderer_set_highlight_style(&renderer, 9, 1), 2);
    EXPECT_EQ(kv_renderer_set_highlighted(&renderer, 9, 1), 2);

    // Setting style 2 on an object that is not highlighted paints it blue at once, {30, 160, 255,
    // 255}.
    ASSERT_EQ(kv_renderer_set_highlight_style(&renderer, 1, 2), 0);
    EXPECT_EQ(vertexColour(chunk, 0), kHighlightBlue);
    EXPECT_EQ(vertexColour(chunk, 0), (Rgba8{30, 160, 255, 255}));
    ASSERT_EQ(kv_renderer_set_highlighted(&renderer, 1, 1), 0);  // style 2 -> 1
    EXPECT_EQ(chunk.objects[0].highlight, 1);
    // Style 1 paints {255, 115, 13, 255}, the colour later checked as kHighlightOrange.
    EXPECT_EQ(vertexColour(chunk, 7), (Rgba8{255, 115, 13, 255}));
    ASSERT_EQ(kv_renderer_set_highlight_style(&renderer, 1, 2), 0);
    ASSERT_EQ(kv_renderer_set_highlighted(&renderer, 1, 0), 0);  // style 2 -> own colour
    EXPECT_EQ(chunk.objects[0].highlight, 0);
    // Clearing the highlight brings back the object's own grey.
    EXPECT_EQ(vertexColour(chunk, 3), own);

    // A hidden object is painted too, and keeps its highlight for when it is shown.
    ASSERT_EQ(kv_renderer_set_visible(&renderer, 1, 0), 0);
    ASSERT_EQ(kv_renderer_set_highlighted(&renderer, 1, 1), 0);
    EXPECT_EQ(vertexColour(chunk, 3), kHighlightOrange);
    ASSERT_EQ(kv_renderer_set_visible(&renderer, 1, 1), 0);
    EXPECT_EQ(vertexColour(chunk, 3), kHighlightOrange);
    // Painting changes only the uploaded vertex colours; the object's stored colour stays its own.
    EXPECT_EQ(chunk.objects[0].colour, own);
}

// --- helper mesh ---------------------------------------------------------------------------------------

struct HelperRow {
    const char* name;
    bool nullXyz, nullColours, nullIndices;
    size_t vertexCount, indexCount;
    // Third index of the single triangle; 3 is out of range for 3 vertices.
    uint32_t lastIndex;
    // First x coordinate, NaN in the non-finite row.
    float firstX;
    // 0 on success, 1 on rejected input.
    int expected;
};

// Each row runs on a fresh renderer; helperPresent is true only after a successful call with
// vertices, and a vertex count of 0 clears the helper and returns 0 even with null pointers and no
// indices.
TEST(HelperMesh, ValidationTable) {
    const size_t kHuge = size_t(std::numeric_limits<uint32_t>::max()) + 1;
    const HelperRow rows[] = {
        {"valid", false, false, false, 3, 3, 2, 0.0f, 0},
        {"vertex count 0 removes, whatever the rest", true, true, true, 0, 0, 0, 0.0f, 0},
        {"null positions", true, false, false, 3, 3, 2, 0.0f, 1},
        {"null colours", false, true, false, 3, 3, 2, 0.0f, 1},
        {"null indices", false, false, true, 3, 3, 2, 0.0f, 1},
        {"no indices", false, false, false, 3, 0, 2, 0.0f, 1},
        {"index count not a multiple of 3", false, false, false, 3, 2, 2, 0.0f, 1},
        {"vertex count above 4294967295", false, false, false, kHuge, 3, 2, 0.0f, 1},
        {"index equal to the vertex count", false, false, false, 3, 3, 3, 0.0f, 1},
        {"coordinate not finite", false, false, false, 3, 3, 2, kNaN, 1},
    };
    for (const HelperRow& row : rows) {
        SCOPED_TRACE(row.name);
        KvRenderer renderer(64, 48);
        const float xyz[9] = {row.firstX, 0, 0, 1, 0, 0, 0, 1, 0};
        const uint32_t colours[3] = {~0u, ~0u, ~0u};
        const uint32_t indices[3] = {0, 1, row.lastIndex};
        EXPECT_EQ(kv_renderer_set_helper_mesh(&renderer, row.nullXyz ? nullptr : xyz,
                                              row.nullColours ? nullptr : colours, row.vertexCount,
                                              row.nullIndices ? nullptr : indices, row.indexCount),
                  row.expected);
        EXPECT_EQ(renderer.scene.helperPresent, row.expected == 0 && row.vertexCount > 0);
    }
    // A null renderer returns 1.
    EXPECT_EQ(kv_renderer_set_helper_mesh(nullptr, nullptr, nullptr, 0, nullptr, 0), 1);
}

// --- object mesh ---------------------------------------------------------------------------------------

TEST(ObjectMesh, CountsAndCopies) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 1), 0);
    ASSERT_EQ(addBox(renderer, 2, 4.0f), 0);
    const BoxMesh expected = boxMesh({4, 0, 0}, {5, 1, 1});
    // Starting at 99 makes it visible when the counts are written.
    size_t vertexCount = 99, indexCount = 99;
    // Unknown id 3 gives 2; a null vertex-count or index-count pointer gives 1.
    EXPECT_EQ(kv_renderer_object_mesh(&renderer, 3, nullptr, 0, nullptr, 0, &vertexCount, &indexCount), 2);
    EXPECT_EQ(kv_renderer_object_mesh(&renderer, 2, nullptr, 0, nullptr, 0, nullptr, &indexCount), 1);
    EXPECT_EQ(kv_renderer_object_mesh(&renderer, 2, nullptr, 0, nullptr, 0, &vertexCount, nullptr), 1);

    // Size query.
    ASSERT_EQ(kv_renderer_object_mesh(&renderer, 2, nullptr, 0, nullptr, 0, &vertexCount, &indexCount), 0);
    // Both buffers null with both count pointers set asks only for the sizes and returns 0.
    EXPECT_EQ(vertexCount, 8u);
    EXPECT_EQ(indexCount, 36u);

    // Capacities count floats and indices: 24 floats hold 8 vertices.
    std::vector<float> xyz(24);
    std::vector<uint32_t> indices(36);
    struct Row {
        const char* name;
        bool withXyz, withIndices;
        size_t xyzCapacity, indexCapacity;
        int expected;
    };
    // A copy needs both buffers with room for the whole mesh; one float or one index short returns
    // 1. The exact row runs last, so the buffers hold its copy afterwards.
    const Row rows[] = {
        {"vertex buffer only", true, false, 24, 36, 1},
        {"index buffer only", false, true, 24, 36, 1},
        {"vertex buffer one float too small", true, true, 23, 36, 1},
        {"index buffer one too small", true, true, 24, 35, 1},
        {"exact buffers", true, true, 24, 36, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Reset so each row proves the counts were written again.
        vertexCount = indexCount = 0;
        EXPECT_EQ(kv_renderer_object_mesh(&renderer, 2, row.withXyz ? xyz.data() : nullptr, row.xyzCapacity,
                                          row.withIndices ? indices.data() : nullptr, row.indexCapacity,
                                          &vertexCount, &indexCount),
                  row.expected);
        EXPECT_EQ(vertexCount, 8u) << "counts are written in every case";
        EXPECT_EQ(indexCount, 36u);
    }
    // The copied positions are those of the box from x 4 to 5.
    EXPECT_EQ(xyz, expected.xyz);
    EXPECT_EQ(indices, expected.indices) << "indices count from the object's first vertex";

    // Hidden objects are copied like visible ones.
    ASSERT_EQ(kv_renderer_set_visible(&renderer, 2, 0), 0);
    EXPECT_EQ(
        kv_renderer_object_mesh(&renderer, 2, xyz.data(), 24, indices.data(), 36, &vertexCount, &indexCount),
        0);
}

// --- visible bounds ----------------------------------------------------------------------------------------

TEST(VisibleBounds, UnionOfVisibleObjectsCachedUntilChanged) {
    // visibleBox forms the union of the visible objects' boxes, x 0 to 10 here, and clears
    // boundsDirty; hiding sets it again, and the next query covers box 1 alone.
    KvRenderer renderer(64, 48);
    EXPECT_FALSE(renderer.scene.visibleBounds().has_value());
    ASSERT_EQ(addBox(renderer, 1, 0.0f), 0);
    ASSERT_EQ(addBox(renderer, 2, 9.0f), 0);
    std::optional<FloatBox> box = renderer.scene.visibleBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->min[0], 0.0f);
    EXPECT_EQ(box->max[0], 10.0f);
    EXPECT_FALSE(renderer.scene.boundsDirty());
    ASSERT_EQ(kv_renderer_set_visible(&renderer, 2, 0), 0);
    EXPECT_TRUE(renderer.scene.boundsDirty());
    box = renderer.scene.visibleBox();
    EXPECT_EQ(box->max[0], 1.0f);
    const std::optional<BoundingSphere> sphere = renderer.scene.visibleBounds();
    ASSERT_TRUE(sphere.has_value());
    // The sphere around the unit box has radius half its diagonal, √3 / 2 ≈ 0.866.
    EXPECT_DOUBLE_EQ(sphere->radius, std::sqrt(3.0) / 2.0);
    // Highlights do not touch the bounds.
    ASSERT_EQ(kv_renderer_set_highlighted(&renderer, 1, 1), 0);
    EXPECT_FALSE(renderer.scene.boundsDirty());
}

}  // namespace
}  // namespace kvr::detail
