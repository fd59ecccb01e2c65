/*
 * Checks how a SectionDrawing finds closed loops among the cut lines of one part, turns them into
 * fills and gives a role to every line. Rectangles of cut lines are built with lineOf and passed
 * to the constructor. The tests then read fills() and roles(), which hold one role per input line
 * in input order. The size rows pin the limits between plate, profile and face. Further tests
 * cover hollow parts, near-closed loops, open chains, mixed parts and loops with no extent.
 */
#include "section_drawing/section_drawing.h"

#include "line_fixtures.h"

#include <gtest/gtest.h>

namespace {

using qv::DrawingLine;
using qv::DrawingRole;
using qv::SectionDrawing;
using qv::test::lineOf;

// Builds four cut lines of one part, running counterclockwise from (x0, y0), so the last line ends
// where the first begins.
std::vector<DrawingLine> rectangle(double w, double h, qv::PartId id, double x0 = 0, double y0 = 0)
{
    return {lineOf(x0, y0, x0 + w, y0, id, true), lineOf(x0 + w, y0, x0 + w, y0 + h, id, true),
            lineOf(x0 + w, y0 + h, x0, y0 + h, id, true), lineOf(x0, y0 + h, x0, y0, id, true)};
}

// Wraps the lines with zero total and shown counts and an optional set of hollow parts.
SectionDrawing drawingOf(std::vector<DrawingLine> lines, std::set<qv::PartId> hollow = {})
{
    return SectionDrawing(QStringLiteral("t"), qv::test::planFrame(), std::move(lines), 0, 0, std::move(hollow));
}

struct RoleRow {
    const char* name;
    double w, h;
    DrawingRole role;
};

TEST(FillFinder, LoopRoleBySize)
{
    // The row names give the numbers that decide each role. A mean width near 60 separates face
    // from profile: 63 tall gives 60.1 and a face, 62 tall gives 59.2 and a profile. For thin
    // loops, a box diagonal of 650 separates plate from profile: 650 x 10 gives 650.08 and a
    // plate, 649 x 10 gives 649.08 and a profile.
    const RoleRow rows[] = {
        {"1000 x 10: cut plate (mean width 10, over 650 across)", 1000, 10, DrawingRole::plate},
        {"100 x 10: cut profile", 100, 10, DrawingRole::profile},
        {"1000 x 500: plate lying in the plane", 1000, 500, DrawingRole::face},
        {"640 x 40: profile (diagonal 641 mm)", 640, 40, DrawingRole::profile},
        {"200 x 63: mean width 60.1, face", 200, 63, DrawingRole::face},
        {"200 x 62: mean width 59.2, profile", 200, 62, DrawingRole::profile},
        {"650 x 10: diagonal 650.08, plate", 650, 10, DrawingRole::plate},
        {"649 x 10: diagonal 649.08, profile", 649, 10, DrawingRole::profile},
    };
    for (const RoleRow& row : rows) {
        SCOPED_TRACE(row.name);
        const SectionDrawing d = drawingOf(rectangle(row.w, row.h, 1));
        ASSERT_EQ(d.fills().size(), 1u);
        EXPECT_EQ(d.fills()[0].role, row.role);
        EXPECT_TRUE(d.fills()[0].solid);
        // A closed loop hands its role to all four of its lines.
        EXPECT_EQ(d.roles(), std::vector<DrawingRole>(4, row.role));
        // Fill points are the loop's corners as x,y float pairs in walk order, with the first
        // corner repeated at the end. Four sides therefore give ten values.
        EXPECT_EQ(d.fills()[0].points, (std::vector<float>{0, 0, static_cast<float>(row.w), 0, static_cast<float>(row.w),
                                                          static_cast<float>(row.h), 0, static_cast<float>(row.h), 0, 0}));
    }
}

TEST(FillFinder, DefaultRolesAndFaceSpreadsToVisibleLines)
{
    // Part 1 forms a 1000 x 500 face loop. The lines added below test how roles spread past the
    // loop.
    auto lines = rectangle(1000, 500, 1);
    lines.push_back(lineOf(0, 600, 1000, 600, 1));              // seen line of the face part → face
    lines.push_back(lineOf(0, 700, 1000, 700, 1, false, true)); // dashed stays far
    lines.push_back(lineOf(0, 800, 1000, 800, 2));              // other part stays near
    lines.push_back(lineOf(0, 900, 1000, 900, 2, true));        // open cut line stays plate
    const SectionDrawing d = drawingOf(lines);
    // Indices 4 to 7 are the added lines in push order. Only the plain seen line of the face's own
    // part takes the face role. The dashed line, the other part's line and the open cut line keep
    // far, near and plate.
    EXPECT_EQ(d.roles()[4], DrawingRole::face);
    EXPECT_EQ(d.roles()[5], DrawingRole::far);
    EXPECT_EQ(d.roles()[6], DrawingRole::near);
    EXPECT_EQ(d.roles()[7], DrawingRole::plate);
    // None of the added lines closes a loop, so only the rectangle is filled.
    EXPECT_EQ(d.fills().size(), 1u);
}

TEST(FillFinder, HollowPartsAreOutlinesExceptFaces)
{
    auto lines = rectangle(100, 10, 1);
    const auto face = rectangle(1000, 500, 1, 0, 1000);
    lines.insert(lines.end(), face.begin(), face.end());
    const auto other = rectangle(100, 10, 2, 0, 3000);
    lines.insert(lines.end(), other.begin(), other.end());
    // Part 1 is hollow. Its 100 x 10 profile loop becomes an outline, while its 1000 x 500 face
    // loop stays solid. Part 2 is not hollow, so its profile stays solid.
    const SectionDrawing d = drawingOf(lines, {1});
    // The fills come in the order the loops were added: part 1's profile, part 1's face, then part
    // 2.
    ASSERT_EQ(d.fills().size(), 3u);
    EXPECT_EQ(d.fills()[0].role, DrawingRole::profile);
    EXPECT_FALSE(d.fills()[0].solid);
    EXPECT_EQ(d.fills()[1].role, DrawingRole::face);
    EXPECT_TRUE(d.fills()[1].solid);
    EXPECT_TRUE(d.fills()[2].solid);
}

TEST(FillFinder, ClosingWithinRoundingAndOpenChains)
{
    // The last line ends 0.01 mm from the first point: the same 0.05 mm key, so the loop closes.
    auto nearlyClosed = rectangle(100, 10, 1);
    nearlyClosed.back().y2 = 0.01;
    EXPECT_EQ(drawingOf(nearlyClosed).fills().size(), 1u);
    // Three sides only: no fill, every line keeps the cut-plate role.
    auto open = rectangle(100, 10, 1);
    // Dropping the closing side leaves a three-sided open chain.
    open.pop_back();
    const SectionDrawing d = drawingOf(open);
    EXPECT_TRUE(d.fills().empty());
    EXPECT_EQ(d.roles(), std::vector<DrawingRole>(3, DrawingRole::plate));
    // Lines of two parts never close one loop.
    auto mixed = rectangle(100, 10, 1);
    // Moving the third side to part 2 breaks part 1's walk.
    mixed[2].id = 2;
    EXPECT_TRUE(drawingOf(mixed).fills().empty());
    // View lines never form loops.
    auto view = rectangle(100, 10, 1);
    // Clearing the cut flag turns every side into a view line.
    for (DrawingLine& line : view)
        line.cut = false;
    EXPECT_TRUE(drawingOf(view).fills().empty());
}

TEST(FillFinder, LoopWithoutExtentIsDropped)
{
    // Three lines on one point: a closed walk whose box has no diagonal. No fill; roles stay plate.
    const std::vector<DrawingLine> point = {lineOf(5, 5, 5, 5, 1, true), lineOf(5, 5, 5, 5, 1, true),
                                            lineOf(5, 5, 5, 5, 1, true)};
    const SectionDrawing d = drawingOf(point);
    EXPECT_TRUE(d.fills().empty());
    EXPECT_EQ(d.roles(), std::vector<DrawingRole>(3, DrawingRole::plate));
    // A tiny loop within one 0.05 mm key still has a box: a profile.
    const std::vector<DrawingLine> tiny = {lineOf(0, 0, 0.01, 0, 1, true), lineOf(0.01, 0, 0, 0.01, 1, true),
                                           lineOf(0, 0.01, 0, 0, 1, true)};
    ASSERT_EQ(drawingOf(tiny).fills().size(), 1u);
    // The 0.01 mm triangle has a nonzero box, and that box is small enough to count as a profile.
    EXPECT_EQ(drawingOf(tiny).fills()[0].role, DrawingRole::profile);
}

} // namespace
