// The shell expansion layout on hand-made stations: chaining, moulded faces, chains, horizontal
// positions, outlines, marks and the along-ship mapping.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "expansion_steps.h"

namespace qv {
namespace {

using detail::UV;

// One segment from (u0,v0) to (u1,v1) with the id of its part.
struct Seg {
    double u0, v0, u1, v1;
    std::int32_t id;
};

// Flattens the segments into four doubles each plus a parallel id, the layout that _lay reads.
ExpansionStation station(double atMm, const std::vector<Seg>& segments) {
    ExpansionStation s;
    s.atMm = atMm;
    for (const Seg& g : segments) {
        s.segments.insert(s.segments.end(), {g.u0, g.v0, g.u1, g.v1});
        s.ids.push_back(g.id);
    }
    return s;
}

// A vertical plate (id 1) at u from v = 0 to `heightMm`. Heights that are powers of two keep every
// girth exact (the projection parameter is v / height).
Seg sidePlate(double u, double heightMm = 2048, std::int32_t id = 1) {
    return {u, 0, u, heightMm, id};
}

// Plates default to {1}, with no crossing parts and the centre at u = 0.
std::optional<ShellExpansion> build(const std::vector<ExpansionStation>& stations,
                                    std::set<std::int64_t> plates = {1}, std::set<std::int64_t> crossing = {},
                                    double centreU = 0) {
    return ShellExpansion::build({0, 1000}, plates, stations, crossing, centreU);
}

// Keeps the lines of one part in their original order.
std::vector<ExpansionLine> linesOf(const std::vector<ExpansionLine>& lines, std::int64_t id) {
    std::vector<ExpansionLine> found;
    for (const ExpansionLine& line : lines)
        if (line.id == id) found.push_back(line);
    return found;
}

// The segment with id 5 is not a selected plate, so that station has no plate segments.
TEST(ShellExpansionBuild, NoneWithoutStationsOrPlateSegments) {
    EXPECT_FALSE(build({}));
    EXPECT_FALSE(build({station(0, {{0, 0, 100, 0, 5}}), station(100, {})}));
    // Only degenerate or non-finite plate segments: nothing to lay.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One zero-length segment and one with a NaN coordinate: neither leaves a path of two points.
    EXPECT_FALSE(build({station(0, {{7, 7, 7, 7, 1}, {nan, 0, 10, 0, 1}})}));
}

TEST(ShellExpansionBuild, OneStationGivesItsOwnPositionAndOnlyAnEndLine) {
    const auto expansion = build({station(1234.5, {sidePlate(5000)})});
    ASSERT_TRUE(expansion);
    EXPECT_EQ(expansion->stationCount, 1);
    EXPECT_EQ(expansion->stationsMm, std::vector<double>{1234.5});
    EXPECT_EQ(expansion->laidMm, std::vector<double>{1234.5});
    // The girth equals the sidePlate height.
    EXPECT_DOUBLE_EQ(expansion->girthMm, 2048);
    // A single station gives only an end line at its own position spanning the whole girth.
    EXPECT_EQ(expansion->outlines, (std::vector<ExpansionLine>{{1234.5, 0, 1234.5, 2048, 1}}));

    struct Case {
        double at;
        std::optional<double> expected;
    };
    // Positions within 0.9e-6 mm of the station map onto it; 2e-6 mm away gives no position.
    for (const Case& c : {Case{1234.5, 1234.5}, Case{1234.5 + 0.9e-6, 1234.5}, Case{1234.5 - 0.9e-6, 1234.5},
                          Case{1234.5 + 2e-6, std::nullopt}, Case{1234.5 - 2e-6, std::nullopt}}) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(expansion->alongOf(c.at), c.expected);
    }
}

TEST(ShellExpansionSteps, MouldSideKeepsShortAndOpenOutlinesAndHalvesClosedOnes) {
    const UV inside{0, 0};
    // Three points that return to the start are too few to halve, so they come back unchanged.
    const std::vector<UV> closedThree{{10, 0}, {20, 0}, {10, 0}};
    EXPECT_EQ(detail::_mouldSide(closedThree, inside), closedThree);
    // An open outline is returned unchanged.
    const std::vector<UV> open{{10, 0}, {20, 0}, {20, 30}, {10, 40}};
    EXPECT_EQ(detail::_mouldSide(open, inside), open);

    // A 20 mm thick plate from u = 1000 to 3000: the face at v = 0 looks toward the inside point
    // below it; the end caps are cut off, so the face runs from end to end along v = 0.
    const std::vector<UV> plate{{1000, 0},  {2000, 0},  {3000, 0}, {3000, 20},
                                {2000, 20}, {1000, 20}, {1000, 0}};
    // The inside point below the plate selects the face at v = 0.
    const std::vector<UV> below = detail::_mouldSide(plate, UV{2000, -500});
    for (const UV& p : below) EXPECT_EQ(p.v, 0);
    ASSERT_GE(below.size(), 2u);
    // The face runs the plate's full 2000 mm.
    EXPECT_EQ(std::abs(below.back().u - below.front().u), 2000);
    const std::vector<UV> above = detail::_mouldSide(plate, UV{2000, 900});
    // An inside point above selects the face at v = 20.
    for (const UV& p : above) EXPECT_EQ(p.v, 20);
}

TEST(ShellExpansionSteps, PolylinesStartAtFreeEndsCloseLoopsAndSplitAtJunctions) {
    struct Case {
        const char* name;
        std::vector<Seg> segments;
        std::vector<std::vector<UV>> expected;
    };
    const std::vector<Case> cases = {
        {"chain given backwards and out of order",
         {{20, 0, 30, 0, 1}, {10, 0, 0, 0, 1}, {20, 0, 10, 0, 1}},
         {{{30, 0}, {20, 0}, {10, 0}, {0, 0}}}},
        {"closed loop ends with its first point",
         {{0, 0, 10, 0, 1}, {10, 0, 10, 10, 1}, {10, 10, 0, 0, 1}},
         {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}},
        {"a zero-length segment is ignored",
         {{0, 0, 10, 0, 1}, {10, 0, 10, 0, 1}, {10, 0, 20, 0, 1}},
         {{{0, 0}, {10, 0}, {20, 0}}}},
        {"three segments meeting split the part",
         {{0, 0, 10, 0, 1}, {10, 0, 20, 0, 1}, {10, 0, 10, 10, 1}},
         {{{0, 0}, {10, 0}, {20, 0}}, {{10, 10}, {10, 0}}}},
    };
    // Every segment index is passed, so each case lays out all of its segments.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExpansionStation s = station(0, c.segments);
        std::vector<int> all;
        for (std::size_t i = 0; i < c.segments.size(); ++i) all.push_back(static_cast<int>(i));
        const auto lines = detail::_polylines(s.segments, all);
        ASSERT_EQ(lines.size(), c.expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], c.expected[i]) << "polyline " << i;
    }
}

