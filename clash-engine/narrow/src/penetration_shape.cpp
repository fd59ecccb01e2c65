// Shape of a penetration: where the two meshes touch, measured along each mesh's own long axis.
#include <clash_engine/narrow/penetration_shape.h>

#include <clash_engine/narrow/mesh_distance.h>

#include <cmath>
#include <vector>

#include "vec3.h"

namespace kv::clash {

using namespace detail;

namespace {

struct Elongation {
  std::optional<AxisFrame> frame;
  bool elongated = false;
};

Elongation elongation(const TriMesh& mesh) {
  Elongation e{principal_axis(mesh.triangles()), false};
  if (e.frame) {
    const double len = e.frame->max_along - e.frame->min_along;
    // Long means an extent along the axis at least three times the width: extent 9 with width 3
    // qualifies, width 3.1 does not, and a zero extent never does.
    e.elongated = len > 0.0 && len >= 3.0 * e.frame->width;
  }
  return e;
}

enum class ZoneClass { Middle = 0, OneEnd = 1, Mixed = 2 };

// Where the contact points of an elongated mesh lie along its axis: all in the middle, all within
// one end zone, or anything else.
ZoneClass zone_class(const AxisFrame& frame, const std::vector<Point3>& contacts) {
  const double len = frame.max_along - frame.min_along;
  // Each end zone is a tenth of the length or twice the width, whichever is larger, capped at a
  // third of the length: length 30 and width 2 give min(10, max(3, 4)) = 4.
  const double zone = std::min(len / 3.0, std::max(0.1 * len, 2.0 * frame.width));
  bool any_low = false, any_high = false, any_middle = false;
  for (const Point3& p : contacts) {
    // Measured from the centroid, the same origin as min_along and max_along.
    const double s = dot(sub(p, frame.centroid), frame.axis);
    if (s <= frame.min_along + zone) {
      any_low = true;
    } else if (s >= frame.max_along - zone) {
      any_high = true;
    } else {
      any_middle = true;  // NaN lands here too
    }
  }
  if (!any_low && !any_high) return ZoneClass::Middle;
  // Contacts at both ends, or at an end and in the middle, are Mixed.
  if (!any_middle && (any_low != any_high)) return ZoneClass::OneEnd;
  return ZoneClass::Mixed;
}

double bounds_diagonal(const TriMesh& mesh) {
  const Aabb& b = mesh.bounds();
  return std::sqrt(length_sq(sub(b.max, b.min)));
}

}  // namespace

// Contacts come from each triangle of a paired with the b triangles whose boxes overlap its box,
// kept only at squared distance exactly 0; a's contact points are later classed along a's frame,
// b's along b's.
PenetrationShape penetration_shape(const TriMesh& a, const TriMesh& b, double limit) {
  std::vector<std::uint32_t> candidates;
  std::vector<Point3> contacts_a;
  std::vector<Point3> contacts_b;
  const std::vector<Triangle>& triangles_b = b.triangles();
  for (const Triangle& ta : a.triangles()) {
    b.bvh().query(triangle_box(ta), candidates);
    for (std::uint32_t index : candidates) {
      const TrianglePoints points = triangle_closest_points(ta, triangles_b[index]);
      if (points.distance_sq == 0.0) {
        contacts_a.push_back(points.on_first);
        contacts_b.push_back(points.on_second);
      }
    }
  }
  if (contacts_a.empty()) return PenetrationShape::None;

  const Elongation ea = elongation(a);
  const Elongation eb = elongation(b);
  const ZoneClass class_a = ea.elongated ? zone_class(*ea.frame, contacts_a) : ZoneClass::Middle;
  const ZoneClass class_b = eb.elongated ? zone_class(*eb.frame, contacts_b) : ZoneClass::Middle;

  // A one-end contact on either long mesh gives End; a middle-only contact gives Crossing only
  // when just one of the two meshes is long.
  if (ea.elongated && class_a == ZoneClass::OneEnd) return PenetrationShape::End;
  if (eb.elongated) {
    if (class_b == ZoneClass::OneEnd) return PenetrationShape::End;
    if (class_b == ZoneClass::Middle && !ea.elongated) return PenetrationShape::Crossing;
  } else if (ea.elongated && class_a == ZoneClass::Middle) {
    return PenetrationShape::Crossing;
  }
  // Any other case, including two long meshes without a one-end contact, is Small when the limit
  // exceeds the smaller bounding-box diagonal: diagonals 2 and 5 with limit 3 give Small.
  const double smaller = std::min(bounds_diagonal(a), bounds_diagonal(b));
  return limit > smaller ? PenetrationShape::Small : PenetrationShape::None;
}

}  // namespace kv::clash
