/*
 * Checks SectionDrawing::build and rebuild, which turn shared arrays of section, view and sight
 * segments in scene metres into drawing lines in millimetres. Each test starts from levelArgs,
 * changes some fields of SectionBuildArgs and reads back lines, flags and stored options. The
 * tests pin the order of line groups and which sight flag dashes a line. They also cover the
 * touching filter, depth clipping, merging of face pairs and hollow detection. Malformed arrays
 * must be refused, and two builds from the same arguments must give equal results.
 */
#include "section_drawing/section_drawing.h"

#include "line_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

using qv::DrawingLine;
using qv::SectionBuildArgs;
using qv::SectionDrawing;
using qv::test::Seg;
using qv::test::sharedOf;

// Sight flag bits sit in the eighth segment field. Which of the covered and beyond bits dashes a
// line depends on the sight option, as WhichFlagDashes shows.
constexpr std::uint32_t kCovered = qv::kSightCovered;
constexpr std::uint32_t kBeyond = qv::kSightBeyond;
constexpr std::uint32_t kForm = qv::kSightForm;
// Level plane z = 0 with bow +X: drawing x = model x, y = model y, up to 1e-16 frame noise and float
// rounding of scene metres (about 1e-4 mm at 1 m).
constexpr double kMm = 1e-3;

// The section holds two collinear 1 m segments of part 1 along x. Each sharedOf row gives two end
// points in metres, then the part id and, for sight rows, the flags.
SectionBuildArgs levelArgs()
{
    SectionBuildArgs a;
    a.bowAxis = qv::BowAxis::plusX;
    a.normal = {0, 0, 1};
    a.title = QStringLiteral("Kesit");
    a.section = sharedOf({{0, 0, 0, 1, 0, 0, 1}, {1, 0, 0, 2, 0, 0, 1}});
    return a;
}

// Collects the part id of each line in drawing order, so tests can compare the order of line
// groups.
std::vector<qv::PartId> idsOf(const SectionDrawing& d)
{
    std::vector<qv::PartId> ids;
    for (const DrawingLine& line : d.lines())
        ids.push_back(line.id);
    return ids;
}

TEST(SectionBuild, SectionLinesOnly)
{
    const SectionDrawing d = SectionDrawing::build(levelArgs());
    ASSERT_EQ(d.lines().size(), 1u); // the two collinear segments chained
    EXPECT_TRUE(d.lines()[0].cut);
    // A 2 m scene length becomes 2000 drawing units, showing the metre-to-millimetre scaling.
    EXPECT_NEAR(d.lines()[0].x2, 2000, kMm);
    EXPECT_FALSE(d.hasSight());
    EXPECT_TRUE(d.hollowIds().empty());
    // With no total set, both counts equal 2, the section's segment count.
    EXPECT_EQ(d.total(), 2);
    EXPECT_EQ(d.shown(), 2);
    EXPECT_EQ(d.title(), QStringLiteral("Kesit"));
    EXPECT_EQ(d.frame().hName, QString::fromUtf8("BAŞ"));
    EXPECT_DOUBLE_EQ(d.planeOffset(), 0);
    EXPECT_TRUE(d.canRebuild());
}

TEST(SectionBuild, LineGroupsInOrder)
{
    SectionBuildArgs a = levelArgs();
    a.total = 10;
    // Adds one view line of part 2 at y 1 m.
    a.viewLines = sharedOf({{0, 1, 0, 1, 1, 0, 2}});
    // Most sight lines sit 0.01 m off the plane, close enough to count as touching. Part 5's two
    // plain lines at 4.6 and 5.4 m bracket its form edge at 5 m.
    a.sightLines = sharedOf({
        {0, 5, 0.01f, 1, 5, 0.01f, 5, kForm},         // form edge of part 5 ...
        {0, 4, 0.01f, 1, 4, 0.01f, 4, kCovered},      // dashed
        {0, 3, 0.01f, 1, 3, 0.01f, 3, 0},             // seen
        {0, 4.6f, 0, 1, 4.6f, 0, 5, 0},               // ... inside part 5's outline
        {0, 5.4f, 0, 1, 5.4f, 0, 5, 0},
    });
    const SectionDrawing d = SectionDrawing::build(a);
    // Section, view, seen sight (parts 3 and 5 in order of first segment), dashed sight, form lines.
    EXPECT_EQ(idsOf(d), (std::vector<qv::PartId>{1, 2, 3, 5, 5, 4, 5}));
    EXPECT_FALSE(d.lines()[1].cut);
    EXPECT_FALSE(d.lines()[1].far);
    EXPECT_TRUE(d.lines()[5].far);
    EXPECT_FALSE(d.lines()[6].far);
    // The form edge keeps its 5 m position as y 5000 and is drawn solid.
    EXPECT_NEAR(d.lines()[6].y1, 5000, kMm);
    EXPECT_EQ(d.total(), 10);
    // total takes the given 10, while shown stays at the section's 2 segments.
    EXPECT_EQ(d.shown(), 2);
    EXPECT_TRUE(d.hasSight());
}