TEST(ShellExpansionSteps, PlatesExactly80MmApartJoinOneChain) {
    struct Case {
        double gapMm;
        std::size_t chains;
    };
    // The join limit is inclusive: 80 mm joins and 80.001 mm starts a second chain.
    for (const Case& c : {Case{80, 1}, Case{80.001, 2}}) {
        SCOPED_TRACE(c.gapMm);
        const ExpansionStation s =
            station(0, {{5000, 0, 5000, 1000, 1}, {5000, 1000 + c.gapMm, 5000, 2000, 2}});
        // No non-plate segments, so the reference point (0,1000) serves as the inside point.
        const auto laid = detail::_lay(s, {1, 2}, UV{0, 1000}, 0);
        ASSERT_TRUE(laid);
        EXPECT_EQ(laid->chains.size(), c.chains);
        if (c.chains == 1) {
            // The gap counts as girth, on the span of the plate joined across it.
            ASSERT_EQ(laid->chains[0].spans.size(), 2u);
            EXPECT_DOUBLE_EQ(laid->chains[0].spans[1].fromMm, 1000);
            EXPECT_DOUBLE_EQ(laid->chains[0].spans[1].toMm, 2000);
            // Plate 2 runs 1080 to 2000 (920 mm) plus the 80 mm gap, so its span is 1000 to 2000
            // and the chain totals 2000.
            EXPECT_DOUBLE_EQ(laid->chains[0].length(), 2000);
        }
    }
}

