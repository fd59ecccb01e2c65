// The page state's tools without widgets: the guide fallback of snapping, the angle and distance
// measures, the taps of each tool, clearing, Escape and the local-section request.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <numbers>

#include "page_fixtures.h"

namespace qv {
namespace {

using test::line;

SectionDrawingCallbacks plainCallbacks() {
    SectionDrawingCallbacks c;
    c.nameOf = [](PartId) { return std::optional<QString>(); };
    c.infoOf = [](PartId, std::vector<PartId>) -> QCoro::Task<std::vector<DrawingInfoRow>> { co_return {}; };
    return c;
}

// A drawing with the axis words of a transverse section and, when given, reference guides.
SharedDrawing drawingWith(std::vector<DrawingLine> lines, std::vector<DrawingGuide> guides = {}) {
    DrawingFrame f = test::frame();
    f.hAxis = QStringLiteral("Enine");
    f.vAxis = QStringLiteral("Yükseklik");
    f.h = {0, 1, 0};
    f.v = {0, 0, 1};
    const auto count = std::int64_t(lines.size());
    SectionDrawing d(QStringLiteral("Kesit"), f, std::move(lines), count, count, {});
    d.setGuides(std::move(guides));
    return std::make_shared<const SectionDrawing>(std::move(d));
}

// The page state at scale 1 (1 px = 1 mm) with the drawing's point (x, y) at canvas (x, −y) + centre.
struct Page {
    explicit Page(SharedDrawing d, SectionDrawingCallbacks c = plainCallbacks())
        : state(std::move(d), std::nullopt, std::move(c)) {
        state.layout(QSizeF(1000, 1000));
        state.zoomAt(QPointF(500, 500), 1 / state.scale());
    }
    void tap(double x, double y) { state.tapAt(state.toScreen(x, y)); }
    SectionDrawingPageState state;
};

TEST(DrawingSnapAt, GuideFallbackOnlyForNothingOrALinePoint) {
    const DrawingGuide vertical{true, 500, QStringLiteral("FR 12"), false};
    // No line within reach: the guide at the cursor's height, or at the start point's height.
    {
        Page page(drawingWith({line(0, 0, 10, 0)}, {vertical}));
        const std::optional<DrawingSnap> s = page.state.snapAt(497, 120, std::nullopt, 5);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->kind, DrawingSnapKind::guide);
        EXPECT_EQ(s->x, 500);
        EXPECT_EQ(s->y, 120);
        EXPECT_EQ(s->line, -1);
        EXPECT_EQ(s->label, QStringLiteral("FR 12"));
        const std::optional<DrawingSnap> from = page.state.snapAt(497, 120, DrawingPoint{30, 77}, 5);
        ASSERT_TRUE(from);
        EXPECT_EQ(from->x, 500);
        EXPECT_EQ(from->y, 77);
        EXPECT_FALSE(page.state.snapAt(490, 120, std::nullopt, 5));
    }
    // A horizontal guide takes the start point's x.
    {
        Page page(
            drawingWith({line(0, 0, 10, 0)}, {DrawingGuide{false, 300, QStringLiteral("WL 3"), false}}));
        const std::optional<DrawingSnap> s = page.state.snapAt(40, 302, DrawingPoint{25, 0}, 5);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->kind, DrawingSnapKind::guide);
        EXPECT_EQ(s->x, 25);
        EXPECT_EQ(s->y, 300);
    }
    // The guide beats a point on a line, but never the line's end.
    {
        Page page(drawingWith({line(498, 0, 498, 1000)}, {vertical}));
        const std::optional<DrawingSnap> onLine = page.state.snapAt(499, 300, std::nullopt, 5);
        ASSERT_TRUE(onLine);
        EXPECT_EQ(onLine->kind, DrawingSnapKind::guide);
        const std::optional<DrawingSnap> atEnd = page.state.snapAt(499, 2, std::nullopt, 5);
        ASSERT_TRUE(atEnd);
        EXPECT_EQ(atEnd->kind, DrawingSnapKind::end);
        EXPECT_EQ(atEnd->y, 0);
    }
    // Of two guides in reach the nearer; on a tie the later.
    {
        Page page(drawingWith({line(0, 0, 10, 0)}, {DrawingGuide{true, 100, QStringLiteral("A"), false},
                                                    DrawingGuide{true, 104, QStringLiteral("B"), false},
                                                    DrawingGuide{true, 101, QStringLiteral("C"), false}}));
        EXPECT_EQ(page.state.snapAt(103, 50, std::nullopt, 5)->label, QStringLiteral("B"));
        // 1.5 from B and from C: the later, C.
        EXPECT_EQ(page.state.snapAt(102.5, 50, std::nullopt, 5)->label, QStringLiteral("C"));
        EXPECT_EQ(page.state.snapAt(100.2, 50, std::nullopt, 5)->label, QStringLiteral("A"));
    }
}