TEST(SectionBuild, WhichFlagDashes)
{
    SectionBuildArgs a = levelArgs();
    // Part 3 carries the covered flag and part 4 the beyond flag.
    a.sightLines = sharedOf({{0, 3, 0.01f, 1, 3, 0.01f, 3, kCovered}, {0, 4, 0.01f, 1, 4, 0.01f, 4, kBeyond}});
    const SectionDrawing covered = SectionDrawing::build(a);
    ASSERT_EQ(covered.lines().size(), 3u);
    // With sight on, part 3's covered line is dashed and moves after part 4's seen line.
    EXPECT_EQ(covered.lines()[1].id, 4u); // seen first
    EXPECT_FALSE(covered.lines()[1].far);
    EXPECT_TRUE(covered.lines()[2].far);
    EXPECT_TRUE(covered.sight());

    // With sight off, the beyond flag dashes instead: part 3 is seen and part 4 is dashed.
    a.sight = false;
    const SectionDrawing beyond = SectionDrawing::build(a);
    EXPECT_EQ(beyond.lines()[1].id, 3u);
    EXPECT_FALSE(beyond.lines()[1].far);
    EXPECT_EQ(beyond.lines()[2].id, 4u);
    EXPECT_TRUE(beyond.lines()[2].far);
    EXPECT_FALSE(beyond.sight());
}

TEST(SectionBuild, TouchingAndRebuild)
{
    SectionBuildArgs a = levelArgs();
    // Part 3 stands 100 mm off the plane: not touching.
    a.sightLines = sharedOf({{0, 3, 0.1f, 1, 3, 0.1f, 3, 0}, {0, 2, 0.01f, 1, 2, 0.01f, 2, 0}});
    SectionDrawing d = SectionDrawing::build(a);
    // In touching mode, only part 2, 10 mm off the plane, joins the section line.
    EXPECT_EQ(idsOf(d), (std::vector<qv::PartId>{1, 2}));
    EXPECT_TRUE(d.touching());

    // Guides set on the drawing must survive every rebuild.
    d.setGuides({{true, 1000, QStringLiteral("FR 10"), false}});
    // rebuild(false, true) lifts the touching filter. Part 3 comes back ahead of part 2, in order
    // of first segment.
    const SectionDrawing all = d.rebuild(false, true);
    EXPECT_EQ(idsOf(all), (std::vector<qv::PartId>{1, 3, 2}));
    EXPECT_FALSE(all.touching());
    EXPECT_EQ(all.guides(), d.guides());
    EXPECT_TRUE(all.canRebuild());

    // Rebuilding with touching on again gives exactly the original lines.
    const SectionDrawing again = all.rebuild(true, true);
    EXPECT_EQ(again.lines(), d.lines());
    EXPECT_EQ(again.guides(), d.guides());
}

TEST(SectionBuild, RebuildKeepsOrReplacesSight)
{
    SectionBuildArgs a = levelArgs();
    a.sight = false;
    a.sightLines = sharedOf({{0, 3, 0.01f, 1, 3, 0.01f, 3, kCovered}});
    const SectionDrawing d = SectionDrawing::build(a);
    EXPECT_FALSE(d.rebuild(true, true).sight());
    EXPECT_TRUE(d.rebuild(true, true, true).sight());
    EXPECT_TRUE(d.rebuild(true, true, true).lines()[1].far);
}

