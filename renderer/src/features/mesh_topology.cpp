// Weld and edge table of the feature analysis.
//
// The weld is exact: vertices join only when their coordinates are bit-identical after -0 is turned
// into +0 (an open-addressing hash over the bit patterns). The edge table is walked in ascending
// (lower, higher) welded order, which numbers the feature edges; it is built as a compressed list
// per lower vertex, filled in triangle order and sorted by the higher vertex within each list, so
// the whole build is linear apart from sorting the few edges that share a lower vertex.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "analysis_state.h"

namespace kvr::detail::analysis {

namespace {

// Between 25 and 155 degrees apart (|cos| < cos 25 deg): a fold a person sees as an edge. Opposite
// normals (a sheet folded back onto itself) count as parallel.
constexpr double kCreaseCosine = 0.9063;

std::uint32_t floatBits(float f) {
    // Adding +0 turns -0 into +0 and leaves every other value unchanged.
    const float g = f + 0.0f;
    return std::bit_cast<std::uint32_t>(g);
}

std::uint64_t hashKey(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    std::uint64_t h = (std::uint64_t{x} * 0x9E3779B97F4A7C15ull) ^
                      (std::uint64_t{y} * 0xC2B2AE3D27D4EB4Full) ^ (std::uint64_t{z} * 0x165667B19E3779F9ull);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h;
}

// Maps every vertex to its welded number and appends the welded positions.
void weld(const MeshView& mesh, State& s, std::vector<std::uint32_t>& weldOf) {
    const std::size_t n = mesh.vertexCount;
    weldOf.resize(n);
    std::size_t capacity = 16;
    while (capacity < 2 * n) capacity <<= 1;
    const std::size_t mask = capacity - 1;
    std::vector<std::uint32_t> table(capacity, 0);  // welded number + 1, 0 = empty
    std::vector<std::uint32_t> keys;                // 3 bit patterns per welded vertex
    keys.reserve(3 * n);
    std::vector<float>& positions = s.out->positions;
    positions.reserve(3 * n);

    for (std::size_t i = 0; i < n; ++i) {
        const float* v = mesh.xyz + 3 * i;
        const std::uint32_t kx = floatBits(v[0]), ky = floatBits(v[1]), kz = floatBits(v[2]);
        std::size_t slot = hashKey(kx, ky, kz) & mask;
        for (;;) {
            const std::uint32_t entry = table[slot];
            if (entry == 0) {
                const auto number = static_cast<std::uint32_t>(keys.size() / 3);
                table[slot] = number + 1;
                keys.push_back(kx);
                keys.push_back(ky);
                keys.push_back(kz);
                positions.push_back(std::bit_cast<float>(kx));
                positions.push_back(std::bit_cast<float>(ky));
                positions.push_back(std::bit_cast<float>(kz));
                weldOf[i] = number;
                break;
            }
            const std::uint32_t* k = keys.data() + 3 * (entry - 1);
            if (k[0] == kx && k[1] == ky && k[2] == kz) {
                weldOf[i] = entry - 1;
                break;
            }
            slot = (slot + 1) & mask;
        }
    }

    const std::size_t w = positions.size() / 3;
    s.p.resize(w);
    for (std::size_t i = 0; i < w; ++i) {
        s.p[i] = {positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]};
    }
}

// One use of an edge: the higher welded end and the use's position 3 * triangle + slot.
struct EdgeUse {
    std::uint32_t hi;
    std::uint32_t use;
};

}  // namespace

