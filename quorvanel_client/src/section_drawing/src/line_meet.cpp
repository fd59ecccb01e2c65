#include "section_drawing/line_meet.h"

#include <cmath>

namespace qv {
namespace {

// Sine of the smallest angle between two lines that still gives a trustworthy crossing (about 10°).
constexpr double kSmallestSine = 0.17;

} // namespace

std::optional<DrawingPoint> meet(const DrawingLine& a, const DrawingLine& b)
{
    const double d1x = a.x2 - a.x1, d1y = a.y2 - a.y1;
    const double d2x = b.x2 - b.x1, d2y = b.y2 - b.y1;
    const double c = d1x * d2y - d1y * d2x;
    // The negated test also refuses zero-length lines (0 < 0 is false) and NaN.
    if (!(std::abs(c) >= kSmallestSine * std::hypot(d1x, d1y) * std::hypot(d2x, d2y)) || c == 0)
        return std::nullopt;
    const double u = ((b.x1 - a.x1) * d2y - (b.y1 - a.y1) * d2x) / c;
    return DrawingPoint{a.x1 + u * d1x, a.y1 + u * d1y};
}

} // namespace qv
