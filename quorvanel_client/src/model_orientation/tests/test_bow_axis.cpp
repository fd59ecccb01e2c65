#include "model_orientation/bow_axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

struct BowRow {
    const char* name;
    qv::BowAxis axis;
    double angle;
    const char* label;
    double starboardX, starboardY; // where starboard points, from the bow turned by -90 degrees
};

// Trig of the quarter-turn angles is off by one rounding step from the exact zero.
constexpr double kTrigSlack = 1e-15;

TEST(BowAxis, AnglesLabelsAndStarboard)
{
    const BowRow rows[] = {
        {"plusX", qv::BowAxis::plusX, 0.0, "+X", 0, -1},
        {"plusY", qv::BowAxis::plusY, std::numbers::pi / 2, "+Y", 1, 0},
        {"minusX", qv::BowAxis::minusX, std::numbers::pi, "\u2212X", 0, 1},
        {"minusY", qv::BowAxis::minusY, -std::numbers::pi / 2, "\u2212Y", -1, 0},
    };
    for (const BowRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(qv::angle(row.axis), row.angle);
        EXPECT_EQ(qv::label(row.axis), row.label);
        const double a = qv::angle(row.axis) - std::numbers::pi / 2;
        EXPECT_NEAR(std::cos(a), row.starboardX, kTrigSlack);
        EXPECT_NEAR(std::sin(a), row.starboardY, kTrigSlack);
    }
}

} // namespace
