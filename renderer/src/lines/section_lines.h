// Section lines: the segments in which a plane cuts the triangles of the visible objects, clipped by the
// active section planes. Objects are walked chunk by chunk and entry by entry, triangles in order, so
// the order of the answer (and which segments fit under the maximum) is fixed.
#pragma once

#include <optional>

#include "lines/query_plane.h"
#include "lines/segment_sink.h"

namespace kvr::detail {

// The cut of one triangle (vertices as floats) by the plane: the crossing points of its first two edges
// (in the order AB, BC, CA) whose ends lie on different sides, a vertex on the plane counting as above.
// Each edge is interpolated from its lexicographically smaller end, so two triangles sharing an edge get
// the bit-identical point. Nothing when the triangle does not cross.
struct CutSegment {
    Vec3 start;
    Vec3 end;
};
std::optional<CutSegment> cutTriangle(const QueryPlane& plane, const float* a, const float* b,
                                      const float* c);

void sectionLines(const SceneState& scene, const SectionPlanes& sectionPlanes, const QueryPlane& plane,
                  SegmentSink& sink);

}  // namespace kvr::detail
