// Clipping of line-query segments: to the active section planes and to a slab about the query plane.
#pragma once

#include "lines/query_plane.h"
#include "section_planes.h"
#include "vec3.h"

namespace kvr::detail {

// Section planes keep what lies within this distance of their kept side (0.1 mm in scene metres).
inline constexpr double kSectionKeepTolerance = 1e-4;
// Section planes closer to parallel with the query plane than this are not applied to its lines (a cut
// along the drawing plane itself must not remove the drawing).
inline constexpr double kParallelPlaneCosine = 0.999;

// True when no active section plane that is not nearly parallel to the query plane cuts p away (by more
// than 1e-4).
bool keptBySectionPlanes(const SectionPlanes& planes, Vec3 p, const Vec3& queryNormal);

// Clips (p0, p1) against each active section plane in order: an end more than 1e-4 beyond a plane moves
// to p0 + (p1 - p0) e0 / (e0 - e1); false when both ends are beyond one plane (the segment is gone).
// With `queryNormal`, planes nearly parallel to it (|n_s . n| > 0.999) are skipped.
bool clipToSectionPlanes(const SectionPlanes& planes, Vec3& p0, Vec3& p1, const Vec3* queryNormal = nullptr);

// Clips (p0, p1) to lower <= s <= upper about the query plane, the lower bound first; the caller has
// already dropped segments wholly below lower or wholly above upper.
void clipToSlab(const QueryPlane& plane, double lower, double upper, Vec3& p0, Vec3& p1);

// Length of the segment's projection onto the query plane.
double projectedLength(const QueryPlane& plane, Vec3 p0, Vec3 p1);

// What view and sight lines do with a feature edge: drop it when both ends lie below `lower` or both
// above `upper`, clip it to that slab, drop it when it is seen end-on (its projection onto the plane is
// not longer than 1e-6), clip it to the section planes not parallel to the query plane. False when
// nothing is left.
bool clipFeatureEdge(const QueryPlane& plane, const SectionPlanes& sectionPlanes, double lower, double upper,
                     Vec3& p0, Vec3& p1);

}  // namespace kvr::detail
