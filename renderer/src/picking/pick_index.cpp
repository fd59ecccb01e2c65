/*
 * Keeps a bounding-volume hierarchy of object boxes in step with the scene. refresh appends
 * objects added since the last call to an unindexed tail, or calls rebuild, which gathers every
 * unremoved object into entries_ and has build lay the node tree over them. coveredPerChunk_
 * counts the objects seen per chunk, which is how refresh spots both new and vanished objects.
 * build reorders entries_ so each leaf owns a contiguous range.
 */
#include "pick_index.h"

#include <algorithm>

#include "scene_state.h"

namespace kvr::detail {

namespace {

// Ranges of at most this many entries become leaves.
constexpr std::uint32_t kLeafSize = 4;
// Objects appended since the last rebuild are tested one by one until there are this many (or an
// eighth of the indexed ones, whichever is more); then the hierarchy is rebuilt.
constexpr std::size_t kMinTailBeforeRebuild = 1024;

IndexedEntry indexed(const ObjectEntry& entry, std::uint32_t chunk, std::uint32_t number) {
    IndexedEntry e;
    std::copy(entry.bounds.min, entry.bounds.min + 3, e.min);
    std::copy(entry.bounds.max, entry.bounds.max + 3, e.max);
    e.chunk = chunk;
    e.entry = number;
    return e;
}

}  // namespace

void PickIndex::refresh(const SceneState& scene) {
    // Fewer chunks than recorded means chunks vanished; only a full rebuild is consistent then.
    if (!valid_ || scene.chunks.size() < coveredPerChunk_.size()) {
        rebuild(scene);
        return;
    }
    coveredPerChunk_.resize(scene.chunks.size(), 0);
    for (std::uint32_t c = 0; c < scene.chunks.size(); ++c) {
        const std::vector<ObjectEntry>& objects = scene.chunks[c].objects;
        if (objects.size() < coveredPerChunk_[c]) {
            // Objects went away without invalidate(): never trust the index then.
            rebuild(scene);
            return;
        }
        for (std::uint32_t e = coveredPerChunk_[c]; e < objects.size(); ++e) {
            // Removed objects count as covered but are never indexed.
            if (!objects[e].removed) tail_.push_back(indexed(objects[e], c, e));
        }
        coveredPerChunk_[c] = static_cast<std::uint32_t>(objects.size());
    }
    // With 16000 indexed entries the limit is max(1024, 2000) = 2000, so a 2001st tail entry
    // triggers a rebuild.
    if (tail_.size() > std::max(kMinTailBeforeRebuild, entries_.size() / 8)) rebuild(scene);
}

void PickIndex::rebuild(const SceneState& scene) {
    // valid_ stays false until building completes, so an allocation failure leaves the index
    // marked for rebuild.
    valid_ = false;
    entries_.clear();
    tail_.clear();
    nodes_.clear();
    coveredPerChunk_.assign(scene.chunks.size(), 0);
    for (std::uint32_t c = 0; c < scene.chunks.size(); ++c) {
        const std::vector<ObjectEntry>& objects = scene.chunks[c].objects;
        for (std::uint32_t e = 0; e < objects.size(); ++e) {
            if (!objects[e].removed) entries_.push_back(indexed(objects[e], c, e));
        }
        coveredPerChunk_[c] = static_cast<std::uint32_t>(objects.size());
    }
    if (!entries_.empty()) {
        // Reserves room for roughly two nodes per full leaf before build appends child pairs.
        nodes_.reserve(2 * (entries_.size() / kLeafSize + 1));
        nodes_.emplace_back();
        build(0, static_cast<std::uint32_t>(entries_.size()));
    }
    valid_ = true;
}

// Builds top-down from node 0 over entries_[first .. first + count): median split of the box centres
// along their widest axis. Iterative, so that a deep tree cannot exhaust the stack.
void PickIndex::build(std::uint32_t first, std::uint32_t count) {
    struct Task {
        std::uint32_t node, first, count;
    };
    std::vector<Task> tasks{{0, first, count}};
    while (!tasks.empty()) {
        const Task task = tasks.back();
        tasks.pop_back();
        PickIndexNode node;
        float cmin[3], cmax[3];
        for (int a = 0; a < 3; ++a) {
            node.min[a] = entries_[task.first].min[a];
            node.max[a] = entries_[task.first].max[a];
            // Seeded from the first entry, which the loop visits again without changing the
            // result.
            cmin[a] = cmax[a] = node.min[a] + node.max[a];
        }
        for (std::uint32_t i = task.first; i < task.first + task.count; ++i) {
            const IndexedEntry& e = entries_[i];
            for (int a = 0; a < 3; ++a) {
                node.min[a] = std::min(node.min[a], e.min[a]);
                node.max[a] = std::max(node.max[a], e.max[a]);
                // Twice the centre, in float: only compared with each other.
                const float centre = e.min[a] + e.max[a];
                cmin[a] = std::min(cmin[a], centre);
                cmax[a] = std::max(cmax[a], centre);
            }
        }
        // A leaf over its range of entries_, e.g. count 3 from first 8 covers entries 8 to 10.
        if (task.count <= kLeafSize) {
            node.first = task.first;
            node.count = task.count;
            nodes_[task.node] = node;
            continue;
        }
        int axis = 0;
        for (int a = 1; a < 3; ++a) {
            // Splits along the widest spread of doubled centres, subtracted in double; ties keep
            // the lower axis.
            if (double(cmax[a]) - cmin[a] > double(cmax[axis]) - cmin[axis]) axis = a;
        }
        const std::uint32_t half = task.count / 2;
        auto begin = entries_.begin() + task.first;
        // Partial sort puts the half smallest doubled centres first; count 9 gives children of 4
        // and 5 entries.
        std::nth_element(begin, begin + half, begin + task.count,
                         [axis](const IndexedEntry& l, const IndexedEntry& r) {
                             return l.min[axis] + l.max[axis] < r.min[axis] + r.max[axis];
                         });
        // Children come as a pair, so an inner node stores only the left one's number.
        const auto left = static_cast<std::uint32_t>(nodes_.size());
        nodes_.emplace_back();
        nodes_.emplace_back();
        node.first = left;
        node.count = 0;
        nodes_[task.node] = node;
        tasks.push_back({left, task.first, half});
        tasks.push_back({left + 1, task.first + half, task.count - half});
    }
}

}  // namespace kvr::detail
