#include <measure/measure_geometry.h>
#include <measure/measure_vector.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

using namespace vec;

namespace {

// Three points are collinear when the squared area of their parallelogram is at most this fraction
// of the product of the two squared side lengths (sin² of about 1e-9 radians between the sides).
constexpr double kCollinearRatio = 1e-18;
// They are collinear too when the middle point lies closer to the chord of the other two than
// kCollinearMm, or than kCollinearPerChord of the chord's length when that is more. Snapped points
// carry the renderer's single-precision rounding (about 0.008 mm at 100 m from the origin), so taps
// along a straight edge are rarely exactly in line; without this they would read as an arc of a
// radius of hundreds of kilometres.
constexpr double kCollinearMm = 0.01;
constexpr double kCollinearPerChord = 1e-5;
// An edge wedge's arm shorter than this (the tap lies on the other line) points along the edge
// instead.
constexpr double kEdgeArmMinMm = 1e-6;
// A face wedge's arm shorter than this (the tap lies on the intersection line) lies in the face,
// perpendicular to the intersection line.
constexpr double kFaceArmMinMm = 1e-9;
// When the lines or planes meet more than this many tap spacings away, the wedge is drawn between
// the taps with arms of kNearReachFactor tap spacings, so it stays near what the user picked.
constexpr double kFarMeetFactor = 6.0;
constexpr double kNearReachFactor = 0.6;
// Arm lengths when the taps give none: an edge wedge whose taps sit on the vertex, a face wedge
// whose taps sit on the intersection line.
constexpr double kEdgeDefaultReachMm = 100.0;
constexpr double kFaceDefaultReachMm = 1.0;

// Acute angle between two unit vectors, degrees 0 to 90; NaN for non-finite input.
double acuteDegrees(const Vec3d& x, const Vec3d& y) {
    const double cosine = std::abs(dot(x, y));
    return vec::degrees(std::acos(std::isnan(cosine) ? cosine : std::clamp(cosine, 0.0, 1.0)));
}

// sin²(kParallelDegrees): 1 - (d1·d2)² at or below this means parallel within that angle.
double parallelSineSquared() {
    const double s = std::sin(kParallelDegrees * std::numbers::pi / 180.0);
    return s * s;
}

// A NaN angle counts as not parallel, so its points (also NaN) show the failure rather than hide it.
bool parallel(double angleDegrees) {
    return angleDegrees <= kParallelDegrees;
}

Vec3d footOnLine(const Vec3d& q, const Vec3d& linePoint, const Vec3d& direction) {
    return add(linePoint, scale(direction, dot(sub(q, linePoint), direction)));
}

Vec3d footOnPlane(const Vec3d& q, const Vec3d& planePoint, const Vec3d& normal) {
    return sub(q, scale(normal, dot(sub(q, planePoint), normal)));
}

// A line or plane without a direction cannot be used as one; it counts as its point.
EntityKind effectiveKind(const MeasureEntity& entity) {
    return entity.direction() ? entity.kind() : EntityKind::point;
}

Vec3d footOn(const Vec3d& q, const MeasureEntity& entity, EntityKind kind) {
    switch (kind) {
        case EntityKind::point:
            return entity.point();
        case EntityKind::line:
            return footOnLine(q, entity.point(), *entity.direction());
        case EntityKind::plane:
            return footOnPlane(q, entity.point(), *entity.direction());
    }
    return entity.point();
}

struct LinePair {
    Vec3d c1, c2;
};

// Closest points of two infinite lines; q = 1 - (d1·d2)², not 0.
LinePair closestOnLines(const Vec3d& p1, const Vec3d& d1, const Vec3d& p2, const Vec3d& d2, double q) {
    const Vec3d w = sub(p1, p2);
    const double k = dot(d1, d2);
    const double m = dot(d1, w);
    const double e = dot(d2, w);
    return {add(p1, scale(d1, (k * e - m) / q)), add(p2, scale(d2, (e - k * m) / q))};
}

std::array<Vec3d, 3> wedgePoints(const Vec3d& vertex, const Vec3d& arm1, const Vec3d& arm2, double reach) {
    return {add(vertex, scale(arm1, reach / norm(arm1))), vertex,
            add(vertex, scale(arm2, reach / norm(arm2)))};
}

EntityDistance orderedBetween(const MeasureEntity& e1, EntityKind kind1, const MeasureEntity& e2,
                              EntityKind kind2) {
    const Vec3d& p1 = e1.point();
    const Vec3d& p2 = e2.point();
    const EntityDistance toFoot{p1, footOn(p1, e2, kind2), std::nullopt};
    if (kind1 == EntityKind::point) {
        return toFoot;
    }
    const Vec3d& d1 = *e1.direction();
    const Vec3d& d2 = *e2.direction();
    if (kind1 == EntityKind::line && kind2 == EntityKind::line) {
        const double alpha = acuteDegrees(d1, d2);
        if (parallel(alpha)) {
            return toFoot;
        }
        const double k = dot(d1, d2);
        const LinePair closest = closestOnLines(p1, d1, p2, d2, 1.0 - k * k);
        return {closest.c1, closest.c2, alpha};
    }
    if (kind1 == EntityKind::line) {
        const double beta = 90.0 - acuteDegrees(d1, d2);
        if (parallel(beta)) {
            return toFoot;
        }
        const Vec3d pierce = add(p1, scale(d1, dot(sub(p2, p1), d2) / dot(d1, d2)));
        return {pierce, pierce, beta};
    }
    const double gamma = acuteDegrees(d1, d2);
    if (parallel(gamma)) {
        return toFoot;
    }
    // The part of the second normal lying in the first plane leads from p1 to the meeting line.
    const Vec3d s = sub(d2, scale(d1, dot(d2, d1)));
    const Vec3d onBoth = add(p1, scale(s, dot(sub(p2, p1), d2) / dot(s, d2)));
    return {onBoth, onBoth, gamma};
}

}  // namespace