void buildTopology(const MeshView& mesh, State& s) {
    Features& out = *s.out;
    std::vector<std::uint32_t> weldOf;
    weld(mesh, s, weldOf);
    const std::size_t w = s.p.size();

    const std::size_t triangleCount = mesh.indexCount / 3;
    out.triangles.resize(3 * triangleCount);
    out.neighbours.assign(3 * triangleCount, -1);
    s.normal.resize(triangleCount);
    s.area.resize(triangleCount);

    // Triangles, their normals and the number of edge uses per lower vertex.
    std::vector<std::uint32_t> lowStart(w + 1, 0);
    for (std::size_t k = 0; k < triangleCount; ++k) {
        std::uint32_t t[3];
        for (int c = 0; c < 3; ++c) {
            t[c] = weldOf[mesh.indices[3 * k + c] - mesh.indexBase];
            out.triangles[3 * k + c] = t[c];
        }
        const Vec3 n = cross(s.p[t[1]] - s.p[t[0]], s.p[t[2]] - s.p[t[0]]);
        const double len = length(n);
        // Two equal welded corners make n exactly zero, so a positive length also means three
        // distinct corners.
        if (len > 0.0) {
            s.normal[k] = {n.x / len, n.y / len, n.z / len};
            s.area[k] = len / 2.0;
            for (int c = 0; c < 3; ++c) ++lowStart[std::min(t[c], t[(c + 1) % 3]) + 1];
        } else {
            s.normal[k] = {0.0, 0.0, 0.0};
            s.area[k] = 0.0;
        }
    }
    for (std::size_t v = 0; v < w; ++v) lowStart[v + 1] += lowStart[v];

    // Fill in triangle order; a stable sort by the higher end inside each list then gives the
    // ascending (lower, higher) order with the uses of one edge in triangle order.
    // Every slot is written below; skipping value-initialisation saves a pass over the largest array.
    const std::size_t useCount = lowStart[w];
    std::unique_ptr<EdgeUse[]> uses(new EdgeUse[useCount]);
    {
        std::vector<std::uint32_t> fill(lowStart.begin(), lowStart.end() - 1);
        for (std::size_t k = 0; k < triangleCount; ++k) {
            if (!(s.area[k] > 0.0)) continue;
            for (std::uint32_t c = 0; c < 3; ++c) {
                const std::uint32_t a = out.triangles[3 * k + c], b = out.triangles[3 * k + (c + 1) % 3];
                const std::uint32_t lo = std::min(a, b);
                uses[fill[lo]++] = {std::max(a, b), static_cast<std::uint32_t>(3 * k + c)};
            }
        }
    }
    auto byHigh = [](const EdgeUse& a, const EdgeUse& b) { return a.hi < b.hi; };
    for (std::size_t v = 0; v < w; ++v) {
        EdgeUse* first = uses.get() + lowStart[v];
        EdgeUse* last = uses.get() + lowStart[v + 1];
        const std::size_t n = static_cast<std::size_t>(last - first);
        if (n < 2) continue;
        if (n <= 24) {
            // Insertion sort: stable and fastest for the handful of edges a vertex usually has.
            for (EdgeUse* i = first + 1; i < last; ++i) {
                const EdgeUse x = *i;
                EdgeUse* j = i;
                while (j > first && (j - 1)->hi > x.hi) {
                    *j = *(j - 1);
                    --j;
                }
                *j = x;
            }
        } else {
            std::stable_sort(first, last, byHigh);
        }
    }

    // Walk the edges in key order: feature edges get their numbers, smooth edges link neighbours.
    // Reserving for every edge use costs only address space: untouched pages are never faulted in.
    s.edgeLo.reserve(useCount);
    s.edgeHi.reserve(useCount);
    s.edgeDir.reserve(useCount);
    std::vector<std::uint32_t> degree(w + 1, 0);
    for (std::size_t v = 0; v < w; ++v) {
        std::size_t i = lowStart[v];
        const std::size_t end = lowStart[v + 1];
        while (i < end) {
            std::size_t j = i + 1;
            while (j < end && uses[j].hi == uses[i].hi) ++j;
            const std::size_t count = j - i;
            const Vec3 first = s.normal[uses[i].use / 3];
            bool crease = false;
            for (std::size_t u = i + 1; u < j && !crease; ++u) {
                crease = std::fabs(dot(first, s.normal[uses[u].use / 3])) < kCreaseCosine;
            }
            if (count != 2 || crease) {
                s.edgeLo.push_back(static_cast<std::uint32_t>(v));
                s.edgeHi.push_back(uses[i].hi);
                s.edgeDir.push_back(unit(s.p[uses[i].hi] - s.p[v]));
                ++degree[v + 1];
                ++degree[uses[i].hi + 1];
            } else {
                const std::uint32_t u0 = uses[i].use, u1 = uses[i + 1].use;
                out.neighbours[u0] = static_cast<std::int32_t>(u1 / 3);
                out.neighbours[u1] = static_cast<std::int32_t>(u0 / 3);
            }
            i = j;
        }
    }

    // Per-vertex feature edge lists; filling in ascending edge number keeps "the order added".
    for (std::size_t v = 0; v < w; ++v) degree[v + 1] += degree[v];
    s.vertexEdgeStart = degree;
    s.vertexEdges.resize(degree[w]);
    std::vector<std::uint32_t> fill(degree.begin(), degree.end() - 1);
    for (std::uint32_t e = 0; e < s.edgeLo.size(); ++e) {
        s.vertexEdges[fill[s.edgeLo[e]]++] = e;
        s.vertexEdges[fill[s.edgeHi[e]]++] = e;
    }
}

}  // namespace kvr::detail::analysis
