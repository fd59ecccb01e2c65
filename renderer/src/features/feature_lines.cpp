// Feature lines of the analysis: corner vertices, the tangent points where a straight run meets a
// tessellated arc, the virtual corner a fillet replaces, circles fitted to chains of feature edges,
// the feature points and the simplified feature polylines.
#include <algorithm>
#include <limits>

#include "analysis_state.h"

namespace kvr::detail::analysis {

namespace {

// A vertex of two feature edges is a corner when they turn by more than 30 degrees.
constexpr double kCornerStraightness = 0.866;
// A run bends at a chain vertex by at least 1.5 degrees: an arc facet.
constexpr double kArcTurn = 0.0262;
// A run that bends by less than 0.2 degrees is straight.
constexpr double kLineTurn = 0.0035;
// A straight edge much longer than the arc facet beside it also marks the tangent point.
constexpr double kLineToArcLength = 2.5;
// Fillet lines closer to parallel than this (1 - cos^2, about 10 degrees) meet too far away.
constexpr double kMinFilletSine2 = 0.03;
constexpr double kMaxFilletReach = 20.0;
constexpr double kFilletMissRelative = 0.01;
constexpr double kFilletMissAbsolute = 1e-5;
// A circle chain may turn by up to 40 degrees per vertex.
constexpr double kChainStraightness = 0.766;
// Interior polyline vertices this close to the chord (relative to its length, plus an absolute
// floor) let the polyline collapse into its chord.
constexpr double kChordRelative = 2e-4;
constexpr double kChordAbsolute = 2e-5;

double turnAngle(const State& s, std::uint32_t v) {
    // unit(p - pa) . unit(pb - p), with pa and pb the far ends of the first and second edge.
    const Vec3 fromA = s.directionAlong(s.vertexEdge(v, 0), v);
    const double c = -dot(fromA, s.directionAlong(s.vertexEdge(v, 1), v));
    return std::acos(std::clamp(c, -1.0, 1.0));
}

void findCorners(State& s) {
    const std::size_t w = s.welded();
    s.corner.assign(w, 0);
    for (std::uint32_t v = 0; v < w; ++v) {
        const std::uint32_t deg = s.degree(v);
        if (deg == 0) continue;
        if (deg != 2) {
            s.corner[v] = 1;
            continue;
        }
        const Vec3 u1 = s.directionAlong(s.vertexEdge(v, 0), v);
        const Vec3 u2 = s.directionAlong(s.vertexEdge(v, 1), v);
        if (-dot(u1, u2) < kCornerStraightness) s.corner[v] = 1;
    }
}

void findTransitions(State& s) {
    const std::size_t w = s.welded();
    s.transition.assign(w, 0);
    s.lineSide.assign(w, 0);
    s.arcSide.assign(w, 0);
    for (std::uint32_t j = 0; j < w; ++j) {
        if (!s.isChainVertex(j)) continue;
        for (std::uint32_t k = 0; k < 2 && !s.transition[j]; ++k) {
            const std::uint32_t m = s.otherEnd(s.vertexEdge(j, k), j);
            const std::uint32_t n = s.otherEnd(s.vertexEdge(j, 1 - k), j);
            if (!s.isChainVertex(n) || !(turnAngle(s, n) >= kArcTurn)) continue;
            const bool straightBeyond = s.isChainVertex(m) && turnAngle(s, m) < kLineTurn;
            const bool longLine = length(s.p[m] - s.p[j]) > kLineToArcLength * length(s.p[n] - s.p[j]);
            if (straightBeyond || longLine) {
                s.transition[j] = 1;
                s.lineSide[j] = m;
                s.arcSide[j] = n;
            }
        }
    }
}

void findVirtualCorners(State& s) {
    const std::size_t w = s.welded();
    for (std::uint32_t a = 0; a < w; ++a) {
        if (!s.transition[a]) continue;
        // Walk along the arc to the transition vertex at its other end.
        std::uint32_t from = a;
        std::uint32_t at = s.arcSide[a];
        std::size_t steps = 0;
        bool found = false;
        for (;;) {
            if (s.transition[at]) {
                found = true;
                break;
            }
            if (s.corner[at] || s.degree(at) != 2 || steps > w) break;
            const std::uint32_t e0 = s.vertexEdge(at, 0), e1 = s.vertexEdge(at, 1);
            const std::uint32_t next = s.otherEnd(e0, at) == from ? s.otherEnd(e1, at) : s.otherEnd(e0, at);
            from = at;
            at = next;
            ++steps;
        }
        if (!found) continue;
        const std::uint32_t b = at;
        if (s.arcSide[b] != from || !(a < b)) continue;

        const Vec3 dA = unit(s.p[a] - s.p[s.lineSide[a]]);
        const Vec3 dB = unit(s.p[b] - s.p[s.lineSide[b]]);
        const double c = dot(dA, dB);
        const double d = 1.0 - c * c;
        if (d < kMinFilletSine2) continue;
        const Vec3 w0 = s.p[a] - s.p[b];
        const double sA = (c * dot(dB, w0) - dot(dA, w0)) / d;
        const double sB = (dot(dB, w0) - c * dot(dA, w0)) / d;
        const double span = length(s.p[b] - s.p[a]);
        if (!(sA > 0.0 && sB > 0.0) || sA > kMaxFilletReach * span || sB > kMaxFilletReach * span) continue;
        const Vec3 qA = s.p[a] + sA * dA;
        const Vec3 qB = s.p[b] + sB * dB;
        if (length(qA - qB) > kFilletMissRelative * span + kFilletMissAbsolute) continue;
        s.virtualCorners.push_back(0.5 * (qA + qB));
    }
}

// The feature edge that continues a circle chain arriving at x along `arriving`, or -1.
std::int64_t nextChainEdge(const State& s, std::uint32_t x, std::uint32_t arriving) {
    if (s.transition[x]) return -1;
    // Direction of travel: from the arriving edge's far end towards x.
    const Vec3 back = s.directionAlong(arriving, x);
    const Vec3 d{-back.x, -back.y, -back.z};
    std::int64_t best = -1;
    double bestDot = 0.0;
    for (std::uint32_t k = 0; k < s.degree(x); ++k) {
        const std::uint32_t f = s.vertexEdge(x, k);
        if (f == arriving) continue;
        const double c = dot(s.directionAlong(f, x), d);
        if (c > kChainStraightness && (best < 0 || c > bestDot)) {
            best = f;
            bestDot = c;
        }
    }
    return best;
}

void findCircles(State& s) {
    const std::size_t edgeCount = s.edgeLo.size();
    s.edgeCircle.assign(edgeCount, -1);
    std::vector<std::uint8_t> used(edgeCount, 0);
    std::vector<std::uint32_t> chain, vertices, backEdges, backVertices;
    std::vector<double> samples;
    for (std::uint32_t e = 0; e < edgeCount; ++e) {
        if (used[e]) continue;
        used[e] = 1;
        chain.assign(1, e);
        vertices.assign({s.edgeLo[e], s.edgeHi[e]});
        bool closed = false;
        for (std::int64_t f = nextChainEdge(s, vertices.back(), chain.back()); f >= 0;
             f = nextChainEdge(s, vertices.back(), chain.back())) {
            const auto edge = static_cast<std::uint32_t>(f);
            if (edge == chain.front() && chain.size() >= 3) {
                closed = true;
                if (vertices.back() == vertices.front()) vertices.pop_back();
                break;
            }
            if (used[edge]) break;
            used[edge] = 1;
            const std::uint32_t y = s.otherEnd(edge, vertices.back());
            chain.push_back(edge);
            vertices.push_back(y);
        }
        if (!closed) {
            backEdges.clear();
            backVertices.clear();
            std::uint32_t x = vertices.front();
            std::uint32_t arriving = chain.front();
            for (std::int64_t f = nextChainEdge(s, x, arriving); f >= 0 && !used[f];
                 f = nextChainEdge(s, x, arriving)) {
                const auto edge = static_cast<std::uint32_t>(f);
                used[edge] = 1;
                x = s.otherEnd(edge, x);
                arriving = edge;
                backEdges.push_back(edge);
                backVertices.push_back(x);
            }
            if (!backEdges.empty()) {
                chain.insert(chain.begin(), backEdges.rbegin(), backEdges.rend());
                vertices.insert(vertices.begin(), backVertices.rbegin(), backVertices.rend());
            }
        }

        if (vertices.size() < 4) continue;
        samples.resize(3 * vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const Vec3 q = s.p[vertices[i]];
            samples[3 * i] = q.x;
            samples[3 * i + 1] = q.y;
            samples[3 * i + 2] = q.z;
        }
        double centre[3], radius = 0.0;
        if (!fitCircle(samples.data(), vertices.size(), centre, &radius)) continue;
        double chainLength = 0.0;
        for (std::uint32_t edge : chain) chainLength += length(s.p[s.edgeHi[edge]] - s.p[s.edgeLo[edge]]);
        if (radius > chainLength) continue;
        const auto index = static_cast<std::int32_t>(s.out->circles.size());
        for (std::uint32_t edge : chain) s.edgeCircle[edge] = index;
        s.out->circles.push_back(
            {{static_cast<float>(centre[0]), static_cast<float>(centre[1]), static_cast<float>(centre[2])},
             static_cast<float>(radius)});
    }
}

void appendPoint(std::vector<float>& points, Vec3 q) {
    points.push_back(static_cast<float>(q.x));
    points.push_back(static_cast<float>(q.y));
    points.push_back(static_cast<float>(q.z));
}

void emitFeaturePoints(State& s) {
    Features& out = *s.out;
    const std::size_t w = s.welded();
    for (std::uint32_t v = 0; v < w; ++v) {
        if (!s.corner[v]) continue;
        out.points.insert(out.points.end(), out.positions.begin() + 3 * v, out.positions.begin() + 3 * v + 3);
        std::int32_t circle = -1;
        if (!s.transition[v]) {
            for (std::uint32_t k = 0; k < s.degree(v); ++k)
                circle = std::max(circle, s.edgeCircle[s.vertexEdge(v, k)]);
        }
        out.pointCircles.push_back(circle);
    }
    for (const Vec3& q : s.virtualCorners) {
        appendPoint(out.points, q);
        out.pointCircles.push_back(-1);
    }
}

FeatureSegment makeSegment(const State& s, std::uint32_t a, std::uint32_t b, std::uint8_t straight,
                           std::int32_t circle) {
    const float* pa = s.out->positions.data() + 3 * std::size_t{a};
    const float* pb = s.out->positions.data() + 3 * std::size_t{b};
    return {{pa[0], pa[1], pa[2]}, {pb[0], pb[1], pb[2]}, straight, circle};
}

// Follows a polyline from vertex `start` along `edge` through chain vertices, then appends it as
// one chord or as its edges.
void traceFeaturePolyline(State& s, std::vector<std::uint8_t>& used, std::uint32_t start, std::uint32_t edge,
                          std::vector<std::uint32_t>& vertices, std::vector<std::uint32_t>& edges) {
    vertices.assign(1, start);
    edges.clear();
    std::uint32_t at = start;
    for (;;) {
        used[edge] = 1;
        edges.push_back(edge);
        const std::uint32_t x = s.otherEnd(edge, at);
        vertices.push_back(x);
        if (s.corner[x] || x == start) break;
        // Not a corner but on a feature edge: exactly two feature edges.
        const std::uint32_t e0 = s.vertexEdge(x, 0), e1 = s.vertexEdge(x, 1);
        const std::uint32_t next = e0 == edge ? e1 : e0;
        if (used[next]) break;
        edge = next;
        at = x;
    }

    const std::uint32_t first = vertices.front(), last = vertices.back();
    const Vec3 chord = s.p[last] - s.p[first];
    const double m = length(chord);
    bool straight = last != start && m > 0.0;
    if (straight) {
        const double tolerance = m * kChordRelative + kChordAbsolute;
        for (std::size_t i = 1; i + 1 < vertices.size() && straight; ++i) {
            straight = length(cross(s.p[vertices[i]] - s.p[first], chord)) / m <= tolerance;
        }
    }
    if (straight) {
        const std::int32_t circle = edges.size() == 1 ? s.edgeCircle[edges.front()] : -1;
        s.out->segments.push_back(makeSegment(s, first, last, 1, circle));
        return;
    }
    for (std::size_t i = 0; i < edges.size(); ++i) {
        s.out->segments.push_back(makeSegment(s, vertices[i], vertices[i + 1], 0, s.edgeCircle[edges[i]]));
    }
}

void tracePolylines(State& s) {
    const std::size_t w = s.welded();
    std::vector<std::uint8_t> used(s.edgeLo.size(), 0);
    std::vector<std::uint32_t> vertices, edges;
    for (std::uint32_t c = 0; c < w; ++c) {
        if (!s.corner[c]) continue;
        for (std::uint32_t k = 0; k < s.degree(c); ++k) {
            const std::uint32_t e = s.vertexEdge(c, k);
            if (!used[e]) traceFeaturePolyline(s, used, c, e, vertices, edges);
        }
    }
    for (std::uint32_t e = 0; e < s.edgeLo.size(); ++e) {
        if (!used[e]) traceFeaturePolyline(s, used, s.edgeLo[e], e, vertices, edges);
    }
}

}  // namespace

void buildFeatureLines(State& s) {
    if (s.edgeLo.empty()) return;
    // Upper bounds: at most one segment per feature edge, one point per vertex plus virtual corners.
    s.out->segments.reserve(s.edgeLo.size());
    findCorners(s);
    findTransitions(s);
    findVirtualCorners(s);
    for (std::size_t v = 0; v < s.welded(); ++v) {
        if (s.transition[v]) s.corner[v] = 1;
    }
    findCircles(s);
    emitFeaturePoints(s);
    tracePolylines(s);
}

}  // namespace kvr::detail::analysis
