// The plane of a triangle as the crossing test uses it, computed once per triangle so that the three
// edges tested against it (and the corners of a partner triangle) share one normal.
#pragma once

#include <optional>

#include <clash_engine/narrow/mesh_distance.h>

namespace kv::clash::detail {

struct TrianglePlane {
  Point3 unit{};      // unit normal n / |n|, n = (c1 - c0) x (c2 - c0)
  double norm = 0.0;  // |n|
  bool usable = false;  // |n|^2 > 0 and no edge of squared length 0: only then can it be crossed
};

TrianglePlane triangle_plane(const Triangle& t) noexcept;

// Signed distance of p from the plane through t.c0 (positive on the normal's side).
double plane_distance(const TrianglePlane& plane, const Triangle& t, const Point3& p) noexcept;

// The crossing test for an edge whose end distances j and k from a usable plane are known.
std::optional<Crossing> crossing_at(const Point3& start, const Point3& end, double j, double k,
                                    const Triangle& t, const TrianglePlane& plane) noexcept;

// Rounding allowance for distances between points whose coordinates are at most `magnitude` in
// size: far above the error of the few dozen operations behind one distance (about 1e-14 of the
// magnitude), far below any distance that matters.
double rounding_slack(double magnitude) noexcept;

// triangle_closest_points(first, second) with first's plane already known, for callers that only
// need the result when it is closer than `bound_sq` (squared): when it is not, the result may
// instead be some farther candidate (or +infinity). Below the bound it is bit for bit the same.
// `slack` is at least rounding_slack of the largest coordinate of the two triangles.
TrianglePoints closest_points_below(const Triangle& first, const TrianglePlane& plane_first,
                                    const Triangle& second, double bound_sq, double slack) noexcept;

}  // namespace kv::clash::detail
