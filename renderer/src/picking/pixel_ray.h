// The ray through a pixel of the viewport, as picking, snapping and outlines cast it.
#pragma once

#include <cstdint>

#include "camera_rig.h"
#include "vec3.h"

namespace kvr::detail {

struct PixelRay {
    Vec3 origin;     // the eye
    Vec3 direction;  // not normalised: its component along `forward` is 1, so t is a depth
    Vec3 forward;    // unit(target - eye)
    Vec3 right;
    Vec3 up;
    double tanHalfFov = 0.0;
};

// Ray through the centre of pixel (x, y) of a width x height viewport seen from `view`.
PixelRay pixelRay(const ViewState& view, uint32_t width, uint32_t height, uint32_t x, uint32_t y);

}  // namespace kvr::detail
