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

} // namespace qv
