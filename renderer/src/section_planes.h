// Section planes: up to six clipping planes shared by the flat material and by every CPU query.
// A point p lies beyond plane (n, d), and is cut away, when n.p + d > 0. Inactive planes hold
// (0, 0, 0, -1), which gives -1 everywhere and never cuts.
#pragma once

#include <array>
#include <cstddef>

#include "vec3.h"

namespace kvr::detail {

inline constexpr std::size_t kMaxSectionPlanes = 6;

struct SectionPlane {
    Vec3 normal;  // unit length for active planes
    double offset = -1.0;

    // Signed value n.p + d; positive beyond the plane.
    double valueAt(Vec3 p) const { return dot(normal, p) + offset; }
};

struct SectionPlanes {
    std::array<SectionPlane, kMaxSectionPlanes> planes{};
    std::size_t count = 0;  // planes[0 .. count-1] are active

    // True when some active plane has n.p + d > margin.
    bool cutsAway(Vec3 p, double margin) const {
        for (std::size_t i = 0; i < count; ++i) {
            if (planes[i].valueAt(p) > margin) return true;
        }
        return false;
    }
};

// Validates `count` planes of four floats (a, b, c, d) and normalises each by the length of (a, b, c).
// Returns false, leaving `out` untouched, for count > 6, a null pointer with count > 0, a value that is
// not finite or a normal not longer than 1e-12.
bool acceptSectionPlanes(const float* abcd, std::size_t count, SectionPlanes& out);

// The six float4 values the material receives: active planes narrowed to float, the others
// (0, 0, 0, -1).
std::array<float, 4 * kMaxSectionPlanes> sectionPlaneUniform(const SectionPlanes& planes);

}  // namespace kvr::detail
