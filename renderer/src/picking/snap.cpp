// The snap: the best measuring point near a pixel. The surface under the pixel (or, failing that, under
// a ring probe around it) fixes a depth and a tolerance; then feature points, midpoints of straight
// feature edges and points on feature edges of the objects around the pixel compete in three passes,
// each pass returning as soon as it accepted something. Distances are measured from the snap ray in
// pixels at the point's own depth, expressed in world units at the hit depth.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "picking.h"
#include "picking/pixel_ray.h"
#include "renderer_state.h"

namespace kvr::detail {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Features this far beyond a section plane are hidden by it.
constexpr double kClipMargin = 1e-4;
// A point farther along the snap ray than this fraction of the picked surface's distance lies behind it.
constexpr double kBehindSurface = 0.999999;
// The snap ray and an edge closer to parallel than this (relative) give no nearest point on the ray.
constexpr double kParallelEdge = 1e-12;

// Probes of one ring: the eight pixels at offsets of R, row by row from the top, centre excluded.
constexpr int kRingOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

struct Candidate {
    std::shared_ptr<const Features> features;
    uint32_t id;
    bool picked;
};

struct SnapGeometry {
    Vec3 eye;
    Vec3 forward;
    Vec3 ray;  // unit direction of the snap ray
    Vec3 hitPoint;
    double eyeDistance;
    double pixel;       // one pixel at the hit depth, world units
    double tanHalfFov;  // h
    double height;      // viewport height in pixels
    double nearDistance;
    bool exactHit;

    double rayDistance(const Vec3& p) const {
        const Vec3 v = p - eye;
        const double a = dot(v, ray);
        if (a <= 0.0) return kInfinity;
        if (exactHit && a > eyeDistance * kBehindSurface) return kInfinity;
        const double g = dot(v, forward);
        if (g <= nearDistance) return kInfinity;
        return length(v - a * ray) / (g * 2.0 * tanHalfFov / height) * pixel;
    }
    double distance(const Vec3& p, bool picked) const {
        const double d = rayDistance(p);
        return picked ? std::min(d, length(p - hitPoint)) : d;
    }
};

// The ring of 0.6 radius pixels, rounded. Viewports are at most 16384 pixels wide, so any ring beyond
// kFarRing probes only outside them; clamping first keeps lround in range for the largest float radius
// (above about 1.5e19 pixels it would overflow and give a tiny ring instead).
constexpr double kFarRing = 1 << 20;
long scaledRing(float radius) {
    return std::lround(std::min(0.6 * double(radius), kFarRing));
}

// Runs `visit(dx, dy)` for the eight probes of a ring of radius r that lie inside the viewport, until
// it returns true.
template <class Visit>
bool probeRing(const KvRenderer& renderer, uint32_t x, uint32_t y, long r, Visit&& visit) {
    for (const auto& offset : kRingOffsets) {
        const long dx = offset[0] * r, dy = offset[1] * r;
        const long px = long(x) + dx, py = long(y) + dy;
        if (px < 0 || py < 0 || px >= long(renderer.width) || py >= long(renderer.height)) continue;
        if (visit(dx, dy, uint32_t(px), uint32_t(py))) return true;
    }
    return false;
}

void setFloats(float out[3], const Vec3& v) {
    out[0] = float(v.x);
    out[1] = float(v.y);
    out[2] = float(v.z);
}

void setCircle(SnapResult& result, const Features& features, int32_t circle) {
    if (circle >= 0) {
        const FeatureCircle& c = features.circles[std::size_t(circle)];
        std::copy(c.centre, c.centre + 3, result.circleCentre);
        result.circleRadius = c.radius;
    } else {
        std::fill(result.circleCentre, result.circleCentre + 3, 0.0f);
        result.circleRadius = 0.0f;
    }
}

// Visible parameter range [lo, hi] of segment a + s (b - a) after the section planes; lo > hi when
// nothing of it is visible.
void clipSegment(const SectionPlanes& planes, const Vec3& a, const Vec3& b, double& lo, double& hi) {
    lo = 0.0;
    hi = 1.0;
    for (std::size_t i = 0; i < planes.count && lo <= hi; ++i) {
        const double da = planes.planes[i].valueAt(a);
        const double db = planes.planes[i].valueAt(b);
        const bool aCut = da > kClipMargin, bCut = db > kClipMargin;
        if (aCut && bCut) {
            lo = 2.0;
        } else if (aCut) {
            lo = std::max(lo, da / (da - db));
        } else if (bCut) {
            hi = std::min(hi, da / (da - db));
        }
    }
}

bool pointsPass(const KvRenderer& renderer, const SnapGeometry& g, const std::vector<Candidate>& candidates,
                double tolerance, SnapResult& result) {
    bool accepted = false;
    for (const Candidate& c : candidates) {
        const Features& f = *c.features;
        for (std::size_t i = 0; i < f.pointCount(); ++i) {
            const Vec3 p = widen(f.points.data() + 3 * i);
            if (pointClipped(renderer, p, kClipMargin)) continue;
            const double d = g.distance(p, c.picked);
            if (!(tolerance >= d)) continue;
            tolerance = d;
            accepted = true;
            result.kind = 4;
            result.id = c.id;
            setFloats(result.point, p);
            setCircle(result, f, f.pointCircles[i]);
        }
    }
    return accepted;
}

bool midpointsPass(const KvRenderer& renderer, const SnapGeometry& g,
                   const std::vector<Candidate>& candidates, double tolerance, SnapResult& result) {
    bool accepted = false;
    for (const Candidate& c : candidates) {
        const Features& f = *c.features;
        for (const FeatureSegment& s : f.segments) {
            if (s.straight != 1) continue;
            const Vec3 m = (widen(s.a) + widen(s.b)) / 2.0;
            if (pointClipped(renderer, m, kClipMargin)) continue;
            const double d = g.distance(m, c.picked);
            if (!(tolerance >= d)) continue;
            tolerance = d;
            accepted = true;
            result.kind = 3;
            result.id = c.id;
            setFloats(result.point, m);
            std::copy(s.a, s.a + 3, result.edgeStart);
            std::copy(s.b, s.b + 3, result.edgeEnd);
            setCircle(result, f, s.circle);
        }
    }
    return accepted;
}

void edgesPass(const KvRenderer& renderer, const SnapGeometry& g, const std::vector<Candidate>& candidates,
               double tolerance, SnapResult& result) {
    for (const Candidate& c : candidates) {
        const Features& f = *c.features;
        for (const FeatureSegment& s : f.segments) {
            const Vec3 a = widen(s.a), b = widen(s.b);
            const Vec3 e = b - a;
            const double l = dot(e, e);
            if (l <= 0.0) continue;
            double lo, hi;
            clipSegment(renderer.planes, a, b, lo, hi);
            if (lo > hi) continue;
            // Nearest point to the hit (only for the picked object) and nearest point to the snap ray.
            const double s1 = std::clamp(dot(g.hitPoint - a, e) / l, lo, hi);
            const Vec3 q1 = a + s1 * e;
            const double r = c.picked ? length(q1 - g.hitPoint) : kInfinity;
            const double v = dot(e, g.ray);
            const double den = l - v * v;
            const Vec3 fromEye = a - g.eye;
            const double s2 = den > l * kParallelEdge
                                  ? std::clamp((dot(fromEye, g.ray) * v - dot(fromEye, e)) / den, lo, hi)
                                  : lo;
            const Vec3 q2 = a + s2 * e;
            const double z = g.rayDistance(q2);
            const Vec3 q = r > z ? q2 : q1;
            const double d = r > z ? z : r;
            if (!(tolerance >= d)) continue;
            tolerance = d;
            result.kind = 2;
            result.id = c.id;
            setFloats(result.point, q);
            std::copy(s.a, s.a + 3, result.edgeStart);
            std::copy(s.b, s.b + 3, result.edgeEnd);
            setCircle(result, f, s.circle);
        }
    }
}

}  // namespace

