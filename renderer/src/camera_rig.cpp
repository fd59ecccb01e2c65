/*
 * Carries out the orbit camera's arithmetic and the CameraRig's state changes. Free functions
 * derive the basis, eye, pixel projection, near and far planes and framing distance from a
 * ViewState. Gestures edit `current` directly after ending any running transition. Programmatic
 * changes build a target state from destinationState() and pass it to apply, which either sets it
 * at once or records start, end and start time. stepTransition then interpolates toward the end on
 * later ticks. Every mutating method sets cameraDirty, and times come from the replaceable `clock`
 * in nanoseconds.
 */
#include "camera_rig.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kvr::detail {

namespace {
// Planes with nothing visible, as multiples of the eye distance.
constexpr double kEmptyNearFactor = 0.01;
constexpr double kEmptyFarFactor = 100.0;
// The near plane stays this fraction of the farthest visible depth so depth precision holds.
constexpr double kNearFactor = 1e-4;
constexpr double kFarFactor = 1.01;
// Points nearer to the eye plane than this do not project.
constexpr double kSmallestProjectableDepth = 1e-9;
}  // namespace

// `back` is the unit direction from target to eye. At yaw 0 and pitch 0 it is (1,0,0), with right
// (0,1,0) and up (0,0,1), and right × up = back. At pitch pi/2, up becomes (-cos yaw, -sin yaw,
// 0), which is still non-zero.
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
    return radians(state.fovDegrees) / 2.0;
}

// Camera-space x and y are divided by depth and scaled by the tangent of the half view angle,
// times the aspect for x. A point on the view axis lands at (width/2, height/2), and one whose
// right/depth equals aspect*tan(half) lands at x = width.
std::optional<PixelPoint> projectPoint(const ViewState& state, Vec3 p, uint32_t width, uint32_t height) {
    const CameraBasis basis = cameraBasis(state.yaw, state.pitch);
    const Vec3 v = p - eyePosition(state);
    const double depth = dot(basis.forward(), v);
    // The negated comparison also rejects a NaN depth.
    if (!(depth > kSmallestProjectableDepth)) return std::nullopt;
    const double t = std::tan(halfFovRadians(state));
    const double aspect = double(width) / double(height);
    PixelPoint pixel;
    pixel.x = (dot(basis.right, v) / depth / (aspect * t) * 0.5 + 0.5) * width;
    pixel.y = (0.5 - dot(basis.up, v) / depth / t * 0.5) * height;
    return pixel;
}

// When the eye is inside the sphere, l - r is negative and the near plane falls back to a tiny
// fraction of l + r. For l = 5 and r = 10, near = max(0.0015, -5) = 0.0015 and far = max(0.001515,
// 15) = 15. Far is always at least 1.01 times near. The helper box extends far to cover its
// bounding sphere: centre distance plus half the diagonal.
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

namespace kvr::detail {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kFramingMargin = 1.05;

double clampDistance(double distance) {
    return std::clamp(distance, kMinDistance, kMaxDistance);
}

}  // namespace

double clampPitch(double pitch) {
    return std::clamp(pitch, -kHalfPi, kHalfPi);
}

// radius / sin(half) puts the sphere tangent to the view cone. At 45° on a square viewport with
// radius 1, this gives 1 / sin 22.5° ≈ 2.613, and with the margin ≈ 2.744. max(height, 1) avoids
// dividing by zero. A narrow viewport narrows the angle through atan(tan(half) * aspect).
double framingDistance(const ViewState& state, double radius, uint32_t width, uint32_t height) {
    double half = halfFovRadians(state);
    // The horizontal half angle is the smaller one on a viewport narrower than it is high.
    const double aspect = double(width) / double(std::max<uint32_t>(height, 1));
    if (aspect < 1.0) half = std::atan(std::tan(half) * aspect);
    return radius / std::sin(half) * kFramingMargin;
}

int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CameraRig::endTransition() {
    animating = false;
}

// std::remainder makes the yaw difference lie within [-pi, pi]. From yaw 0.1 to 6.2 the difference
// 6.1 becomes about -0.183, giving an end yaw of about -0.083 rather than a near-full turn. The
// start is `current`, which may be partway through an earlier transition.
void CameraRig::apply(const ViewState& state) {
    if (transitionSeconds <= 0.0) {
        current = state;
        animating = false;
    } else {
        transitionStart = current;
        transitionEnd = state;
        transitionEnd.yaw = current.yaw + std::remainder(state.yaw - current.yaw, kTwoPi);
        transitionStartTime = clock();
        animating = true;
    }
    cameraDirty = true;
}

// t is the elapsed fraction, eased by smoothstep. The view angle changes geometrically, and the
// distance is chosen so that the half-height seen at the target, distance × tan(half angle), also
// changes geometrically. With halves 1 and 4 at s = 0.5, the half-height is 2. A duration set to 0
// mid-transition makes t = 1, which jumps to the end.
void CameraRig::stepTransition() {
    if (!animating) return;
    double t = 1.0;
    if (transitionSeconds > 0.0) t = double(clock() - transitionStartTime) / 1e9 / transitionSeconds;
    if (t >= 1.0) {
        current = transitionEnd;
        animating = false;
    } else {
        const double s = t * t * (3.0 - 2.0 * t);
        const ViewState& a = transitionStart;
        const ViewState& b = transitionEnd;
        current.target = a.target + (b.target - a.target) * s;
        current.yaw = a.yaw + (b.yaw - a.yaw) * s;
        current.pitch = a.pitch + (b.pitch - a.pitch) * s;
        current.fovDegrees = a.fovDegrees * std::pow(b.fovDegrees / a.fovDegrees, s);
        const double halfA = std::tan(radians(a.fovDegrees) / 2.0) * a.distance;
        const double halfB = std::tan(radians(b.fovDegrees) / 2.0) * b.distance;
        const double half = halfA * std::pow(halfB / halfA, s);
        current.distance = half / std::tan(radians(current.fovDegrees) / 2.0);
    }
    cameraDirty = true;
}

