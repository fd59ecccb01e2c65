#include "sight_band_filters.h"

#include "scene_points.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace qv::detail {
namespace {

// The clip limit lies this far beyond the view depth, so edges lying on the depth face itself stay.
constexpr double kDepthSlackMm = 0.5;
// A part whose nearest segment end is at most this far from the plane touches it.
constexpr double kTouchingMm = 40.0;

double distance(const float* end, const PlaneOfCut& plane)
{
    return planeDistanceMm(end, plane.originMm, plane.normal, plane.planeOffset);
}

// The end moved along the segment to signed distance ±limit (the sign of its own distance).
void pull(float* moved, const float* end, const float* other, double d, double dOther, double limit)
{
    const double target = (d < 0 ? -limit : limit);
    const double t = (target - d) / (dOther - d);
    for (int i = 0; i < 3; ++i) {
        const double a = end[i];
        const double b = other[i];
        moved[i] = static_cast<float>(a + t * (b - a));
    }
}

void append(LineArrays& out, const LineArrays& in, std::size_t i, const float* segment)
{
    out.segments.insert(out.segments.end(), segment, segment + 6);
    out.ids.push_back(in.ids[i]);
    out.colors.push_back(in.colors[i]);
}

} // namespace

LineArrays clipToDepth(const LineArrays& arrays, const PlaneOfCut& plane, double depthMm,
                       const std::set<PartId>& flangeIds)
{
    const double limit = depthMm + kDepthSlackMm;
    LineArrays out;
    out.segments.reserve(arrays.segments.size());
    out.ids.reserve(arrays.count());
    out.colors.reserve(arrays.count());
    for (std::size_t i = 0; i < arrays.count(); ++i) {
        const float* s = arrays.segments.data() + 6 * i;
        if (flangeIds.contains(arrays.ids[i])) {
            append(out, arrays, i, s);
            continue;
        }
        const double d0 = distance(s, plane);
        const double d1 = distance(s + 3, plane);
        const bool out0 = std::abs(d0) > limit;
        const bool out1 = std::abs(d1) > limit;
        if (out0 && out1 && (d0 > 0) == (d1 > 0))
            continue;
        float kept[6];
        std::copy(s, s + 6, kept);
        if (out0)
            pull(kept, s, s + 3, d0, d1, limit);
        if (out1)
            pull(kept + 3, s + 3, s, d1, d0, limit);
        append(out, arrays, i, kept);
    }
    return out;
}

LineArrays touchingOnly(const LineArrays& arrays, const PlaneOfCut& plane, const std::set<PartId>& flangeIds)
{
    std::unordered_map<PartId, double> nearest;
    for (std::size_t i = 0; i < arrays.count(); ++i) {
        const float* s = arrays.segments.data() + 6 * i;
        // A segment that is never drawn does not measure its part: its NaN would win every later
        // comparison and hide the whole part.
        if (!finiteSegment(s))
            continue;
        const double d = std::min(std::abs(distance(s, plane)), std::abs(distance(s + 3, plane)));
        const auto [it, added] = nearest.try_emplace(arrays.ids[i], d);
        if (!added)
            it->second = std::min(it->second, d);
    }
    LineArrays out;
    for (std::size_t i = 0; i < arrays.count(); ++i) {
        const auto it = nearest.find(arrays.ids[i]);
        if ((it != nearest.end() && it->second <= kTouchingMm) || flangeIds.contains(arrays.ids[i]))
            append(out, arrays, i, arrays.segments.data() + 6 * i);
    }
    return out;
}

} // namespace qv::detail
