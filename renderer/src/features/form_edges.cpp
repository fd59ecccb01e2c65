// Planar regions and form edges. Triangles join a region across smooth edges while neighbouring
// normals stay within about 0.5 degrees of each other; a smooth edge between two regions whose
// normals differ by more than about 2 degrees and whose areas differ by a factor of 4 or more is a
// form edge: where a large flat face runs into a narrow curved strip (a knuckle, a rounded flange),
// which the crease test does not see because the fold there is gradual.
#include <algorithm>

#include "analysis_state.h"

namespace kvr::detail::analysis {

namespace {

constexpr double kSameRegionCosine = 0.99996;  // about 0.5 degrees, neighbour to neighbour
constexpr double kFormEdgeCosine = 0.99939;    // about 2 degrees
constexpr double kAreaRatio = 4.0;

}  // namespace

void buildFormEdges(State& s) {
    Features& out = *s.out;
    const std::size_t triangleCount = out.triangleCount();
    std::vector<std::int32_t> region(triangleCount, -1);
    std::vector<double> regionArea;
    std::vector<std::uint32_t> stack;
    for (std::size_t k = 0; k < triangleCount; ++k) {
        if (!(s.area[k] > 0.0) || region[k] >= 0) continue;
        const auto r = static_cast<std::int32_t>(regionArea.size());
        double area = 0.0;
        region[k] = r;
        stack.assign(1, static_cast<std::uint32_t>(k));
        while (!stack.empty()) {
            const std::uint32_t t = stack.back();
            stack.pop_back();
            area += s.area[t];
            for (int slot = 0; slot < 3; ++slot) {
                const std::int32_t u = out.neighbours[3 * std::size_t{t} + slot];
                if (u < 0 || region[u] >= 0 || !(s.area[u] > 0.0)) continue;
                if (dot(s.normal[u], s.normal[t]) >= kSameRegionCosine) {
                    region[u] = r;
                    stack.push_back(static_cast<std::uint32_t>(u));
                }
            }
        }
        regionArea.push_back(area);
    }

    for (std::size_t k = 0; k < triangleCount; ++k) {
        if (region[k] < 0) continue;
        for (std::size_t slot = 0; slot < 3; ++slot) {
            const std::int32_t u = out.neighbours[3 * k + slot];
            if (u <= static_cast<std::int64_t>(k) || region[u] == region[k]) continue;
            if (dot(s.normal[k], s.normal[u]) > kFormEdgeCosine) continue;
            const double a = regionArea[region[k]], b = regionArea[region[u]];
            if (kAreaRatio * std::min(a, b) > std::max(a, b)) continue;
            const float* pa = out.positions.data() + 3 * std::size_t{out.triangles[3 * k + slot]};
            const float* pb = out.positions.data() + 3 * std::size_t{out.triangles[3 * k + (slot + 1) % 3]};
            out.formEdges.push_back({{pa[0], pa[1], pa[2]}, {pb[0], pb[1], pb[2]}});
        }
    }
}

}  // namespace kvr::detail::analysis
