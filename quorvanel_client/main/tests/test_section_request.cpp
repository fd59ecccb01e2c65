// The rules of the viewer's section-drawing request and the reference guides, without a viewer:
// attached parts, flanges, bands, title, the reply adapter and the guides of a drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "main/reference_guides.h"
#include "main/section_request.h"

namespace qv {
namespace {

// An untilted frame plane across X at 10,000 mm.
constexpr double kP = 10000;

PartBox box(qint64 id, std::array<double, 3> min, std::array<double, 3> max) {
    return PartBox{id, min, max};
}

std::vector<qint64> allIds(const std::vector<PartBox>& boxes) {
    std::vector<qint64> ids;
    for (const PartBox& b : boxes) ids.push_back(b.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A 12 mm frame web lying in the plane, with what hangs on it.
std::vector<PartBox> frameBay() {
    return {
        box(1, {kP - 6, 0, 0}, {kP + 6, 2000, 3000}),          // frame web in the plane
        box(2, {kP + 8, 500, 100}, {kP + 692, 700, 300}),      // stiffener, 2 mm off the web
        box(3, {kP + 8, 1500, 2500}, {kP + 20, 1900, 2900}),   // bracket on the web
        box(4, {kP + 690, 550, 200}, {kP + 1890, 650, 400}),   // 1200 mm, not flat, on the stiffener
        box(5, {kP + 690, 550, 200}, {kP + 1890, 560, 300}),   // 1200 mm flat bar on the stiffener
        box(6, {kP - 1000, 800, 800}, {kP + 1000, 900, 900}),  // girder crossing the plane
        box(7, {kP - 1, 1000, 1000}, {kP + 500, 1100, 1100}),  // pokes 1 mm through: not crossing
        box(8, {kP + 8, 0, 2000}, {kP + 400, 100, 2100}),      // touches the web but hidden
        box(9, {kP + 3200, 0, 0}, {kP + 3300, 100, 100}),      // beyond 3000 mm
        box(10, {kP + 8, 3000, 0}, {kP + 300, 3100, 100}),     // 1000 mm beside the web: apart
    };
}

std::vector<qint64> shownExcept(const std::vector<PartBox>& boxes, qint64 hidden) {
    std::vector<qint64> ids = allIds(boxes);
    ids.erase(std::remove(ids.begin(), ids.end(), hidden), ids.end());
    return ids;
}

TEST(AttachedParts, PartsOnThePlateAndOnItsNearPartsAreTakenInBoxOrder) {
    const std::vector<PartBox> boxes = frameBay();
    const AttachedParts parts = attachedParts(boxes, shownExcept(boxes, 8), 0, kP);
    // Not 4 (long and not flat, touching only the stiffener), 6 (crosses the plane), 8 (hidden),
    // 9 (too far), 10 (apart).
    EXPECT_EQ(parts.ids, (std::vector<qint64>{2, 3, 7, 5}));
    EXPECT_DOUBLE_EQ(parts.depthMm, 7);     // the web's half thickness plus 1 mm
    EXPECT_DOUBLE_EQ(parts.extraMm, 1890);  // the flat bar's far end
}

TEST(AttachedParts, Cases) {
    struct Case {
        const char* name;
        std::vector<PartBox> boxes;
        double p;
        std::vector<qint64> ids;
        double depth, extra;
    };
    const std::vector<Case> cases = {
        {"no plate in the plane: a 70 mm thick part is no plate",
         {box(1, {kP - 35, 0, 0}, {kP + 35, 2000, 3000}), box(2, {kP + 37, 0, 0}, {kP + 300, 100, 100})},
         kP,
         {},
         0,
         0},
        {"plate 0.5 mm beside the plane still lies in it",
         {box(1, {kP + 0.5, 0, 0}, {kP + 12.5, 2000, 3000}), box(2, {kP + 14, 0, 0}, {kP + 300, 100, 100})},
         kP,
         {2},
         13.5,
         300},
        {"plate 0.6 mm beside the plane does not",
         {box(1, {kP + 0.6, 0, 0}, {kP + 12.6, 2000, 3000}), box(2, {kP + 14, 0, 0}, {kP + 300, 100, 100})},
         kP,
         {},
         0,
         0},
        {"crossing the plane by more than 2 mm on both sides is never attached",
         {box(1, {kP - 6, 0, 0}, {kP + 6, 2000, 3000}), box(2, {kP - 100, 0, 0}, {kP + 100, 100, 100})},
         kP,
         {},
         7,
         7},
        {"2 mm on one side is no crossing",
         {box(1, {kP - 6, 0, 0}, {kP + 6, 2000, 3000}), box(2, {kP - 2, 0, 0}, {kP + 400, 100, 100})},
         kP,
         {2},
         7,
         400},
        {"the reach ends at 3000 mm; nothing hangs on a part longer than 1000 mm",
         {box(1, {kP - 6, 0, 0}, {kP + 6, 2000, 3000}), box(2, {kP + 8, 0, 0}, {kP + 3500, 100, 100}),
          box(3, {kP + 2900, 0, 0}, {kP + 3100, 50, 50})},
         kP,
         {2},
         7,
         3000},
        {"a long part touching a plate directly is taken",
         {box(1, {kP - 6, 0, 0}, {kP + 6, 2000, 3000}), box(2, {kP + 8, 0, 0}, {kP + 2500, 300, 300}),
          box(3, {kP + 2500, 0, 0}, {kP + 2600, 50, 50})},
         kP,
         {2},
         7,
         2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AttachedParts parts = attachedParts(c.boxes, allIds(c.boxes), 0, c.p);
        EXPECT_EQ(parts.ids, c.ids);
        EXPECT_DOUBLE_EQ(parts.depthMm, c.depth);
        EXPECT_DOUBLE_EQ(parts.extraMm, c.extra);
    }
}

TEST(AttachedParts, WorksOnEveryAxis) {
    // The frame bay turned so that the plane lies across Z: x → z, y → x, z → y.
    std::vector<PartBox> turned;
    for (const PartBox& b : frameBay())
        turned.push_back(box(b.id, {b.min[1], b.min[2], b.min[0]}, {b.max[1], b.max[2], b.max[0]}));
    const AttachedParts parts = attachedParts(turned, shownExcept(turned, 8), 2, kP);
    EXPECT_EQ(parts.ids, (std::vector<qint64>{2, 3, 7, 5}));
    EXPECT_DOUBLE_EQ(parts.extraMm, 1890);
}

// A horizontal plane at z = kP cuts a T-bar's web; its flange lies 100 mm below, 20 mm thick.
std::vector<PartBox> tBar(double flangeThickness, double flangeWidth, double webStart, double webLength) {
    const double mid = kP - 100;
    return {
        box(1, {0, 0, webStart}, {webLength, 12, kP + 200}),  // web, cut by the plane
        box(2, {0, -flangeWidth / 2, mid - flangeThickness / 2},
            {2000, flangeWidth / 2, mid + flangeThickness / 2}),
    };
}

TEST(FlangeParts, Cases) {
    struct Case {
        const char* name;
        std::vector<PartBox> boxes;
        std::vector<qint64> flanges;
    };
    const double mid = kP - 100;
    std::vector<PartBox> above = tBar(20, 150, mid, 2000);
    for (PartBox& b : above) {  // mirrored about the plane: the flange lies above it
        const double lo = 2 * kP - b.max[2], hi = 2 * kP - b.min[2];
        b.min[2] = lo;
        b.max[2] = hi;
    }
    const std::vector<Case> cases = {
        {"T-bar flange", tBar(20, 150, mid, 2000), {2}},
        {"web ending 25 mm below the flange's middle still joins", tBar(20, 150, mid - 25, 2000), {2}},
        {"web ending 26 mm below it does not", tBar(20, 150, mid - 26, 2000), {}},
        {"flange above the plane", above, {}},
        {"flange 70 mm thick", tBar(70, 300, mid, 2000), {}},
        {"flange narrower than 2.5 times its thickness", tBar(20, 45, mid, 2000), {}},
        {"flange wider than 450 mm", tBar(20, 460, mid, 2000), {}},
        {"web over less than half the flange's length", tBar(20, 150, mid, 900), {}},
        {"web over half of it", tBar(20, 150, mid, 1000), {2}},
        {"a part within 40 mm of the plane is cut, no flange",
         {box(1, {0, 0, kP - 60}, {2000, 12, kP + 200}), box(2, {0, -75, kP - 60}, {2000, 75, kP - 40})},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(flangeParts(c.boxes, 2, kP), c.flanges);
    }
}

TEST(SectionPlan, BandsAndReach) {
    // A frame plane with a T-bar hanging 100 mm behind it (the flange of a cut web along X).
    const std::vector<PartBox> boxes = {
        box(1, {kP - 6, 0, 0}, {kP + 6, 2000, 3000}),      // web in the plane
        box(2, {kP + 8, 500, 100}, {kP + 692, 700, 300}),  // stiffener on it
        box(11, {kP - 300, 0, 0}, {kP + 300, 12, 600}),    // web across the plane
        box(12, {kP - 310, -75, 0}, {kP - 290, 75, 600}),  // its flange, 300 mm behind
    };
    const std::vector<qint64> shown = allIds(boxes);
    const SectionCut straight(0, kP);
    const SectionCut tilted(0, kP, false, 12.5, 0);
    struct Case {
        const char* name;
        SectionCut cut;
        double depth;
        bool farOnly;
        std::vector<qint64> listed;
        double planDepth, reach;
        std::array<double, 4> bands;
    };
    const std::vector<Case> cases = {
        {"depth 300: flanges up to 3000 mm beyond",
         straight,
         300,
         false,
         {12},
         300,
         3000,
         {3.0, 0.3, 0.3, 0.3}},
        {"depth 3500: reach 3500, no flanges", straight, 3500, false, {}, 3500, 3500, {3.5, 3.5, 3.5, 3.5}},
        {"depth 300 tilted: reach 300, no flanges", tilted, 300, false, {}, 300, 300, {0.3, 0.3, 0.3, 0.3}},
        {"far only", straight, 300, true, {12}, 300, 3000, {3.0, 0, 0.3, 0}},
        // Listed parts toward the viewer as far as they reach (692 mm), the others within the web's
        // half thickness plus 1 mm.
        {"attached", straight, -5, false, {2, 12}, 7, 3000, {3.0, 0.692, 0.007, 0.007}},
        {"attached, far only", straight, -5, true, {2, 12}, 7, 3000, {3.0, 0, 0.007, 0}},
        {"attached on a tilted cut: section lines only", tilted, -5, false, {}, 0, 0, {0, 0, 0, 0}},
        {"depth 0: section lines only", straight, 0, false, {}, 0, 3000, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SectionPlan plan = planSection(c.cut, c.depth, boxes, shown);
        EXPECT_EQ(plan.listed, c.listed);
        EXPECT_DOUBLE_EQ(plan.depthMm, c.planDepth);
        EXPECT_DOUBLE_EQ(plan.reachMm, c.reach);
        EXPECT_EQ(plan.attached, c.depth < 0);
        EXPECT_EQ(plan.sight(), c.planDepth > 0);
        const std::array<double, 4> bands = plan.bandsM(c.farOnly);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(bands[i], c.bands[i], 1e-12) << "band " << i;
    }
}

TEST(SectionPlan, AttachedWithoutPlateInThePlaneAsksForNoSightLines) {
    const std::vector<PartBox> boxes = {box(2, {kP + 8, 500, 100}, {kP + 692, 700, 300})};
    const SectionPlan plan = planSection(SectionCut(0, kP), -5, boxes, allIds(boxes));
    EXPECT_FALSE(plan.sight());
    EXPECT_TRUE(plan.listed.empty());
    EXPECT_TRUE(plan.attached);
}

TEST(SectionTitle, Texts) {
    struct Case {
        SectionCut cut;
        std::optional<QString> label;
        const char* title;
    };
    const std::vector<Case> cases = {
        {SectionCut(0, 250.4), QStringLiteral("FR 12"), "Kesit çizimi · FR 12 · X = 0.250 m"},
        {SectionCut(0, 250.4), std::nullopt, "Kesit çizimi · X = 0.250 m"},
        {SectionCut(1, -1500), std::nullopt, "Kesit çizimi · Y = -1.500 m"},
        {SectionCut(2, 12345.6), QStringLiteral("BL + 12345"), "Kesit çizimi · BL + 12345 · Z = 12.346 m"},
        {SectionCut(0, 250.4, false, 12.5, 0), std::nullopt, "Kesit çizimi · X = 0.250 m · eğik 12,5° / 0°"},
        {SectionCut(0, 250.4, true, 0, -3), std::nullopt, "Kesit çizimi · X = 0.250 m · eğik 0° / -3°"},
    };
    for (const Case& c : cases) EXPECT_EQ(sectionTitle(c.cut, c.label), QString::fromUtf8(c.title));
}

TEST(SectionTitle, Degrees) {
    const std::vector<std::pair<double, const char*>> cases = {
        {12.5, "12,5"}, {12, "12"}, {12.04, "12"}, {12.06, "12,1"}, {-0.04, "0"},
        {-7.5, "-7,5"}, {0, "0"},   {89.96, "90"}, {1.25, "1,3"},
    };
    for (const auto& [angle, text] : cases) EXPECT_EQ(degreesText(angle), QString::fromUtf8(text)) << angle;
}

TEST(LineArrays, DropsSegmentsWithoutAPartAndKeepsColourWordsBitForBit) {
    SectionLines lines;
    lines.total = 1;  // below the three delivered
    lines.ids = {5, 0, 7};
    lines.colors = {0x00FF00, 0x123456, std::int32_t(0x07ABCDEF)};
    lines.segments = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    const SharedLineArrays arrays = toLineArrays(lines);
    EXPECT_EQ(arrays->ids, (std::vector<PartId>{5, 7}));
    EXPECT_EQ(arrays->colors, (std::vector<std::uint32_t>{0x00FF00, 0x07ABCDEF}));
    EXPECT_EQ(arrays->segments, (std::vector<float>{1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17, 18}));
    EXPECT_TRUE(arrays->wellFormed());
    EXPECT_EQ(replyTotal(lines), 3);
    lines.total = 40;
    EXPECT_EQ(replyTotal(lines), 40);
}

// --- Reference guides ---

ShipReference reference700() {
    ShipReference reference;
    reference.zones = {FrameZone{0, 700}};
    reference.longitudinalMm = 600;
    return reference;
}

std::vector<QString> labels(const std::vector<DrawingGuide>& guides) {
    std::vector<QString> texts;
    for (const DrawingGuide& g : guides) texts.push_back(g.label);
    return texts;
}

TEST(ReferenceGuides, FrameSectionHasCentreLineLongitudinalsAndBaseLine) {
    const DrawingFrame frame = DrawingFrame::of({1, 0, 0}, BowAxis::plusX);
    const DrawingBounds bounds{-4000, 0, 4000, 6000};  // 8 m wide, 6 m high
    const std::vector<DrawingGuide> guides = referenceGuides(frame, bounds, reference700(), 0, {14000, 0, 0});
    // CL, then i = -8 … 8 without 0 (the span −5000 … 5000), then BL.
    ASSERT_EQ(guides.size(), 18u);
    EXPECT_EQ(guides.front(), (DrawingGuide{true, 0, QStringLiteral("CL"), true}));
    EXPECT_EQ(guides[1], (DrawingGuide{true, -4800, QStringLiteral("4800 İS"), false}));
    EXPECT_EQ(guides[7].label, QStringLiteral("1200 İS"));
    EXPECT_DOUBLE_EQ(guides[7].position, -1200);
    EXPECT_EQ(guides[9], (DrawingGuide{true, 600, QStringLiteral("600 SN"), false}));
    EXPECT_EQ(guides[16].label, QStringLiteral("4800 SN"));
    EXPECT_EQ(guides.back(), (DrawingGuide{false, 0, QStringLiteral("BL"), true}));
    for (const DrawingGuide& g : guides) EXPECT_FALSE(g.label.startsWith(QStringLiteral("FR")));

    ShipReference noSpacing = reference700();
    noSpacing.longitudinalMm = 0;
    EXPECT_EQ(labels(referenceGuides(frame, bounds, noSpacing, 0, {14000, 0, 0})),
              (std::vector<QString>{QStringLiteral("CL"), QStringLiteral("BL")}));
}

TEST(ReferenceGuides, LongitudinalSectionHasFramesAndBaseLine) {
    const DrawingFrame frame = DrawingFrame::of({0, 1, 0}, BowAxis::plusX);
    ASSERT_EQ(frame.h, (DrawingFrame::Vec3{1, 0, 0}));
    ShipReference reference = reference700();
    reference.baseMm = 150;
    const std::vector<DrawingGuide> guides =
        referenceGuides(frame, DrawingBounds{10000, 0, 20000, 6000}, reference, 0, {0, 2000, 0});
    ASSERT_EQ(guides.size(), 22u);
    for (int n = 11; n <= 31; ++n) {
        const DrawingGuide& g = guides[std::size_t(n - 11)];
        EXPECT_EQ(g, (DrawingGuide{true, 700.0 * n, QStringLiteral("FR %1").arg(n), false}));
    }
    EXPECT_EQ(guides.back(), (DrawingGuide{false, 150, QStringLiteral("BL"), true}));

    // Frame numbers rising toward the stern: frame n lies at frame 0 − its offset.
    reference.towardStern = true;
    reference.frame0Mm = 30000;
    const std::vector<DrawingGuide> sternward =
        referenceGuides(frame, DrawingBounds{10000, 0, 20000, 6000}, reference, 0, {0, 2000, 0});
    ASSERT_GT(sternward.size(), 2u);
    int count = 0;
    for (const DrawingGuide& g : sternward) {
        if (!g.label.startsWith(QStringLiteral("FR "))) continue;
        const int n = g.label.mid(3).toInt();
        EXPECT_DOUBLE_EQ(g.position, 30000 - 700.0 * n) << g.label.toStdString();
        ++count;
    }
    EXPECT_EQ(count, 21);  // frames 30 and 12 at the span's ends, one more each side
}

TEST(ReferenceGuides, AtMost401Frames) {
    const DrawingFrame frame = DrawingFrame::of({0, 1, 0}, BowAxis::plusX);
    ShipReference reference;
    reference.zones = {FrameZone{0, 100}};
    // Span ends at frames 0 and 398: FR -1 … FR 399.
    const double width398 = (39850 - 50) / 1.2;  // widened by 10 % each side: 50 … 39850
    const double lo398 = 50 + 0.1 * width398;
    const auto guides =
        referenceGuides(frame, DrawingBounds{lo398, 0, lo398 + width398, 10}, reference, 0, {0, 0, 0});
    ASSERT_EQ(guides.size(), 402u);  // 401 frames and BL
    EXPECT_EQ(guides.front().label, QStringLiteral("FR -1"));
    EXPECT_EQ(guides[400].label, QStringLiteral("FR 399"));
    // Span ends at frames 0 and 399: no frame guide at all.
    const auto none = referenceGuides(frame, DrawingBounds{3375, 0, 36625, 10}, reference, 0, {0, 0, 0});
    EXPECT_EQ(labels(none), std::vector<QString>{QStringLiteral("BL")});
}

TEST(ReferenceGuides, TurnedFramePlaneKeepsAthwartshipGuidesOnly) {
    const double turn = 30 * std::numbers::pi / 180;
    DrawingFrame frame;
    frame.h = {std::sin(turn), -std::cos(turn), 0};
    frame.v = {0, 0, 1};
    const std::array<double, 3> point{14000, 0, 0};
    const auto guides = referenceGuides(frame, DrawingBounds{-4000, 0, 4000, 6000}, reference700(), 0, point);
    ASSERT_GE(guides.size(), 3u);
    EXPECT_EQ(guides.front().label, QStringLiteral("CL"));
    EXPECT_TRUE(guides.front().vertical);
    // m = h × v, c = m · side, o = m · point; CL lies at (0 − c o) / cos 30°.
    const double c = std::sin(turn);
    const double o = -std::cos(turn) * point[0];
    EXPECT_NEAR(guides.front().position, -c * o / std::cos(turn), 1e-9);
    EXPECT_NEAR(guides[1].position - guides[2].position, -600 / std::cos(turn), 1e-9);
    EXPECT_EQ(guides.back().label, QStringLiteral("BL"));
    EXPECT_FALSE(guides.back().vertical);
    for (const DrawingGuide& g : guides) EXPECT_FALSE(g.label.startsWith(QStringLiteral("FR")));
}

TEST(ReferenceGuides, BowAlongPlusYLongitudinalSection) {
    // Bow along +Y: a plane across X is a longitudinal section; frames run along Y.
    const DrawingFrame frame = DrawingFrame::of({1, 0, 0}, BowAxis::plusY);
    const auto guides = referenceGuides(frame, DrawingBounds{10000, 0, 20000, 6000}, reference700(),
                                        std::numbers::pi / 2, {0, 0, 0});
    ASSERT_EQ(guides.size(), 22u);
    EXPECT_EQ(guides.front().label, QStringLiteral("FR 11"));
    EXPECT_DOUBLE_EQ(guides.front().position, 7700);
}

}  // namespace
}  // namespace qv
