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

// The six edge tests of a touching pair, edges of w against i first, in edge order. Both uses of
// a crossing below need each end of the edge more than the tolerance from the plane, so crossings
// with an end within it are not worked out at all.
int edge_crossings(const Triangle& w, const TrianglePlane& plane_w, const Triangle& i,
                   const TrianglePlane& plane_i, double tolerance, EdgeCrossing (&out)[6]) noexcept {
  const Triangle* owner[2] = {&w, &i};
  const Triangle* target[2] = {&i, &w};
  const TrianglePlane* planes[2] = {&plane_i, &plane_w};
  int found = 0;
  for (int side = 0; side < 2; ++side) {
    const TrianglePlane& plane = *planes[side];
    const Triangle& owner_t = *owner[side];
    if (!plane.usable) {
      for (int e = 0; e < 3; ++e) out[3 * side + e].crossing.reset();
      continue;
    }
    const double d[3] = {plane_distance(plane, *target[side], owner_t.c0),
                         plane_distance(plane, *target[side], owner_t.c1),
                         plane_distance(plane, *target[side], owner_t.c2)};
    for (int e = 0; e < 3; ++e) {
      EdgeCrossing& slot = out[3 * side + e];
      slot.crossing.reset();
      const int f = (e + 1) % 3;
      if (!(std::fabs(d[e]) > tolerance && std::fabs(d[f]) > tolerance)) continue;
      slot.start = owner_t.corner(e);
      slot.end = owner_t.corner(f);
      slot.crossing = crossing_at(slot.start, slot.end, d[e], d[f], *target[side], plane);
      found += slot.crossing.has_value();
    }
  }
  return found;
}

