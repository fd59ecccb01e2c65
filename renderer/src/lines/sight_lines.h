// Sight lines: the feature segments and form edges of the objects near a plane, each split into the
// pieces that are visible and hidden when the plane is looked at from its positive side. Listed objects
// use the band [-a, +b] about the plane, the others [-min(c, a), +min(d, b)]. Pieces carry flags: hidden,
// beyond the plane (on the negative side), from a form edge.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lines/query_plane.h"
#include "lines/segment_sink.h"

namespace kvr::detail {

struct SightBands {
    double a = 0.0;  // listed objects reach a below the plane
    double b = 0.0;  // and b above it
    double c = 0.0;  // other objects reach min(c, a) below
    double d = 0.0;  // and min(d, b) above
};

// Above this many occluders the call answers without the visibility test: every piece beyond the plane
// is then marked hidden, every other piece visible.
inline constexpr std::size_t kMaxOccluders = 3'000'000;

void sightLines(const SceneState& scene, const SectionPlanes& sectionPlanes, const QueryPlane& plane,
                const SightBands& bands, const uint32_t* listedIds, std::size_t listedCount,
                const FeatureSource& features, SegmentSink& sink, std::size_t maxOccluders = kMaxOccluders);

}  // namespace kvr::detail