EntityDistance EntityDistance::between(const MeasureEntity& first, const MeasureEntity& second) {
    const EntityKind kind1 = effectiveKind(first);
    const EntityKind kind2 = effectiveKind(second);
    if (kind2 < kind1) {
        EntityDistance swapped = orderedBetween(second, kind2, first, kind1);
        std::swap(swapped.first, swapped.second);
        return swapped;
    }
    return orderedBetween(first, kind1, second, kind2);
}

std::optional<Arc> Arc::through(const Vec3d& a, const Vec3d& b, const Vec3d& c) {
    const Vec3d u = sub(b, a);
    const Vec3d w = sub(c, a);
    const Vec3d n = cross(u, w);
    const double uu = dot(u, u);
    const double ww = dot(w, w);
    const double nn = dot(n, n);
    if (!(uu * ww > 0) || nn <= kCollinearRatio * uu * ww) {
        return std::nullopt;
    }
    // The middle point's distance from the chord's line is |n| / |w|.
    const double tolerance = std::max(kCollinearMm, kCollinearPerChord * std::sqrt(ww));
    if (nn <= tolerance * tolerance * ww) {
        return std::nullopt;
    }
    const Vec3d offset = scale(add(scale(cross(w, n), uu), scale(cross(n, u), ww)), 1.0 / (2.0 * nn));
    Arc arc;
    arc.center = add(a, offset);
    arc.radius = norm(offset);
    // a - center is -offset; using the offset itself keeps u exactly unit far from the origin.
    arc.u = scale(offset, -1.0 / arc.radius);
    arc.v = cross(scale(n, 1.0 / std::sqrt(nn)), arc.u);
    const Vec3d toC = sub(c, arc.center);
    arc.sweep = std::atan2(dot(toC, arc.v), dot(toC, arc.u));
    if (!(arc.sweep > 0)) {
        arc.sweep += 2.0 * std::numbers::pi;
    }
    return arc;
}

