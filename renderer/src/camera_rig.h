// The orbit camera: a target looked at from `distance` along the direction given by yaw and pitch,
// +Z up, with a vertical field of view. Everything here is CPU arithmetic in double; the engine
// camera is placed from it by the GPU layer.
#pragma once

#include <cstdint>
#include <optional>

#include "vec3.h"

namespace kvr::detail {

inline constexpr double kPerspectiveFovDegrees = 45.0;

// The complete camera state.
struct ViewState {
    Vec3 target{0.0, 0.0, 0.0};
    double distance = 10.0;  // eye distance from target, > 0
    double yaw = -0.6;       // eye direction seen from the target, in the XY plane from +X towards +Y
    double pitch = 0.45;     // elevation of the eye, [-pi/2, pi/2]
    double fovDegrees = kPerspectiveFovDegrees;

    friend bool operator==(const ViewState&, const ViewState&) = default;
};

// Right, up and back axes of the camera for a yaw and pitch; forward is -back. The up vector is well
// defined at pitch +-pi/2 too, so the camera may look straight down or up.
struct CameraBasis {
    Vec3 right;
    Vec3 up;
    Vec3 back;
    Vec3 forward() const { return -back; }
};

CameraBasis cameraBasis(double yaw, double pitch);
Vec3 eyePosition(const ViewState& state);

// A sphere around the visible objects.
struct BoundingSphere {
    Vec3 centre;
    double radius = 0.0;
};

// An axis-aligned box in world coordinates (float corners, as the scene keeps them).
struct FloatBox {
    float min[3] = {0.0f, 0.0f, 0.0f};
    float max[3] = {0.0f, 0.0f, 0.0f};

    friend bool operator==(const FloatBox&, const FloatBox&) = default;
};

struct ClipRange {
    double nearDistance = 0.1;
    double farDistance = 1000.0;
};

// Near and far planes fitted to the visible objects (and widened for the helper mesh), or 0.01 and 100
// times the distance when nothing is visible.
ClipRange fitClipRange(const ViewState& state, const std::optional<BoundingSphere>& visible,
                       const std::optional<FloatBox>& helper);

inline constexpr double kPi = 3.141592653589793;
inline double radians(double degrees) {
    return degrees * (kPi / 180.0);
}
// Pitch limited to [-pi/2, pi/2].
double clampPitch(double pitch);

// Half the vertical view angle, in radians.
double halfFovRadians(const ViewState& state);

// Eye distance at which a sphere of `radius` fills the smaller of the two view angles of `state` on a
// viewport of width x height, with 5 % to spare.
double framingDistance(const ViewState& state, double radius, uint32_t width, uint32_t height);

// Pixel position of world point p seen from `state` on a viewport of width x height (pixel centres at
// +0.5, y downwards), or nothing when p is not at least 1e-9 in front of the eye. Points nearer than
// the near plane still project.
struct PixelPoint {
    double x = 0.0;
    double y = 0.0;
};
std::optional<PixelPoint> projectPoint(const ViewState& state, Vec3 p, uint32_t width, uint32_t height);

inline constexpr double kParallelFovDegrees = 0.5;
inline constexpr double kMinDistance = 0.001;
inline constexpr double kMaxDistance = 1e7;

// Nanoseconds of a steady (monotonic) clock; replaceable so that tests can drive transitions.
using SteadyClock = int64_t (*)();
int64_t steadyNanoseconds();

// The renderer's camera: the state used for drawing and every query, the pivot, programmatic
// transitions and the planes it was last placed with. Gestures (orbit, pan, zoom) change `current` at
// once and end a running transition where it stands; programmatic changes (set view, parallel view,
// framing, set state) start from destinationState() and glide over `transitionSeconds`. Every change
// marks the camera for placement at the next frame tick. Angles are radians unless named in degrees.
struct CameraRig {
    ViewState current;
    bool pivotSet = false;
    Vec3 pivot;
    double transitionSeconds = 0.0;  // 0 = immediate
    bool animating = false;
    ViewState transitionStart;
    ViewState transitionEnd;
    int64_t transitionStartTime = 0;  // nanoseconds of `clock`
    SteadyClock clock = &steadyNanoseconds;
    bool cameraDirty = true;  // the engine camera must be placed again at the next frame tick
    ClipRange clip;           // planes of the last placement

    // Where the camera is heading: the transition's end while one runs, else `current`.
    ViewState destinationState() const { return animating ? transitionEnd : current; }

    // Sets `state` at once, or starts a transition to it (turning the short way round in yaw).
    void apply(const ViewState& state);
    // Advances a running transition to the present time (smoothstep; the visible size at the target
    // changes geometrically).
    void stepTransition();

    // Gestures.
    void orbit(double dyaw, double dpitch);
    void pan(double dx, double dy, uint32_t height);
    void zoom(double factor);
    // Zoom keeping the point under pixel (px, py) in place. `hitDepth` is the depth of the surface under
    // the pixel when one was hit: the target then moves to that depth along the view axis first.
    void zoomAt(double factor, double px, double py, uint32_t width, uint32_t height,
                std::optional<double> hitDepth);

    // Programmatic changes.
    void setView(double yaw, double pitch);
    void setParallel(bool on);
    // A validated state (distance > 0, all finite); the pitch is clamped, the view angle kept, the pivot
    // forgotten.
    void setState(Vec3 target, double distance, double yaw, double pitch);
    // Frames a sphere so that it fills the smaller of the two view angles, with 5 % to spare.
    void frameSphere(Vec3 centre, double radius, uint32_t width, uint32_t height);
    void setTransitionSeconds(double seconds);
    void setPivot(Vec3 point);
    void clearPivot();

private:
    void endTransition();
};

}  // namespace kvr::detail
