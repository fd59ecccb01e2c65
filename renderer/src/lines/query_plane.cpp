/*
 * Turns raw plane coefficients into a unit-normal plane and measures how far an axis-aligned box
 * reaches along that normal.
 */
#include "lines/query_plane.h"

#include <cmath>

namespace kvr::detail {

std::optional<QueryPlane> normaliseQueryPlane(const float abcd[4]) {
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(abcd[i])) return std::nullopt;
    }
    const Vec3 n{abcd[0], abcd[1], abcd[2]};
    const double len = length(n);
    if (!(len > 1e-9)) return std::nullopt;
    // Dividing both normal and d by the length keeps the same plane; (0, 0, 2, 4) becomes normal
    // (0, 0, 1) with offset 2.
    return QueryPlane{n / len, double(abcd[3]) / len};
}

BoxDistance boxDistance(const QueryPlane& plane, const FloatBox& box) {
    const Vec3 lo = widen(box.min), hi = widen(box.max);
    const Vec3 centre = (lo + hi) / 2.0, half = (hi - lo) / 2.0;
    const double reach = std::abs(plane.normal.x) * half.x + std::abs(plane.normal.y) * half.y +
                         std::abs(plane.normal.z) * half.z;
    return {plane.distance(centre), reach};
}

}  // namespace kvr::detail