Vec3d Arc::pointAt(double t) const {
    const double angle = sweep * t;
    return add(center, add(scale(u, radius * std::cos(angle)), scale(v, radius * std::sin(angle))));
}

std::optional<std::array<Vec3d, 3>> edgeWedge(const MeasureEntity& first, const MeasureEntity& second) {
    if (first.kind() != EntityKind::line || second.kind() != EntityKind::line || !first.direction() ||
        !second.direction()) {
        return std::nullopt;
    }
    const Vec3d& p1 = first.point();
    const Vec3d& p2 = second.point();
    const Vec3d& d1 = *first.direction();
    const Vec3d& d2 = *second.direction();
    const double k = dot(d1, d2);
    const double q = 1.0 - k * k;
    if (q <= parallelSineSquared()) {
        return std::nullopt;
    }
    const LinePair closest = closestOnLines(p1, d1, p2, d2, q);
    const Vec3d toTap1 = sub(p1, closest.c1);
    const Vec3d toTap2 = sub(p2, closest.c2);
    const Vec3d arm1 = norm(toTap1) < kEdgeArmMinMm ? d1 : toTap1;
    const Vec3d arm2 = norm(toTap2) < kEdgeArmMinMm ? d2 : toTap2;
    double reach = std::max(norm(toTap1), norm(toTap2));
    Vec3d vertex = closest.c1;
    const double gap = norm(sub(p1, p2));
    if (gap > 0 && reach > kFarMeetFactor * gap) {
        vertex = scale(add(p1, p2), 0.5);
        reach = kNearReachFactor * gap;
    }
    if (reach < kEdgeArmMinMm) {
        reach = kEdgeDefaultReachMm;
    }
    return wedgePoints(vertex, arm1, arm2, reach);
}

std::optional<std::array<Vec3d, 3>> faceWedge(const MeasureEntity& first, const MeasureEntity& second) {
    if (first.kind() != EntityKind::plane || second.kind() != EntityKind::plane || !first.direction() ||
        !second.direction()) {
        return std::nullopt;
    }
    const Vec3d& p1 = first.point();
    const Vec3d& p2 = second.point();
    const Vec3d& d1 = *first.direction();
    const Vec3d& d2 = *second.direction();
    const double k = dot(d1, d2);
    const double q = 1.0 - k * k;
    if (q <= parallelSineSquared()) {
        return std::nullopt;
    }
    const Vec3d middle = scale(add(p1, p2), 0.5);
    const double s1 = dot(d1, sub(p1, middle));
    const double s2 = dot(d2, sub(p2, middle));
    const Vec3d onBoth = add(middle, add(scale(d1, (s1 - k * s2) / q), scale(d2, (s2 - k * s1) / q)));
    const Vec3d lineDirection = scale(cross(d1, d2), 1.0 / std::sqrt(q));
    const auto armOf = [&](const Vec3d& point, const Vec3d& normal) {
        const Vec3d t = sub(point, onBoth);
        const Vec3d arm = sub(t, scale(lineDirection, dot(t, lineDirection)));
        return norm(arm) < kFaceArmMinMm ? cross(lineDirection, normal) : arm;
    };
    const Vec3d arm1 = armOf(p1, d1);
    const Vec3d arm2 = armOf(p2, d2);
    double reach = std::max(norm(arm1), norm(arm2));
    Vec3d vertex = onBoth;
    const double gap = norm(sub(p1, p2));
    if (gap > 0 && reach > kFarMeetFactor * gap) {
        vertex = middle;
        reach = kNearReachFactor * gap;
    }
    if (!(reach > 0)) {
        reach = kFaceDefaultReachMm;
    }
    return wedgePoints(vertex, arm1, arm2, reach);
}

}  // namespace qv