TEST(SectionBuild, SingleMergesSightFacesOnlyWhenAsked)
{
    SectionBuildArgs a = levelArgs();
    // Two faces of a 12 mm flat bar, seen from above.
    a.sightLines = sharedOf({{0, 3, 0.01f, 1, 3, 0.01f, 3, 0}, {0, 3.012f, 0.01f, 1, 3.012f, 0.01f, 3, 0}});
    const SectionDrawing merged = SectionDrawing::build(a);
    ASSERT_EQ(merged.lines().size(), 2u);
    // The two faces, 3.012 − 3 = 0.012 m apart, merge into one line with a 12 mm thickness. Its
    // sign is not checked.
    EXPECT_NEAR(std::abs(merged.lines()[1].thickness), 12, kMm);
    // With the second rebuild argument false the faces stay apart, giving three lines in all.
    EXPECT_EQ(merged.rebuild(true, false).lines().size(), 3u);
}

TEST(SectionBuild, DepthClippingOnlyWhenTheQueryReachedFarther)
{
    SectionBuildArgs a = levelArgs();
    // Touching is off, so part 4, 500 mm up, is not removed by the touching filter.
    a.touching = false;
    a.depthMm = 300;
    // Part 3 rises from 10 mm to 1000 mm above the plane while running 1000 mm along x; part 4 lies
    // wholly 500 mm above it.
    a.sightLines = sharedOf({{0, 3, 0.01f, 1, 3, 1, 3, 0}, {0, 4, 0.5f, 1, 4, 0.5f, 4, 0}});
    auto reachOf3 = [](const SectionDrawing& d) {
        for (const DrawingLine& line : d.lines())
            if (line.id == 3)
                return std::max(line.x1, line.x2);
        return -1.0;
    };
    a.reachMm = 300; // not farther than the depth: nothing clipped
    const SectionDrawing unclipped = SectionDrawing::build(a);
    EXPECT_EQ(idsOf(unclipped), (std::vector<qv::PartId>{1, 3, 4}));
    EXPECT_NEAR(reachOf3(unclipped), 1000, kMm);

    a.reachMm = 3000;
    const SectionDrawing clipped = SectionDrawing::build(a);
    EXPECT_EQ(idsOf(clipped), (std::vector<qv::PartId>{1, 3})); // part 4 wholly beyond 300.5 mm
    // Cut where the rise reaches 300.5 mm: (300.5 - 10) / 990 of the run.
    EXPECT_NEAR(reachOf3(clipped), (300.5 - 10) / 990 * 1000, kMm);

    a.flangeIds = {3};
    EXPECT_NEAR(reachOf3(SectionDrawing::build(a)), 1000, kMm) << "flange parts are not clipped";
}

TEST(SectionBuild, HollowParts)
{
    SectionBuildArgs a = levelArgs();
    // Two parallel section lines: part 1 at y 0 and part 2 at y 1 m.
    a.section = sharedOf({{0, 0, 0, 1, 0, 0, 1}, {0, 1, 0, 1, 1, 0, 2}});
    // Viewer above the plane (first deciding segment has no beyond flag); part 2 reaches only 10 mm up.
    a.sightLines = sharedOf({{0, 0, 0, 0, 0, 0.2f, 1, 0}, {0, 1, 0, 0, 1, 0.01f, 2, 0}});
    EXPECT_EQ(SectionDrawing::build(a).hollowIds(), (std::set<qv::PartId>{2}));
    // With farOnly set, no part is reported hollow.
    a.farOnly = true;
    EXPECT_TRUE(SectionDrawing::build(a).hollowIds().empty());
    a.farOnly = false;
    // A single sight segment rises only 0.5 mm, so every reach stays within 1 mm of the plane.
    a.sightLines = sharedOf({{0, 0, 0, 1, 0, 0.0005f, 1, 0}});
    EXPECT_TRUE(SectionDrawing::build(a).hollowIds().empty()) << "all within 1 mm of the plane";
}

