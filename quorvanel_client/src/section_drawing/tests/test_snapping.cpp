#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "line_fixtures.h"
#include "section_drawing/section_drawing.h"
#include "snapping.h"

namespace {

using qv::DrawingLine;
using qv::DrawingPoint;
using qv::DrawingSnap;
using qv::DrawingSnapKind;
using qv::SectionDrawing;
using qv::test::lineOf;

SectionDrawing drawingOf(std::vector<DrawingLine> lines) {
    const auto count = static_cast<std::int64_t>(lines.size());
    return SectionDrawing(QStringLiteral("t"), qv::test::planFrame(), std::move(lines), count, count, {});
}

std::optional<DrawingSnap> offerOf(const qv::detail::SnapOffers& offers, DrawingSnapKind kind) {
    return offers[static_cast<std::size_t>(kind)];
}

struct SnapCase {
    const char* name;
    std::vector<DrawingLine> lines;
    std::optional<DrawingPoint> from;
    double x, y, r;
    // Expected winner; kind none = no snap at all.
    std::optional<DrawingSnapKind> kind;
    double sx = 0;
    double sy = 0;
    int line = -1;
    // A kind that must (or must not) be among the offers.
    std::optional<DrawingSnapKind> offered = std::nullopt;
    std::optional<DrawingSnapKind> notOffered = std::nullopt;
};

class SnapTable : public testing::TestWithParam<SnapCase> {};

TEST_P(SnapTable, BestKindWinsAtItsPoint) {
    const SnapCase& c = GetParam();
    const SectionDrawing d = drawingOf(c.lines);
    const std::optional<DrawingSnap> s = d.snap(c.from, c.x, c.y, c.r);
    if (!c.kind) {
        EXPECT_FALSE(s.has_value()) << c.name;
    } else {
        ASSERT_TRUE(s.has_value()) << c.name;
        EXPECT_EQ(s->kind, *c.kind) << c.name << ": got " << qv::name(s->kind).toStdString();
        EXPECT_NEAR(s->x, c.sx, 1e-9) << c.name;
        EXPECT_NEAR(s->y, c.sy, 1e-9) << c.name;
        EXPECT_EQ(s->line, c.line) << c.name;
        EXPECT_FALSE(s->label.has_value()) << c.name;
    }
    const qv::detail::SnapOffers offers = qv::detail::snapOffers(d, c.from, c.x, c.y, c.r);
    if (c.offered) {
        EXPECT_TRUE(offerOf(offers, *c.offered).has_value())
            << c.name << ": " << qv::name(*c.offered).toStdString();
    }
    if (c.notOffered) {
        EXPECT_FALSE(offerOf(offers, *c.notOffered).has_value())
            << c.name << ": " << qv::name(*c.notOffered).toStdString();
    }
}

// Radii here cover far more than 4096 grid cells of these tiny drawings, so lines come in index order
// and "the earlier candidate" is the lower index.
INSTANTIATE_TEST_SUITE_P(
    Snap, SnapTable,
    testing::Values(
        // The end 0.5 away beats the other line's point 0.1 away (and that line's middle).
        SnapCase{"end beats nearer line point",
                 {lineOf(-10, 0, 0, 0), lineOf(0.6, -50, 0.6, 50)},
                 std::nullopt,
                 0.5,
                 0,
                 2,
                 DrawingSnapKind::end,
                 0,
                 0,
                 0,
                 DrawingSnapKind::line},
        SnapCase{"interior crossing for the earlier candidate",
                 {lineOf(0, -10, 0, 30), lineOf(-10, 0, 30, 0)},
                 std::nullopt,
                 1,
                 1,
                 2,
                 DrawingSnapKind::intersection,
                 0,
                 0,
                 0,
                 DrawingSnapKind::line},
        SnapCase{"shared end: ends only",
                 {lineOf(0, 0, 10, 0), lineOf(0, 0, 0, 10)},
                 std::nullopt,
                 1,
                 1,
                 3,
                 DrawingSnapKind::end,
                 0,
                 0,
                 1,
                 std::nullopt,
                 DrawingSnapKind::intersection},
        SnapCase{"T-junction: end wins, crossing offered",
                 {lineOf(-10, 0, 10, 0), lineOf(3, 0, 3, 10)},
                 std::nullopt,
                 3.5,
                 0.5,
                 2,
                 DrawingSnapKind::end,
                 3,
                 0,
                 1,
                 DrawingSnapKind::intersection},
        // Sine 0.0008 between the two: no crossing; the middles (50, 0) are what remains.
        SnapCase{"near-parallel lines never cross",
                 {lineOf(0, 0, 100, 0), lineOf(0, -0.04, 100, 0.04)},
                 std::nullopt,
                 50,
                 0.5,
                 2,
                 DrawingSnapKind::middle,
                 50,
                 0,
                 1,
                 std::nullopt,
                 DrawingSnapKind::intersection},
        // Sine 0.0012: the crossing counts.
        SnapCase{"slightly more than near-parallel crosses",
                 {lineOf(0, 0, 100, 0), lineOf(0, -0.06, 100, 0.06)},
                 std::nullopt,
                 50,
                 0.5,
                 2,
                 DrawingSnapKind::intersection,
                 50,
                 0,
                 0},
        SnapCase{"perpendicular foot inside the segment",
                 {lineOf(10, -5, 10, 15)},
                 DrawingPoint{0, 0},
                 10.5,
                 1,
                 2,
                 DrawingSnapKind::perpendicular,
                 10,
                 0,
                 0},
        SnapCase{"perpendicular foot outside the segment",
                 {lineOf(10, -5, 10, 15)},
                 DrawingPoint{0, 20},
                 10.5,
                 1,
                 2,
                 DrawingSnapKind::line,
                 10,
                 1,
                 0,
                 std::nullopt,
                 DrawingSnapKind::perpendicular},
        SnapCase{"without a start point no perpendicular",
                 {lineOf(10, -5, 10, 15)},
                 std::nullopt,
                 10.5,
                 1,
                 2,
                 DrawingSnapKind::line,
                 10,
                 1,
                 0,
                 std::nullopt,
                 DrawingSnapKind::perpendicular},
        // A line of zero length is a point: its end.
        SnapCase{"zero-length line is a point",
                 {lineOf(5, 5, 5, 5)},
                 DrawingPoint{0, 0},
                 5.5,
                 5,
                 1,
                 DrawingSnapKind::end,
                 5,
                 5,
                 0,
                 std::nullopt,
                 DrawingSnapKind::perpendicular},
        SnapCase{"nothing within reach", {lineOf(0, 0, 10, 0)}, std::nullopt, 5, 3, 2, std::nullopt}),
    [](const testing::TestParamInfo<SnapCase>& info) {
        std::string out;
        for (const char* p = info.param.name; *p; ++p)
            out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return out;
    });

TEST(Snap, OfferAtTheSameDistanceReplacesTheEarlier) {
    // Two ends at the same distance: the later line's end is kept.
    const SectionDrawing d = drawingOf({lineOf(-10, 1, -1, 1), lineOf(1, 1, 10, 1)});
    const std::optional<DrawingSnap> s = d.snap(std::nullopt, 0, 1, 2);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, DrawingSnapKind::end);
    EXPECT_EQ(s->line, 1);
    EXPECT_EQ(s->x, 1);
}

