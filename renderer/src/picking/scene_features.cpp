// Per-object analysis on the scene: the feature records through the renderer's cache, and the object
// normal.
#include "features/features.h"
#include "picking.h"
#include "renderer_state.h"

namespace kvr::detail {

namespace {

// The object's own vertices and its triangles, whose indices count from the chunk's first vertex.
MeshView meshOf(const MeshChunk& chunk, const ObjectEntry& entry) {
    MeshView mesh;
    mesh.xyz = objectPositions(chunk, entry);
    mesh.vertexCount = entry.vertexCount;
    mesh.indices = chunk.indices.data() + entry.firstIndex;
    mesh.indexCount = entry.indexCount;
    mesh.indexBase = entry.firstVertex;
    return mesh;
}

}  // namespace

std::shared_ptr<const Features> featuresFor(KvRenderer& renderer, const MeshChunk& chunk,
                                            const ObjectEntry& entry) {
    return renderer.queries.features.get(entry.id, meshOf(chunk, entry));
}

int objectNormal(KvRenderer& renderer, uint32_t id, float normal[3], float* areaFraction) {
    ObjectLocation location;
    const ObjectEntry* entry = renderer.scene.findObject(id, &location);
    if (entry == nullptr) return int(RendererResult::UnknownId);
    const MeshChunk& chunk = renderer.scene.chunks[location.chunk];
    return detail::objectNormal(meshOf(chunk, *entry), normal, areaFraction) ? int(RendererResult::Ok)
                                                                             : int(RendererResult::UnknownId);
}

}  // namespace kvr::detail
