#pragma once

// The ship's horizontal directions in model axes for a bow direction.

#include "model_orientation/bow_axis.h"

#include <array>

namespace qv::detail {

struct ShipAxes {
    std::array<double, 3> forward;   // toward the bow
    std::array<double, 3> starboard; // the bow turned by -90 degrees about +Z
};

// Exact unit vectors, not cos/sin of the bow angle: the ties of the direction words (forward before
// starboard before up) must not be decided by rounding, which would mirror drawings for some bows.
inline ShipAxes shipAxes(BowAxis bow)
{
    return {direction(bow), direction(starboard(bow))};
}

} // namespace qv::detail
