// Exact mesh test: whether two triangle meshes penetrate each other and, if not, how far apart they
// are and where their closest points lie, as long as that distance is within a search distance.
//
// A penetration is a triangle edge of one mesh passing through a triangle of the other by more than
// the tolerance; surfaces that touch, lie on each other or meet within the tolerance are contact
// (distance 0, `Separated`). All calls are pure functions of their arguments: no state, no
// allocation beyond the call, safe to call from several threads at once. Units are the caller's.
#pragma once

#include <cstdint>
#include <optional>

#include <clash_engine/narrow/tri_mesh.h>

namespace kv::clash {

enum class NarrowKind : std::uint8_t {
  Separated = 0,    // no penetration; distance <= search; distance and both points set
  Penetrating = 1,  // distance 0; both points are the same crossing point
  Beyond = 2,       // farther apart than the search distance; only `kind` carries meaning
};

struct NarrowResult {
  double distance = 0.0;
  Point3 point_a{};  // on the first mesh (the crossing point for a penetration)
  Point3 point_b{};  // on the second mesh (the crossing point again for a penetration)
  NarrowKind kind = NarrowKind::Separated;
};

// search: any value; NaN, infinite, zero or negative acts as 0 (only touching or penetrating meshes
// give anything but `Beyond`). tolerance: finite and not negative (callers check it). The mesh with
// fewer triangles walks and the other is searched through its tree; `point_a` lies on `a` and
// `point_b` on `b` whichever mesh walked.
NarrowResult mesh_distance(const TriMesh& a, const TriMesh& b, double search, double tolerance);

struct TrianglePoints {
  double distance_sq = 0.0;
  Point3 on_first{};
  Point3 on_second{};
};

// Closest points of two triangles. An edge of one passing through the other (no tolerance) gives
// squared distance 0 at the crossing point.
TrianglePoints triangle_closest_points(const Triangle& first, const Triangle& second) noexcept;

// Closest point of triangle t to p. A triangle with all corners equal gives that corner.
Point3 closest_point_on_triangle(const Point3& p, const Triangle& t) noexcept;

struct Crossing {
  Point3 point{};      // where the edge meets the triangle's plane
  double j = 0.0;      // signed distance of the edge's start from the plane (normal side positive)
  double k = 0.0;      // signed distance of the edge's end from the plane
  double depth = 0.0;  // smallest in-plane distance from the point to the triangle's edge lines,
                       // positive inside
};

// Whether the edge start -> end passes through triangle t. None for a degenerate triangle (zero
// normal or a zero-length edge), for an edge parallel to or lying in the plane, for an edge wholly on
// one side, and for a crossing point outside the triangle by more than 1e-12 x sqrt|normal|.
std::optional<Crossing> edge_crosses_triangle(const Point3& start, const Point3& end,
                                              const Triangle& t) noexcept;

}  // namespace kv::clash
