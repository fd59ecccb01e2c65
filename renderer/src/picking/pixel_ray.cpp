/*
 * Builds the eye ray through a pixel centre from the camera's eye, target, yaw and pitch.
 */
#include "picking/pixel_ray.h"

#include <cmath>

namespace kvr::detail {

PixelRay pixelRay(const ViewState& view, uint32_t width, uint32_t height, uint32_t x, uint32_t y) {
    const CameraBasis basis = cameraBasis(view.yaw, view.pitch);
    PixelRay ray;
    ray.origin = eyePosition(view);
    const Vec3 toTarget = view.target - ray.origin;
    ray.forward = toTarget / length(toTarget);
    ray.right = basis.right;
    ray.up = basis.up;
    ray.tanHalfFov = std::tan(halfFovRadians(view));
    const double w = width, h = height;
    // Pixel centres map into [-1, 1], scaled by tan of the half field of view, x also by aspect; x
    // 0 of width 4 gives -0.75.
    const double sx = ((x + 0.5) / w * 2.0 - 1.0) * ray.tanHalfFov * (w / h);
    const double sy = (1.0 - (y + 0.5) / h * 2.0) * ray.tanHalfFov;
    ray.direction = ray.forward + sx * ray.right + sy * ray.up;
    return ray;
}

}  // namespace kvr::detail
