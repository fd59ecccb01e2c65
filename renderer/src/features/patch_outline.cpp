// Smooth patch flood and border loop chaining for the face outline.
#include "patch_outline.h"

#include <algorithm>
#include <cmath>

#include "analysis_state.h"

namespace kvr::detail {

namespace {

using analysis::Vec3;

// |cos| above this (about 2 degrees) over the whole patch counts as planar.
constexpr double kPlanarCosine = 0.9994;
// A border vertex this close to the line through its neighbours (relative to their distance, plus
// an absolute floor) adds nothing to the outline.
constexpr double kStraightRelative = 2e-4;
constexpr double kStraightAbsolute = 2e-5;

struct BorderEdge {
    std::uint32_t a, b;
};

Vec3 positionOf(const Features& f, std::uint32_t v) {
    const float* q = f.positions.data() + 3 * std::size_t{v};
    return {q[0], q[1], q[2]};
}

// Loops of border edges, each a list of welded vertices (the first not repeated at the end).
std::vector<std::vector<std::uint32_t>> chainLoops(const std::vector<BorderEdge>& border) {
    // Border edges touching each vertex, in the order the edges were found: pairs (vertex, edge)
    // sorted stably by vertex.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> touching;
    touching.reserve(2 * border.size());
    for (std::uint32_t i = 0; i < border.size(); ++i) {
        touching.emplace_back(border[i].a, i);
        touching.emplace_back(border[i].b, i);
    }
    std::stable_sort(touching.begin(), touching.end(),
                     [](const auto& l, const auto& r) { return l.first < r.first; });
    const auto edgesAt = [&](std::uint32_t v) {
        auto lo = std::lower_bound(touching.begin(), touching.end(), v,
                                   [](const auto& p, std::uint32_t key) { return p.first < key; });
        auto hi = lo;
        while (hi != touching.end() && hi->first == v) ++hi;
        return std::pair{lo, hi};
    };

    std::vector<std::uint8_t> used(border.size(), 0);
    std::vector<std::vector<std::uint32_t>> loops;
    for (std::uint32_t i = 0; i < border.size(); ++i) {
        if (used[i]) continue;
        used[i] = 1;
        std::vector<std::uint32_t> loop{border[i].a, border[i].b};
        for (;;) {
            const std::uint32_t x = loop.back();
            auto [lo, hi] = edgesAt(x);
            auto next = std::find_if(lo, hi, [&](const auto& p) { return !used[p.second]; });
            if (next == hi) break;
            used[next->second] = 1;
            const BorderEdge& e = border[next->second];
            const std::uint32_t y = e.a == x ? e.b : e.a;
            if (y == loop.front()) break;
            loop.push_back(y);
        }
        loops.push_back(std::move(loop));
    }
    return loops;
}

// The loop's vertices that turn, judged on the loop as traced (removals do not see each other).
std::vector<std::uint32_t> simplify(const Features& f, const std::vector<std::uint32_t>& loop) {
    const std::size_t n = loop.size();
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 prev = positionOf(f, loop[(i + n - 1) % n]);
        const Vec3 v = positionOf(f, loop[i]);
        const Vec3 next = positionOf(f, loop[(i + 1) % n]);
        const Vec3 g = next - prev;
        const double k = analysis::length(g);
        const double deviation =
            k > 0.0 ? analysis::length(analysis::cross(v - prev, g)) / k : analysis::length(v - prev);
        const bool turnsBack = analysis::dot(next - v, v - prev) <= 0.0;
        if (turnsBack || deviation > k * kStraightRelative + kStraightAbsolute) kept.push_back(loop[i]);
    }
    return kept;
}

}  // namespace

PatchOutline outlinePatch(const Features& features, std::size_t start) {
    PatchOutline out;
    const std::size_t triangleCount = features.triangleCount();
    std::vector<std::uint8_t> visited(triangleCount, 0);
    std::vector<std::uint32_t> stack{static_cast<std::uint32_t>(start)};
    std::vector<BorderEdge> border;
    double n0[3];
    triangleNormal(features, start, n0);
    visited[start] = 1;
    double flattest = 1.0;
    while (!stack.empty()) {
        const std::uint32_t f = stack.back();
        stack.pop_back();
        double n[3];
        triangleNormal(features, f, n);
        flattest = std::min(flattest, std::fabs(n0[0] * n[0] + n0[1] * n[1] + n0[2] * n[2]));
        for (std::size_t slot = 0; slot < 3; ++slot) {
            const std::int32_t u = features.neighbours[3 * std::size_t{f} + slot];
            if (u < 0) {
                border.push_back({features.triangles[3 * std::size_t{f} + slot],
                                  features.triangles[3 * std::size_t{f} + (slot + 1) % 3]});
            } else if (!visited[u]) {
                visited[u] = 1;
                stack.push_back(static_cast<std::uint32_t>(u));
            }
        }
    }
    out.planar = flattest > kPlanarCosine;

    std::vector<std::vector<std::uint32_t>> kept;
    std::size_t total = 0;
    for (const auto& loop : chainLoops(border)) {
        if (loop.size() < 3) continue;
        std::vector<std::uint32_t> simple = simplify(features, loop);
        if (simple.size() < 3) continue;
        total += simple.size();
        kept.push_back(std::move(simple));
    }
    const std::size_t step = total <= kMaxOutlinePoints ? 1 : total / kMaxOutlinePoints + 1;
    for (const auto& loop : kept) {
        std::uint32_t count = 0;
        for (std::size_t i = 0; i < loop.size(); i += step) {
            const float* q = features.positions.data() + 3 * std::size_t{loop[i]};
            out.points.insert(out.points.end(), q, q + 3);
            ++count;
        }
        out.loopSizes.push_back(count);
    }
    return out;
}

}  // namespace kvr::detail
