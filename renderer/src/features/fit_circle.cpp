// Circle through a chain of feature points: the circumcircle of three samples spread along the
// chain (first, one third, two thirds), accepted only when every point lies near that circle and
// in its plane.
#include <cmath>

#include "features.h"

namespace kvr::detail {

namespace {

// Samples closer to collinear than this give no usable plane.
constexpr double kMinPlaneNormalSquared = 1e-24;
// A tessellated arc deviates from its circle by far less than 2 % of the radius; a chain that does
// not is something else (a spline, a slot).
constexpr double kRelativeTolerance = 0.02;
constexpr double kAbsoluteTolerance = 1e-6;

void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

bool fitCircle(const double* points, std::size_t count, double centre[3], double* radius) {
    if (count < 4) return false;
    const double* pa = points;
    const double* pb = points + 3 * (count / 3);
    const double* pc = points + 3 * (2 * count / 3);
    const double a[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
    const double b[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
    double m[3];
    cross(a, b, m);
    const double mm = dot(m, m);
    if (!(mm > kMinPlaneNormalSquared)) return false;

    double bm[3], ma[3];
    cross(b, m, bm);
    cross(m, a, ma);
    const double aa = dot(a, a);
    const double bb = dot(b, b);
    double c[3];
    for (int i = 0; i < 3; ++i) c[i] = pa[i] + (aa * bm[i] + bb * ma[i]) / (2.0 * mm);
    const double d[3] = {c[0] - pa[0], c[1] - pa[1], c[2] - pa[2]};
    const double r = std::sqrt(dot(d, d));
    if (!(r > 0.0) || !std::isfinite(r)) return false;

    const double mLength = std::sqrt(mm);
    const double mUnit[3] = {m[0] / mLength, m[1] / mLength, m[2] / mLength};
    const double tolerance = kRelativeTolerance * r + kAbsoluteTolerance;
    for (std::size_t i = 0; i < count; ++i) {
        const double* p = points + 3 * i;
        const double v[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        if (std::fabs(std::sqrt(dot(v, v)) - r) > tolerance) return false;
        if (std::fabs(dot(mUnit, v)) > tolerance) return false;
    }
    centre[0] = c[0];
    centre[1] = c[1];
    centre[2] = c[2];
    *radius = r;
    return true;
}

}  // namespace kvr::detail
