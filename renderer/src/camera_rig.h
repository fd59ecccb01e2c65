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
};

struct ClipRange {
    double nearDistance = 0.1;
    double farDistance = 1000.0;
};

// Near and far planes fitted to the visible objects (and widened for the helper mesh), or 0.01 and 100
// times the distance when nothing is visible.
ClipRange fitClipRange(const ViewState& state, const std::optional<BoundingSphere>& visible,
                       const std::optional<FloatBox>& helper);

// Half the vertical view angle, in radians.
double halfFovRadians(const ViewState& state);

// Pixel position of world point p seen from `state` on a viewport of width x height (pixel centres at
// +0.5, y downwards), or nothing when p is not at least 1e-9 in front of the eye. Points nearer than
// the near plane still project.
struct PixelPoint {
    double x = 0.0;
    double y = 0.0;
};
std::optional<PixelPoint> projectPoint(const ViewState& state, Vec3 p, uint32_t width, uint32_t height);

// The renderer's camera: the state used for drawing and every query, and the planes it was last placed
// with.
struct CameraRig {
    ViewState current;
    bool cameraDirty = true;  // the engine camera must be placed again at the next frame tick
    ClipRange clip;           // planes of the last placement
};

}  // namespace kvr::detail
