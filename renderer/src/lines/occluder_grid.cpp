/*
 * Builds a uniform grid over a rectangle of the query plane and answers whether some projected
 * triangle lies over a point. Each cell lists, in compressed runs, the indices of the triangles
 * whose widened boxes touch it. The constructor first picks a cell size, then fills start_ and
 * entries_ in two passes over the occluders. surfaceAbove walks only the run of the point's cell,
 * interpolates the surface depth from barycentric weights, applies the clearance and band tests,
 * and applies the section planes last. The grid keeps a reference to the occluder vector, so that
 * vector must outlive it unchanged.
 */
#include "lines/occluder_grid.h"

#include <algorithm>
#include <cmath>

#include "lines/segment_clip.h"

namespace kvr::detail {

namespace {

constexpr double kMaxCellsPerSide = 1024.0;
constexpr double kMinCellSize = 0.02;
constexpr std::size_t kMaxCoveredCells = 24'000'000;
constexpr int kCellAttempts = 12;
// Occluder boxes are widened by this on each side when they are entered into cells.
constexpr double kOccluderMargin = 0.001;
// A surface hides a point only when it lies more than this above it (an edge on its own face stays).
constexpr double kHidingClearance = 0.002;
// Hiding surfaces reach at least this far above the plane, whatever the band.
constexpr double kMinOccluderTop = 0.06;
constexpr double kBandSlack = 1e-6;
// Threshold on |c| in surfaceAbove, which is twice the projected triangle's area; thinner
// projections are skipped.
constexpr double kDegenerateArea = 1e-12;
// Inside tests against a projected triangle: a point must lie 0.0005 inside every edge of its own
// object's triangles (so an edge is not hidden by the faces that share it), and may lie 0.0002 outside
// another object's (so that a seam between two triangles does not let an edge show through).
constexpr double kOwnInsideSquared = 2.5e-7;
constexpr double kOtherOutsideSquared = 4e-8;

}  // namespace

PlaneFrame planeFrame(const QueryPlane& plane) {
    // The helper is x unless the normal lies nearly along x, so the cross product never nears
    // zero; u = n × helper normalised and w = n × u are then unit, perpendicular to each other and
    // to n, with u × w = n.
    const Vec3 helper = std::abs(plane.normal.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 c = cross(plane.normal, helper);
    const Vec3 u = c / length(c);
    return {u, cross(plane.normal, u)};
}

OccluderGrid::OccluderGrid(const std::vector<Occluder>& occluders, const Rectangle& rectangle)
    : occluders_(occluders), rect_(rectangle) {
    const double du = rect_.umax - rect_.umin, dw = rect_.wmax - rect_.wmin;
    // The cell size is the largest of four bounds: width over 1024, height over 1024, 0.02, and
    // the side of a square holding the rectangle's area per occluder. For a 10 by 5 rectangle with
    // 200 occluders these are about 0.0098, 0.0049, 0.02 and sqrt(50 / 200) = 0.5, giving 20 by 10
    // cells.
    cell_ = std::max({du / kMaxCellsPerSide, dw / kMaxCellsPerSide, kMinCellSize,
                      std::sqrt(du * dw / std::max<double>(1.0, double(occluders.size())))});
    // Each attempt recomputes the column and row counts before counting, because cellsOf clamps
    // against them; the twelfth attempt is kept even if still over the cap.
    for (int attempt = 0; attempt < kCellAttempts; ++attempt) {
        nu_ = std::max<std::size_t>(1, std::size_t(std::ceil(du / cell_)));
        nw_ = std::max<std::size_t>(1, std::size_t(std::ceil(dw / cell_)));
        std::size_t covered = 0;
        CellRange range;
        for (const Occluder& occluder : occluders) {
            if (cellsOf(occluder, range)) {
                covered += (range.lastColumn - range.firstColumn + 1) * (range.lastRow - range.firstRow + 1);
            }
        }
        if (covered <= kMaxCoveredCells || attempt + 1 == kCellAttempts) break;
        cell_ *= 2.0;
    }

    // Counts per cell, then running sums, then each occluder's index in every cell it covers.
    start_.assign(nu_ * nw_ + 1, 0);
    CellRange range;
    for (const Occluder& occluder : occluders) {
        if (!cellsOf(occluder, range)) continue;
        // Counts go to slot cell + 1 so that after the running sums start_[c] is the first entry
        // of cell c and start_[c + 1] one past its last; an occluder spanning columns 2 to 3 of
        // row 1 with 20 columns raises slots 23 and 24.
        for (std::size_t j = range.firstRow; j <= range.lastRow; ++j) {
            for (std::size_t i = range.firstColumn; i <= range.lastColumn; ++i) ++start_[j * nu_ + i + 1];
        }
    }
    for (std::size_t k = 1; k < start_.size(); ++k) start_[k] += start_[k - 1];
    entries_.resize(start_.back());
    // Write cursors, one per cell, starting at each run's beginning; walking occluders in index
    // order leaves each run in ascending occluder order.
    std::vector<uint32_t> next(start_.begin(), start_.end() - 1);
    for (std::size_t index = 0; index < occluders.size(); ++index) {
        if (!cellsOf(occluders[index], range)) continue;
        for (std::size_t j = range.firstRow; j <= range.lastRow; ++j) {
            for (std::size_t i = range.firstColumn; i <= range.lastColumn; ++i) {
                entries_[next[j * nu_ + i]++] = uint32_t(index);
            }
        }
    }
}

std::size_t OccluderGrid::cellIndex(double coordinate, double origin, std::size_t count) const {
    // Floors the offset in cells and clamps it into 0 to count - 1, so a coordinate at or past the
    // far side lands in the last cell; with cell 0.5 and origin 0, 1.2 gives cell 2 and -0.3 gives
    // cell 0. count must be at least 1.
    return std::size_t(std::clamp(std::floor((coordinate - origin) / cell_), 0.0, double(count - 1)));
}

bool OccluderGrid::cellsOf(const Occluder& occluder, CellRange& range) const {
    const double umin =
        std::min({double(occluder.u[0]), double(occluder.u[1]), double(occluder.u[2])}) - kOccluderMargin;
    const double umax =
        std::max({double(occluder.u[0]), double(occluder.u[1]), double(occluder.u[2])}) + kOccluderMargin;
    const double wmin =
        std::min({double(occluder.w[0]), double(occluder.w[1]), double(occluder.w[2])}) - kOccluderMargin;
    const double wmax =
        std::max({double(occluder.w[0]), double(occluder.w[1]), double(occluder.w[2])}) + kOccluderMargin;
    // A widened box that misses the rectangle is entered in no cell; one overlapping it partly is
    // clamped to the edge cells.
    if (umax < rect_.umin || umin > rect_.umax || wmax < rect_.wmin || wmin > rect_.wmax) return false;
    range.firstColumn = cellIndex(umin, rect_.umin, nu_);
    range.lastColumn = cellIndex(umax, rect_.umin, nu_);
    range.firstRow = cellIndex(wmin, rect_.wmin, nw_);
    range.lastRow = cellIndex(wmax, rect_.wmin, nw_);
    return true;
}

bool OccluderGrid::surfaceAbove(const HidingRule& rule, double pu, double pw, double ps, uint32_t id) const {
    if (entries_.empty()) return false;
    // A point outside the rectangle has no cell and is reported as not hidden.
    if (pu < rect_.umin || pu > rect_.umax || pw < rect_.wmin || pw > rect_.wmax) return false;
    const std::size_t cell = cellIndex(pw, rect_.wmin, nw_) * nu_ + cellIndex(pu, rect_.umin, nu_);
    // Accepted surface depths run up to the larger of 0.06 and rule.above and down to -rule.below,
    // each widened by 1e-6.
    const double top = std::max(kMinOccluderTop, rule.above) + kBandSlack;
    const double bottom = -rule.below - kBandSlack;
    for (uint32_t k = start_[cell]; k < start_[cell + 1]; ++k) {
        const Occluder& o = occluders_[entries_[k]];
        const double u0 = o.u[0], u1 = o.u[1], u2 = o.u[2];
        const double w0 = o.w[0], w1 = o.w[1], w2 = o.w[2];
        // c is twice the signed area of the projected triangle; sigma flips the edge functions of
        // a clockwise triangle so that inside points give positive values for either winding.
        const double c = (w2 - w0) * (u1 - u0) - (u2 - u0) * (w1 - w0);
        if (std::abs(c) <= kDegenerateArea) continue;
        const double sigma = c > 0.0 ? 1.0 : -1.0;
        // e[k] is the edge function of the edge opposite corner k, the point's distance from that
        // edge times the edge's length; for corners (0,0), (1,0), (0,1) and point (0.25, 0.25), c
        // = 1 and e = {0.5, 0.25, 0.25}.
        const double e[3] = {sigma * ((pw - w1) * (u2 - u1) - (pu - u1) * (w2 - w1)),
                             sigma * ((pw - w2) * (u0 - u2) - (pu - u2) * (w0 - w2)),
                             sigma * ((pw - w0) * (u1 - u0) - (pu - u0) * (w1 - w0))};
        const double lengthSquared[3] = {(u2 - u1) * (u2 - u1) + (w2 - w1) * (w2 - w1),
                                         (u0 - u2) * (u0 - u2) + (w0 - w2) * (w0 - w2),
                                         (u1 - u0) * (u1 - u0) + (w1 - w0) * (w1 - w0)};
        const bool own = o.id == id;
        bool inside = true;
        for (int edge = 0; edge < 3 && inside; ++edge) {
            // Comparing e squared with the squared edge length times a constant tests the distance
            // from the edge without a square root: own triangles need more than 0.0005 inside
            // every edge, others may be up to 0.0002 outside one.
            const double squared = e[edge] * e[edge];
            inside = own ? (e[edge] > 0.0 && squared >= lengthSquared[edge] * kOwnInsideSquared)
                         : (e[edge] >= 0.0 || squared <= lengthSquared[edge] * kOtherOutsideSquared);
        }
        if (!inside) continue;
        // The three edge functions sum to |c|, so dividing by it gives barycentric weights; the
        // negated test also rejects NaN.
        const double weight = e[0] + e[1] + e[2];
        if (!(weight > 0.0)) continue;
        // Surface depth at the point, interpolated from the corner depths; in the example above it
        // is 0.5 s0 + 0.25 s1 + 0.25 s2.
        const double depth = (double(o.s[0]) * e[0] + double(o.s[1]) * e[1] + double(o.s[2]) * e[2]) / weight;
        if (!(depth > ps + kHidingClearance) || depth > top || depth < bottom) continue;
        // Rebuilds the 3D surface point from its plane coordinates and depth: u and w are
        // perpendicular to the unit normal, so its distance comes out as (depth - offset) + offset
        // = depth.
        const Vec3 surfacePoint =
            rule.frame.u * pu + rule.frame.w * pw + rule.plane->normal * (depth - rule.plane->offset);
        // Returns at the first occluder that passes; one cut away by a section plane does not end
        // the search.
        if (keptBySectionPlanes(*rule.sectionPlanes, surfacePoint, rule.plane->normal)) return true;
    }
    return false;
}

}  // namespace kvr::detail
