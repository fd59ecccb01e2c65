/*
 * Converts one segment end of a line reply, three floats in scene metres, into model millimetres,
 * a signed plane distance or drawing coordinates; the last two both go through modelPointMm, so
 * they agree on the millimetre point.
 */
#include "scene_points.h"

#include <cmath>

namespace qv::detail {

bool finiteSegment(const float* segment)
{
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(segment[i]))
            return false;
    return true;
}

Vec3 modelPointMm(const float* end, const Vec3& originMm)
{
    return {static_cast<double>(end[0]) * 1000.0 + originMm[0], static_cast<double>(end[1]) * 1000.0 + originMm[1],
            static_cast<double>(end[2]) * 1000.0 + originMm[2]};
}

double planeDistanceMm(const float* end, const Vec3& originMm, const Vec3& normal, double planeOffset)
{
    const Vec3 p = modelPointMm(end, originMm);
    // Example: normal (0, 0, 1), offset 500, end z 0.6 m and origin 0 give 600 − 500 = 100 mm.
    return normal[0] * p[0] + normal[1] * p[1] + normal[2] * p[2] - planeOffset;
}

DrawingPoint drawingPointOf(const float* end, const Vec3& originMm, const DrawingFrame& frame)
{
    const Vec3 p = modelPointMm(end, originMm);
    return {p[0] * frame.h[0] + p[1] * frame.h[1] + p[2] * frame.h[2],
            p[0] * frame.v[0] + p[1] * frame.v[1] + p[2] * frame.v[2]};
}

} // namespace qv::detail
