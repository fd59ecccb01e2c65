#include "object_distance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace quorvanel {
namespace {

// Widens the floats exactly and builds the mesh; the widened copy goes as soon as the mesh is built.
std::optional<kv::clash::TriMesh> BuildMesh(const float* vertices, size_t vertex_count,
                                            const uint32_t* indices, size_t index_count) {
    std::vector<double> positions(vertices, vertices + vertex_count * 3);
    return kv::clash::TriMesh::create(positions, std::span<const uint32_t>(indices, index_count));
}

}  // namespace

int32_t mesh_pair_distance(const float* vertices_a, size_t vertex_count_a, const uint32_t* indices_a,
                           size_t index_count_a, const float* vertices_b, size_t vertex_count_b,
                           const uint32_t* indices_b, size_t index_count_b, double tolerance,
                           kv::clash::NarrowResult* out) {
    if (!vertices_a || !indices_a || !vertices_b || !indices_b || !out) return 1;
    *out = kv::clash::NarrowResult{};
    constexpr size_t kMaxVertices = std::numeric_limits<size_t>::max() / 3;
    if (vertex_count_a > kMaxVertices || vertex_count_b > kMaxVertices) return 2;
    if (!std::isfinite(tolerance) || tolerance < 0) return 2;
    try {
        const auto a = BuildMesh(vertices_a, vertex_count_a, indices_a, index_count_a);
        if (!a) return 2;
        const auto b = BuildMesh(vertices_b, vertex_count_b, indices_b, index_count_b);
        if (!b) return 2;
        // The diagonal of the box around both meshes: no two of their points are farther apart, so the
        // search never cuts the distance off.
        double sum = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const double d = std::max(a->bounds().max[axis], b->bounds().max[axis]) -
                             std::min(a->bounds().min[axis], b->bounds().min[axis]);
            sum += d * d;
        }
        const kv::clash::NarrowResult result = kv::clash::mesh_distance(*a, *b, std::sqrt(sum), tolerance);
        if (result.kind == kv::clash::NarrowKind::Beyond) return 2;
        *out = result;
        return 0;
    } catch (...) {
        // Out of memory while building a mesh: no result.
        return 2;
    }
}

}  // namespace quorvanel
