#include "section_drawing/line_meet.h"
#include "section_drawing/section_drawing.h"

#include "line_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using qv::DrawingLine;
using qv::DrawingPoint;
using qv::DrawingSnapKind;
using qv::SectionDrawing;
using qv::test::arcPoints;
using qv::test::polyline;

SectionDrawing drawingOf(std::vector<DrawingLine> lines)
{
    return SectionDrawing(QStringLiteral("t"), qv::test::planFrame(), std::move(lines), 0, 0, {});
}

// A circle fitted through three polygon corners lands on the exact centre up to rounding.
constexpr double kFitMm = 1e-6;

std::vector<DrawingLine> closedPolygon(double cx, double cy, double r, int sides, qv::PartId id = 1)
{
    auto p = arcPoints(cx, cy, r, 0, 360.0 / sides, sides - 1);
    p.push_back(p.front()); // close on the very same point
    return polyline(p, id);
}

TEST(ArcFinder, RegularPolygonIsAClosedArcWithACentreAndAFill)
{
    const SectionDrawing d = drawingOf(closedPolygon(500, -200, 300, 36));
    ASSERT_EQ(d.arcs().size(), 1u);
    const qv::DrawingArc& arc = d.arcs()[0];
    EXPECT_TRUE(arc.closed);
    EXPECT_EQ(arc.lines.size(), 36u);
    EXPECT_NEAR(arc.cx, 500, kFitMm);
    EXPECT_NEAR(arc.cy, -200, kFitMm);
    EXPECT_NEAR(arc.radius, 300, kFitMm);
    ASSERT_EQ(d.snaps().size(), 1u);
    EXPECT_EQ(d.snaps()[0].kind, DrawingSnapKind::centre);
    EXPECT_EQ(d.snaps()[0].line, arc.lines[18]);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(d.arcOf(i), &d.arcs()[0]);
    EXPECT_EQ(d.fills().size(), 1u);
}

struct CornerRow {
    const char* name;
    double straightLength;
    double joinTurnDeg; // extra turn where the straights meet the arc (0: tangent)
    bool corner;
};

