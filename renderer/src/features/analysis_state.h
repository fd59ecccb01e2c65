// Working state of one feature analysis, shared by its stages and dropped when the analysis ends.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "features.h"
#include "vec3.h"

namespace kvr::detail::analysis {

// The renderer's double-precision vector; named here too so the analysis stages can spell it
// analysis::Vec3.
using detail::cross;
using detail::dot;
using detail::length;
using detail::Vec3;

inline Vec3 unit(Vec3 a) {
    return a / length(a);
}

struct State {
    Features* out = nullptr;

    // Welded positions widened to double, one per welded vertex.
    std::vector<Vec3> p;
    // Per triangle: unit normal (zero when degenerate) and area (0 when degenerate).
    std::vector<Vec3> normal;
    std::vector<double> area;

    // Feature edges as (lower, higher) welded numbers, in ascending key order.
    std::vector<std::uint32_t> edgeLo, edgeHi;
    // unit(p[hi] - p[lo]) per feature edge. The reverse direction is its exact negation (IEEE
    // subtraction and division are sign-symmetric), so it is computed once per edge.
    std::vector<Vec3> edgeDir;
    // Feature edges of each welded vertex in the order added (ascending edge number), compressed:
    // the edges of vertex v are vertexEdges[vertexEdgeStart[v] .. vertexEdgeStart[v + 1]).
    std::vector<std::uint32_t> vertexEdgeStart;
    std::vector<std::uint32_t> vertexEdges;

    // Per welded vertex flags.
    std::vector<std::uint8_t> corner;      // corner vertex by degree and turn (transitions added later)
    std::vector<std::uint8_t> transition;  // straight run meets tessellated arc
    std::vector<std::uint32_t> lineSide, arcSide;  // of transition vertices

    std::vector<std::int32_t> edgeCircle;  // per feature edge, -1 initially
    std::vector<Vec3> virtualCorners;

    std::uint32_t degree(std::uint32_t v) const { return vertexEdgeStart[v + 1] - vertexEdgeStart[v]; }
    std::uint32_t vertexEdge(std::uint32_t v, std::uint32_t k) const {
        return vertexEdges[vertexEdgeStart[v] + k];
    }
    std::uint32_t otherEnd(std::uint32_t edge, std::uint32_t v) const {
        return edgeLo[edge] == v ? edgeHi[edge] : edgeLo[edge];
    }
    // Unit direction from v along feature edge `edge` to its other end.
    Vec3 directionAlong(std::uint32_t edge, std::uint32_t v) const {
        const Vec3 d = edgeDir[edge];
        return edgeLo[edge] == v ? d : Vec3{-d.x, -d.y, -d.z};
    }
    bool isChainVertex(std::uint32_t v) const { return !corner[v] && degree(v) == 2; }
    std::size_t welded() const { return p.size(); }
};

// Weld, triangle normals, the edge table walked in ascending key order, feature edges, neighbours.
void buildTopology(const MeshView& mesh, State& s);
// Corners, transition vertices, virtual corners, circles, feature points and polylines.
void buildFeatureLines(State& s);
// Planar regions and the form edges between regions of very different size.
void buildFormEdges(State& s);

}  // namespace kvr::detail::analysis
