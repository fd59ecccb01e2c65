/*
 * Checks that concentric arcs of cut lines are paired into bends. Each ArcSpec becomes a polyline
 * of arc points around the origin, and drawingOf joins the specs' lines into one SectionDrawing.
 * The table test first asserts that every spec was found as its own arc, and only then counts
 * bends. Further tests read the fields of one bend, show that a third concentric arc stays
 * unpaired, and show that lines with `cut` cleared still give arcs but no bends.
 */
#include "section_drawing/section_drawing.h"

#include "line_fixtures.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using qv::DrawingLine;
using qv::SectionDrawing;
using qv::test::arcPoints;
using qv::test::polyline;

constexpr double kDeg = std::numbers::pi / 180.0;
// Centres and radii come from a three-point fit of exact polygon corners.
constexpr double kFitMm = 1e-6;

// One arc of `steps` steps of `stepDeg` from `fromDeg`. For example, {100, 0, 10, 9} runs nine
// steps of 10° from 0°, a quarter circle of radius 100.
struct ArcSpec {
    double radius;
    double fromDeg, stepDeg;
    int steps;
    qv::PartId id = 1;
    bool reversed = false;
};

std::vector<DrawingLine> arcLines(const ArcSpec& spec)
{
    auto points = arcPoints(0, 0, spec.radius, spec.fromDeg, spec.stepDeg, spec.steps);
    // Reversing the points makes every line run the other way. The "crosswise" row uses this to
    // pair arcs drawn in opposite directions.
    if (spec.reversed)
        std::reverse(points.begin(), points.end());
    return polyline(points, spec.id);
}

SectionDrawing drawingOf(const std::vector<ArcSpec>& specs)
{
    std::vector<DrawingLine> lines;
    for (const ArcSpec& spec : specs) {
        const auto part = arcLines(spec);
        lines.insert(lines.end(), part.begin(), part.end());
    }
    return SectionDrawing(QStringLiteral("t"), qv::test::planFrame(), std::move(lines), 0, 0, {});
}

struct BendRow {
    const char* name;
    std::vector<ArcSpec> arcs;
    std::size_t bends;
};

TEST(BendFinder, PairsOfConcentricCutArcs)
{
    // The outer row with step 10.5 ends at 9 · 10.5 = 94.5°, 4.5° past the inner 90°. Three steps
    // of 2/3° span only 2°.
    const BendRow rows[] = {
        {"radii 100 and 110 over 90 degrees", {{100, 0, 10, 9}, {110, 0, 10, 9}}, 1},
        {"opposite directions pair crosswise", {{100, 0, 10, 9}, {110, 0, 10, 9, 1, true}}, 1},
        {"radii 1 mm apart: no bend", {{100, 0, 10, 9}, {101, 0, 10, 9}}, 0},
        {"radii 70 mm apart: no bend", {{100, 0, 10, 9}, {170, 0, 10, 9}}, 0},
        {"outer arc ending 4.5 degrees further: no bend", {{100, 0, 10, 9}, {110, 0, 10.5, 9}}, 0},
        {"other parts: no bend", {{100, 0, 10, 9, 1}, {110, 0, 10, 9, 2}}, 0},
        {"a 2 degree pair gives no bend", {{100, 0, 2.0 / 3, 3}, {110, 0, 2.0 / 3, 3}}, 0},
    };
    for (const BendRow& row : rows) {
        SCOPED_TRACE(row.name);
        const SectionDrawing d = drawingOf(row.arcs);
        // Asserting the arc count first keeps a failed arc search from passing for a missing bend.
        ASSERT_EQ(d.arcs().size(), row.arcs.size());
        EXPECT_EQ(d.bends().size(), row.bends);
    }
}

TEST(BendFinder, BendTakesTheInnerArc)
{
    // The outer arc comes first here and the inner one runs backwards, so the bend's start and end
    // angles can only come from the inner arc's own direction.
    const SectionDrawing d = drawingOf({{110, 0, 10, 9}, {100, 0, 10, 9, 1, true}});
    ASSERT_EQ(d.bends().size(), 1u);
    const qv::DrawingBend& bend = d.bends()[0];
    EXPECT_EQ(bend.id, 1u);
    EXPECT_NEAR(bend.innerRadius, 100, kFitMm);
    EXPECT_NEAR(bend.outerRadius, 110, kFitMm);
    EXPECT_NEAR(bend.cx, 0, kFitMm);
    EXPECT_NEAR(bend.cy, 0, kFitMm);
    // The inner arc runs from 90° back to 0°.
    EXPECT_NEAR(bend.startAngle, 90 * kDeg, 1e-12);
    EXPECT_NEAR(bend.endAngle, 0, 1e-12);
    EXPECT_NEAR(bend.degrees(), 90, 1e-9);
    EXPECT_EQ(bend.label(), QString::fromUtf8("90° · R 100"));
}

TEST(BendFinder, EachArcPairsOnceAndOnlyCutNonFaceArcsCount)
{
    // Three concentric arcs: the first pairs with the second; the third is left alone.
    EXPECT_EQ(drawingOf({{100, 0, 10, 9}, {110, 0, 10, 9}, {120, 0, 10, 9}}).bends().size(), 1u);
    // View lines are no bend candidates.
    auto lines = arcLines({100, 0, 10, 9});
    auto outer = arcLines({110, 0, 10, 9});
    lines.insert(lines.end(), outer.begin(), outer.end());
    for (DrawingLine& line : lines)
        line.cut = false;
    const SectionDrawing view(QStringLiteral("t"), qv::test::planFrame(), lines, 0, 0, {});
    EXPECT_EQ(view.arcs().size(), 2u);
    EXPECT_TRUE(view.bends().empty());
}

} // namespace
