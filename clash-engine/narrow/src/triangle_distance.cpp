// The triangle routines of the exact test: closest point on a triangle (Ericson, "Real-Time
// Collision Detection", 5.1.5), an edge crossing a triangle, and the closest points of two triangles.
#include <clash_engine/narrow/mesh_distance.h>

#include <algorithm>
#include <cmath>

#include "segment_closest.h"
#include "triangle_plane.h"
#include "vec3.h"

namespace kv::clash {

namespace detail {

TrianglePlane triangle_plane(const Triangle& t) noexcept {
  TrianglePlane plane;
  const Point3 n = cross(sub(t.c1, t.c0), sub(t.c2, t.c0));
  const double nn = length_sq(n);
  if (nn == 0.0) return plane;
  plane.norm = std::sqrt(nn);
  plane.unit = {n[0] / plane.norm, n[1] / plane.norm, n[2] / plane.norm};
  plane.usable = length_sq(sub(t.c1, t.c0)) != 0.0 && length_sq(sub(t.c2, t.c1)) != 0.0 &&
                 length_sq(sub(t.c0, t.c2)) != 0.0;
  return plane;
}

double plane_distance(const TrianglePlane& plane, const Triangle& t, const Point3& p) noexcept {
  return dot(plane.unit, sub(p, t.c0));
}

std::optional<Crossing> crossing_at(const Point3& start, const Point3& end, double j, double k,
                                    const Triangle& t, const TrianglePlane& plane) noexcept {
  // An edge in the plane or parallel to it (j == k), or wholly on one side, does not cross.
  if (!plane.usable || j == k || (j > 0.0 && k > 0.0) || (j < 0.0 && k < 0.0)) return std::nullopt;
  const Point3 x = add(start, scale(sub(end, start), j / (j - k)));
  double depth = 0.0;
  const Point3* corners[3] = {&t.c0, &t.c1, &t.c2};
  for (int e = 0; e < 3; ++e) {
    const Point3& u = *corners[e];
    const Point3& v = *corners[(e + 1) % 3];
    const Point3 edge = sub(v, u);
    const double in_plane = dot(cross(edge, sub(x, u)), plane.unit) / std::sqrt(length_sq(edge));
    if (e == 0 || in_plane < depth) depth = in_plane;
  }
  // sqrt|n| has the dimension of a length, so the allowance scales with the triangle's size.
  if (!(depth >= -1e-12 * std::sqrt(plane.norm))) return std::nullopt;
  return Crossing{x, j, k, depth};
}

}  // namespace detail

using namespace detail;

Point3 closest_point_on_triangle(const Point3& p, const Triangle& t) noexcept {
  const Point3& a = t.c0;
  const Point3& b = t.c1;
  const Point3& c = t.c2;
  const Point3 ab = sub(b, a);
  const Point3 ac = sub(c, a);
  const Point3 ap = sub(p, a);
  const double d1 = dot(ab, ap);
  const double d2 = dot(ac, ap);
  if (d1 <= 0.0 && d2 <= 0.0) return a;

  const Point3 bp = sub(p, b);
  const double d3 = dot(ab, bp);
  const double d4 = dot(ac, bp);
  if (d3 >= 0.0 && d4 <= d3) return b;

  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return add(a, scale(ab, d1 / (d1 - d3)));

  const Point3 cp = sub(p, c);
  const double d5 = dot(ab, cp);
  const double d6 = dot(ac, cp);
  if (d6 >= 0.0 && d5 <= d6) return c;

  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return add(a, scale(ac, d2 / (d2 - d6)));

  const double va = d3 * d6 - d5 * d4;
  if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
    return add(b, scale(sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
  }

  const double denom = va + vb + vc;
  if (denom == 0.0) return a;  // degenerate triangle
  return add(add(a, scale(ab, vb / denom)), scale(ac, vc / denom));
}

std::optional<Crossing> edge_crosses_triangle(const Point3& start, const Point3& end,
                                              const Triangle& t) noexcept {
  const TrianglePlane plane = triangle_plane(t);
  if (plane.norm == 0.0) return std::nullopt;
  return crossing_at(start, end, plane_distance(plane, t, start), plane_distance(plane, t, end), t,
                     plane);
}

namespace {

// First edge of `edges` (in edge order) that crosses `target`; the corner distances are computed
// once and shared by the two edges meeting at each corner.
std::optional<Crossing> first_edge_crossing(const Triangle& edges, const Triangle& target,
                                            const TrianglePlane& plane) noexcept {
  if (!plane.usable) return std::nullopt;
  const double d[3] = {plane_distance(plane, target, edges.c0),
                       plane_distance(plane, target, edges.c1),
                       plane_distance(plane, target, edges.c2)};
  // All corners strictly on one side: no edge can cross.
  if ((d[0] > 0.0 && d[1] > 0.0 && d[2] > 0.0) || (d[0] < 0.0 && d[1] < 0.0 && d[2] < 0.0)) {
    return std::nullopt;
  }
  for (int e = 0; e < 3; ++e) {
    const int f = (e + 1) % 3;
    if (auto hit = crossing_at(edges.corner(e), edges.corner(f), d[e], d[f], target, plane)) {
      return hit;
    }
  }
  return std::nullopt;
}

}  // namespace

namespace {

struct Span {
  Point3 lo;
  Point3 hi;
};

Span span_of(const Point3& p, const Point3& q) noexcept {
  Span b;
  for (int k = 0; k < 3; ++k) {
    b.lo[k] = p[k] < q[k] ? p[k] : q[k];
    b.hi[k] = p[k] < q[k] ? q[k] : p[k];
  }
  return b;
}

Span span_of(const Triangle& t) noexcept {
  Span b = span_of(t.c0, t.c1);
  for (int k = 0; k < 3; ++k) {
    b.lo[k] = t.c2[k] < b.lo[k] ? t.c2[k] : b.lo[k];
    b.hi[k] = t.c2[k] > b.hi[k] ? t.c2[k] : b.hi[k];
  }
  return b;
}

double gap_sq(const Span& p, const Span& q) noexcept {
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double below = q.lo[k] - p.hi[k];
    const double above = p.lo[k] - q.hi[k];
    const double d = below > above ? below : above;
    if (d > 0.0) sum += d * d;
  }
  return sum;
}

double largest_magnitude(const Triangle& t, double m) noexcept {
  for (const Point3* c : {&t.c0, &t.c1, &t.c2}) {
    for (int k = 0; k < 3; ++k) m = std::max(m, std::fabs((*c)[k]));
  }
  return m;
}

}  // namespace

namespace detail {

double rounding_slack(double magnitude) noexcept { return 1e-12 * std::max(1.0, magnitude); }

// The fifteen candidates are evaluated in their fixed order and a candidate replaces the best
// only when strictly closer. A candidate whose bounding boxes already lie farther apart than the
// cutoff (the best so far, or `bound_sq` when that is smaller) plus the rounding slack cannot be
// strictly closer, so it is skipped without changing which candidate wins.
TrianglePoints closest_points_below(const Triangle& first, const TrianglePlane& plane_first,
                                    const Triangle& second, double bound_sq, double slack) noexcept {
  const Span box1 = span_of(first);
  const Span box2 = span_of(second);
  // A crossing point lies on the edge and, up to the crossing test's allowance of 1e-12 x the
  // triangle's size and a few roundings, on the crossed triangle; so boxes farther apart than a
  // hundred rounding slacks cannot give one, and the planes need not be worked out.
  const double touch = 100.0 * slack;
  if (gap_sq(box1, box2) <= touch * touch) {
    const TrianglePlane plane_second = triangle_plane(second);
    if (auto hit = first_edge_crossing(first, second, plane_second)) {
      return {0.0, hit->point, hit->point};
    }
    if (auto hit = first_edge_crossing(second, first, plane_first)) {
      return {0.0, hit->point, hit->point};
    }
  }

  TrianglePoints best{INFINITY, {}, {}};
  double cutoff_sq = INFINITY;  // (sqrt(min(best, bound)) + slack)^2
  auto update_cutoff = [&] {
    const double c = std::min(best.distance_sq, bound_sq);
    if (c < INFINITY) {
      const double r = std::sqrt(c) + slack;
      cutoff_sq = r * r;
    }
  };
  update_cutoff();

  const Point3 d1s[3] = {sub(first.c1, first.c0), sub(first.c2, first.c1), sub(first.c0, first.c2)};
  const Point3 d2s[3] = {sub(second.c1, second.c0), sub(second.c2, second.c1),
                         sub(second.c0, second.c2)};
  const Span edges1[3] = {span_of(first.c0, first.c1), span_of(first.c1, first.c2),
                          span_of(first.c2, first.c0)};
  const Span edges2[3] = {span_of(second.c0, second.c1), span_of(second.c1, second.c2),
                          span_of(second.c2, second.c0)};
  for (int e = 0; e < 3; ++e) {
    for (int f = 0; f < 3; ++f) {
      if (gap_sq(edges1[e], edges2[f]) > cutoff_sq) continue;
      const SegmentPoints s = segment_closest_points(first.corner(e), d1s[e], second.corner(f), d2s[f]);
      const double d = distance_sq(s.on_first, s.on_second);
      if (d < best.distance_sq) {
        best = {d, s.on_first, s.on_second};
        update_cutoff();
      }
    }
  }
  for (int k = 0; k < 3; ++k) {
    const Point3& corner = first.corner(k);
    if (gap_sq(Span{corner, corner}, box2) > cutoff_sq) continue;
    const Point3 q = closest_point_on_triangle(corner, second);
    const double d = distance_sq(corner, q);
    if (d < best.distance_sq) {
      best = {d, corner, q};
      update_cutoff();
    }
  }
  for (int k = 0; k < 3; ++k) {
    const Point3& corner = second.corner(k);
    if (gap_sq(Span{corner, corner}, box1) > cutoff_sq) continue;
    const Point3 p = closest_point_on_triangle(corner, first);
    const double d = distance_sq(p, corner);
    if (d < best.distance_sq) {
      best = {d, p, corner};
      update_cutoff();
    }
  }
  return best;
}

}  // namespace detail

TrianglePoints triangle_closest_points(const Triangle& first, const Triangle& second) noexcept {
  const double slack = rounding_slack(largest_magnitude(second, largest_magnitude(first, 0.0)));
  return closest_points_below(first, triangle_plane(first), second, INFINITY, slack);
}

}  // namespace kv::clash
