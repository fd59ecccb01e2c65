// Outline of the smooth patch around one triangle of a `Features` record: the patch spreads across
// every smooth edge (neighbours >= 0) and stops at feature edges; its border edges are chained into
// loops, collinear runs are simplified away and the output is capped at about 4000 points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "features.h"

namespace kvr::detail {

struct PatchOutline {
    // Every triangle of the patch lies within about 2 degrees of parallel to the start triangle
    // (either facing).
    bool planar = false;
    std::vector<float> points;             // x, y, z per output point, loop after loop
    std::vector<std::uint32_t> loopSizes;  // points per loop, in output order
};

// Most points an outline hands out; beyond it every step-th vertex of each loop is kept.
inline constexpr std::size_t kMaxOutlinePoints = 4000;

// The outline of the patch containing triangle `start`, which must be below
// `features.triangleCount()`. Loops come in the order their first border edge was found; a loop
// keeps a vertex where the border turns by more than a small tolerance or turns back, and a loop
// with fewer than 3 kept vertices is dropped.
PatchOutline outlinePatch(const Features& features, std::size_t start);

}  // namespace kvr::detail
