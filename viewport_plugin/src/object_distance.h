#pragma once

// The object-distance entry into the clash engine's exact mesh test: closest points of two triangle
// meshes given as flat float arrays (as the renderer hands them out), or their crossing point when
// they penetrate. Units are the caller's (viewport metres here). Keeps no state: render threads of
// several viewports may call it at once.

#include <clash_engine/narrow/mesh_distance.h>

#include <cstddef>
#include <cstdint>

namespace quorvanel {

// Result codes: 0 success (out holds a Separated or Penetrating result), 1 a pointer is null (out
// untouched), 2 the meshes or the result are unusable: no or bad indices, a non-finite used
// coordinate, a bad tolerance, nothing found (out zeroed; never read it then). The counts are numbers
// of vertices and of indices; the buffers are only read during the call.
int32_t mesh_pair_distance(const float* vertices_a, size_t vertex_count_a, const uint32_t* indices_a,
                           size_t index_count_a, const float* vertices_b, size_t vertex_count_b,
                           const uint32_t* indices_b, size_t index_count_b, double tolerance,
                           kv::clash::NarrowResult* out);

}  // namespace quorvanel