TEST(ShellExpansionBuild, AStationWithoutAPlateSplitsItsOutline) {
    // Plate 1 at all four stations, plate 2 (above it) missing at the third.
    const Seg low{5000, 0, 5000, 1024, 1};
    const Seg high{5000, 1024, 5000, 2048, 2};
    const auto expansion = build({station(0, {low, high}), station(1000, {low, high}), station(2000, {low}),
                                  station(3000, {low, high})},
                                 {1, 2});
    ASSERT_TRUE(expansion);
    EXPECT_EQ(expansion->stationCount, 4);
    // Plate 2 runs over stations 0–1000 and again alone at 3000, so that run has only an end line.
    EXPECT_EQ(linesOf(expansion->outlines, 2), (std::vector<ExpansionLine>{
                                                   {0, 1024, 0, 2048, 2},        // end edge
                                                   {0, 1024, 1000, 1024, 2},     // lower edge
                                                   {0, 2048, 1000, 2048, 2},     // upper edge
                                                   {1000, 1024, 1000, 2048, 2},  // end edge
                                                   {3000, 1024, 3000, 2048, 2},  // a run of one station
                                               }));
    // Plate 1 runs through: end edges only at the first and the last station.
    const auto plate1 = linesOf(expansion->outlines, 1);
    int ends = 0;
    for (const ExpansionLine& line : plate1) ends += line.fromAlongMm == line.toAlongMm;
    EXPECT_EQ(ends, 2);
    // Two end edges plus a lower and an upper edge for each of the three station intervals.
    EXPECT_EQ(plate1.size(), 2u + 2 * 3);
}

