/*
 * Checks the small record types of the section drawing: a bend's sweep and label, the labels,
 * colours and names of the role, snap and poz-mode enums, and a line's length. Each test builds a
 * plain value, sets its fields and compares one accessor with a fixed expectation.
 */
#include "section_drawing/drawing_records.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using qv::DrawingBend;

// Radians per degree. Bend angles are stored in radians, so each degree column below is scaled by
// it.
constexpr double kDeg = std::numbers::pi / 180.0;

struct BendRow {
    const char* name;
    double startDeg, endDeg, innerRadius;
    const char* label;
};

TEST(DrawingBend, LabelAndDegrees)
{
    // Each label shows the sweep with a comma decimal and the radius rounded to a whole number.
    // For example, 10° to 45° gives 35°, and 119.6 rounds to 120.
    const BendRow rows[] = {
        {"whole degrees, radius rounded up", 10, 45, 119.6, "35° · R 120"},
        {"one decimal with a comma", 0, 12.34, 80, "12,3° · R 80"},
        {"rounds to a whole number", 0, 44.96, 80.4, "45° · R 80"},
        {"reverse direction is the same sweep", 90, 0, 100, "90° · R 100"},
        {"sweep over 180 counts the short way", -170, 170, 50, "20° · R 50"},
        {"radius half rounds away from zero", 0, 30, 100.5, "30° · R 101"},
    };
    for (const BendRow& row : rows) {
        SCOPED_TRACE(row.name);
        DrawingBend bend;
        bend.startAngle = row.startDeg * kDeg;
        bend.endAngle = row.endDeg * kDeg;
        bend.innerRadius = row.innerRadius;
        EXPECT_EQ(bend.label(), QString::fromUtf8(row.label));
    }
}

TEST(DrawingBend, DegreesIsAtMost180)
{
    DrawingBend bend;
    bend.startAngle = -3.0;
    bend.endAngle = 3.0; // 6 rad apart: the short way is 2π − 6
    // The sweep is taken the short way round. 6 rad is more than π, so the sweep is 2π − 6, about
    // 0.283 rad or 16.2°.
    EXPECT_NEAR(bend.degrees(), (2 * std::numbers::pi - 6.0) / kDeg, 1e-9);
}

TEST(DrawingRecords, EnumNamesLabelsAndColours)
{
    EXPECT_EQ(qv::label(qv::DrawingRole::plate), QString::fromUtf8("Kesilen sac"));
    EXPECT_EQ(qv::label(qv::DrawingRole::far), QString::fromUtf8("Arkada kalan eleman (kesik)"));
    EXPECT_EQ(qv::rgb(qv::DrawingRole::profile), 0xFF0000u);
    EXPECT_EQ(qv::rgb(qv::DrawingRole::far), 0x00FFFFu);
    EXPECT_EQ(qv::label(qv::DrawingSnapKind::corner), QString::fromUtf8("Radiussuz köşe"));
    EXPECT_EQ(qv::name(qv::DrawingSnapKind::perpendicular), QStringLiteral("perpendicular"));
    for (qv::PozMode mode : {qv::PozMode::always, qv::PozMode::seen, qv::PozMode::never})
        EXPECT_EQ(qv::pozModeNamed(qv::name(mode)), mode);
    EXPECT_EQ(qv::pozModeNamed(QStringLiteral("Seen")), std::nullopt); // names are exact
    EXPECT_EQ(qv::label(qv::PozMode::seen), QString::fromUtf8("Yüzü görünürse"));
}

TEST(DrawingLine, Length)
{
    qv::DrawingLine line;
    line.x1 = 1;
    line.y1 = 2;
    line.x2 = 4;
    line.y2 = 6;
    // A 3-4-5 triangle: dx 3 and dy 4 give a length of 5.
    EXPECT_DOUBLE_EQ(line.length(), 5.0);
}

} // namespace
