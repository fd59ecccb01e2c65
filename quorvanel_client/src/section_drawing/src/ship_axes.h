#pragma once

// The ship's horizontal directions in model axes for a bow direction.

#include "model_orientation/bow_axis.h"

#include <array>

namespace qv::detail {

struct ShipAxes {
    std::array<double, 3> forward;   // toward the bow
    std::array<double, 3> starboard; // the bow turned by -90 degrees about +Z
};

// Exact unit vectors, not cos/sin of the bow angle: those leave about 6e-17 in components that are
// 0, and the ties of the direction words (forward before starboard before up) would then be decided by
// that rounding, mirroring drawings for some bows.
inline ShipAxes shipAxes(BowAxis bow)
{
    switch (bow) {
    case BowAxis::plusX: return {{1, 0, 0}, {0, -1, 0}};
    case BowAxis::plusY: return {{0, 1, 0}, {1, 0, 0}};
    case BowAxis::minusX: return {{-1, 0, 0}, {0, 1, 0}};
    case BowAxis::minusY: return {{0, -1, 0}, {-1, 0, 0}};
    }
    return {{1, 0, 0}, {0, -1, 0}};
}

} // namespace qv::detail
