// Per-object feature analysis: the edges, corners, circles, smooth patches and form edges of one
// object's triangle mesh, as the snap, the face outline, the view lines and the sight lines read them.
//
// Pure CPU geometry. Every computation runs in double precision from the float positions and the
// results are stored as float. The build compiles without floating-point contraction, so a record is
// bit-identical from run to run; later code compares its points exactly.
//
// Thread: none of these functions keeps global state; a finished `Features` record is immutable and
// may be read by several readers at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kvr::detail {

// One object's mesh as the analysis reads it, borrowed for the duration of the call.
// `xyz` holds 3 floats per vertex; `indices` holds 3 vertex numbers per triangle, counted from
// `indexBase` (a chunk-relative index i names vertex i - indexBase). A trailing partial triangle
// (indexCount not a multiple of 3) is ignored. Every index minus `indexBase` must be below
// `vertexCount` and every coordinate finite; the caller checks that when the mesh is added.
struct MeshView {
    const float* xyz = nullptr;
    std::size_t vertexCount = 0;
    const std::uint32_t* indices = nullptr;
    std::size_t indexCount = 0;
    std::uint32_t indexBase = 0;
};

// A piece of a feature polyline: either a whole polyline collapsed into its chord (`straight` 1)
// or one edge of a bent polyline (`straight` 0). `circle` indexes `Features::circles`, or -1.
struct FeatureSegment {
    float a[3];
    float b[3];
    std::uint8_t straight;
    std::int32_t circle;

    friend bool operator==(const FeatureSegment&, const FeatureSegment&) = default;
};

// A circle fitted to a chain of feature edges (a hole, a rounded rim).
struct FeatureCircle {
    float centre[3];
    float radius;

    friend bool operator==(const FeatureCircle&, const FeatureCircle&) = default;
};

// A border between two planar regions of very different size (a large flat face meeting a
// narrow curved strip), drawn by the sight lines.
struct FormEdge {
    float a[3];
    float b[3];

    friend bool operator==(const FormEdge&, const FormEdge&) = default;
};

// The analysis of one object, in world coordinates of the object's own positions.
//
// Terms: a welded vertex is the set of the object's vertices with bit-identical coordinates (-0 and
// +0 are the same); a feature edge is a welded edge used by a number of triangles other than two, or
// a crease (its triangles' normals between 25 and 155 degrees apart); every other edge is smooth.
struct Features {
    // Feature points, 3 floats each: corner vertices in ascending welded order, then the virtual
    // corners (the sharp corner a fillet replaces) in the order found.
    std::vector<float> points;
    // One per point: index into `circles`, or -1.
    std::vector<std::int32_t> pointCircles;
    // The feature polylines, simplified.
    std::vector<FeatureSegment> segments;
    std::vector<FeatureCircle> circles;
    // Welded vertex positions, 3 floats each, numbered in order of first appearance.
    std::vector<float> positions;
    // Three welded vertex numbers per triangle of the object, in the object's triangle order,
    // degenerate triangles included.
    std::vector<std::uint32_t> triangles;
    // Three per triangle, one per edge slot (slot 0: corners 0-1, slot 1: corners 1-2, slot 2:
    // corners 2-0): the triangle across that edge when the edge is smooth, else -1.
    std::vector<std::int32_t> neighbours;
    std::vector<FormEdge> formEdges;

    std::size_t triangleCount() const { return triangles.size() / 3; }
    std::size_t pointCount() const { return pointCircles.size(); }

    friend bool operator==(const Features&, const Features&) = default;
};

// Builds the record of one object. Never fails: degenerate triangles keep their place in
// `triangles` (with -1 neighbours) and contribute nothing else; an empty mesh gives empty lists.
// Throws std::bad_alloc only when memory runs out.
std::shared_ptr<const Features> analyzeFeatures(const MeshView& mesh);

// unit((p1 - p0) x (p2 - p0)) of triangle `triangle` from the welded positions; (0, 0, 0) for a
// degenerate triangle. `triangle` must be below `features.triangleCount()`.
void triangleNormal(const Features& features, std::size_t triangle, double normal[3]);

// Fits a circle through feature-chain points (3 doubles each, `count` points). Returns false when
// there are fewer than 4 points, the three sample points are (nearly) collinear, or some point
// lies farther than 2 % of the radius (+1e-6) from the circle or its plane.
bool fitCircle(const double* points, std::size_t count, double centre[3], double* radius);

// The dominant face direction of a mesh: triangles are bucketed by their unit normal (opposite
// normals share a bucket, each turned to a non-negative first significant component) and weighted
// by area. Writes the unit normal of the largest bucket and its share of the total area and returns
// true; returns false (outputs untouched) when no triangle has a finite non-zero area. Of two
// buckets with exactly equal area, the one first met in triangle order wins.
bool objectNormal(const MeshView& mesh, float normal[3], float* areaFraction);

}  // namespace kvr::detail