namespace {

SnapResult snapNear(KvRenderer& renderer, uint32_t x, uint32_t y, float radius) {
    SnapResult result{};
    // The surface: under the exact pixel, else under the first ring probe that hits.
    PickHit hit;
    long hitDx = 0, hitDy = 0;
    const bool exactHit = pickRay(renderer, x, y, &hit) != 0;
    if (!exactHit) {
        if (!(radius > 0.0f)) return result;
        const long rings[4] = {2, std::max(3L, scaledRing(radius)), 24, 48};
        bool found = false;
        for (long r : rings) {
            found = probeRing(renderer, x, y, r, [&](long dx, long dy, uint32_t px, uint32_t py) {
                if (pickRay(renderer, px, py, &hit) == 0) return false;
                hitDx = dx;
                hitDy = dy;
                return true;
            });
            if (found) break;
        }
        if (!found) return result;
    }
    result.id = hit.entry->id;
    result.kind = 1;
    setFloats(result.point, hit.point);
    setFloats(result.normal, hit.normal);
    if (!(radius > 0.0f)) return result;

    // Tolerance and snap ray at the hit depth.
    const ViewState& view = renderer.camera.current;
    const PixelRay centre = pixelRay(view, renderer.width, renderer.height, x, y);
    SnapGeometry g;
    g.eye = centre.origin;
    g.forward = centre.forward;
    g.hitPoint = hit.point;
    g.exactHit = exactHit;
    g.nearDistance = renderer.camera.clip.nearDistance;
    g.tanHalfFov = centre.tanHalfFov;
    g.height = double(renderer.height);
    g.pixel = g.tanHalfFov * 2.0 * hit.t / g.height;
    g.eyeDistance = length(hit.point - g.eye);
    const Vec3 underPixel =
        hit.point - double(hitDx) * g.pixel * centre.right + double(hitDy) * g.pixel * centre.up;
    const Vec3 toPixel = underPixel - g.eye;
    g.ray = toPixel / length(toPixel);
    const double tolerance = double(radius) * g.pixel;

    // Candidates: the hit object, then the objects under the probes of three rings.
    std::vector<Candidate> candidates;
    candidates.push_back({featuresFor(renderer, *hit.chunk, *hit.entry), hit.entry->id, exactHit});
    const long rings[3] = {std::max(2L, scaledRing(radius)), 24, 48};
    for (long r : rings) {
        probeRing(renderer, x, y, r, [&](long, long, uint32_t px, uint32_t py) {
            PickHit probe;
            const uint32_t id = pickRay(renderer, px, py, &probe);
            if (id == 0) return false;
            const bool known = std::any_of(candidates.begin(), candidates.end(),
                                           [id](const Candidate& c) { return c.id == id; });
            if (!known) candidates.push_back({featuresFor(renderer, *probe.chunk, *probe.entry), id, false});
            return false;
        });
    }

    if (pointsPass(renderer, g, candidates, tolerance, result)) return result;
    if (midpointsPass(renderer, g, candidates, tolerance, result)) return result;
    edgesPass(renderer, g, candidates, tolerance, result);
    // A surface found only by a ring probe is no answer by itself.
    if (!exactHit && result.kind == 1) return SnapResult{};
    return result;
}

}  // namespace

SnapResult computeSnap(KvRenderer& renderer, uint32_t x, uint32_t y, float radius) {
    try {
        return snapNear(renderer, x, y, radius);
    } catch (const std::bad_alloc&) {
        return SnapResult{};  // nothing found rather than an unanswered request
    }
}

}  // namespace kvr::detail
