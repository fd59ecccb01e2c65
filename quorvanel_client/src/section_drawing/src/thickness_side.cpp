#include "thickness_side.h"

#include "ship_axes.h"

#include <cmath>

namespace qv::detail {
namespace {

// A direction whose model-vertical part exceeds this is decided by height: material toward the base.
constexpr double kVerticalShare = 0.3;
// A direction whose athwartship part is at most this is not decided by the centre line.
constexpr double kAthwartShare = 0.3;
// Points this close to the centre line have no side.
constexpr double kOnCentreLineMm = 1.0;

} // namespace

ThicknessSide::ThicknessSide(const DrawingFrame& frame, const std::array<double, 3>& normal, double planeOffset,
                             std::optional<BowAxis> bowAxis, double centreMm)
    : frame_(frame), normal_(normal), planeOffset_(planeOffset), centreMm_(centreMm)
{
    if (bowAxis)
        starboard_ = shipAxes(*bowAxis).starboard;
}

double ThicknessSide::toward(double x, double y, double dx, double dy) const
{
    const auto& h = frame_.h;
    const auto& v = frame_.v;
    const double dz = h[2] * dx + v[2] * dy;
    if (std::abs(dz) > kVerticalShare)
        return -dz;
    if (!starboard_)
        return 0;
    const auto& s = *starboard_;
    // Horizontal components only: starboard has no z.
    const double ds = (h[0] * dx + v[0] * dy) * s[0] + (h[1] * dx + v[1] * dy) * s[1];
    const double px = h[0] * x + v[0] * y + normal_[0] * planeOffset_;
    const double py = h[1] * x + v[1] * y + normal_[1] * planeOffset_;
    const double c = px * s[0] + py * s[1] - centreMm_;
    if (std::abs(c) < kOnCentreLineMm || std::abs(ds) <= kAthwartShare)
        return 0;
    return -ds * (c > 0 ? 1.0 : -1.0);
}

} // namespace qv::detail
