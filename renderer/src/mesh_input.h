// Checks on meshes handed in through the C interface (objects and the helper mesh).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "camera_rig.h"

namespace kvr::detail {

inline constexpr std::size_t kMaxMeshCount = std::numeric_limits<uint32_t>::max();

// True when a vertex count and an index count are usable: both non-zero and at most 4294967295, the
// index count a multiple of 3.
bool meshCountsValid(std::size_t vertexCount, std::size_t indexCount);

// True when every index is smaller than vertexCount.
bool indicesInRange(const uint32_t* indices, std::size_t indexCount, std::size_t vertexCount);

// The box around vertexCount points (three floats each), or nothing when a coordinate is not finite.
std::optional<FloatBox> finiteBox(const float* xyz, std::size_t vertexCount);

}  // namespace kvr::detail