TEST(SectionBuild, StoredOptions)
{
    SectionBuildArgs a = levelArgs();
    // These options are stored as given. The plane offset of point (2500, 7, 9) along normal +X
    // comes out as 2500.
    a.attached = true;
    a.depthMm = 12;
    a.normal = {1, 0, 0};
    a.pointMm = {2500, 7, 9};
    const SectionDrawing d = SectionDrawing::build(a);
    EXPECT_TRUE(d.attached());
    EXPECT_EQ(d.depthMm(), 12);
    EXPECT_EQ(d.planeOffset(), 2500);
    EXPECT_EQ(d.normal(), (std::array<double, 3>{1, 0, 0}));
    EXPECT_FALSE(d.farOnly());
}

TEST(SectionBuild, MalformedArraysAreRefused)
{
    SectionBuildArgs a = levelArgs();
    qv::LineArrays bad = qv::test::arraysOf({{0, 0, 0, 1, 0, 0}});
    // With the colours array emptied, build refuses the sight arrays.
    bad.colors.clear();
    a.sightLines = std::make_shared<const qv::LineArrays>(bad);
    EXPECT_THROW(SectionDrawing::build(a), std::invalid_argument);
    a = levelArgs();
    bad = qv::test::arraysOf({{0, 0, 0, 1, 0, 0}});
    // Removing one value from segments makes the section arrays malformed, and build refuses them.
    bad.segments.pop_back();
    a.section = std::make_shared<const qv::LineArrays>(bad);
    EXPECT_THROW(SectionDrawing::build(a), std::invalid_argument);
    // A drawing made with the plain constructor reports canRebuild false, and rebuild throws
    // logic_error.
    const SectionDrawing ready(QStringLiteral("t"), qv::test::planFrame(), {}, 0, 0, {});
    EXPECT_FALSE(ready.canRebuild());
    EXPECT_THROW(ready.rebuild(true, true), std::logic_error);
}

TEST(SectionBuild, EmptyInputGivesAnEmptyDrawing)
{
    SectionBuildArgs a = levelArgs();
    // A null section array gives no lines, zero total and default bounds rather than an error.
    a.section = nullptr;
    const SectionDrawing d = SectionDrawing::build(a);
    EXPECT_TRUE(d.lines().empty());
    EXPECT_EQ(d.total(), 0);
    EXPECT_EQ(d.bounds(), qv::DrawingBounds{});
}

} // namespace

namespace {

TEST(SectionBuild, SameInputsGiveIdenticalDrawings)
{
    SectionBuildArgs a = levelArgs();
    std::vector<Seg> section, sight;
    // A bent plate (two concentric quarter arcs with caps) and scattered faces of thin members.
    for (int i = 0; i < 9; ++i) {
        const double a0 = i * std::numbers::pi / 18, a1 = (i + 1) * std::numbers::pi / 18;
        for (const double r : {0.1, 0.11})
            section.push_back({static_cast<float>(r * std::cos(a0)), static_cast<float>(r * std::sin(a0)), 0,
                               static_cast<float>(r * std::cos(a1)), static_cast<float>(r * std::sin(a1)), 0, 8});
    }
    for (int i = 0; i < 40; ++i) {
        // Seven y positions, five part ids and every third line covered, so many lines share
        // positions and parts.
        const float y = 0.05f * static_cast<float>(i % 7);
        sight.push_back({0, y, 0.01f, 1, y, 0.01f, static_cast<qv::PartId>(20 + i % 5), i % 3 ? 0u : kCovered});
    }
    a.section = sharedOf(section);
    a.sightLines = sharedOf(sight);
    const SectionDrawing first = SectionDrawing::build(a);
    const SectionDrawing second = SectionDrawing::build(a);
    EXPECT_EQ(first.lines(), second.lines());
    EXPECT_EQ(first.roles(), second.roles());
    EXPECT_EQ(first.arcs(), second.arcs());
    EXPECT_EQ(first.fills(), second.fills());
    EXPECT_EQ(first.bends(), second.bends());
    EXPECT_EQ(first.grid(), second.grid());
    ASSERT_EQ(first.bends().size(), 1u);
    // The quarter arcs yield one bend with a 90° sweep and inner radius 100 mm.
    EXPECT_EQ(first.bends()[0].label(), QString::fromUtf8("90° · R 100"));
}

} // namespace
