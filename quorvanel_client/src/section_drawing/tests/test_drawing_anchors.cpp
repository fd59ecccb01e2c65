#include <gtest/gtest.h>

#include <thread>

#include "line_fixtures.h"
#include "section_drawing/section_drawing.h"

namespace {

using qv::DrawingAnchor;
using qv::DrawingLine;
using qv::SectionDrawing;
using qv::test::lineOf;
using qv::test::polyline;

SectionDrawing drawingOf(std::vector<DrawingLine> lines) {
    const auto count = static_cast<std::int64_t>(lines.size());
    return SectionDrawing(QStringLiteral("t"), qv::test::planFrame(), std::move(lines), count, count, {});
}

// A closed outline through the points, cut lines (a plate lying in the plane when large).
std::vector<DrawingLine> loop(std::vector<qv::DrawingPoint> points, qv::PartId id) {
    points.push_back(points.front());
    return polyline(points, id, true);
}

const DrawingAnchor* anchorOf(const SectionDrawing& d, qv::PartId id) {
    for (const DrawingAnchor& a : d.anchors())
        if (a.id == id) return &a;
    return nullptr;
}

struct AnchorRow {
    const char* name;
    std::vector<DrawingLine> lines;
    bool wide;
    double x, y;
};

TEST(DrawingAnchors, PointAndWidthOfOnePart) {
    const AnchorRow rows[] = {
        {"only cut plate lines: the middle of the longest",
         {lineOf(0, 0, 800, 0, 1, true), lineOf(0, 10, 300, 10, 1, true)},
         false,
         400,
         0},
        {"only hidden lines: the middle of the longest",
         {lineOf(0, 0, 100, 0, 1, false, true), lineOf(0, 50, 0, 650, 1, false, true)},
         false,
         0,
         350},
        {"cut 100 beats near 300 (rank before length), width 0",
         {lineOf(0, 0, 300, 0, 1), lineOf(500, 0, 600, 0, 1, true)},
         false,
         550,
         0},
        {"2000 x 1000 plate in the plane: its centre", loop({{0, 0}, {2000, 0}, {2000, 1000}, {0, 1000}}, 1),
         true, 1000, 500},
        {"open outline crossed once by every scan: middle of the longest face line",
         {lineOf(0, 0, 0, 400, 1), lineOf(0, 400, 60, 420, 1)},
         true,
         0,
         200},
        {"visible face 40 mm across: not wide",
         {lineOf(0, 0, 500, 0, 1), lineOf(0, 40, 500, 40, 1)},
         false,
         250,
         0},
    };
    for (const AnchorRow& row : rows) {
        const SectionDrawing d = drawingOf(row.lines);
        ASSERT_EQ(d.anchors().size(), 1u) << row.name;
        const DrawingAnchor& a = d.anchors().front();
        EXPECT_EQ(a.wide, row.wide) << row.name;
        EXPECT_NEAR(a.x, row.x, 1e-9) << row.name;
        EXPECT_NEAR(a.y, row.y, 1e-9) << row.name;
        double length = 0;
        for (const DrawingLine& l : row.lines) length += l.length();
        EXPECT_NEAR(a.length, length, 1e-9) << row.name;
    }
}

TEST(DrawingAnchors, LShapeTakesTheMiddleScanUnlessAnOuterOneIsFivePercentBigger) {
    // An L of a 2000 x 400 foot and a 400 mm wide leg up to 2000: the middle scan (y = 1000) crosses
    // only the leg, 400 wide and 1600 high above the foot → size 400, at the leg's middle; the
    // outer scans are no bigger, so the middle wins.
    const SectionDrawing l =
        drawingOf(loop({{0, 0}, {2000, 0}, {2000, 400}, {400, 400}, {400, 2000}, {0, 2000}}, 1));
    const DrawingAnchor& a = l.anchors().front();
    EXPECT_TRUE(a.wide);
    EXPECT_NEAR(a.x, 200, 1e-9);
    EXPECT_NEAR(a.y, 1000, 1e-9);
    // The foot 1000 high and the leg 300 wide: the scan at y = 0.2·2000 = 400 runs through the foot
    // (2000 wide, 1000 high → size 1000) and wins over the middle scan's 300.
    const SectionDrawing foot =
        drawingOf(loop({{0, 0}, {2000, 0}, {2000, 1000}, {300, 1000}, {300, 2000}, {0, 2000}}, 1));
    const DrawingAnchor& b = foot.anchors().front();
    EXPECT_NEAR(b.x, 1000, 1e-9);
    EXPECT_NEAR(b.y, 500, 1e-9);
    // Widest at 0.65 (1130 mm against 1100 at the middle, 2.7 % more): the middle scan keeps it.
    const SectionDrawing kite =
        drawingOf(loop({{0, 0}, {1000, 0}, {1130, 6500}, {1000, 10000}, {0, 10000}}, 1));
    EXPECT_NEAR(kite.anchors().front().x, 550, 1e-9);
    EXPECT_NEAR(kite.anchors().front().y, 5000, 1e-9);
    // Widening to 1200 at the top: the scan at 0.8 (1160, 5.5 % more than 1100) wins.
    const SectionDrawing wedge = drawingOf(loop({{0, 0}, {1000, 0}, {1200, 10000}, {0, 10000}}, 1));
    EXPECT_NEAR(wedge.anchors().front().x, 580, 1e-9);
    EXPECT_FALSE(SectionDrawing::middleOf({lineOf(0, 0, 10, 0)}).has_value());
}

TEST(DrawingAnchors, CrossingsMergeCloseValues) {
    const std::vector<DrawingLine> close{lineOf(10, -5, 10, 5), lineOf(11.5, -5, 11.5, 5),
                                         lineOf(0, -5, 0, 5)};
    EXPECT_EQ(SectionDrawing::crossings(close, 0, true), (std::vector<double>{0, 10}));
    const std::vector<DrawingLine> apart{lineOf(10, -5, 10, 5), lineOf(12.5, -5, 12.5, 5)};
    EXPECT_EQ(SectionDrawing::crossings(apart, 0, true), (std::vector<double>{10, 12.5}));
    // Vertical scans read the lines as (y, x); a line ending exactly on the scan counts once.
    const std::vector<DrawingLine> across{lineOf(-5, 3, 5, 3), lineOf(-5, 7, 0, 7), lineOf(0, 7, 5, 7)};
    EXPECT_EQ(SectionDrawing::crossings(across, 0, false), (std::vector<double>{3, 7}));
    EXPECT_TRUE(SectionDrawing::crossings({lineOf(0, 0, 10, 0)}, 0, true).empty());
}

TEST(DrawingAnchors, LongestPartsFirstComputedOnce) {
    std::vector<DrawingLine> lines{lineOf(0, 0, 500, 0, 1), lineOf(0, 100, 1200, 100, 2),
                                   lineOf(0, 200, 800, 200, 3)};
    const SectionDrawing d = drawingOf(lines);
    std::vector<qv::PartId> ids;
    for (const DrawingAnchor& a : d.anchors()) ids.push_back(a.id);
    EXPECT_EQ(ids, (std::vector<qv::PartId>{2, 3, 1}));
    // Read from several threads at once: one list, the same object every time.
    const std::vector<DrawingAnchor>* seen[4] = {};
    std::vector<std::thread> readers;
    for (auto& s : seen) readers.emplace_back([&d, &s] { s = &d.anchors(); });
    for (std::thread& t : readers) t.join();
    for (const auto* s : seen) EXPECT_EQ(s, &d.anchors());
    // A copy of the drawing makes its own equal list.
    const SectionDrawing copy = d;
    EXPECT_NE(&copy.anchors(), &d.anchors());
    EXPECT_EQ(copy.anchors(), d.anchors());
    EXPECT_EQ(anchorOf(d, 3)->length, 800);
}

}  // namespace
