// The geometry behind the drawing page's requests: plane steps with their nudge, local section cuts,
// the cut through a part, the side of its plate a part stands on, and the thickness text.
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <l10n/tr.h>

#include "main/drawing_services.h"

namespace qv {
namespace {

using Vec3 = SectionCut::Vec3;

// Checks the geometry helpers of the drawing page through tables of cases, each run under
// SCOPED_TRACE so a failing row names itself. frames700 builds the shared reference; the cases
// show its frames standing 700 mm apart, frame n at n × 700 mm (frame 46 at 32200). The
// plane-step, local-section, part-section, across-plate and thickness tests each call one free
// function and compare against hand-worked positions, flags or texts. The English-text test
// switches the shared AppLocale singleton to English and sets it back to Turkish at its end, so
// the Turkish texts expected elsewhere rely on that reset.
ShipReference frames700() {
    ShipReference reference;
    reference.zones = {FrameZone{0, 700}};
    return reference;
}

// Turns a missing value into "(none)", so absent and present results compare as plain strings and
// print readably when a check fails.
std::string text(const std::optional<QString>& value) {
    return value ? value->toStdString() : std::string("(none)");
}

TEST(PlaneSteps, StepsLandJustOffTheFrameLineOrLevel) {
    ShipReference withLines = frames700();
    // Lines every 600 mm across the ship; the case below shows them counted from the centre line.
    withLines.longitudinalMm = 600;
    ShipReference offCentre = frames700();
    offCentre.centreMm = 200;  // the centre line at 200 mm to starboard
    // direction is +1 or -1: on axis 0 toward or away from the bow, on axis 1 +1 goes toward
    // starboard (-Y), on axis 2 up or down.
    struct Case {
        const char* name;
        ShipReference reference;
        BowAxis bow;
        SectionCut cut;
        int direction;
        double expected;
    };
    // Worked: 32200 is frame 46, +1 reaches frame 47 at 32900, and the 0.3 mm nudge toward a +X
    // bow gives 32900.3. With the bow along -X the nudge subtracts instead. Across the ship, -1000
    // stepping to starboard reaches -1500 and the nudge back toward the centre gives -1499.7.
    // Levels move 100 mm here and are never nudged.
    const std::vector<Case> cases = {
        {"frame 46 forward: 0.3 mm on the bow side of 47", frames700(), BowAxis::plusX, SectionCut(0, 32200),
         +1, 32900.3},
        {"frame 46 back: 0.3 mm on the bow side of 45", frames700(), BowAxis::plusX, SectionCut(0, 32200), -1,
         31500.3},
        {"a stepped plane steps again", frames700(), BowAxis::plusX, SectionCut(0, 32900.3), -1, 32200.3},
        {"bow toward -X: the nudge goes to -X", frames700(), BowAxis::minusX, SectionCut(0, -32200), +1,
         -32900.3},
        {"bow toward +Y: frames on Y", frames700(), BowAxis::plusY, SectionCut(1, 700), +1, 1400.3},
        {"to the next line toward starboard, then 0.3 mm back toward the centre", withLines, BowAxis::plusX,
         SectionCut(1, 0), +1, -599.7},
        {"1500 mm to starboard ends 0.3 mm nearer the centre line", frames700(), BowAxis::plusX,
         SectionCut(1, -1000), +1, -1499.7},
        {"on the centre line: not nudged", frames700(), BowAxis::plusX, SectionCut(1, -500), -1, 0},
        {"the centre line of the reference counts", offCentre, BowAxis::plusX, SectionCut(1, -700), -1, -200},
        {"off-centre reference, a line beyond it", offCentre, BowAxis::plusX, SectionCut(1, -700), +1,
         -1199.7},
        {"a level is never nudged", frames700(), BowAxis::plusX, SectionCut(2, 1000), +1, 1100},
        {"a level back", frames700(), BowAxis::plusX, SectionCut(2, 1000), -1, 900},
    };
    // ASSERT_TRUE inside the loop ends the whole test at the first case without a step, so later
    // rows go unchecked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> position = steppedPlanePosition(c.reference, c.cut, c.bow, c.direction);
        ASSERT_TRUE(position);
        EXPECT_NEAR(*position, c.expected, 1e-9);
    }
}

TEST(PlaneSteps, ATurnedOrTiltedPlaneHasNoLabelAndNoStep) {
    const ShipReference reference = frames700();
    // The 0.3 mm nudge still reads as frame 46, so a stepped plane keeps its label.
    EXPECT_EQ(text(planeLabelOf(reference, SectionCut(0, 32200.3), BowAxis::plusX)), "FR 46");
    // The fourth and fifth arguments, 0.5 each, make the plane turned or tilted; neither shape
    // gets a step or a label.
    for (const SectionCut& cut : {SectionCut(0, 32200, false, 0.5, 0, {32200, 0, 0}),
                                  SectionCut(0, 32200, false, 0, 0.5, {32200, 0, 0})}) {
        EXPECT_FALSE(steppedPlanePosition(reference, cut, BowAxis::plusX, +1));
        EXPECT_FALSE(planeLabelOf(reference, cut, BowAxis::plusX));
    }
}

// The axis, position and side a single axis-aligned cut must have.
struct Expected {
    int axis;
    double position;
    bool flipped;
};

// Checks the count before indexing so the loop never reads past the returned cuts, then requires
// every cut to be square to its axis with no turn or tilt.
void expectCuts(const std::optional<std::vector<SectionCut>>& cuts, const std::vector<Expected>& expected) {
    ASSERT_TRUE(cuts);
    ASSERT_EQ(cuts->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const SectionCut& cut = (*cuts)[i];
        EXPECT_EQ(cut.axis(), expected[i].axis);
        EXPECT_NEAR(cut.positionMm(), expected[i].position, 1e-9);
        EXPECT_EQ(cut.flipped(), expected[i].flipped);
        EXPECT_EQ(cut.turnDeg(), 0);
        EXPECT_EQ(cut.tiltDeg(), 0);
    }
}

TEST(LocalSection, AHorizontalLineInAFrameSectionIsSeenFromAbove) {
    // Frame drawing at x = 5000, bow +X; the line runs 2 m athwartships at a height of 2000 mm.
    const auto cuts = localSection({5000, -1000, 2000}, {5000, 1000, 2000}, {1, 0, 0}, BowAxis::plusX, 500);
    // Worked: the line ends at y = ±1000, so the caps sit 50 mm beyond at ∓1050, and the depth of
    // 500 puts the depth planes at 5000 ± 500.
    expectCuts(cuts, {
                         {2, 2000, false},  // main: hides above, seen looking down
                         {1, -1050, true},  // start cap 50 mm before the start, hides beyond it
                         {1, 1050, false},  // end cap 50 mm past the end
                         {0, 5500, false},  // depth plane on the normal's side
                         {0, 4500, true},   // and on the other side
                     });
    // The main cut's pivot is the line's middle.
    EXPECT_EQ((*cuts)[0].pointMm(), (Vec3{5000, 0, 2000}));
}

TEST(LocalSection, AVerticalLineInAFrameSectionIsSeenFromStarboard) {
    // With a depth of 800 and the line from z 1000 to 3000, the caps fall at 950 and 3050 and the
    // depth planes at 5800 and 4200.
    const auto cuts = localSection({5000, 0, 1000}, {5000, 0, 3000}, {1, 0, 0}, BowAxis::plusX, 800);
    expectCuts(cuts, {
                         {1, 0, true},  // hides starboard (-Y), looking toward port
                         {2, 950, true},
                         {2, 3050, false},
                         {0, 5800, false},
                         {0, 4200, true},
                     });
}

TEST(LocalSection, AFrameLikeCutOfAShipWithItsBowAlongPlusYIsSeenLookingAlongMinusX) {
    // A level drawing (normal +Z) of a ship whose bow lies along +Y; the line runs along Y, so the main
    // cut stands on X, which runs athwartships: seen from starboard (+X), looking along -X.
    const auto cuts = localSection({2000, 0, 3000}, {2000, 4000, 3000}, {0, 0, 1}, BowAxis::plusY, 500);
    expectCuts(cuts, {
                         {0, 2000, false},
                         {1, -50, true},
                         {1, 4050, false},
                         {2, 3500, false},
                         {2, 2500, true},
                     });
    // In a longitudinal drawing of a +X ship, a vertical line gives a frame-like cut seen from aft.
    const auto frame = localSection({3000, 0, 0}, {3000, 0, 2000}, {0, 1, 0}, BowAxis::plusX, 500);
    ASSERT_TRUE(frame);
    // The frame-like main cut stands on X, through the line's x of 3000.
    EXPECT_EQ((*frame)[0].axis(), 0);
    EXPECT_TRUE((*frame)[0].flipped());  // hides aft of the line: seen looking toward the bow
}

TEST(LocalSection, NoCutsForAShortLineOrALineAlongTheNormal) {
    // A 1 mm line yields no cuts while 1.01 mm does, so a line must be longer than 1 mm.
    EXPECT_FALSE(localSection({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, BowAxis::plusX, 500));
    EXPECT_TRUE(localSection({0, 0, 0}, {0, 1.01, 0}, {1, 0, 0}, BowAxis::plusX, 500));
    // The line runs along the normal (+X), so no plane can be laid along it.
    EXPECT_FALSE(localSection({0, 0, 0}, {300, 0, 0}, {1, 0, 0}, BowAxis::plusX, 500));
}

// Min corner first, then max corner.
BoundsMm box(double x0, double y0, double z0, double x1, double y1, double z1) {
    return BoundsMm{{x0, y0, z0}, {x1, y1, z1}};
}

TEST(PartSection, ThePlaneOfAPart) {
    const ShipReference reference = frames700();
    struct Case {
        const char* name;
        BoundsMm part;
        std::optional<Vec3> normal;
        bool withReference;
        BowAxis bow;
        Expected cut;
    };
    // Worked: frame 10 lies at 7000, the aft face at 7001, 0.3 mm inside it gives 7001.3. Without
    // a reference the middle (7001 + 7041) / 2 = 7021 is used, and a 70 mm plate also falls back
    // to its middle, 7036. The longitudinal plate's outboard face 1500 gives 1499.7 and the deck's
    // height 2000 gives 2000.3. With x and y both 10 mm the lower axis 0 wins at 5, unless a
    // normal along -Z selects axis 2 at its middle, 250.
    const std::vector<Case> cases = {
        {"40 mm thick, its face 1 mm past frame 10: 0.3 mm inside that face",
         box(7001, 0, 0, 7041, 2000, 3000),
         std::nullopt,
         true,
         BowAxis::plusX,
         {0, 7001.3, true}},
        {"the same with the bow toward -X: the face found in along-ship terms",
         box(-7041, 0, 0, -7001, 2000, 3000),
         std::nullopt,
         true,
         BowAxis::minusX,
         {0, -7001.3, false}},
        {"without a reference: the middle",
         box(7001, 0, 0, 7041, 2000, 3000),
         std::nullopt,
         false,
         BowAxis::plusX,
         {0, 7021, true}},
        {"70 mm thick: the middle",
         box(7001, 0, 0, 7071, 2000, 3000),
         std::nullopt,
         true,
         BowAxis::plusX,
         {0, 7036, true}},
        {"a longitudinal plate: the outboard face, seen from starboard",
         box(0, 1490, 0, 3000, 1500, 2000),
         std::nullopt,
         true,
         BowAxis::plusX,
         {1, 1499.7, true}},
        {"a deck plate: the round height, seen from above",
         box(0, 0, 2000, 3000, 3000, 2012),
         std::nullopt,
         true,
         BowAxis::plusX,
         {2, 2000.3, false}},
        {"ties of thickness keep the lower axis",
         box(0, 0, 0, 10, 10, 500),
         std::nullopt,
         false,
         BowAxis::plusX,
         {0, 5, true}},
        {"a straight plate normal picks the axis",
         box(0, 0, 0, 10, 10, 500),
         Vec3{0, 0, -1},
         false,
         BowAxis::plusX,
         {2, 250, false}},
        {"a frame of a ship with its bow toward +Y",
         box(0, 7001, 0, 2000, 7041, 3000),
         std::nullopt,
         true,
         BowAxis::plusY,
         {1, 7001.3, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SectionCut cut =
            partSectionCut(c.part, c.normal, c.withReference ? &reference : nullptr, c.bow);
        EXPECT_EQ(cut.axis(), c.cut.axis);
        EXPECT_NEAR(cut.positionMm(), c.cut.position, 1e-9);
        EXPECT_EQ(cut.flipped(), c.cut.flipped);
        EXPECT_FALSE(cut.oblique());
        // Whatever position the cut takes, its pivot is the centre of the part's box.
        EXPECT_EQ(cut.pivotMm(),
                  (Vec3{(c.part.min[0] + c.part.max[0]) / 2, (c.part.min[1] + c.part.max[1]) / 2,
                        (c.part.min[2] + c.part.max[2]) / 2}));
    }
}

TEST(PartSection, ASlopedPlateIsCutSquareToItsNormalThroughTheMiddle) {
    const ShipReference reference = frames700();
    // The turn expected below is atan(0.34 / 0.94), about 19.9 degrees.
    const Vec3 normal{0.94, 0.34, 0};  // about 20 degrees off X
    const SectionCut cut =
        partSectionCut(box(7001, 0, 0, 7300, 800, 3000), normal, &reference, BowAxis::plusX);
    EXPECT_EQ(cut.axis(), 0);
    EXPECT_NEAR(cut.turnDeg(), std::atan(0.34 / 0.94) * 180 / M_PI, 1e-9);
    EXPECT_EQ(cut.tiltDeg(), 0);
    // Worked: (7001 + 7300) / 2 = 7150.5, the middle along X.
    EXPECT_NEAR(cut.positionMm(), 7150.5, 1e-9);  // no face rule for a turned cut
}

TEST(AcrossPlate, TheSideOfThePlateAPartStandsOn) {
    const SectionCut frame(0, 1000);
    // A 12 mm web from 994 to 1006 around the frame plane at 1000.
    const BoundsMm web = box(994, 0, 0, 1006, 2000, 3000);
    struct Case {
        const char* name;
        BoundsMm part;
        std::vector<BoundsMm> plates;
        SectionCut cut;
        std::optional<BowAxis> bow;
        std::optional<PlateSide> expected;
    };
    const auto byPlate = [](const char* text) { return PlateSide{"Saca göre", QString::fromUtf8(text)}; };
    const auto byCut = [](const char* text) { return PlateSide{"Kesite göre", QString::fromUtf8(text)}; };
    // Worked against the web's faces: 994 - 844 = 150 on the aft side; a bracket from 894 to 1106
    // overhangs 100 on each side; 100.5 rounds to 101; 1126 - 1006 = 120 fore and 994 - 964 = 30
    // aft. With the 200 mm plate also touching, the 12 mm web is used, so 150 and not 56. When no
    // plate counts, the far plate case measures from the cut at 1000 instead, 1156 - 1000 = 156,
    // labelled by cut. Past 1000 mm deep, flush with the web, or starting 100 mm past the plane
    // with no plate, there is no side.
    const std::vector<Case> cases = {
        {"a stiffener 150 mm deep on the aft face",
         box(844, 500, 100, 994, 700, 300),
         {web},
         frame,
         BowAxis::plusX,
         byPlate("yalnız KIÇ tarafında 150 mm")},
        {"on the fore face",
         box(1006, 500, 100, 1156, 700, 300),
         {web},
         frame,
         BowAxis::plusX,
         byPlate("yalnız BAŞ tarafında 150 mm")},
        {"a flipped cut names the same side",
         box(844, 500, 100, 994, 700, 300),
         {web},
         SectionCut(0, 1000, true),
         BowAxis::plusX,
         byPlate("yalnız KIÇ tarafında 150 mm")},
        {"a bracket 100 mm to each side",
         box(894, 1500, 2500, 1106, 1900, 2900),
         {web},
         frame,
         BowAxis::plusX,
         byPlate("ortalı: iki yana 100 mm")},
        {"halves round away from zero",
         box(893.5, 1500, 2500, 1106.5, 1900, 2900),
         {web},
         frame,
         BowAxis::plusX,
         byPlate("ortalı: iki yana 101 mm")},
        {"unequal overhangs on both sides",
         box(964, 0, 0, 1126, 100, 100),
         {web},
         frame,
         BowAxis::plusX,
         byPlate("BAŞ 120 / KIÇ 30 mm")},
        {"the narrowest touching plate is the reference",
         box(1006, 500, 100, 1156, 700, 300),
         {box(900, 0, 0, 1100, 2000, 3000), web},
         frame,
         BowAxis::plusX,
         byPlate("yalnız BAŞ tarafında 150 mm")},
        {"a plate farther than 20 mm away does not count",
         box(1006, 500, 100, 1156, 700, 300),
         {box(994, 2721, 0, 1006, 4000, 3000)},
         frame,
         BowAxis::plusX,
         byCut("yalnız BAŞ tarafında 156 mm")},
        {"without a bow: front and back",
         box(1006, 500, 100, 1156, 700, 300),
         {web},
         frame,
         std::nullopt,
         byPlate("yalnız ön tarafında 150 mm")},
        {"more than 1000 mm deep across the plane",
         box(0, 0, 0, 1200, 100, 100),
         {web},
         frame,
         BowAxis::plusX,
         std::nullopt},
        {"flush with the plate",
         box(994, 500, 100, 1006, 700, 300),
         {web},
         frame,
         BowAxis::plusX,
         std::nullopt},
        {"away from the plane without a plate",
         box(1100, 0, 0, 1200, 100, 100),
         {},
         frame,
         BowAxis::plusX,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PlateSide> side = acrossPlate(c.part, c.plates, c.cut, c.bow);
        // Presence is compared first; label and text are compared only when both sides have a
        // value, as strings so failures print the texts.
        EXPECT_EQ(side.has_value(), c.expected.has_value());
        if (side && c.expected) {
            EXPECT_EQ(side->label.toStdString(), c.expected->label.toStdString());
            EXPECT_EQ(side->text.toStdString(), c.expected->text.toStdString());
        }
    }
}

TEST(AcrossPlate, TheTextsReadInEnglish) {
    // Every check below is an EXPECT, which does not stop the test, so the reset to Turkish at the
    // end always runs.
    AppLocale::instance().setLanguage(AppLanguage::en);
    const BoundsMm web = box(994, 0, 0, 1006, 2000, 3000);
    const auto english = [&](BoundsMm part, std::optional<BowAxis> bow) {
        const std::optional<PlateSide> side = acrossPlate(part, {web}, SectionCut(0, 1000), bow);
        // The label and text are translated through qv::tr and joined with ": ", the way the page
        // shows them.
        return side ? (qv::tr(side->label) + QStringLiteral(": ") + qv::tr(side->text)).toStdString()
                    : "(none)";
    };
    EXPECT_EQ(english(box(844, 500, 100, 994, 700, 300), BowAxis::plusX),
              "By plate: only on the STERN side: 150 mm");
    EXPECT_EQ(english(box(1006, 500, 100, 1156, 700, 300), std::nullopt),
              "By plate: only on the front side: 150 mm");
    EXPECT_EQ(english(box(894, 0, 0, 1106, 100, 100), BowAxis::plusX),
              "By plate: centred: 100 mm to each side");
    EXPECT_EQ(english(box(964, 0, 0, 1126, 100, 100), BowAxis::plusX), "By plate: BOW 120 / STERN 30 mm");
    AppLocale::instance().setLanguage(AppLanguage::tr);
}

TEST(Thickness, OnlyPlateLikePartsHaveAThickness) {
    struct Case {
        std::vector<double> extents;
        std::optional<QString> expected;
    };
    // The extents may come in any order, as the {2000, 12, 400} row gives 12 mm. 12.46 shows one
    // decimal with a comma, 12,5, while 12.03 rounds to a whole 12 with no decimal. A 30 mm second
    // extent, a 70 mm thickness, a zero extent or a single extent give no thickness.
    const std::vector<Case> cases = {
        {{12, 400, 2000}, QStringLiteral("12 mm")},
        {{12.46, 400, 2000}, QStringLiteral("12,5 mm")},
        {{12.03, 400, 2000}, QStringLiteral("12 mm")},
        {{2000, 12, 400}, QStringLiteral("12 mm")},
        {{12, 30, 2000}, std::nullopt},
        {{70, 400, 2000}, std::nullopt},
        {{0, 400, 2000}, std::nullopt},
        {{12}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each row is traced by its first extent.
        SCOPED_TRACE(c.extents.front());
        EXPECT_EQ(text(thicknessText(c.extents)), text(c.expected));
    }
}

}  // namespace
}  // namespace qv
