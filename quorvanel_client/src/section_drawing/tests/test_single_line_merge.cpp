#include "single_line_merge.h"
#include "thickness_side.h"

#include "line_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qv::DrawingLine;
using qv::detail::singleLines;
using qv::test::lineOf;

// Offsets are differences of exact small decimals: only rounding noise.
constexpr double kMm = 1e-9;

TEST(SingleLineMerge, FlatBarEdgeOnBecomesOneLineWithThickness)
{
    const std::vector<DrawingLine> bar = {
        lineOf(0, 0, 300, 0), lineOf(0, 12, 300, 12), // faces
        lineOf(0, 0, 0, 12), lineOf(300, 0, 300, 12), // caps
    };
    const auto out = singleLines(bar);
    ASSERT_EQ(out.size(), 1u);
    // Equal lengths: the first face is kept; the other face lies on its left: +12.
    EXPECT_EQ(out[0].x1, 0);
    EXPECT_EQ(out[0].x2, 300);
    EXPECT_EQ(out[0].y1, 0);
    EXPECT_NEAR(out[0].thickness, 12, kMm);
}

struct GapRow {
    const char* name;
    double gap;
    std::size_t lines;
    double thickness; // of the first line
};

TEST(SingleLineMerge, FaceGap)
{
    const GapRow rows[] = {
        {"1.5 mm apart: one line, too thin to show", 1.5, 1, 0},
        {"2 mm apart: one line with thickness", 2, 1, 2},
        {"45 mm apart: still one member", 45, 1, 45},
        {"50 mm apart: two lines", 50, 2, 0},
        {"other side gives a negative thickness", -12, 1, -12},
    };
    for (const GapRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto out = singleLines({lineOf(0, 0, 300, 0), lineOf(0, row.gap, 300, row.gap)});
        ASSERT_EQ(out.size(), row.lines);
        EXPECT_NEAR(out[0].thickness, row.thickness, kMm);
    }
}

TEST(SingleLineMerge, MatchNeedsParallelAndOverlap)
{
    // 3° off parallel (cross 0.052 > 0.03): two lines.
    const double a = 3.0 * std::acos(-1.0) / 180;
    EXPECT_EQ(singleLines({lineOf(0, 0, 300, 0), lineOf(0, 10, 300 * std::cos(a), 10 + 300 * std::sin(a))}).size(), 2u);
    // Overlapping only 50 % of the shorter line: two lines.
    EXPECT_EQ(singleLines({lineOf(0, 0, 300, 0), lineOf(250, 10, 350, 10)}).size(), 2u);
    // Overlapping 65 %: one.
    EXPECT_EQ(singleLines({lineOf(0, 0, 300, 0), lineOf(235, 10, 335, 10)}).size(), 1u);
}

TEST(SingleLineMerge, OtherPartsAndSingleLinesPassUnchangedInPartOrder)
{
    const std::vector<DrawingLine> in = {lineOf(0, 0, 300, 0, 5), lineOf(0, 0, 300, 0, 6), lineOf(0, 5, 300, 5, 5),
                                         lineOf(0, 0, 0.0000005, 0, 7)};
    const auto out = singleLines(in);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].id, 5u);
    EXPECT_NEAR(out[0].thickness, 5, kMm);
    EXPECT_EQ(out[1], in[1]);
    EXPECT_EQ(out[2], in[3]) << "a lone line passes unchanged, however short";
}

TEST(SingleLineMerge, PartLimitOf1500Lines)
{
    for (const std::size_t count : {std::size_t{1500}, std::size_t{1501}}) {
        SCOPED_TRACE(count);
        std::vector<DrawingLine> in = {lineOf(0, 0, 300, 0), lineOf(0, 5, 300, 5)};
        // Vertical lines 100 mm apart: parallel to each other but never close enough to merge.
        for (std::size_t i = 2; i < count; ++i)
            in.push_back(lineOf(1000.0 + 100.0 * static_cast<double>(i), 0, 1000.0 + 100.0 * static_cast<double>(i), 50));
        const auto out = singleLines(in);
        EXPECT_EQ(out.size(), count == 1500 ? count - 1 : count);
    }
}

