#include "hollow_parts.h"

#include "scene_points.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace qv::detail {
namespace {

// Segments whose mean distance from the plane is at most this lie in it and tell no side.
constexpr double kInPlaneMm = 1.0;
// Parts reaching less than this toward the viewer are drawn hollow.
constexpr double kHollowReachMm = 30.0;

} // namespace

std::set<PartId> hollowParts(const LineArrays& sight, const PlaneOfCut& plane)
{
    auto distance = [&](std::size_t i, int end) {
        return planeDistanceMm(sight.segments.data() + 6 * i + 3 * end, plane.originMm, plane.normal,
                               plane.planeOffset);
    };
    double side = 0;
    for (std::size_t i = 0; i < sight.count() && side == 0; ++i) {
        if (!finiteSegment(sight.segments.data() + 6 * i))
            continue;
        const double mean = (distance(i, 0) + distance(i, 1)) / 2;
        if (std::abs(mean) > kInPlaneMm) {
            side = mean > 0 ? 1.0 : -1.0;
            if (sight.colors[i] & kSightBeyond)
                side = -side;
        }
    }
    if (side == 0)
        return {};

    std::unordered_map<PartId, double> reach;
    for (std::size_t i = 0; i < sight.count(); ++i) {
        // A segment that is never drawn does not measure its part (a NaN would win every later max).
        if (!finiteSegment(sight.segments.data() + 6 * i))
            continue;
        const double r = std::max(side * distance(i, 0), side * distance(i, 1));
        const auto [it, added] = reach.try_emplace(sight.ids[i], r);
        if (!added)
            it->second = std::max(it->second, r);
    }
    std::set<PartId> hollow;
    for (const auto& [id, r] : reach)
        if (r < kHollowReachMm)
            hollow.insert(id);
    return hollow;
}

} // namespace qv::detail