DrawingLine rotated(double cx, double cy, double degrees, double from, double to) {
    const double a = degrees * std::numbers::pi / 180;
    return line(cx + from * std::cos(a), cy + from * std::sin(a), cx + to * std::cos(a),
                cy + to * std::sin(a));
}

DrawingLine reversed(DrawingLine l) {
    std::swap(l.x1, l.x2);
    std::swap(l.y1, l.y2);
    return l;
}

struct AngleCase {
    const char* name;
    DrawingLine a, b;
    QString text;
    bool gap;
    double vx = 0, vy = 0;  // vertex of an angle
};

TEST(DrawingAngleBetween, AnglesAndGaps) {
    const DrawingLine arm1 = rotated(0, 0, 15, 10, 100), arm2 = rotated(0, 0, 45, 10, 100);
    const AngleCase cases[] = {
        {"right angle", line(0, 0, 100, 0), line(0, 0, 0, 50), QStringLiteral("90.0°"), false, 0, 0},
        {"V of 30", arm1, arm2, QStringLiteral("30.0°"), false, 0, 0},
        {"V of 30, first reversed", reversed(arm1), arm2, QStringLiteral("30.0°"), false, 0, 0},
        {"V of 30, second reversed", arm1, reversed(arm2), QStringLiteral("30.0°"), false, 0, 0},
        {"V of 30, both reversed", reversed(arm1), reversed(arm2), QStringLiteral("30.0°"), false, 0, 0},
        // Crossing at both middles: the arms keep the lines' own directions.
        {"crossing at both middles", line(-50, 0, 50, 0), rotated(0, 0, 120, -50, 50),
         QStringLiteral("120.0°"), false, 0, 0},
        {"crossing at both middles, reversed", reversed(line(-50, 0, 50, 0)), rotated(0, 0, 120, -50, 50),
         QStringLiteral("60.0°"), false, 0, 0},
        {"parallel 12 apart", line(0, 0, 100, 0), line(-30, 12, 300, 12),
         QStringLiteral("Paralel · aralık 12.0 mm"), true},
        // Sine 0.00005 over 1000 mm: parallel for the tool.
        {"nearly parallel", line(0, 0, 1000, 0), line(0, 12, 1000, 12.05),
         QStringLiteral("Paralel · aralık 12.0 mm"), true},
        // A zero-length line has no direction: the gap from that point to the other line.
        {"zero-length first line", line(10, 7, 10, 7), line(0, 0, 100, 0),
         QStringLiteral("Paralel · aralık 7.0 mm"), true},
    };
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawingMeasure m = angleBetween(c.a, c.b);
        EXPECT_EQ(measureText(m), c.text);
        EXPECT_EQ(std::holds_alternative<DrawingGap>(m), c.gap);
        if (const auto* angle = std::get_if<DrawingAngle>(&m)) {
            EXPECT_NEAR(angle->x, c.vx, 1e-9);
            EXPECT_NEAR(angle->y, c.vy, 1e-9);
            EXPECT_NEAR(std::hypot(angle->dx1, angle->dy1), 1, 1e-12);
            EXPECT_NEAR(std::hypot(angle->dx2, angle->dy2), 1, 1e-12);
        }
        if (const auto* gap = std::get_if<DrawingGap>(&m)) {
            EXPECT_TRUE(std::isfinite(gap->x2) && std::isfinite(gap->y2));
            // Measured from the middle of the first line.
            EXPECT_NEAR(gap->x1, (c.a.x1 + c.a.x2) / 2, 1e-9);
            EXPECT_NEAR(gap->y1, (c.a.y1 + c.a.y2) / 2, 1e-9);
        }
    }
    // The arms of the V point toward the lines' middles, whichever end each line starts at.
    const auto v = std::get<DrawingAngle>(angleBetween(reversed(arm1), reversed(arm2)));
    EXPECT_NEAR(v.dx1, std::cos(15 * std::numbers::pi / 180), 1e-9);
    EXPECT_NEAR(v.dy2, std::sin(45 * std::numbers::pi / 180), 1e-9);
}

