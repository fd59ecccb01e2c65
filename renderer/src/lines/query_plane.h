// The plane of a line query: four floats a, b, c, d widened to double and normalised, so that the
// signed distance of a point is s(p) = n.p + d' (positive above the plane).
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "features/features.h"
#include "scene_state.h"
#include "section_planes.h"
#include "vec3.h"

namespace kvr::detail {

struct QueryPlane {
    Vec3 normal;  // unit length
    double offset = 0.0;

    double distance(Vec3 p) const { return dot(normal, p) + offset; }
};

// The normalised plane, or nothing when a value is not finite or |(a, b, c)| is not above 1e-9.
std::optional<QueryPlane> normaliseQueryPlane(const float abcd[4]);

// Signed distance of every vertex, widened from float, in the one expression all line queries share so
// that a vertex gets the same bits whichever triangle or edge asks.
inline double signedDistance(const QueryPlane& plane, const float* xyz) {
    return plane.distance(widen(xyz));
}

// The feature record of an object, through the renderer's cache.
using FeatureSource = std::function<std::shared_ptr<const Features>(const MeshChunk&, const ObjectEntry&)>;

// True for an object the line queries take: visible and not removed.
inline bool takenByLineQueries(const ObjectEntry& entry) {
    return entry.visible && !entry.removed;
}

// Signed distance of a box's centre, e = n.c + d', and the reach of its half extents h along the
// normal, r = sum |n_i| h_i: the box spans e - r to e + r.
struct BoxDistance {
    double centre = 0.0;
    double reach = 0.0;
};
BoxDistance boxDistance(const QueryPlane& plane, const FloatBox& box);

}  // namespace kvr::detail
