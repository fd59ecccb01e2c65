/*
 * Clipping helpers for the line queries: point and segment tests against section planes, clipping
 * to a depth slab about the query plane, and the combined feature-edge test used by sight lines.
 */
#include "lines/segment_clip.h"

#include <cmath>

namespace kvr::detail {

namespace {
// Segments whose projection onto the plane is not longer than this are seen end-on.
constexpr double kMinProjectedLength = 1e-6;

bool nearlyParallel(const SectionPlane& section, const Vec3& queryNormal) {
    // The absolute value treats normals facing opposite ways as parallel too.
    return std::abs(dot(section.normal, queryNormal)) > kParallelPlaneCosine;
}
}  // namespace

bool keptBySectionPlanes(const SectionPlanes& planes, Vec3 p, const Vec3& queryNormal) {
    for (std::size_t i = 0; i < planes.count; ++i) {
        const SectionPlane& section = planes.planes[i];
        // A value above the tolerance is on the cut-away side.
        if (!nearlyParallel(section, queryNormal) && section.valueAt(p) > kSectionKeepTolerance) return false;
    }
    return true;
}

bool clipToSectionPlanes(const SectionPlanes& planes, Vec3& p0, Vec3& p1, const Vec3* queryNormal) {
    for (std::size_t i = 0; i < planes.count; ++i) {
        const SectionPlane& section = planes.planes[i];
        if (queryNormal != nullptr && nearlyParallel(section, *queryNormal)) continue;
        const double e0 = section.valueAt(p0), e1 = section.valueAt(p1);
        const bool out0 = e0 > kSectionKeepTolerance, out1 = e1 > kSectionKeepTolerance;
        if (out0 && out1) return false;
        if (out0) {
            // Moves the outside end to where the section value is zero; with e0 = 3 and e1 = -1
            // the factor is 0.75. Later planes see the ends already moved.
            p0 = p0 + (p1 - p0) * (e0 / (e0 - e1));
        } else if (out1) {
            p1 = p0 + (p1 - p0) * (e0 / (e0 - e1));
        }
    }
    return true;
}

void clipToSlab(const QueryPlane& plane, double lower, double upper, Vec3& p0, Vec3& p1) {
    // Lower bound: both tests use the distances from before the move; p1 moves from the moved p0.
    double s0 = plane.distance(p0), s1 = plane.distance(p1);
    bool move0 = s0 < lower, move1 = s1 < lower;
    if (move0) p0 = p0 + (p1 - p0) * ((lower - s0) / (s1 - s0));
    // p0 may have moved, so its distance is taken again; s1 still holds because p1 has not moved
    // yet. With s0 = -2, s1 = 2 and lower = -1, p0 moves a quarter of the way and lands at s = -1.
    s0 = plane.distance(p0);
    if (move1) p1 = p0 + (p1 - p0) * ((lower - s0) / (s1 - s0));
    // Upper bound, from fresh distances.
    s0 = plane.distance(p0);
    s1 = plane.distance(p1);
    move0 = s0 > upper;
    move1 = s1 > upper;
    if (move0) p0 = p0 + (p1 - p0) * ((upper - s0) / (s1 - s0));
    s0 = plane.distance(p0);
    if (move1) p1 = p0 + (p1 - p0) * ((upper - s0) / (s1 - s0));
}

double projectedLength(const QueryPlane& plane, Vec3 p0, Vec3 p1) {
    const Vec3 d = p1 - p0;
    // Removes the component of the direction along the unit normal; what remains is the in-plane
    // length.
    return length(d - plane.normal * dot(plane.normal, d));
}

bool clipFeatureEdge(const QueryPlane& plane, const SectionPlanes& sectionPlanes, double lower, double upper,
                     Vec3& p0, Vec3& p1) {
    const double s0 = plane.distance(p0), s1 = plane.distance(p1);
    // Segments wholly below or wholly above the slab are dropped here, the precondition clipToSlab
    // relies on.
    if ((s0 < lower && s1 < lower) || (s0 > upper && s1 > upper)) return false;
    clipToSlab(plane, lower, upper, p0, p1);
    // Seen end-on after slab clipping, the segment projects to almost a point on the plane and is
    // dropped.
    if (!(projectedLength(plane, p0, p1) > kMinProjectedLength)) return false;
    return clipToSectionPlanes(sectionPlanes, p0, p1, &plane.normal);
}

}  // namespace kvr::detail
