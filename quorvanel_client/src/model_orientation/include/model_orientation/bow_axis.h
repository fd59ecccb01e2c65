#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qv {

// The direction of a model's bow in the model's XY plane. The declared order is the order in which
// the values are offered and stored. A model without a chosen orientation is treated as `plusX` by
// callers that need a direction.
enum class BowAxis { plusX, plusY, minusX, minusY };

inline constexpr std::array<BowAxis, 4> kBowAxes{BowAxis::plusX, BowAxis::plusY, BowAxis::minusX,
                                                  BowAxis::minusY};

// Angle of the bow about +Z from +X, radians: 0, pi/2, pi, -pi/2 in declared order. For directions
// take `direction`, not cos and sin of the angle: those leave about 6e-17 in components that are 0,
// and ties decided on such components (drawing directions, labels) would then go by rounding.
double angle(BowAxis axis);

// Short text of the axis: "+X", "+Y", "−X", "−Y" (UTF-8, the minus sign U+2212).
std::string_view label(BowAxis axis);

// The name stored in orientation.json: "plusX", "plusY", "minusX", "minusY".
std::string_view name(BowAxis axis);
// The axis with exactly this name (case matters), else none.
std::optional<BowAxis> bowAxisByName(std::string_view name);

// The axis starboard points along: the bow turned by -90 degrees (plusX gives minusY).
BowAxis starboard(BowAxis axis);
// The axis pointing the other way (plusX gives minusX).
BowAxis opposite(BowAxis axis);

// The axis as an exact unit vector in model axes ((1, 0, 0) for plusX).
std::array<double, 3> direction(BowAxis axis);
// The coordinate of `point` along `axis`: a signed pick of one coordinate (-y for minusY), so the
// other coordinates never enter, not even as 0 times an infinity.
double component(const std::array<double, 3>& point, BowAxis axis);

} // namespace qv