TEST(DrawingTools, DistanceTapsMakeAMeasureWithItsAxisParts) {
    Page page(drawingWith({line(0, 0, 300, 0), line(300, 0, 300, 400)}));
    page.state.setTool(DrawingTool::distance);
    EXPECT_EQ(page.state.statusText(false), QStringLiteral("Mesafe: birinci noktaya dokunun"));
    page.tap(1, 1);
    ASSERT_TRUE(page.state.firstSnap());
    EXPECT_EQ(page.state.firstSnap()->kind, DrawingSnapKind::end);
    EXPECT_EQ(page.state.statusText(false), QStringLiteral("Mesafe: ikinci noktaya dokunun"));
    // The same point again adds nothing and keeps the first point.
    page.tap(2, -1);
    EXPECT_TRUE(page.state.measures().empty());
    EXPECT_TRUE(page.state.firstSnap());
    // Nothing within 14 px: the notice, the first point kept.
    page.tap(150, 200);
    EXPECT_EQ(page.state.notice(), QStringLiteral("Bir köşeye ya da çizgiye dokunun."));
    EXPECT_TRUE(page.state.firstSnap());
    page.tap(299, 398);
    ASSERT_EQ(page.state.measures().size(), 1u);
    EXPECT_FALSE(page.state.firstSnap());
    EXPECT_FALSE(page.state.notice());
    EXPECT_EQ(page.state.resultText(), QStringLiteral("500.0 mm   (Enine 300.0 mm · Yükseklik 400.0 mm)"));
}

TEST(DrawingTools, AngleTapsSameLineTwiceAddsNothing) {
    Page page(drawingWith({line(0, 0, 100, 0), line(0, 0, 0, 100), line(300, 300, 400, 300)}));
    page.state.setTool(DrawingTool::angle);
    page.tap(50, 1);
    EXPECT_EQ(page.state.firstLine(), 0);
    page.tap(60, -1);
    EXPECT_TRUE(page.state.measures().empty());
    EXPECT_EQ(page.state.firstLine(), 0);
    page.tap(200, 200);
    EXPECT_EQ(page.state.notice(), QStringLiteral("Bir çizgiye dokunun."));
    page.tap(1, 50);
    ASSERT_EQ(page.state.measures().size(), 1u);
    EXPECT_EQ(page.state.resultText(), QStringLiteral("90.0°"));
    // A parallel pair: the gap, labelled without axis parts.
    page.tap(50, 0);
    page.tap(350, 300);
    ASSERT_EQ(page.state.measures().size(), 2u);
    EXPECT_EQ(page.state.resultText(), QStringLiteral("Paralel · aralık 300.0 mm"));
}

TEST(DrawingTools, ToggleEscapeAndClear) {
    Page page(drawingWith({line(0, 0, 300, 0), line(300, 0, 300, 400)}));
    page.state.setTool(DrawingTool::distance);
    page.tap(0, 0);
    page.tap(300, 400);
    page.tap(300, 0);
    ASSERT_TRUE(page.state.firstSnap());
    EXPECT_TRUE(page.state.canClear());
    // Escape drops the first point, a second Escape the tool; the measure stays.
    page.state.escape();
    EXPECT_FALSE(page.state.firstSnap());
    EXPECT_EQ(page.state.tool(), DrawingTool::distance);
    page.state.escape();
    EXPECT_EQ(page.state.tool(), DrawingTool::none);
    EXPECT_EQ(page.state.measures().size(), 1u);
    // Choosing the active tool again turns it off and drops its input, measures stay.
    page.state.setTool(DrawingTool::angle);
    page.tap(100, 0);
    EXPECT_TRUE(page.state.firstLine());
    page.state.setTool(DrawingTool::angle);
    EXPECT_EQ(page.state.tool(), DrawingTool::none);
    EXPECT_FALSE(page.state.firstLine());
    EXPECT_EQ(page.state.measures().size(), 1u);
    page.state.clearMeasures();
    EXPECT_TRUE(page.state.measures().empty());
    EXPECT_FALSE(page.state.canClear());
    EXPECT_FALSE(page.state.resultText());
    // A new drawing drops measures and pending input.
    page.state.setTool(DrawingTool::distance);
    page.tap(0, 0);
    page.tap(300, 0);
    page.tap(300, 400);
    page.state.show(drawingWith({line(0, 0, 10, 0)}));
    EXPECT_TRUE(page.state.measures().empty());
    EXPECT_FALSE(page.state.firstSnap());
}

