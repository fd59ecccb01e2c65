#include "camera_rig.h"

#include <algorithm>
#include <cmath>

namespace kvr::detail {

namespace {
constexpr double kPi = 3.141592653589793;
// Planes with nothing visible, as multiples of the eye distance.
constexpr double kEmptyNearFactor = 0.01;
constexpr double kEmptyFarFactor = 100.0;
// The near plane stays this fraction of the farthest visible depth so depth precision holds.
constexpr double kNearFactor = 1e-4;
constexpr double kFarFactor = 1.01;
// Points nearer to the eye plane than this do not project.
constexpr double kSmallestProjectableDepth = 1e-9;
}  // namespace

CameraBasis cameraBasis(double yaw, double pitch) {
    const double sy = std::sin(yaw), cy = std::cos(yaw);
    const double sp = std::sin(pitch), cp = std::cos(pitch);
    return CameraBasis{
        {-sy, cy, 0.0},
        {-sp * cy, -sp * sy, cp},
        {cp * cy, cp * sy, sp},
    };
}

Vec3 eyePosition(const ViewState& state) {
    return state.target + state.distance * cameraBasis(state.yaw, state.pitch).back;
}

double halfFovRadians(const ViewState& state) {
    return state.fovDegrees * (kPi / 180.0) / 2.0;
}

std::optional<PixelPoint> projectPoint(const ViewState& state, Vec3 p, uint32_t width, uint32_t height) {
    const CameraBasis basis = cameraBasis(state.yaw, state.pitch);
    const Vec3 v = p - eyePosition(state);
    const double depth = dot(basis.forward(), v);
    if (!(depth > kSmallestProjectableDepth)) return std::nullopt;
    const double t = std::tan(halfFovRadians(state));
    const double aspect = double(width) / double(height);
    PixelPoint pixel;
    pixel.x = (dot(basis.right, v) / depth / (aspect * t) * 0.5 + 0.5) * width;
    pixel.y = (0.5 - dot(basis.up, v) / depth / t * 0.5) * height;
    return pixel;
}

ClipRange fitClipRange(const ViewState& state, const std::optional<BoundingSphere>& visible,
                       const std::optional<FloatBox>& helper) {
    if (!visible) {
        return {kEmptyNearFactor * state.distance, kEmptyFarFactor * state.distance};
    }
    const Vec3 eye = eyePosition(state);
    const double l = length(eye - visible->centre);
    const double r = visible->radius;
    ClipRange range;
    range.nearDistance = std::max((l + r) * kNearFactor, l - r);
    range.farDistance = std::max(range.nearDistance * kFarFactor, l + r);
    if (helper) {
        const Vec3 lo = widen(helper->min), hi = widen(helper->max);
        const Vec3 centre = (lo + hi) / 2.0;
        range.farDistance = std::max(range.farDistance, length(eye - centre) + length(hi - lo) / 2.0);
    }
    return range;
}

}  // namespace kvr::detail