TEST(ShellExpansionBuild, FrameMarksMergeWithin1MmAndDropPiecesUnder5Mm) {
    // Frame 7 crosses plate 1 (u = 5000) lying 10 mm inboard of it; girth equals v on this plate.
    struct Case {
        const char* name;
        std::vector<Seg> frame;
        std::vector<std::pair<double, double>> marks;
    };
    // The second case gives its upper piece reversed, so segment direction does not change marks;
    // the last piece lies 100 mm off the plate.
    const std::vector<Case> cases = {
        {"1 mm gap: one mark", {{4990, 100, 4990, 200, 7}, {4990, 201, 4990, 300, 7}}, {{100, 300}}},
        {"1.001 mm gap: two marks",
         {{4990, 100, 4990, 200, 7}, {4990, 300, 4990, 201.001, 7}},
         {{100, 200}, {201.001, 300}}},
        {"a 4.9 mm piece is not drawn",
         {{4990, 500, 4990, 504.9, 7}, {4990, 600, 4990, 700, 7}},
         {{600, 700}}},
        {"a piece off the plate is ignored", {{4900, 100, 4900, 300, 7}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Seg> segments{sidePlate(5000)};
        segments.insert(segments.end(), c.frame.begin(), c.frame.end());
        // A single station at 500 with frame 7 selected as a crossing part.
        const auto expansion = build({station(500, segments)}, {1}, {7});
        ASSERT_TRUE(expansion);
        std::vector<ExpansionLine> expected;
        for (const auto& [from, to] : c.marks) expected.push_back({500, from, 500, to, 7});
        EXPECT_EQ(expansion->marks, expected);
    }
}

// Stringer 9 is not in the crossing set, yet it gives a trace from the middle of its first contact
// (1050) to the middle of its second (1250).
TEST(ShellExpansionBuild, LongitudinalsGiveTracesThroughTheirMiddles) {
    // Stringer 9 touches the plate from v = 1000 to 1100 at the first station and 1200 to 1300 at the
    // second; frame 7 only at the second.
    const auto expansion =
        build({station(0, {sidePlate(5000), {4990, 1000, 4990, 1100, 9}}),
               station(1000, {sidePlate(5000), {4990, 1200, 4990, 1300, 9}, {4990, 0, 4990, 500, 7}})},
              {1}, {7});
    ASSERT_TRUE(expansion);
    // Frame 7 appears at the second station only, so its mark lies at along 1000.
    EXPECT_EQ(expansion->marks,
              (std::vector<ExpansionLine>{{1000, 0, 1000, 500, 7}, {0, 1050, 1000, 1250, 9}}));
}

TEST(ShellExpansionBuild, HorizontalStepsFollowThePlateSurface) {
    struct Case {
        const char* name;
        std::vector<ExpansionStation> stations;
        std::vector<double> laid;
    };
    const std::vector<Case> cases = {
        {"section does not move",
         {station(0, {sidePlate(5000)}), station(1000, {sidePlate(5000)}), station(2000, {sidePlate(5000)})},
         {0, 1000, 2000}},
        {"300 mm outboard over 400 mm",
         {station(0, {sidePlate(5000)}), station(400, {sidePlate(5300)})},
         {0, 500}},
        {"stations given out of order",
         {station(400, {sidePlate(5300)}), station(0, {sidePlate(5000)})},
         {0, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expansion = build(c.stations);
        ASSERT_TRUE(expansion);
        ASSERT_EQ(expansion->laidMm.size(), c.laid.size());
        for (std::size_t k = 0; k < c.laid.size(); ++k) EXPECT_NEAR(expansion->laidMm[k], c.laid[k], 1e-9);
    }
    // Halfway between the stations maps to 250; 401 lies beyond the last station and gives no
    // position.
    const auto sloped = build(cases[1].stations);
    EXPECT_NEAR(*sloped->alongOf(200), 250, 1e-9);
    EXPECT_FALSE(sloped->alongOf(401));
}

// A 15 mm thick bottom-and-bilge plate on the starboard side (u > 0) as a closed outline, mirrored to
// port with `side` −1.
std::vector<Seg> bilgePlate(double side, std::int32_t id) {
    // The inner face's points; the ring appends the outer face 15 mm below in reverse order,
    // closing the outline.
    const std::vector<UV> face{{0, 0}, {3000, 0}, {3800, 200}, {4300, 700}, {4500, 1500}};
    std::vector<UV> ring = face;
    for (auto it = face.rbegin(); it != face.rend(); ++it)
        ring.push_back(UV{it->u, it->v - 15});  // the outer face, below
    std::vector<Seg> segments;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        // The modulo joins the last point back to the first.
        const UV a = ring[i], b = ring[(i + 1) % ring.size()];
        segments.push_back({side * a.u, a.v, side * b.u, b.v, id});
    }
    return segments;
}

TEST(ShellExpansionBuild, PortAndStarboardMirrorsGiveEqualGirths) {
    // The same plate mirrored in u must give the same girths and outline girths, line by line.
    const auto starboard = build({station(0, bilgePlate(1, 1)), station(1000, bilgePlate(1, 1))});
    const auto port = build({station(0, bilgePlate(-1, 1)), station(1000, bilgePlate(-1, 1))});
    ASSERT_TRUE(starboard && port);
    EXPECT_NEAR(starboard->girthMm, port->girthMm, 1e-9);
    ASSERT_EQ(starboard->outlines.size(), port->outlines.size());
    for (std::size_t i = 0; i < port->outlines.size(); ++i) {
        EXPECT_NEAR(starboard->outlines[i].fromGirthMm, port->outlines[i].fromGirthMm, 1e-9);
        EXPECT_NEAR(starboard->outlines[i].toGirthMm, port->outlines[i].toGirthMm, 1e-9);
    }
    // Both sides selected: drawn over each other, one girth.
    const auto both = build({station(0,
                                     [] {
                                         auto s = bilgePlate(1, 1);
                                         auto p = bilgePlate(-1, 2);
                                         s.insert(s.end(), p.begin(), p.end());
                                         return s;
                                     }())},
                            {1, 2});
    ASSERT_TRUE(both);
    EXPECT_NEAR(both->girthMm, starboard->girthMm, 1e-9);
    // The inner (moulded) face is unfolded: its length, not the outer face's.
    double inner = 0;
    const std::vector<UV> face{{0, 0}, {3000, 0}, {3800, 200}, {4300, 700}, {4500, 1500}};
    for (std::size_t i = 0; i + 1 < face.size(); ++i)
        inner += std::hypot(face[i + 1].u - face[i].u, face[i + 1].v - face[i].v);
    EXPECT_NEAR(starboard->girthMm, inner, 1e-6);
}

TEST(ShellExpansionBuild, ZeroLengthAndNonFiniteSegmentsAreIgnored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<ExpansionStation> clean{station(0, {sidePlate(5000), {4990, 100, 4990, 300, 7}}),
                                              station(1000, {sidePlate(5000), {4990, 100, 4990, 300, 7}})};
    std::vector<ExpansionStation> noisy = clean;
    for (ExpansionStation& s : noisy) {
        s.segments.insert(s.segments.end(),
                          {5000, 700, 5000, 700, nan, 0, 5000, 0, 4990, inf, 4990, 10, 0, nan, 1, 1});
        s.ids.insert(s.ids.end(), {1, 1, 7, 8});
    }
    const auto a = build(clean, {1}, {7});
    const auto b = build(noisy, {1}, {7});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->outlines, b->outlines);
    EXPECT_EQ(a->marks, b->marks);
    EXPECT_EQ(a->laidMm, b->laidMm);
    EXPECT_EQ(a->girthMm, b->girthMm);
}

}  // namespace
}  // namespace qv