TEST(DrawingTools, HoverSnapsWithTheDistanceToolAndPicksLinesOtherwise) {
    Page page(drawingWith({line(0, 0, 300, 0)}));
    page.state.setHoverPosition(page.state.toScreen(5, 3));
    EXPECT_EQ(page.state.hoverLine(), 0);
    EXPECT_FALSE(page.state.hoverSnap());
    page.state.setTool(DrawingTool::distance);
    ASSERT_TRUE(page.state.hoverSnap());
    EXPECT_EQ(page.state.hoverSnap()->kind, DrawingSnapKind::end);
    EXPECT_EQ(page.state.hoverLine(), 0);
    // 12 px of reach for the hover: 13 px off the line finds nothing.
    page.state.setHoverPosition(page.state.toScreen(150, 13));
    EXPECT_FALSE(page.state.hoverSnap());
    page.state.setHoverPosition(page.state.toScreen(150, 11));
    ASSERT_TRUE(page.state.hoverSnap());
    EXPECT_EQ(page.state.hoverSnap()->kind, DrawingSnapKind::middle);
}

struct SectionAsk {
    std::array<double, 3> start, end, normal;
    double depth;
};

TEST(DrawingTools, LocalSectionLengthStraighteningAndAnswer) {
    std::vector<SectionAsk> asked;
    SharedDrawing next = drawingWith({line(0, 0, 5, 5)});
    bool answerNone = false;
    SectionDrawingCallbacks c = plainCallbacks();
    c.localSection = [&](std::array<double, 3> a, std::array<double, 3> b, std::array<double, 3> n,
                         double depth) -> QCoro::Task<SharedDrawing> {
        asked.push_back({a, b, n, depth});
        SharedDrawing given = answerNone ? nullptr : next;
        co_return given;
    };
    Page page(drawingWith({line(0, 0, 1000, 0)}), std::move(c));
    ASSERT_TRUE(page.state.canSection());
    page.state.setTool(DrawingTool::section);
    // 19 mm: too short, nothing asked, the tool stays.
    page.tap(100, 100);
    EXPECT_EQ(page.state.sectionStart(), (DrawingPoint{100, 100}));
    page.tap(119, 100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(page.state.notice(), QStringLiteral("Kesit çizgisi çok kısa."));
    EXPECT_EQ(page.state.tool(), DrawingTool::section);
    EXPECT_FALSE(page.state.sectionStart());

    // 200 mm rising 11: asked as drawn; the drawing axes are model y and z here.
    answerNone = true;
    QCoro::Task<> first = page.state.sectionAlong({100, 100}, {300, 111});
    QCoreApplication::processEvents();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].end[1], 300);
    EXPECT_EQ(asked[0].end[2], 111);
    EXPECT_EQ(asked[0].start[2], 100);
    EXPECT_EQ(page.state.notice(), QStringLiteral("Buradan kesit alınamadı."));
    EXPECT_FALSE(page.state.busy());
    EXPECT_EQ(page.state.tool(), DrawingTool::section);

    // Rising 10: made level before the request; the answer replaces the drawing.
    answerNone = false;
    QCoro::Task<> second = page.state.sectionAlong({100, 100}, {300, 110});
    QCoreApplication::processEvents();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].end[2], 100);
    EXPECT_EQ(asked[1].normal, (std::array<double, 3>{0, 0, 1}));
    EXPECT_EQ(asked[1].depth, 0);
    EXPECT_EQ(page.state.drawing(), next);
    EXPECT_EQ(page.state.tool(), DrawingTool::none);
    EXPECT_EQ(page.state.backCount(), 1);
    EXPECT_EQ(page.state.sourceHistory(), (std::vector<std::optional<PartId>>{std::nullopt}));
}

TEST(DrawingTools, NoLocalSectionWhileBusy) {
    test::Gate gate;
    int asked = 0;
    SectionDrawingCallbacks c = plainCallbacks();
    c.localSection = [&](std::array<double, 3>, std::array<double, 3>, std::array<double, 3>,
                         double) -> QCoro::Task<SharedDrawing> {
        ++asked;
        co_await qCoro(&gate, &test::Gate::opened);
        co_return SharedDrawing();
    };
    Page page(drawingWith({line(0, 0, 1000, 0)}), std::move(c));
    QCoro::Task<> first = page.state.sectionAlong({0, 0}, {100, 0});
    EXPECT_TRUE(page.state.busy());
    QCoro::Task<> second = page.state.sectionAlong({0, 0}, {0, 100});
    EXPECT_EQ(asked, 1);
    gate.open();
    EXPECT_TRUE(test::runUntil([&] { return !page.state.busy(); }));
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