// Whether some edge of `edges` may have both ends more than the tolerance from the plane of
// `target`, decided without the square root and divisions of the unit normal: a corner whose
// distance along the raw normal is clearly within the tolerance (by a margin far above rounding)
// is within it along the unit normal too. When fewer than two corners may lie beyond, no edge can
// matter to the crossing checks, and the plane need not be worked out at all. Coplanar and
// edge-sharing neighbours, the bulk of the pairs between touching meshes, end here.
bool may_cross_beyond(const Triangle& edges, const Triangle& target, double tolerance) noexcept {
  if (!(tolerance > 0.0)) return true;
  const Point3 n = cross(sub(target.c1, target.c0), sub(target.c2, target.c0));
  const double within_sq = tolerance * tolerance * length_sq(n) * (1.0 - 1e-6);
  int beyond = 0;
  for (const Point3* c : {&edges.c0, &edges.c1, &edges.c2}) {
    const double raw = dot(n, sub(*c, target.c0));
    beyond += !(raw * raw < within_sq);
  }
  return beyond >= 2;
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
std::optional<Point3> penetration_at(const Triangle& w, const TrianglePlane& plane_w,
                                     const Triangle& i, const TriMesh& walker,
                                     const TriMesh& searched, double tolerance) {
  EdgeCrossing tests[6];
  const TrianglePlane plane_i =
      may_cross_beyond(w, i, tolerance) ? triangle_plane(i) : TrianglePlane{};
  if (edge_crossings(w, plane_w, i, plane_i, tolerance, tests) == 0) return std::nullopt;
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

// A triangle's raw normal n = (c1 - c0) x (c2 - c0) and the span of its own corners along it
// (measured from c0; zero in exact arithmetic, a few rounding errors in practice). The corners of a
// partner triangle projected on the same n give a separating gap: the two triangles are at least
// gap / |n| apart, whatever rounding did to the direction of n, because any direction bounds the
// distance of two point sets from below.
struct NormalSpan {
  Point3 n{};
  double nn = 0.0;  // |n|^2
  double lo = 0.0;
  double hi = 0.0;
  bool usable = false;  // |n|^2 a normal, finite number: tiny or huge ones give no bound
};

NormalSpan normal_span(const Triangle& t) noexcept {
  NormalSpan span;
  span.n = cross(sub(t.c1, t.c0), sub(t.c2, t.c0));
  span.nn = length_sq(span.n);
  const double p1 = dot(span.n, sub(t.c1, t.c0));
  const double p2 = dot(span.n, sub(t.c2, t.c0));
  span.lo = std::min(0.0, std::min(p1, p2));
  span.hi = std::max(0.0, std::max(p1, p2));
  span.usable = span.nn > 1e-200 && span.nn < 1e200;
  return span;
}

// Whether `partner` lies farther than `limit` from the triangle `t` of `span` along t's normal. The
// errors of the projections are a few units in the last place of the coordinates, far below the
// rounding slack that `limit` carries, so a pair skipped here is farther than the limit as computed.
bool apart_along(const NormalSpan& span, const Triangle& t, const Triangle& partner,
                 double limit_sq) noexcept {
  if (!span.usable) return false;
  const double q0 = dot(span.n, sub(partner.c0, t.c0));
  const double q1 = dot(span.n, sub(partner.c1, t.c0));
  const double q2 = dot(span.n, sub(partner.c2, t.c0));
  const double below = span.lo - std::max(q0, std::max(q1, q2));
  const double above = std::min(q0, std::min(q1, q2)) - span.hi;
  const double gap = below > above ? below : above;
  return gap > 0.0 && gap * gap > limit_sq * span.nn;
}

// Whether the two triangles are farther apart than sqrt(limit_sq) along the normal of either.
bool apart(const NormalSpan& span_w, const Triangle& w, const Triangle& i, double limit_sq) noexcept {
  if (apart_along(span_w, w, i, limit_sq)) return true;
  return apart_along(normal_span(i), i, w, limit_sq);
}

// Square of the Euclidean gap between two boxes (Aabb::distance without the root).
inline double gap_sq(const Aabb& p, const Aabb& q) noexcept {
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double below = q.min[k] - p.max[k];
    const double above = p.min[k] - q.max[k];
    const double d = below > above ? below : above;
    if (d > 0.0) sum += d * d;
  }
  return sum;
}

// Walks the searched tree for one walker triangle in the tree's query order (right child first,
// leaf items in order), over the items whose boxes overlap the walker's box grown by `growth`
// (the growth fixed when the triangle's turn began).
//
// As the best distance shrinks during the walk, the region shrinks with it: a triangle whose box
// lies farther from the walker's box than the best distance (plus `slack`) cannot come closer
// than that best, so it can neither replace the best pair (only a strictly smaller distance does)
// nor touch (distance 0); skipping it leaves the result exactly as the full walk gives it. `slack`
// covers the rounding of the distance routine, so a skipped triangle is farther even as computed.
// Nor does a triangle farther than the search distance matter: it could only become a best that
// is itself beyond the search, which changes neither the growth of later boxes (the smaller of the
// search and the best) nor the outcome (beyond, or some pair within the search that replaces it).
// `visit` gets the limit (squared) that a pair must come within to matter.
template <class Visit>
void walk_candidates(const spatial::Bvh& tree, const Aabb& walker_box, double growth,
                     const double& best_sq, double search, double slack, Visit&& visit) {
  if (tree.empty()) return;
  const spatial::BvhNode* nodes = tree.nodes().data();
  const Aabb* items = tree.items().data();
  const std::uint32_t* order = tree.order().data();

  double region_best_sq = -1.0;
  Aabb region = walker_box;
  double far_sq = INFINITY;  // a box gap whose square exceeds this is farther than the best + slack
  auto refresh = [&] {
    region_best_sq = best_sq;
    double g = growth;
    const double best = std::sqrt(best_sq);
    const double limit = (best < search ? best : search) + slack;
    if (limit < g) g = limit;
    region = g > 0.0 && g < INFINITY ? walker_box.grown(g) : walker_box;
    far_sq = limit * limit;
  };
  refresh();

  spatial::detail::NodeStack stack;
  stack.push(0);
  while (!stack.empty()) {
    if (best_sq != region_best_sq) refresh();
    const spatial::BvhNode& node = nodes[stack.pop()];
    if (!node.bounds.overlaps(region)) continue;
    if (node.kind == spatial::BvhNodeKind::Interior) {
      stack.push(node.left());
      stack.push(node.right());
      continue;
    }
    for (std::uint32_t k = node.first; k < node.first + node.count; ++k) {
      const std::uint32_t item = order[k];
      if (!items[item].overlaps(region)) continue;
      if (gap_sq(walker_box, items[item]) > far_sq) continue;
      if (!visit(item, far_sq)) return;
      if (best_sq != region_best_sq) refresh();
    }
  }
}

double largest_magnitude(const Aabb& a, const Aabb& b) {
  double m = 0.0;
  for (const Aabb* box : {&a, &b}) {
    for (int k = 0; k < 3; ++k) {
      m = std::max(m, std::max(std::fabs(box->min[k]), std::fabs(box->max[k])));
    }
  }
  return m;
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
  const double slack = rounding_slack(largest_magnitude(a.bounds(), b.bounds()));
  for (const Triangle& w : walker.triangles()) {
    const double growth = std::min(s, std::sqrt(best_sq));
    // Worked out at the first candidate that needs it: most walker triangles meet none.
    NormalSpan span_w;
    TrianglePlane plane_w;
    bool plane_known = false;
    bool span_known = false;
    auto visit = [&](std::uint32_t index, double limit_sq) {
      const Triangle& i = searched_triangles[index];
      if (!plane_known) {
        plane_w = triangle_plane(w);
        plane_known = true;
      }
      if (best_sq == 0.0) {
        // Nothing can beat a best of 0 any more, so the distance itself is not needed: the
        // crossing checks run on every candidate. That is the same as running them on the
        // touching ones only, because they find nothing without an edge crossing the other
        // triangle, and such a crossing makes the pair's distance exactly 0. Their own first
        // step already sets aside pairs that lie on each other or apart.
        penetration = penetration_at(w, plane_w, i, walker, searched, t);
        return !penetration;
      }
      if (!span_known) {
        span_w = normal_span(w);
        span_known = true;
      }
      // Farther apart than the limit along a normal: neither closer than the best nor touching.
      if (apart(span_w, w, i, limit_sq)) return true;
      // Only a strictly closer pair within the search, or a touching one, matters here.
      const TrianglePoints points =
          closest_points_below(w, plane_w, i, std::min(best_sq, s * s), slack);
      if (points.distance_sq < best_sq) {
        best_sq = points.distance_sq;
        best_walker = points.on_first;
        best_searched = points.on_second;
      }
      // Every touching pair is examined, not only a new best one: after the first contact the
      // best stays 0 and a real penetration further on must still be found.
      if (points.distance_sq == 0.0) {
        penetration = penetration_at(w, plane_w, i, walker, searched, t);
      }
      return !penetration;
    };
    walk_candidates(searched.bvh(), triangle_box(w), growth, best_sq, s, slack, visit);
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