TEST(SingleLineMerge, PartnerLineDropsItsMatchWithoutTrace)
{
    const std::vector<DrawingLine> seen = {lineOf(0, 0, 300, 0)};
    const std::vector<DrawingLine> dashed = {lineOf(0, 8, 300, 8, 1, false, true), lineOf(0, 500, 300, 500, 1, false, true)};
    const auto out = singleLines(dashed, &seen);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], dashed[1]);
    // A partner of another part changes nothing.
    const std::vector<DrawingLine> otherPart = {lineOf(0, 0, 300, 0, 2)};
    EXPECT_EQ(singleLines(dashed, &otherPart).size(), 2u);
}

TEST(SingleLineMerge, CapsStayWhenNothingWasDropped)
{
    // An L of a 300 mm and a 30 mm line: no face dropped, so the short line is no cap.
    EXPECT_EQ(singleLines({lineOf(0, 0, 300, 0), lineOf(0, 0, 0, 30)}).size(), 2u);
}

// Transverse drawing, bow +X: drawing y is model up.
qv::detail::ThicknessSide transverseSide(double centreMm = 0)
{
    return qv::detail::ThicknessSide(qv::DrawingFrame::of({1, 0, 0}, qv::BowAxis::plusX), {1, 0, 0}, 0.0,
                                     qv::BowAxis::plusX, centreMm);
}

struct UpperRow {
    const char* name;
    double lowerLength, upperLength;
    bool upperKept;
};

TEST(SingleLineMerge, ThicknessRuleKeepsTheUpperFace)
{
    const auto side = transverseSide();
    const qv::detail::TowardRule toward = [&](double x, double y, double dx, double dy) { return side.toward(x, y, dx, dy); };
    const UpperRow rows[] = {
        {"upper longer", 280, 300, true},
        {"upper shorter but at least 80 %", 300, 250, true},
        {"upper under 80 %: the longer lower face stays", 300, 230, false},
    };
    for (const UpperRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Lines start 1000 mm off the centre line so only the vertical rule speaks.
        const auto out = singleLines({lineOf(1000, 0, 1000 + row.lowerLength, 0), lineOf(1000, 10, 1000 + row.upperLength, 10)}, nullptr, toward);
        ASSERT_EQ(out.size(), 1u);
        if (row.upperKept) {
            EXPECT_EQ(out[0].y1, 10);
            EXPECT_NEAR(out[0].thickness, -10, kMm); // material below: right of the +x direction
        } else {
            EXPECT_EQ(out[0].y1, 0);
            EXPECT_NEAR(out[0].thickness, 10, kMm);
        }
    }
}

struct TowardRow {
    const char* name;
    double x, y, dx, dy;
    double expected;
};

// The rule returns a component of a unit direction; cos/sin of the frame axes give 1e-16 noise.
constexpr double kTowardSlack = 1e-9;

TEST(ThicknessSide, Toward)
{
    const double r = std::sqrt(0.5);
    // Transverse frame, bow +X: drawing x = -model y = the starboard offset; centre line at 0.
    const TowardRow rows[] = {
        {"0.5 mm from the centre line, athwartships: undecided", 0.5, 0, 1, 0, 0},
        {"45 degrees below horizontal: vertical rule wins", 0.5, 0, r, -r, r},
        {"pointing up: material is below", 3000, 0, 0, 1, -1},
        {"starboard of the centre line, pointing outboard: material inboard", 3000, 0, 1, 0, -1},
        {"starboard, pointing inboard", 3000, 0, -1, 0, 1},
        {"port, pointing inboard", -3000, 0, 1, 0, 1},
        {"mostly vertical direction, small athwart part: no side", 3000, 0, 0.25, 0.2, 0},
    };
    const auto side = transverseSide();
    for (const TowardRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(side.toward(row.x, row.y, row.dx, row.dy), row.expected, kTowardSlack);
    }
}

TEST(ThicknessSide, CentreLineOffsetAndNoBowAxis)
{
    // Centre line 2000 mm to starboard: a point 3000 mm to starboard lies 1000 mm outboard of it.
    EXPECT_NEAR(transverseSide(2000).toward(3000, 0, 1, 0), -1, kTowardSlack);
    EXPECT_NEAR(transverseSide(2999.5).toward(3000, 0, 1, 0), 0, kTowardSlack);
    const qv::detail::ThicknessSide noBow(qv::DrawingFrame::of({1, 0, 0}, std::nullopt), {1, 0, 0}, 0.0, std::nullopt, 0);
    EXPECT_EQ(noBow.toward(3000, 0, 1, 0), 0);
    EXPECT_NEAR(noBow.toward(3000, 0, 0, 1), -1, kTowardSlack) << "the vertical rule needs no bow axis";
}

} // namespace