// Only the first 60 candidates are paired: a crossing between candidate 0 and candidate 60 is lost.
TEST(Snap, CrossingsOnlyAmongTheFirstSixtyCandidates) {
    auto linesWith = [](int fillers) {
        std::vector<DrawingLine> lines{lineOf(0, -4, 0, 4)};
        for (int k = 0; k < fillers; ++k)
            lines.push_back(lineOf(1, -3 + k * 0.05, 4, -3 + k * 0.05));  // parallel, right of x = 0
        lines.push_back(lineOf(-4, 0.5, 0.5, 0.5));                       // crosses line 0 at (0, 0.5)
        return lines;
    };
    const SectionDrawing sixty = drawingOf(linesWith(58));
    const auto found = qv::detail::snapOffers(sixty, std::nullopt, 0, 0, 5);
    ASSERT_TRUE(offerOf(found, DrawingSnapKind::intersection));
    EXPECT_NEAR(offerOf(found, DrawingSnapKind::intersection)->y, 0.5, 1e-12);
    EXPECT_EQ(offerOf(found, DrawingSnapKind::intersection)->line, 0);

    const SectionDrawing sixtyOne = drawingOf(linesWith(59));
    EXPECT_FALSE(
        offerOf(qv::detail::snapOffers(sixtyOne, std::nullopt, 0, 0, 5), DrawingSnapKind::intersection));
}

// Arc lines offer no middle; centres and corners count only by their own distance to the cursor.
TEST(Snap, ArcLinesAndStoredSnaps) {
    std::vector<DrawingLine> lines;
    const double pi = std::numbers::pi;
    for (int i = 0; i < 36; ++i) {
        const double a = 2 * pi * i / 36, b = 2 * pi * (i + 1) / 36;
        lines.push_back(lineOf(50 * std::cos(a), 50 * std::sin(a), 50 * std::cos(b), 50 * std::sin(b), 7));
    }
    const SectionDrawing d = drawingOf(lines);
    ASSERT_FALSE(d.arcs().empty());
    // On the middle of an arc segment: no middle offered, the line point wins.
    const DrawingLine& l = d.lines()[3];
    const double mx = (l.x1 + l.x2) / 2, my = (l.y1 + l.y2) / 2;
    const auto offers = qv::detail::snapOffers(d, std::nullopt, mx, my, 1);
    EXPECT_FALSE(offerOf(offers, DrawingSnapKind::middle));
    EXPECT_TRUE(offerOf(offers, DrawingSnapKind::line));
    // The centre, 50 mm from every line: within reach only when the cursor is near it.
    const std::optional<DrawingSnap> centre = d.snap(std::nullopt, 1, 0, 2);
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->kind, DrawingSnapKind::centre);
    EXPECT_NEAR(centre->x, 0, 1e-6);
    EXPECT_NEAR(centre->y, 0, 1e-6);
    EXPECT_FALSE(d.snap(std::nullopt, 3, 0, 2));
}

TEST(Snap, CornerOfARoundedCornerCounts) {
    // A quarter round of radius 100 about (0, 0) between long straights: the sharp corner is (100, 100),
    // 41 mm off the round and 100 mm off the straights.
    std::vector<DrawingPoint> points{{100, -500}};
    for (const DrawingPoint& p : qv::test::arcPoints(0, 0, 100, 0, 10, 9)) points.push_back(p);
    points.push_back({-500, 100});
    const SectionDrawing d = drawingOf(qv::test::polyline(points));
    const std::optional<DrawingSnap> s = d.snap(std::nullopt, 99, 99, 3);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, DrawingSnapKind::corner);
    EXPECT_NEAR(s->x, 100, 0.01);
    EXPECT_NEAR(s->y, 100, 0.01);
    // Out of its reach: nothing, although the corner is stored.
    EXPECT_FALSE(d.snap(std::nullopt, 95, 95, 3));
}

}  // namespace
