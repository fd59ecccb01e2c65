// The exact mesh test: the smaller mesh walks its triangles, the larger is searched through its tree
// with each walker triangle's box grown by the best distance so far; pairs that touch (squared
// distance exactly 0) are examined for an edge that passes through the other mesh.
#include <clash_engine/narrow/mesh_distance.h>

#include <cmath>

#include "triangle_plane.h"
#include "vec3.h"

namespace kv::clash {

using namespace detail;

namespace {

// A crossing that lies too close to the crossed triangle's boundary to count at once: it stands
// only if the edge also passes cleanly through every other triangle of that mesh near the point.
struct PendingCrossing {
  Point3 start;
  Point3 end;
  Point3 point;
  const TriMesh* crossed;
};

struct EdgeCrossing {
  Point3 start;
  Point3 end;
  std::optional<Crossing> crossing;
};

// The six edge tests of a touching pair, edges of w against i first, in edge order.
void edge_crossings(const Triangle& w, const Triangle& i, EdgeCrossing (&out)[6]) noexcept {
  const Triangle* owner[2] = {&w, &i};
  const Triangle* target[2] = {&i, &w};
  for (int side = 0; side < 2; ++side) {
    const TrianglePlane plane = triangle_plane(*target[side]);
    for (int e = 0; e < 3; ++e) {
      EdgeCrossing& slot = out[3 * side + e];
      slot.start = owner[side]->corner(e);
      slot.end = owner[side]->corner((e + 1) % 3);
      slot.crossing.reset();
      if (!plane.usable) continue;
      slot.crossing = crossing_at(slot.start, slot.end, plane_distance(plane, *target[side], slot.start),
                                  plane_distance(plane, *target[side], slot.end), *target[side], plane);
    }
  }
}

// Whether every triangle of the crossed mesh near the crossing point is passed through cleanly by
// the edge, with at least one such triangle.
bool confirm(const PendingCrossing& pending, double tolerance) {
  const Point3& x = pending.point;
  if (!std::isfinite(x[0]) || !std::isfinite(x[1]) || !std::isfinite(x[2])) return false;
  // One part in 1e9 of the coordinate magnitude, never less than the tolerance or 1e-9.
  const double r = std::max(tolerance, (std::sqrt(length_sq(x)) + 1.0) * 1e-9);
  const Aabb region{{x[0] - r, x[1] - r, x[2] - r}, {x[0] + r, x[1] + r, x[2] + r}};
  const std::vector<Triangle>& triangles = pending.crossed->triangles();
  bool confirmed = false;
  bool rejected = false;
  pending.crossed->bvh().visit_overlaps(region, [&](std::uint32_t index) {
    const Triangle& t = triangles[index];
    if (distance_sq(x, closest_point_on_triangle(x, t)) > r * r) return true;
    const Point3 n = cross(sub(t.c1, t.c0), sub(t.c2, t.c0));
    const double nn = length_sq(n);
    if (nn == 0.0) return true;
    const double norm = std::sqrt(nn);
    const double sa = dot(n, sub(pending.start, t.c0)) / norm;
    const double sb = dot(n, sub(pending.end, t.c0)) / norm;
    if (std::fabs(sa) <= tolerance || std::fabs(sb) <= tolerance || (sa > 0.0) == (sb > 0.0)) {
      rejected = true;  // the edge only grazes this triangle
      return false;
    }
    confirmed = true;
    return true;
  });
  return confirmed && !rejected;
}

// The crossing checks of a pair (w of the walker W, i of the searched I) at squared distance 0.
// Gives the penetration point, if any.
std::optional<Point3> penetration_at(const Triangle& w, const Triangle& i, const TriMesh& walker,
                                     const TriMesh& searched, double tolerance) {
  EdgeCrossing tests[6];
  edge_crossings(w, i, tests);
  // Clear crossings: both edge ends beyond the tolerance from the plane and the point more than
  // the tolerance inside the triangle.
  for (const EdgeCrossing& test : tests) {
    const auto& c = test.crossing;
    if (c && std::fabs(c->j) > tolerance && c->depth > tolerance && std::fabs(c->k) > tolerance) {
      return c->point;
    }
  }
  // Doubtful crossings: ends clear of the plane but the point near the triangle's boundary.
  // An end within the tolerance of the plane is contact and never pending.
  PendingCrossing pending[6];
  int count = 0;
  for (int k = 0; k < 6; ++k) {
    const auto& c = tests[k].crossing;
    if (c && std::fabs(c->j) > tolerance && std::fabs(c->k) > tolerance && c->depth <= tolerance) {
      pending[count++] = {tests[k].start, tests[k].end, c->point, k < 3 ? &searched : &walker};
    }
  }
  for (int k = 0; k < count; ++k) {
    if (confirm(pending[k], tolerance)) return pending[k].point;
  }
  return std::nullopt;
}

Aabb grown_box(const Triangle& t, double growth) noexcept {
  Aabb box = triangle_box(t);
  if (growth > 0.0 && growth < INFINITY) box = box.grown(growth);
  return box;
}

}  // namespace

NarrowResult mesh_distance(const TriMesh& a, const TriMesh& b, double search, double tolerance) {
  NarrowResult result;
  result.kind = NarrowKind::Beyond;
  const double s = std::isfinite(search) && search > 0.0 ? search : 0.0;
  // Callers pass a finite non-negative tolerance; anything else counts as 0 here, as everywhere in
  // the engine.
  const double t = std::isfinite(tolerance) && tolerance > 0.0 ? tolerance : 0.0;
  if (a.bounds().distance(b.bounds()) > s) return result;

  const bool a_walks = a.triangle_count() <= b.triangle_count();
  const TriMesh& walker = a_walks ? a : b;
  const TriMesh& searched = a_walks ? b : a;
  const std::vector<Triangle>& searched_triangles = searched.triangles();

  double best_sq = INFINITY;
  Point3 best_walker{};
  Point3 best_searched{};
  std::optional<Point3> penetration;
  for (const Triangle& w : walker.triangles()) {
    const double growth = std::min(s, std::sqrt(best_sq));
    searched.bvh().visit_overlaps(grown_box(w, growth), [&](std::uint32_t index) {
      const Triangle& i = searched_triangles[index];
      const TrianglePoints points = triangle_closest_points(w, i);
      if (points.distance_sq < best_sq) {
        best_sq = points.distance_sq;
        best_walker = points.on_first;
        best_searched = points.on_second;
      }
      // Every touching pair is examined, not only a new best one: after the first contact the
      // best stays 0 and a real penetration further on must still be found.
      if (points.distance_sq == 0.0) penetration = penetration_at(w, i, walker, searched, t);
      return !penetration;
    });
    if (penetration) {
      result.distance = 0.0;
      result.point_a = *penetration;
      result.point_b = *penetration;
      result.kind = NarrowKind::Penetrating;
      return result;
    }
  }

  const double best = std::sqrt(best_sq);
  if (s < best) return result;  // includes no candidate at all (best = +inf)
  result.distance = best;
  result.point_a = a_walks ? best_walker : best_searched;
  result.point_b = a_walks ? best_searched : best_walker;
  result.kind = NarrowKind::Separated;
  return result;
}

}  // namespace kv::clash
