/*
 * Validates mesh input: count limits, index bounds, and a bounding box that also rejects
 * non-finite coordinates.
 */
#include "mesh_input.h"

#include <algorithm>
#include <cmath>

namespace kvr::detail {

bool meshCountsValid(std::size_t vertexCount, std::size_t indexCount) {
    // A zero count or an index count of 7 fails; 4 vertices with 6 indices pass.
    return vertexCount != 0 && vertexCount <= kMaxMeshCount && indexCount != 0 && indexCount % 3 == 0 &&
           indexCount <= kMaxMeshCount;
}

bool indicesInRange(const uint32_t* indices, std::size_t indexCount, std::size_t vertexCount) {
    for (std::size_t i = 0; i < indexCount; ++i) {
        // Stops at the first index that names no vertex, such as index 4 with 4 vertices.
        if (indices[i] >= vertexCount) return false;
    }
    return true;
}

std::optional<FloatBox> finiteBox(const float* xyz, std::size_t vertexCount) {
    FloatBox box;
    for (std::size_t v = 0; v < vertexCount; ++v) {
        for (int axis = 0; axis < 3; ++axis) {
            const float value = xyz[3 * v + axis];
            if (!std::isfinite(value)) return std::nullopt;
            // The first vertex seeds the box, so no sentinel values are needed.
            if (v == 0) {
                box.min[axis] = box.max[axis] = value;
            } else {
                box.min[axis] = std::min(box.min[axis], value);
                box.max[axis] = std::max(box.max[axis], value);
            }
        }
    }
    return box;
}

}  // namespace kvr::detail
