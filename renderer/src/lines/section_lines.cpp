/*
 * Computes section lines by cutting the triangles of each object taken by line queries with the
 * query plane, clipping every cut to the section planes and handing it to the sink. sectionLines
 * skips chunks with nothing visible, entries not taken, and objects whose box cannot reach the
 * plane, then calls cutTriangle per triangle. cutTriangle uses crossing, which orders each edge's
 * ends so that shared edges give identical points.
 */
#include "lines/section_lines.h"

#include <cmath>
#include <utility>

#include "lines/segment_clip.h"

namespace kvr::detail {

namespace {

// Slack of the per-object box test, so that rounding never drops an object touching the plane.
constexpr double kBoxSlack = 1e-9;

// x first, then y, then z; a tie keeps the first end first.
bool lexicographicallyBefore(const float* p, const float* q) {
    if (p[0] != q[0]) return p[0] < q[0];
    if (p[1] != q[1]) return p[1] < q[1];
    return p[2] < q[2];
}

struct CutVertex {
    const float* position;
    double distance;
};

// Where edge (p, q) crosses the plane, interpolated from its lexicographically smaller end.
Vec3 crossing(CutVertex p, CutVertex q) {
    // Ordering the ends makes the arithmetic independent of which triangle presents the edge and
    // in which direction. One end is at or above zero and the other below, so the denominator is
    // never zero and t lies in 0 to 1; distances -1 and 3 give t = 0.25.
    if (lexicographicallyBefore(q.position, p.position)) std::swap(p, q);
    const double t = p.distance / (p.distance - q.distance);
    const Vec3 a = widen(p.position), b = widen(q.position);
    return a + (b - a) * t;
}

}  // namespace

std::optional<CutSegment> cutTriangle(const QueryPlane& plane, const float* a, const float* b,
                                      const float* c) {
    const CutVertex v[3] = {
        {a, signedDistance(plane, a)}, {b, signedDistance(plane, b)}, {c, signedDistance(plane, c)}};
    const bool above[3] = {v[0].distance >= 0.0, v[1].distance >= 0.0, v[2].distance >= 0.0};
    // When the flags are not all equal, exactly two edges join ends with different flags. A vertex
    // on the plane with the other two below puts both crossings at that vertex, a zero-length cut
    // that sectionLines drops once narrowed.
    if (above[0] == above[1] && above[1] == above[2]) return std::nullopt;
    Vec3 points[2];
    int found = 0;
    for (int edge = 0; edge < 3 && found < 2; ++edge) {
        const int next = (edge + 1) % 3;
        if (above[edge] == above[next]) continue;
        points[found++] = crossing(v[edge], v[next]);
    }
    if (found < 2) return std::nullopt;
    return CutSegment{points[0], points[1]};
}

void sectionLines(const SceneState& scene, const SectionPlanes& sectionPlanes, const QueryPlane& plane,
                  SegmentSink& sink) {
    for (const MeshChunk& chunk : scene.chunks) {
        if (chunk.visibleCount == 0) continue;
        const float* positions = chunk.positions.data();
        for (const ObjectEntry& entry : chunk.objects) {
            if (!takenByLineQueries(entry) || entry.indexCount < 3) continue;
            const BoxDistance box = boxDistance(plane, entry.bounds);
            // The box spans centre ± reach along the normal; it is skipped only when the plane
            // lies outside that span by more than the slack.
            if (std::abs(box.centre) > box.reach + kBoxSlack) continue;
            const uint32_t* indices = chunk.indices.data() + entry.firstIndex;
            // Trailing indices short of a full triangle are ignored.
            for (uint32_t i = 0; i + 2 < entry.indexCount; i += 3) {
                const std::optional<CutSegment> cut = cutTriangle(
                    plane, positions + 3 * std::size_t(indices[i]),
                    positions + 3 * std::size_t(indices[i + 1]), positions + 3 * std::size_t(indices[i + 2]));
                if (!cut) continue;
                Vec3 p0 = cut->start, p1 = cut->end;
                // No query normal is passed, so every active section plane applies here, including
                // ones parallel to the query plane; an end beyond a plane is pulled back onto it.
                if (!clipToSectionPlanes(sectionPlanes, p0, p1)) continue;
                const float start[3] = {float(p0.x), float(p0.y), float(p0.z)};
                const float end[3] = {float(p1.x), float(p1.y), float(p1.z)};
                // Shorter than float resolution: neither stored nor counted.
                if (start[0] == end[0] && start[1] == end[1] && start[2] == end[2]) continue;
                // The sink counts the segment even once its storage is full.
                sink.add(start, end, entry.id, entry.colour);
            }
        }
    }
}

}  // namespace kvr::detail
