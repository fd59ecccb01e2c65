/*
 * Checks formLines, which takes seen and dashed form edges plus sight outlines and returns the
 * form edges worth drawing. The first test runs one edge at a time against two outlines. It keeps
 * or drops the edge by its length, its closeness to its part's outline and how far the part
 * reaches from it. The last test feeds both groups at once to check merging, order and removal of
 * hidden dashed edges.
 */
#include "form_line_filter.h"

#include "line_fixtures.h"

#include <gtest/gtest.h>

namespace {

using qv::DrawingLine;
using qv::detail::formLines;
using qv::test::lineOf;

// Outline of part 1 (1000 x 500 mm) and of part 2, a strip only 40 mm tall.
std::vector<DrawingLine> sightOutlines()
{
    // Part 1 has four sides; part 2 has only two horizontal lines, at y 1000 and 1040.
    return {lineOf(0, 0, 1000, 0, 1), lineOf(1000, 0, 1000, 500, 1), lineOf(1000, 500, 0, 500, 1),
            lineOf(0, 500, 0, 0, 1),  lineOf(0, 1000, 1000, 1000, 2), lineOf(0, 1040, 1000, 1040, 2)};
}

struct FormRow {
    const char* name;
    DrawingLine form;
    bool wanted;
};

TEST(FormLineFilter, WhichFormEdgesAreWanted)
{
    // The rows pin the limits. A 100 mm edge is kept and a 99 mm edge is dropped. An edge 2 mm
    // from part 1's bottom side is kept when it overlaps that side for 500 of its 1000 mm, but
    // dropped at 650. Part 2's line at 1040 is exactly 50 mm from an edge at y 990, enough to keep
    // it. At y 991 or 1020 that distance is too short.
    const FormRow rows[] = {
        {"inside a wide part", lineOf(100, 250, 900, 250, 1), true},
        {"exactly 100 mm", lineOf(100, 250, 200, 250, 1), true},
        {"99 mm is too short", lineOf(100, 250, 199, 250, 1), false},
        {"runs along the part's outline", lineOf(100, 1, 900, 1, 1), false},
        {"near the outline over 50 %", lineOf(-500, 2, 500, 2, 1), true},
        {"near the outline over 65 %", lineOf(-350, 2, 650, 2, 1), false},
        {"part reaches only 20 mm from it", lineOf(100, 1020, 900, 1020, 2), false},
        {"part reaches exactly 50 mm from it", lineOf(100, 990, 900, 990, 2), true},
        {"part reaches 49 mm from it", lineOf(100, 991, 900, 991, 2), false},
        {"part without sight lines", lineOf(100, 250, 900, 250, 3), false},
    };
    for (const FormRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each edge is passed alone as a seen edge, with no dashed edges.
        const auto out = formLines({row.form}, {}, sightOutlines());
        EXPECT_EQ(out.size(), row.wanted ? 1u : 0u);
    }
}

TEST(FormLineFilter, NoFormEdgesGiveNothing)
{
    EXPECT_TRUE(formLines({}, {}, sightOutlines()).empty());
}

TEST(FormLineFilter, SeenFirstThenDashedWithoutThicknessAndDashedUnderSeenDropped)
{
    const std::vector<DrawingLine> seen = {lineOf(100, 250, 900, 250, 1), lineOf(100, 255, 900, 255, 1)};
    const std::vector<DrawingLine> dashed = {lineOf(100, 100, 900, 100, 1, false, true),
                                             lineOf(100, 252, 900, 252, 1, false, true)};
    // Two seen edges lie 5 mm apart, with a dashed edge 2 mm above the lower one. A second dashed
    // edge lies far from both.
    const auto out = formLines(seen, dashed, sightOutlines());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].y1, 250); // the two seen edges 5 mm apart merged into one ...
    EXPECT_EQ(out[0].thickness, 0); // ... with no thickness kept
    EXPECT_FALSE(out[0].far);
    EXPECT_EQ(out[1], dashed[0]); // the dashed edge under the seen one is gone
}

} // namespace
