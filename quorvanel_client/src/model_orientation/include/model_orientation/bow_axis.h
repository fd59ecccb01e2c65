#pragma once

#include <string_view>

namespace qv {

// The direction of a model's bow in the model's XY plane. The declared order is the order in which
// the values are offered and stored. A model without a chosen orientation is treated as `plusX` by
// callers that need a direction.
enum class BowAxis { plusX, plusY, minusX, minusY };

// Angle of the bow about +Z from +X, radians: 0, pi/2, pi, -pi/2 in declared order.
// Forward is (cos a, sin a, 0); starboard is the bow turned by -90 degrees.
double angle(BowAxis axis);

// Short text of the axis: "+X", "+Y", "−X", "−Y" (UTF-8, the minus sign U+2212).
std::string_view label(BowAxis axis);

} // namespace qv
