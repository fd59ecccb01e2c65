// Where a ray meets a triangle (Möller and Trumbore, "Fast, Minimum Storage Ray/Triangle
// Intersection", 1997), in the renderer's double precision. Picking and the clear-view search share it
// so that both see exactly the same hits.
#pragma once

#include <cmath>
#include <optional>

#include "vec3.h"

namespace kvr::detail {

// Triangles seen edge-on (or degenerate) give no hit.
inline constexpr double kMinRayTriangleDeterminant = 1e-18;

// The parameter t at which origin + t * dir lies in triangle (a, b, c), edges included; none when the
// ray misses the triangle or runs along its plane. t may be negative (behind the origin).
inline std::optional<double> rayTriangle(Vec3 origin, Vec3 dir, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 e1 = b - a, e2 = c - a;
    const Vec3 p = cross(dir, e2);
    const double det = dot(e1, p);
    if (std::fabs(det) < kMinRayTriangleDeterminant) return std::nullopt;
    const Vec3 s = origin - a;
    const double u = dot(s, p) / det;
    if (u < 0.0 || u > 1.0) return std::nullopt;
    const Vec3 q = cross(s, e1);
    const double v = dot(dir, q) / det;
    if (v < 0.0 || u + v > 1.0) return std::nullopt;
    return dot(e2, q) / det;
}

}  // namespace kvr::detail
