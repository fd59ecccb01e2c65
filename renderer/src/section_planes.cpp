/*
 * Turns caller-supplied float plane quadruples into unit-normal double planes, and packs a plane
 * set back into the fixed float array the material reads.
 */
#include "section_planes.h"

#include <cmath>

namespace kvr::detail {

bool acceptSectionPlanes(const float* abcd, std::size_t count, SectionPlanes& out) {
    if (count > kMaxSectionPlanes || (count > 0 && abcd == nullptr)) return false;
    // Built locally, so a rejected plane anywhere in the input leaves out unchanged.
    SectionPlanes accepted;
    for (std::size_t i = 0; i < count; ++i) {
        const float* p = abcd + 4 * i;
        const double a = p[0], b = p[1], c = p[2], d = p[3];
        const double len = std::sqrt(a * a + b * b + c * c);
        if (!std::isfinite(len) || !std::isfinite(d) || !(len > 1e-12)) return false;
        // Dividing d by the same length keeps the plane in place: (0, 0, 2, -4) becomes (0, 0, 1,
        // -2), still the plane z = 2.
        accepted.planes[i] = SectionPlane{{a / len, b / len, c / len}, d / len};
    }
    accepted.count = count;
    out = accepted;
    return true;
}

std::array<float, 4 * kMaxSectionPlanes> sectionPlaneUniform(const SectionPlanes& planes) {
    std::array<float, 4 * kMaxSectionPlanes> values{};
    for (std::size_t i = 0; i < kMaxSectionPlanes; ++i) {
        const SectionPlane& plane = i < planes.count ? planes.planes[i] : SectionPlane{};
        values[4 * i + 0] = float(plane.normal.x);
        values[4 * i + 1] = float(plane.normal.y);
        values[4 * i + 2] = float(plane.normal.z);
        values[4 * i + 3] = float(plane.offset);
    }
    return values;
}

}  // namespace kvr::detail
