#include "model_orientation/bow_axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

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

struct NameRow {
    qv::BowAxis axis;
    const char* name;
    qv::BowAxis starboard;
    qv::BowAxis opposite;
};

TEST(BowAxis, NamesStarboardAndOpposite)
{
    const NameRow rows[] = {
        {qv::BowAxis::plusX, "plusX", qv::BowAxis::minusY, qv::BowAxis::minusX},
        {qv::BowAxis::plusY, "plusY", qv::BowAxis::plusX, qv::BowAxis::minusY},
        {qv::BowAxis::minusX, "minusX", qv::BowAxis::plusY, qv::BowAxis::plusX},
        {qv::BowAxis::minusY, "minusY", qv::BowAxis::minusX, qv::BowAxis::plusY},
    };
    for (const NameRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(qv::name(row.axis), row.name);
        EXPECT_EQ(qv::bowAxisByName(row.name), row.axis);
        EXPECT_EQ(qv::starboard(row.axis), row.starboard);
        EXPECT_EQ(qv::opposite(row.axis), row.opposite);
        // Starboard agrees with the angles: the bow turned by -90 degrees.
        const double turned = qv::angle(row.axis) - std::numbers::pi / 2;
        EXPECT_NEAR(std::cos(turned), std::cos(qv::angle(row.starboard)), kTrigSlack);
        EXPECT_NEAR(std::sin(turned), std::sin(qv::angle(row.starboard)), kTrigSlack);
    }
    // Names match exactly: no other case, no label, no padding.
    for (const char* other : {"PlusX", "plusx", "+X", " plusX", "plusX ", "", "minus"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(qv::bowAxisByName(other));
    }
}

TEST(BowAxis, DirectionsAreExactAndComponentsPickOneCoordinate)
{
    const std::array<double, 3> point{3.0, -7.0, 11.0};
    const std::array<double, 3> farOnX{INFINITY, 5.0, 0.0};
    for (qv::BowAxis axis : qv::kBowAxes) {
        SCOPED_TRACE(std::string(qv::name(axis)));
        const std::array<double, 3> d = qv::direction(axis);
        // The same direction as the angle, with exact zeros where cos or sin leave rounding.
        EXPECT_NEAR(d[0], std::cos(qv::angle(axis)), kTrigSlack);
        EXPECT_NEAR(d[1], std::sin(qv::angle(axis)), kTrigSlack);
        EXPECT_EQ(d[2], 0.0);
        EXPECT_TRUE(d[0] == 0.0 || d[1] == 0.0);
        EXPECT_EQ(qv::component(point, axis), d[0] * point[0] + d[1] * point[1]);
        // The other coordinate never enters: an infinite x leaves a y component finite.
        EXPECT_EQ(std::isfinite(qv::component(farOnX, axis)), d[0] == 0.0);
    }
}

} // namespace
