// The triangles that can hide a sight line, projected onto the query plane, and a uniform grid over the
// plane that lists, per cell, the occluders whose projected box touches it (in collection order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lines/query_plane.h"
#include "section_planes.h"

namespace kvr::detail {

// Axes of the query plane: a point's plane coordinates are (u.p, w.p), its depth s(p).
struct PlaneFrame {
    Vec3 u;
    Vec3 w;
};
PlaneFrame planeFrame(const QueryPlane& plane);

// One triangle that can hide an edge: plane coordinates and depths of its corners, and its object.
struct Occluder {
    float u[3];
    float w[3];
    float s[3];
    uint32_t id;
};

// The test of whether a surface hides a point of a sight-line candidate.
struct HidingRule {
    const QueryPlane* plane;
    PlaneFrame frame;
    const SectionPlanes* sectionPlanes;
    double below;  // the listed objects' band: hiding surfaces lie within [-below, max(0.06, above)]
    double above;
};

class OccluderGrid {
public:
    // Covers the rectangle of the candidates' plane coordinates (each side moved outwards by 0.001) with
    // square cells, no fewer than 0.02 and no more than 1024 along a side, coarsened until the occluders
    // cover at most 24,000,000 cells in all.
    struct Rectangle {
        double umin, umax, wmin, wmax;
    };
    OccluderGrid(const std::vector<Occluder>& occluders, const Rectangle& rectangle);

    bool hasEntries() const { return !entries_.empty(); }

    // True when an occluder hides the point at plane coordinates (pu, pw) and depth ps of object `id`:
    // the point lies inside the occluder's projection (well inside for the object's own triangles, a
    // hair outside allowed for others), the surface there lies more than 0.002 above the point and
    // within the hiding band, and no active section plane (other than ones nearly parallel to the query
    // plane) cuts the surface point away.
    bool surfaceAbove(const HidingRule& rule, double pu, double pw, double ps, uint32_t id) const;

    double cellSize() const { return cell_; }
    std::size_t columns() const { return nu_; }
    std::size_t rows() const { return nw_; }

private:
    struct CellRange {
        std::size_t firstColumn, lastColumn, firstRow, lastRow;
    };
    bool cellsOf(const Occluder& occluder, CellRange& range) const;
    std::size_t cellIndex(double coordinate, double origin, std::size_t count) const;

    const std::vector<Occluder>& occluders_;
    Rectangle rect_;
    double cell_ = 0.0;
    std::size_t nu_ = 1;
    std::size_t nw_ = 1;
    std::vector<uint32_t> start_;    // nu * nw + 1 offsets into entries_; cell (i, j) at j * nu + i
    std::vector<uint32_t> entries_;  // occluder indices, one run per cell
};

}  // namespace kvr::detail
