// An allocation that fails inside kv_renderer_add_mesh leaves the renderer exactly as it was (result 4).
// This program replaces the global allocation functions so that the n-th allocation from a chosen point
// fails once; each test walks n upwards until the add succeeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "box_mesh.h"
#include "renderer_state.h"

namespace {
// Allocations still allowed before one fails; negative: none fails.
long allocationsBeforeFailure = -1;
}  // namespace

void* operator new(std::size_t size) {
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace kvr::detail {
namespace {

using kvtest::BoxMesh;
using kvtest::boxMesh;

constexpr float kBlue[4] = {0.1f, 0.2f, 0.9f, 1.0f};

int addBox(KvRenderer& renderer, uint32_t id, float x) {
    const BoxMesh box = boxMesh({x, 0, 0}, {x + 1, 1, 1});
    return kv_renderer_add_mesh(&renderer, id, box.xyz.data(), box.vertexCount(), box.indices.data(),
                                box.indices.size(), kBlue);
}

// Everything an add may change.
struct SceneSnapshot {
    std::vector<MeshChunk> chunks;
    std::unordered_map<uint32_t, ObjectLocation> idMap;
    std::vector<uint32_t> dirtyChunks;
    bool appendOpen;
    bool boundsDirty;
    bool cameraDirty;

    explicit SceneSnapshot(const KvRenderer& renderer)
        : chunks(renderer.scene.chunks),
          idMap(renderer.scene.idMap),
          dirtyChunks(renderer.scene.dirtyChunks),
          appendOpen(renderer.scene.appendOpen),
          boundsDirty(renderer.scene.boundsDirty()),
          cameraDirty(renderer.camera.cameraDirty) {}

    void expectSameAs(const KvRenderer& renderer) const {
        EXPECT_EQ(renderer.scene.chunks.size(), chunks.size());
        EXPECT_TRUE(renderer.scene.chunks == chunks);
        EXPECT_TRUE(renderer.scene.idMap == idMap);
        EXPECT_EQ(renderer.scene.dirtyChunks, dirtyChunks);
        EXPECT_EQ(renderer.scene.appendOpen, appendOpen);
        EXPECT_EQ(renderer.scene.boundsDirty(), boundsDirty);
        EXPECT_EQ(renderer.camera.cameraDirty, cameraDirty);
    }
};

// Fails the first, second, ... allocation of the add until it succeeds; every failure must leave no trace.
void expectFailedAddsLeaveNoTrace(KvRenderer& renderer, uint32_t id, float x) {
    int failures = 0;
    for (long allowed = 0; allowed < 1000; ++allowed) {
        SCOPED_TRACE(allowed);
        const SceneSnapshot before(renderer);
        const BoxMesh box = boxMesh({x, 0, 0}, {x + 1, 1, 1});
        // Only the add's own allocations may fail.
        allocationsBeforeFailure = allowed;
        const int result = kv_renderer_add_mesh(&renderer, id, box.xyz.data(), box.vertexCount(),
                                                box.indices.data(), box.indices.size(), kBlue);
        const bool failed = allocationsBeforeFailure == -1 && result != 0;
        allocationsBeforeFailure = -1;
        if (result == 0) break;
        ASSERT_TRUE(failed);
        ASSERT_EQ(result, 4);
        before.expectSameAs(renderer);
        ++failures;
    }
    EXPECT_GT(failures, 0) << "no allocation was made, so none could fail";
    ObjectLocation location;
    ASSERT_NE(renderer.scene.findObject(id, &location), nullptr);
    EXPECT_EQ(renderer.scene.chunks[location.chunk].objects[location.entry].id, id);
}

TEST(AddMeshOutOfMemory, FirstObjectOpeningTheFirstChunk) {
    KvRenderer renderer(64, 48);
    renderer.camera.cameraDirty = false;
    expectFailedAddsLeaveNoTrace(renderer, 1, 0.0f);
    EXPECT_EQ(renderer.scene.chunks.size(), 1u);
}

TEST(AddMeshOutOfMemory, AppendingToAnOpenChunk) {
    KvRenderer renderer(64, 48);
    for (uint32_t id = 1; id <= 5; ++id) ASSERT_EQ(addBox(renderer, id, float(id)), 0);
    // As after an upload: nothing queued, so the add must queue again.
    renderer.scene.dirtyChunks.clear();
    renderer.scene.chunks[0].queued = false;
    renderer.scene.visibleBox();
    renderer.camera.cameraDirty = false;
    expectFailedAddsLeaveNoTrace(renderer, 6, 6.0f);
    EXPECT_EQ(renderer.scene.chunks.size(), 1u);
    EXPECT_EQ(renderer.scene.chunks[0].objects.size(), 6u);
}

TEST(AddMeshOutOfMemory, OpeningANewChunkAfterAnEmptiedOne) {
    KvRenderer renderer(64, 48);
    ASSERT_EQ(addBox(renderer, 1, 0.0f), 0);
    ASSERT_EQ(addBox(renderer, 2, 2.0f), 0);
    ASSERT_EQ(kv_renderer_remove_object(&renderer, 1), 0);
    ASSERT_EQ(kv_renderer_remove_object(&renderer, 2), 0);
    ASSERT_FALSE(renderer.scene.appendOpen);
    expectFailedAddsLeaveNoTrace(renderer, 3, 4.0f);
    EXPECT_EQ(renderer.scene.chunks.size(), 2u);
    EXPECT_TRUE(renderer.scene.appendOpen);
}

}  // namespace
}  // namespace kvr::detail
