#pragma once

// Small vector functions on three doubles, shared by the measuring geometry and the measure overlay.
// Any unit works; the measuring code passes model millimetres. No function fails: non-finite input
// gives non-finite output.

#include <viewport/viewport_types.h>

#include <cmath>
#include <numbers>

namespace qv::vec {

inline Vec3d sub(const Vec3d& a, const Vec3d& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vec3d add(const Vec3d& a, const Vec3d& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline Vec3d scale(const Vec3d& a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
inline double dot(const Vec3d& a, const Vec3d& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline Vec3d cross(const Vec3d& a, const Vec3d& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Length through hypot, so a vector whose squared length would overflow (or underflow to zero)
// still has its true length.
inline double norm(const Vec3d& a) {
    return std::hypot(a[0], a[1], a[2]);
}
inline bool isFinite(const Vec3d& a) {
    return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
}
inline double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

}  // namespace qv::vec
