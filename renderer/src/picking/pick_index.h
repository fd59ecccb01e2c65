// Bounding-volume hierarchy over the scene's object boxes, so that a pick visits only the objects
// whose boxes its ray enters instead of testing every object of every chunk.
//
// The index only accelerates: a pick through it tests exactly the objects the plain walk over the
// chunks would test, in the same order (ascending entry depth, ties in chunk and entry order), and
// stops at the same point. Node boxes are unions of the float object boxes and are tested with the
// same arithmetic as the object boxes, so a node is never rejected while an object inside it would
// pass (rounding is monotone in the box bounds).
//
// Validity: objects are only ever appended to the scene, except by removal and clearing. Appended
// objects are picked up automatically (kept in a short unindexed tail until the index is rebuilt);
// removal and clearing must call invalidate().
//
// Thread: the renderer's thread.
#pragma once

#include <cstdint>
#include <vector>

namespace kvr::detail {

class SceneState;

// One object box in the index: its place in the scene and its float box.
struct IndexedEntry {
    float min[3];
    float max[3];
    std::uint32_t chunk;
    std::uint32_t entry;
};

struct PickIndexNode {
    float min[3];
    float max[3];
    // Inner node: children at `first` and `first + 1`, count 0. Leaf: entries[first .. first + count).
    std::uint32_t first;
    std::uint32_t count;
};

class PickIndex {
public:
    // Forget everything; the next refresh rebuilds from the scene.
    void invalidate() { valid_ = false; }

    // Brings the index up to date with the scene (rebuilding when invalidated or when the unindexed
    // tail has grown large). Throws std::bad_alloc when memory runs out.
    void refresh(const SceneState& scene);

    const std::vector<PickIndexNode>& nodes() const { return nodes_; }
    const std::vector<IndexedEntry>& entries() const { return entries_; }
    // Objects added since the last rebuild, in scene order.
    const std::vector<IndexedEntry>& tail() const { return tail_; }

private:
    void rebuild(const SceneState& scene);
    void build(std::uint32_t first, std::uint32_t count);

    bool valid_ = false;
    std::vector<PickIndexNode> nodes_;
    std::vector<IndexedEntry> entries_;
    std::vector<IndexedEntry> tail_;
    // Objects of each chunk covered by entries_ and tail_ (removed ones included).
    std::vector<std::uint32_t> coveredPerChunk_;
};

}  // namespace kvr::detail