void CameraRig::orbit(double dyaw, double dpitch) {
    endTransition();
    const CameraBasis before = cameraBasis(current.yaw, current.pitch);
    // fmod keeps yaw within (-2pi, 2pi) with the sign of the sum, so repeated orbiting cannot grow
    // it without limit.
    current.yaw = std::fmod(current.yaw + dyaw, kTwoPi);
    current.pitch = clampPitch(current.pitch + dpitch);
    if (pivotSet) {
        // The pivot keeps its place on the screen: the target turns around it with the camera.
        const Vec3 offset = current.target - pivot;
        // The offset's coordinates in the old basis are reapplied in the new basis. The target
        // therefore turns rigidly with the camera about the pivot.
        const double r = dot(offset, before.right), u = dot(offset, before.up), b = dot(offset, before.back);
        const CameraBasis after = cameraBasis(current.yaw, current.pitch);
        current.target = pivot + after.right * r + after.up * u + after.back * b;
    }
    cameraDirty = true;
}

void CameraRig::pan(double dx, double dy, uint32_t height) {
    endTransition();
    const CameraBasis basis = cameraBasis(current.yaw, current.pitch);
    // World units per pixel at the target's depth.
    const double k = 2.0 * current.distance * std::tan(halfFovRadians(current)) / double(height);
    // The target moves against dx, so the scene follows a rightward drag.
    current.target = current.target + (basis.right * -dx + basis.up * dy) * k;
    cameraDirty = true;
}

void CameraRig::zoom(double factor) {
    endTransition();
    const double before = current.distance;
    const double after = clampDistance(before * factor);
    current.distance = after;
    // The target is scaled toward the pivot by the same ratio as the distance, so the pivot keeps
    // its screen position. before is never 0, because the distance stays clamped to at least
    // kMinDistance.
    if (pivotSet) current.target = pivot + (current.target - pivot) * (after / before);
    cameraDirty = true;
}

// Without a hit, an existing pivot takes precedence and the zoom centres on it. With a hit, the
// eye stays put and the target is moved onto the view axis at the hit depth. After that, the point
// under the cursor on the target-depth plane is found using the old distance d, and the target is
// scaled toward it by w/d. A cursor at the viewport centre gives a = b = 0 and leaves the target
// unchanged.
void CameraRig::zoomAt(double factor, double px, double py, uint32_t width, uint32_t height,
                       std::optional<double> hitDepth) {
    if (!hitDepth && pivotSet) {
        zoom(factor);
        return;
    }
    endTransition();
    const CameraBasis basis = cameraBasis(current.yaw, current.pitch);
    if (hitDepth) {
        const Vec3 eye = eyePosition(current);
        current.distance = std::max(*hitDepth, kMinDistance);
        current.target = eye + basis.forward() * current.distance;
    }
    const double d = current.distance;
    const double w = clampDistance(d * factor);
    current.distance = w;
    const double k = 2.0 * d * std::tan(halfFovRadians(current)) / double(height);
    const double a = (px - double(width) / 2.0) * k;
    const double b = (double(height) / 2.0 - py) * k;
    const Vec3 underCursor = current.target + basis.right * a + basis.up * b;
    current.target = underCursor + (current.target - underCursor) * (w / d);
    cameraDirty = true;
}

void CameraRig::setView(double yaw, double pitch) {
    // Starting from the destination means a change made during a transition builds on where it was
    // heading, not on the half-way state.
    ViewState state = destinationState();
    state.yaw = yaw;
    state.pitch = clampPitch(pitch);
    apply(state);
}

void CameraRig::setParallel(bool on) {
    ViewState state = destinationState();
    const double fov = on ? kParallelFovDegrees : kPerspectiveFovDegrees;
    // Keeps distance × tan(half angle), the half-height seen at the target, constant. Going from
    // 45° to 0.5° multiplies the distance by about 0.4142 / 0.004363 ≈ 94.9.
    state.distance =
        state.distance * std::tan(radians(state.fovDegrees) / 2.0) / std::tan(radians(fov) / 2.0);
    state.fovDegrees = fov;
    apply(state);
}

void CameraRig::setState(Vec3 target, double distance, double yaw, double pitch) {
    ViewState state = destinationState();
    state.target = target;
    state.distance = distance;
    state.yaw = yaw;
    state.pitch = clampPitch(pitch);
    // The pivot is dropped so that later orbits and zooms do not turn about a point chosen for the
    // old view.
    pivotSet = false;
    apply(state);
}

void CameraRig::frameSphere(Vec3 centre, double radius, uint32_t width, uint32_t height) {
    ViewState state = destinationState();
    state.target = centre;
    // Yaw, pitch and view angle are kept; only the target and distance change.
    state.distance = framingDistance(state, radius, width, height);
    apply(state);
}

void CameraRig::setTransitionSeconds(double seconds) {
    // Negative values and NaN both fail the > 0 test and become 0, which means immediate changes.
    transitionSeconds = seconds > 0.0 ? seconds : 0.0;
}

void CameraRig::setPivot(Vec3 point) {
    pivot = point;
    pivotSet = true;
}

void CameraRig::clearPivot() {
    pivotSet = false;
}

}  // namespace kvr::detail
