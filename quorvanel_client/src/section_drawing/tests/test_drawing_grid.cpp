#include "section_drawing/drawing_grid.h"
#include "section_drawing/section_drawing.h"

#include "line_fixtures.h"

#include <gtest/gtest.h>

namespace {

using qv::DrawingGrid;
using qv::DrawingLine;
using qv::test::lineOf;

DrawingGrid gridOf(const std::vector<DrawingLine>& lines)
{
    return DrawingGrid(lines, qv::boundsOf(lines));
}

TEST(DrawingGrid, NoLinesGiveOneTinyCell)
{
    const qv::SectionDrawing d(QStringLiteral("t"), qv::test::planFrame(), {}, 0, 0, {});
    EXPECT_EQ(d.bounds(), qv::DrawingBounds{});
    EXPECT_EQ(d.grid().cell(), 0.000001);
    EXPECT_EQ(d.grid().columns(), 1);
    EXPECT_EQ(d.grid().rows(), 1);
    EXPECT_TRUE(d.grid().linesAt(0, 0).empty());
    EXPECT_TRUE(d.arcs().empty());
    EXPECT_TRUE(d.fills().empty());
    EXPECT_TRUE(d.bends().empty());
    EXPECT_TRUE(d.snaps().empty());
}

struct SizeRow {
    const char* name;
    int lineCount;
    int cellsPerSide; // n = clamp(ceil(sqrt(count)), 1, 200)
};

TEST(DrawingGrid, CellsPerSideFollowTheLineCount)
{
    const SizeRow rows[] = {
        {"one line", 1, 1}, {"nine lines", 9, 3}, {"ten lines", 10, 4}, {"a million lines", 1000000, 200},
    };
    for (const SizeRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Short lines spread along a diagonal: the bounds are exactly 600 mm square, which every n here
        // divides, so the expected cell is exact.
        std::vector<DrawingLine> lines;
        lines.reserve(static_cast<std::size_t>(row.lineCount));
        for (int i = 0; i < row.lineCount; ++i) {
            if (row.lineCount == 1) {
                lines.push_back(lineOf(0, 0, 600, 600));
                break;
            }
            const double t = 599.0 * i / (row.lineCount - 1);
            lines.push_back(lineOf(t, t, t + 1, t + 1));
        }
        const DrawingGrid grid = gridOf(lines);
        EXPECT_DOUBLE_EQ(grid.cell(), 600.0 / row.cellsPerSide);
        EXPECT_EQ(grid.columns(), row.cellsPerSide + 1);
        EXPECT_EQ(grid.rows(), row.cellsPerSide + 1);
    }
}

TEST(DrawingGrid, HorizontalLineFillsBothCellsOfItsRow)
{
    const DrawingGrid grid = gridOf({lineOf(0, 0, 1000, 0)});
    EXPECT_EQ(grid.cell(), 1000.0);
    EXPECT_EQ(grid.columns(), 2);
    EXPECT_EQ(grid.rows(), 1);
    EXPECT_EQ(std::vector<int>(grid.linesAt(0, 0).begin(), grid.linesAt(0, 0).end()), std::vector<int>{0});
    EXPECT_EQ(std::vector<int>(grid.linesAt(1, 0).begin(), grid.linesAt(1, 0).end()), std::vector<int>{0});
}

TEST(DrawingGrid, LinesAreListedOverTheirBoundingBoxAscending)
{
    // Four lines: n = 2, bounds 0..100 both ways, cell 50, 3 x 3 cells.
    const std::vector<DrawingLine> lines = {
        lineOf(0, 0, 100, 100),  // diagonal: its whole box, all nine cells
        lineOf(10, 10, 20, 20),  // cell (0, 0)
        lineOf(60, 90, 90, 60),  // cell (1, 1) only
        lineOf(100, 0, 100, 10), // cell (2, 0)
    };
    const DrawingGrid grid = gridOf(lines);
    ASSERT_EQ(grid.columns(), 3);
    ASSERT_EQ(grid.rows(), 3);
    auto at = [&](int c, int r) { return std::vector<int>(grid.linesAt(c, r).begin(), grid.linesAt(c, r).end()); };
    EXPECT_EQ(at(0, 0), (std::vector<int>{0, 1}));
    EXPECT_EQ(at(1, 1), (std::vector<int>{0, 2}));
    EXPECT_EQ(at(2, 0), (std::vector<int>{0, 3}));
    EXPECT_EQ(at(2, 2), (std::vector<int>{0}));
    EXPECT_EQ(at(0, 2), (std::vector<int>{0}));
    EXPECT_TRUE(grid.linesAt(3, 0).empty()); // outside the grid
}

TEST(DrawingGrid, PointsOutsideTheBoundsFallIntoBorderCells)
{
    const DrawingGrid grid = gridOf({lineOf(0, 0, 100, 100), lineOf(0, 100, 100, 0)});
    EXPECT_EQ(grid.columnOf(-500), 0);
    EXPECT_EQ(grid.columnOf(1e9), grid.columns() - 1);
    EXPECT_EQ(grid.rowOf(-1e9), 0);
    EXPECT_EQ(grid.rowOf(250), grid.rows() - 1);
    EXPECT_EQ(grid.columnOf(std::nan("")), 0); // never an out-of-range index
}

// Four lines over 3 x 3 cells: the diagonal's box holds all nine cells, the others one each.
std::vector<DrawingLine> twelveEntries()
{
    return {lineOf(0, 0, 100, 100), lineOf(10, 10, 20, 20), lineOf(60, 90, 90, 60), lineOf(100, 0, 100, 10)};
}

TEST(DrawingGrid, EntriesUpToTheBoundAreBuiltBeyondItRefused)
{
    const auto lines = twelveEntries();
    EXPECT_NO_THROW(DrawingGrid(lines, qv::boundsOf(lines), 12));
    try {
        DrawingGrid(lines, qv::boundsOf(lines), 11);
        ADD_FAILURE() << "a grid beyond its bound was built";
    } catch (const qv::DrawingTooLargeError& error) {
        EXPECT_EQ(error.entries(), 12u);
        EXPECT_EQ(error.message(), QStringLiteral("Çizim çok büyük: çizgi dizini 1 MB bellek gerektirir."));
    }
}

// 53,200 lines across the whole drawing, each entered in all 201 x 201 cells: 2.15e9 entries, past
// the range of a 32-bit count. The drawing is refused with a message, not built with a wrapped count.
TEST(DrawingGrid, EntriesBeyondThirtyTwoBitsAreCountedAndRefused)
{
    constexpr int kLines = 53200;
    std::vector<DrawingLine> lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
        lines.push_back(i % 2 ? lineOf(0, 0, 1000, 1000) : lineOf(0, 1000, 1000, 0));
    const std::uint64_t expected = std::uint64_t{kLines} * 201 * 201;
    ASSERT_GT(expected, std::uint64_t{1} << 31);
    try {
        const qv::SectionDrawing d(QStringLiteral("t"), qv::test::planFrame(), std::move(lines), 0, 0, {});
        ADD_FAILURE() << "built a grid of " << expected << " entries";
    } catch (const qv::DrawingTooLargeError& error) {
        EXPECT_EQ(error.entries(), expected);
        EXPECT_EQ(error.message(), QStringLiteral("Çizim çok büyük: çizgi dizini 8200 MB bellek gerektirir."));
        EXPECT_STREQ(error.what(), error.message().toStdString().c_str());
    }
}

} // namespace
