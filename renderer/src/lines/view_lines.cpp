#include "lines/view_lines.h"

#include "lines/segment_clip.h"

namespace kvr::detail {

namespace {
// Segments whose projection onto the plane is not longer than this are seen end-on and dropped.
constexpr double kMinProjectedLength = 1e-6;
}  // namespace

void viewLines(const SceneState& scene, const SectionPlanes& sectionPlanes, const QueryPlane& plane,
               double below, double above, const FeatureSource& features, SegmentSink& sink) {
    const double lower = -below, upper = above;
    for (const MeshChunk& chunk : scene.chunks) {
        if (chunk.visibleCount == 0) continue;
        for (const ObjectEntry& entry : chunk.objects) {
            if (!takenByLineQueries(entry)) continue;
            const BoxDistance box = boxDistance(plane, entry.bounds);
            if (box.centre - box.reach > upper || lower > box.centre + box.reach) continue;
            const std::shared_ptr<const Features> record = features(chunk, entry);
            for (const FeatureSegment& segment : record->segments) {
                Vec3 p0 = widen(segment.a), p1 = widen(segment.b);
                const double s0 = plane.distance(p0), s1 = plane.distance(p1);
                if ((s0 < lower && s1 < lower) || (s0 > upper && s1 > upper)) continue;
                clipToSlab(plane, lower, upper, p0, p1);
                if (!(projectedLength(plane, p0, p1) > kMinProjectedLength)) continue;
                if (!clipToSectionPlanes(sectionPlanes, p0, p1, &plane.normal)) continue;
                sink.add(p0, p1, entry.id, entry.colour);
            }
        }
    }
}

}  // namespace kvr::detail
