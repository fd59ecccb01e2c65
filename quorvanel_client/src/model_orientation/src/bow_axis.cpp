/*
 * Each query on BowAxis is a switch with one literal result per axis, so results are exact and
 * have no rounding. bowAxisByName inverts name by scanning kBowAxes, so the two always agree.
 * Every switch is followed by a return of the plusX result, which is reached only by a value
 * outside the four enumerators, such as one cast from an integer.
 */
#include "model_orientation/bow_axis.h"

#include <numbers>

namespace qv {

double angle(BowAxis axis)
{
    switch (axis) {
    case BowAxis::plusX: return 0.0;
    case BowAxis::plusY: return std::numbers::pi / 2.0;
    case BowAxis::minusX: return std::numbers::pi;
    case BowAxis::minusY: return -std::numbers::pi / 2.0;
    }
    return 0.0;
}

std::string_view label(BowAxis axis)
{
    switch (axis) {
    case BowAxis::plusX: return "+X";
    case BowAxis::plusY: return "+Y";
    case BowAxis::minusX: return "\u2212X";
    case BowAxis::minusY: return "\u2212Y";
    }
    return "+X";
}

std::string_view name(BowAxis axis)
{
    switch (axis) {
    case BowAxis::plusX: return "plusX";
    case BowAxis::plusY: return "plusY";
    case BowAxis::minusX: return "minusX";
    case BowAxis::minusY: return "minusY";
    }
    return "plusX";
}

std::optional<BowAxis> bowAxisByName(std::string_view text)
{
    // A linear scan of four names. Names are distinct, so at most one axis can match. A
    // differently cased or padded text matches none.
    for (BowAxis axis : kBowAxes) {
        if (name(axis) == text)
            return axis;
    }
    return std::nullopt;
}

BowAxis starboard(BowAxis axis)
{
    switch (axis) {
    // The bow angle minus pi/2 for each axis. For plusX, 0 - pi/2 = -pi/2, which is minusY's
    // angle.
    case BowAxis::plusX: return BowAxis::minusY;
    case BowAxis::plusY: return BowAxis::plusX;
    case BowAxis::minusX: return BowAxis::plusY;
    case BowAxis::minusY: return BowAxis::minusX;
    }
    return BowAxis::minusY;
}

BowAxis opposite(BowAxis axis)
{
    switch (axis) {
    case BowAxis::plusX: return BowAxis::minusX;
    case BowAxis::plusY: return BowAxis::minusY;
    case BowAxis::minusX: return BowAxis::plusX;
    case BowAxis::minusY: return BowAxis::plusY;
    }
    return BowAxis::minusX;
}

std::array<double, 3> direction(BowAxis axis)
{
    switch (axis) {
    // Integer literals convert to exactly 1, 0 and -1, unlike cos and sin of angle.
    case BowAxis::plusX: return {1, 0, 0};
    case BowAxis::plusY: return {0, 1, 0};
    case BowAxis::minusX: return {-1, 0, 0};
    case BowAxis::minusY: return {0, -1, 0};
    }
    return {1, 0, 0};
}

double component(const std::array<double, 3>& point, BowAxis axis)
{
    switch (axis) {
    // Negation is exact. For the point (3, -7, 11), minusX gives -3 and minusY gives 7.
    case BowAxis::plusX: return point[0];
    case BowAxis::plusY: return point[1];
    case BowAxis::minusX: return -point[0];
    case BowAxis::minusY: return -point[1];
    }
    return point[0];
}

} // namespace qv
