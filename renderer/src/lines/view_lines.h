// View lines: the feature segments of the visible objects within the slab -below <= s <= +above about a
// plane, clipped to the slab and to the active section planes (those nearly parallel to the query plane
// excepted). Segments keep their three-dimensional ends; nothing is projected.
#pragma once

#include "lines/query_plane.h"
#include "lines/segment_sink.h"

namespace kvr::detail {

void viewLines(const SceneState& scene, const SectionPlanes& sectionPlanes, const QueryPlane& plane,
               double below, double above, const FeatureSource& features, SegmentSink& sink);

}  // namespace kvr::detail
