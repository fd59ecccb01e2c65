/*
 * Collects view lines: objects pass a box test against the slab, then each of their feature
 * segments is clipped and handed to the sink with the object's id and colour.
 */
#include "lines/view_lines.h"

#include "lines/segment_clip.h"

namespace kvr::detail {

void viewLines(const SceneState& scene, const SectionPlanes& sectionPlanes, const QueryPlane& plane,
               double below, double above, const FeatureSource& features, SegmentSink& sink) {
    const double lower = -below, upper = above;
    for (const MeshChunk& chunk : scene.chunks) {
        if (chunk.visibleCount == 0) continue;
        for (const ObjectEntry& entry : chunk.objects) {
            if (!takenByLineQueries(entry)) continue;
            const BoxDistance box = boxDistance(plane, entry.bounds);
            // Skips objects whose span in plane distance, centre - reach to centre + reach, misses
            // [lower, upper]; centre 5, reach 2, upper 2.5 gives 3 > 2.5.
            if (box.centre - box.reach > upper || lower > box.centre + box.reach) continue;
            const std::shared_ptr<const Features> record = features(chunk, entry);
            for (const FeatureSegment& segment : record->segments) {
                Vec3 p0 = widen(segment.a), p1 = widen(segment.b);
                if (clipFeatureEdge(plane, sectionPlanes, lower, upper, p0, p1)) {
                    sink.add(p0, p1, entry.id, entry.colour);
                }
            }
        }
    }
}

}  // namespace kvr::detail