TEST(ArcFinder, QuarterCircleBetweenStraights)
{
    const CornerRow rows[] = {
        {"long tangent straights: corner", 500, 0, true},
        {"straights not longer than 1.5 arc lines: no corner", 20, 45, false},
    };
    for (const CornerRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Quarter circle about (0, 0), radius 100, from (100, 0) to (0, 100) in 9 lines of 10°.
        const auto arc = arcPoints(0, 0, 100, 0, 10, 9);
        const double t = row.joinTurnDeg * std::numbers::pi / 180;
        // Incoming straight ends at (100, 0), leaving along +y turned by t; outgoing starts at (0, 100).
        const DrawingPoint in{arc.front().x - row.straightLength * std::sin(t), arc.front().y - row.straightLength * std::cos(t)};
        const DrawingPoint out{arc.back().x - row.straightLength * std::cos(t), arc.back().y + row.straightLength * std::sin(t)};
        std::vector<DrawingPoint> points{in};
        points.insert(points.end(), arc.begin(), arc.end());
        points.push_back(out);
        const SectionDrawing d = drawingOf(polyline(points));
        ASSERT_EQ(d.arcs().size(), 1u);
        EXPECT_FALSE(d.arcs()[0].closed);
        EXPECT_EQ(d.arcs()[0].lines, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_NEAR(d.arcs()[0].radius, 100, kFitMm);
        ASSERT_EQ(d.snaps().size(), row.corner ? 2u : 1u);
        EXPECT_EQ(d.snaps()[0].kind, DrawingSnapKind::centre);
        EXPECT_EQ(d.snaps()[0].line, 5);
        if (row.corner) {
            EXPECT_EQ(d.snaps()[1].kind, DrawingSnapKind::corner);
            EXPECT_NEAR(d.snaps()[1].x, 100, kFitMm);
            EXPECT_NEAR(d.snaps()[1].y, 100, kFitMm);
            EXPECT_EQ(d.snaps()[1].line, 1);
        }
    }
}

TEST(ArcFinder, HalfCircleBetweenParallelStraightsHasNoCorner)
{
    const auto arc = arcPoints(0, 0, 100, -90, 10, 18); // (0, -100) round to (0, 100)
    std::vector<DrawingPoint> points{{-500, -100}};
    points.insert(points.end(), arc.begin(), arc.end());
    points.push_back({-500, 100});
    const SectionDrawing d = drawingOf(polyline(points));
    ASSERT_EQ(d.arcs().size(), 1u);
    EXPECT_EQ(d.snaps().size(), 1u);
}

std::vector<DrawingPoint> zigzag()
{
    std::vector<DrawingPoint> p;
    for (int i = 0; i < 8; ++i)
        p.push_back({100.0 * i, (i % 2) * 10.0});
    return p;
}

// Adds a point after the last one at `length` along the last line's direction turned by `turnDeg`.
std::vector<DrawingPoint> turnedOn(std::vector<DrawingPoint> p, double turnDeg, double length)
{
    const DrawingPoint a = p[p.size() - 2], b = p.back();
    const double angle = std::atan2(b.y - a.y, b.x - a.x) + turnDeg * std::numbers::pi / 180;
    p.push_back({b.x + length * std::cos(angle), b.y + length * std::sin(angle)});
    return p;
}

struct GrowthRow {
    const char* name;
    std::vector<DrawingPoint> points;
    std::size_t arcLines; // 0: no arc
};

TEST(ArcFinder, WhereGrowthStops)
{
    const double side = 2 * 100 * std::sin(5 * std::numbers::pi / 180); // a 10° chord of radius 100
    const GrowthRow rows[] = {
        {"zig-zag turns: no arc", zigzag(), 0},
        {"two lines: no arc", arcPoints(0, 0, 100, 0, 10, 2), 0},
        {"straight run: no arc", {{0, 0}, {100, 0}, {200, 0}, {300, 0}}, 0},
        {"a 45 degree turn ends the arc", turnedOn(arcPoints(0, 0, 100, 0, 10, 4), 45, side), 4},
        {"a side more than three times its neighbour ends the arc", turnedOn(arcPoints(0, 0, 100, 0, 10, 5), 25, 3.2 * side), 5},
        {"a turn the other way ends the arc", turnedOn(arcPoints(0, 0, 100, 0, 10, 5), -10, side), 5},
        {"continuing the circle grows on", turnedOn(arcPoints(0, 0, 100, 0, 10, 5), 10, side), 6},
    };
    for (const GrowthRow& row : rows) {
        SCOPED_TRACE(row.name);
        const SectionDrawing d = drawingOf(polyline(row.points));
        if (row.arcLines == 0) {
            EXPECT_TRUE(d.arcs().empty());
        } else {
            ASSERT_EQ(d.arcs().size(), 1u);
            EXPECT_EQ(d.arcs()[0].lines.size(), row.arcLines);
        }
    }
}

TEST(ArcFinder, FitTolerance)
{
    // Radius 100: points may lie 0.002 * 100 + 0.05 = 0.25 mm off the circle. Point 3 is no fitting
    // point of any trim, so its offset decides alone.
    for (const auto& [offMm, arcs] : {std::pair{0.2, 1u}, std::pair{0.3, 0u}}) {
        SCOPED_TRACE(offMm);
        auto points = arcPoints(0, 0, 100, 0, 10, 9);
        const double a = 30 * std::numbers::pi / 180;
        points[3] = {(100 + offMm) * std::cos(a), (100 + offMm) * std::sin(a)};
        EXPECT_EQ(drawingOf(polyline(points)).arcs().size(), arcs);
    }
}

TEST(ArcFinder, SeedInTheMiddleGrowsBothWays)
{
    // The arc's middle line comes first, so the chain grows at its start and then at its end; the turn
    // sign is shared by both directions.
    auto lines = polyline(arcPoints(0, 0, 100, 0, 10, 9));
    std::swap(lines[0], lines[4]);
    const SectionDrawing d = drawingOf(lines);
    ASSERT_EQ(d.arcs().size(), 1u);
    EXPECT_EQ(d.arcs()[0].lines.size(), 9u);
    EXPECT_EQ(d.arcs()[0].lines[4], 0); // the seed sits in the middle of the chain
}

TEST(ArcFinder, ThreeLinesAtAPointStopGrowth)
{
    // Two arcs of one part meet where a third line also ends: not joined into one arc.
    auto a = arcPoints(0, 0, 100, 0, 10, 4);   // ends at 40°
    auto b = arcPoints(0, 0, 100, 40, 10, 4);  // starts at the same point
    b.front() = a.back();
    auto lines = polyline(a);
    auto second = polyline(b);
    lines.insert(lines.end(), second.begin(), second.end());
    lines.push_back(qv::test::lineOf(a.back().x, a.back().y, 0, 0, 1, true));
    const SectionDrawing d = drawingOf(lines);
    ASSERT_EQ(d.arcs().size(), 2u);
    EXPECT_EQ(d.arcs()[0].lines.size(), 4u);
    EXPECT_EQ(d.arcs()[1].lines.size(), 4u);
}

TEST(ArcFinder, FirstLineOffTheCircleIsTrimmed)
{
    auto points = arcPoints(0, 0, 100, 0, 10, 8);
    const double a = -10 * std::numbers::pi / 180;
    points.insert(points.begin(), DrawingPoint{97 * std::cos(a), 97 * std::sin(a)}); // 3 mm inside, same turn sense
    const SectionDrawing d = drawingOf(polyline(points));
    ASSERT_EQ(d.arcs().size(), 1u);
    EXPECT_EQ(d.arcs()[0].lines, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(d.arcOf(0), nullptr);
    EXPECT_NEAR(d.arcs()[0].radius, 100, kFitMm);
}

TEST(LineMeet, CrossingAndNearParallel)
{
    using qv::test::lineOf;
    const auto p = qv::meet(lineOf(0, 0, 10, 0), lineOf(5, -3, 5, -1));
    ASSERT_TRUE(p.has_value());
    EXPECT_DOUBLE_EQ(p->x, 5);
    EXPECT_DOUBLE_EQ(p->y, 0);
    EXPECT_FALSE(qv::meet(lineOf(0, 0, 10, 0), lineOf(0, 1, 10, 2.5)).has_value()); // sin ≈ 0.148 < 0.17
    EXPECT_TRUE(qv::meet(lineOf(0, 0, 10, 0), lineOf(0, 1, 10, 2.8)).has_value());  // sin ≈ 0.177
    EXPECT_FALSE(qv::meet(lineOf(0, 0, 0, 0), lineOf(0, 1, 10, 2.8)).has_value()); // no length
}

} // namespace
