#include "section_drawing/section_drawing.h"

#include "line_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using qv::DrawingLine;
using qv::SectionDrawing;
using qv::test::lineOf;

SectionDrawing drawingOf(std::vector<DrawingLine> lines)
{
    const auto count = static_cast<std::int64_t>(lines.size());
    return SectionDrawing(QStringLiteral("t"), qv::test::planFrame(), std::move(lines), count, count, {});
}

std::vector<int> nearOf(const SectionDrawing& d, double x, double y, double r)
{
    std::vector<int> out;
    d.near(x, y, r, [&](int i) {
        out.push_back(i);
        return true;
    });
    return out;
}

// A 100 × 100 field of short lines, one per 10 mm cell, so the grid has 100 cells per side.
SectionDrawing field()
{
    std::vector<DrawingLine> lines;
    for (int row = 0; row < 100; ++row)
        for (int col = 0; col < 100; ++col)
            lines.push_back(lineOf(col * 10.0 + 2, row * 10.0 + 2, col * 10.0 + 4, row * 10.0 + 4));
    return drawingOf(std::move(lines));
}

TEST(NearLines, VisitsCellsRowByRowEachLineOnce)
{
    // A long line spans many cells; it must come once, the first time its cell is visited.
    std::vector<DrawingLine> lines{lineOf(0, 0, 100, 0), lineOf(50, 50, 51, 51), lineOf(0, 100, 100, 100),
                                   lineOf(10, 0, 10, 100)};
    const SectionDrawing d = drawingOf(lines);
    const std::vector<int> all = nearOf(d, 50, 50, 1000);
    std::vector<int> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));
    // Row 0 (y lowest) first: lines 0 and 3 before the top line 2.
    EXPECT_LT(std::find(all.begin(), all.end(), 0) - all.begin(), std::find(all.begin(), all.end(), 2) - all.begin());
    // A small square around the middle line holds it and not the far edges.
    const std::vector<int> middle = nearOf(d, 50.5, 50.5, 0.5);
    EXPECT_NE(std::find(middle.begin(), middle.end(), 1), middle.end());
    EXPECT_EQ(std::find(middle.begin(), middle.end(), 2), middle.end());
    // A second query after the first still finds every line (the stamps do not leak across queries).
    EXPECT_EQ(nearOf(d, 50, 50, 1000).size(), 4u);
}

TEST(NearLines, StopsWhenTheVisitorSaysSo)
{
    const SectionDrawing d = field();
    int visits = 0;
    d.near(500, 500, 30, [&](int) { return ++visits < 3; });
    EXPECT_EQ(visits, 3);
}

struct CellCase {
    const char* name;
    double yOffsetCells; // where the square starts inside its first row
    bool allLines;       // more than 4096 cells: every line in order
};

TEST(NearLines, MoreThan4096CellsYieldsEveryLineInIndexOrder)
{
    const SectionDrawing d = field();
    const double cell = d.grid().cell();
    ASSERT_GE(d.grid().columns(), 70);
    ASSERT_GE(d.grid().rows(), 70);
    const double r = 31.9 * cell;
    // Columns: from 10.05 to 73.85 cells, 64 columns. Rows: 64 or 65 after where the square begins.
    const CellCase cases[] = {{"64 x 64 = 4096 cells", 0.05, false}, {"64 x 65 = 4160 cells", 0.5, true}};
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double x = d.minX() + (10.05 + 31.9) * cell;
        const double y = d.minY() + (10 + c.yOffsetCells + 31.9) * cell;
        const int rows = d.grid().rowOf(y + r) - d.grid().rowOf(y - r) + 1;
        const int cols = d.grid().columnOf(x + r) - d.grid().columnOf(x - r) + 1;
        ASSERT_EQ(cols, 64);
        ASSERT_EQ(rows, c.allLines ? 65 : 64);
        const std::vector<int> got = nearOf(d, x, y, r);
        if (c.allLines) {
            ASSERT_EQ(got.size(), d.lines().size());
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], int(i));
        } else {
            EXPECT_LT(got.size(), d.lines().size() / 2);
            std::vector<int> sorted = got;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "an index came twice";
            // Every line whose box reaches into the square is among them.
            for (std::size_t i = 0; i < d.lines().size(); ++i) {
                const DrawingLine& l = d.lines()[i];
                const bool reaches = std::max(l.x1, l.x2) >= x - r && std::min(l.x1, l.x2) <= x + r &&
                                     std::max(l.y1, l.y2) >= y - r && std::min(l.y1, l.y2) <= y + r;
                if (reaches) {
                    ASSERT_TRUE(std::binary_search(sorted.begin(), sorted.end(), int(i))) << i;
                }
            }
        }
    }
}

TEST(LineAt, NearestWithinRadiusLaterWinsOnTies)
{
    const SectionDrawing d = drawingOf({lineOf(0, 1, 10, 1), lineOf(0, -1, 10, -1), lineOf(0, 3, 10, 3)});
    struct Row {
        const char* name;
        double x, y, r;
        std::optional<int> expected;
    } rows[] = {
        {"equal distance: the later line", 5, 0, 2, 1},
        {"nearer line wins", 5, 1.2, 2, 0},
        {"exactly at the radius counts", 5, 4, 1, 2},
        {"nothing within the radius", 5, 10, 2, std::nullopt},
        {"past an end the distance is to the end point", 13, 1, 3.1, 0},
        {"past an end, out of reach", 13, 1, 2.9, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(d.lineAt(row.x, row.y, row.r), row.expected);
    }
}

TEST(LineAt, ZeroLengthLineCountsAsAPoint)
{
    const SectionDrawing d = drawingOf({lineOf(4, 4, 4, 4), lineOf(0, 0, 1, 0)});
    EXPECT_EQ(d.lineAt(4, 5, 1.5), 0);
    EXPECT_DOUBLE_EQ(d.distanceTo(0, 7, 8), 5);
}

TEST(WorldOf, MapsDrawingPointsThroughTheFrameAndThePlane)
{
    qv::SectionBuildArgs args;
    args.normal = {1, 0, 0};
    args.pointMm = {2500, 300, -40};
    const SectionDrawing d = SectionDrawing::build(args);
    const auto origin = d.worldOf(0, 0);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(origin[i], d.planeOffset() * d.normal()[i], 1e-9);
    EXPECT_NEAR(origin[0], 2500, 1e-9);
    const auto p = d.worldOf(120, -30);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(p[i], 120 * d.frame().h[i] - 30 * d.frame().v[i] + origin[i], 1e-9);
}

} // namespace
