// The painters on small drawings painted into images, probed pixel by pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "page_fixtures.h"
#include "section_drawing_page/drawing_painters.h"

namespace qv {
namespace {

using test::drawingOf;
using test::line;

constexpr QSize kCanvas(400, 300);

// Paints the lines layer of `drawing` with drawing (0, 0) at the canvas centre, 1 px per mm unless
// told otherwise.
QImage paintLines(LinesPainter& painter, const SharedDrawing& drawing, bool partColours = false,
                  DrawingView view = DrawingView{1, 0, 0, QSizeF(kCanvas)}) {
    QImage image(view.size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter p(&image);
    painter.paint(p, drawing, view, partColours);
    p.end();
    return image;
}

QRgb at(const QImage& image, QPointF p) {
    return image.pixel(p.toPoint()) & 0xFFFFFF;
}

TEST(LinesPainter, LiftsDarkColoursTowardWhite) {
    struct Row {
        const char* name;
        std::uint32_t key;
        QRgb expected;
    } rows[] = {
        {"black: 55 % toward white", 0x000000, 0x8C8C8C},
        {"red, luminance 0.2126: 0.3374 toward white", 0xFF0000, 0xFF5656},
        {"yellow unchanged", 0xFFFF00, 0xFFFF00},
        {"cyan unchanged", 0x00FFFF, 0x00FFFF},
        {"the thin flag is not a colour", 0x1FFFF00, 0xFFFF00},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(liftedColour(row.key).rgb() & 0xFFFFFF, row.expected);
    }
    EXPECT_NEAR(luminanceOf(0xFF0000), 0.2126, 1e-12);
    // On the canvas: a black part's line in the parts' own colours.
    DrawingLine black = line(-100, 0, 100, 0, 1, true);
    black.color = 0x000000;
    LinesPainter painter;
    const QImage image = paintLines(painter, drawingOf({black}), true);
    EXPECT_EQ(at(image, {200, 150}), 0x8C8C8Cu);
    EXPECT_EQ(at(image, {200, 100}), 0x000000u);  // the background is opaque black
}

TEST(LinesPainter, CutLinesAreTwoPixelsAndSightLinesOne) {
    // A cut plate line and a seen (not cut) line, role colours.
    const SharedDrawing d =
        drawingOf({line(-150, 50, 150, 50, 1, true), line(-150, -50, 150, -50, 2, false)});
    LinesPainter painter;
    const QImage image = paintLines(painter, d);
    auto thickness = [&](int x, int fromY) {
        int n = 0;
        for (int y = fromY - 4; y <= fromY + 4; ++y) n += at(image, {double(x), double(y)}) != 0;
        return n;
    };
    EXPECT_EQ(thickness(200, 100), 2);
    EXPECT_EQ(thickness(200, 200), 1);
    EXPECT_EQ(at(image, {200, 200}), liftedColour(0xFF0000).rgb() & 0xFFFFFF);  // near: red, lifted
}

TEST(LinesPainter, FarDashesStayAnchoredUnderAPan) {
    // A far line starting far off the canvas to the left, along y = 0.
    const SharedDrawing d = drawingOf({line(-1003, 0, 1000, 0, 1, false, true)});
    LinesPainter painter;
    const QImage before = paintLines(painter, d);
    const QImage after = paintLines(painter, d, false, DrawingView{1, 5, 0, QSizeF(kCanvas)});
    int dashes = 0, gaps = 0;
    for (int x = 0; x + 5 < kCanvas.width(); ++x) {
        // Panned 5 mm right at 1 px/mm: what was at x + 5 is now at x.
        ASSERT_EQ(at(after, {double(x), 150}), at(before, {double(x + 5), 150})) << x;
        (at(before, {double(x), 150}) ? dashes : gaps) += 1;
    }
    EXPECT_NEAR(double(dashes) / (dashes + gaps), 7.0 / 12, 0.02);
    EXPECT_EQ(at(before, {206, 150}), 0x00FFFFu);  // 1009 px from the start: inside a dash
    EXPECT_EQ(at(before, {212, 150}), 0u);         // 1015 px: inside a gap
}

TEST(LinesPainter, TinyOrOffCanvasFarLinesAddNothing) {
    const SharedDrawing d =
        drawingOf({line(0, 0, 0.4, 0, 1, false, true), line(-900, 10, -800, 10, 1, false, true),
                   line(0, 400, 100, 400, 1, false, true)});
    LinesPainter painter;
    paintLines(painter, d);
    EXPECT_EQ(painter.stats().dashes, 0);
}

TEST(LinesPainter, PastTheDashLimitFarLinesAreSolidOverTheirVisiblePart) {
    // Far lines across the canvas, each 1900 px long (159 dashes); past 150,000 dashes they go solid.
    std::vector<DrawingLine> lines;
    const QSize canvas(1920, 1080);
    for (int row = 0; row < 1000; ++row)
        lines.push_back(
            line(-950, 500 - row, 950 + 2000, 500 - row, 1, false, true));  // runs off the right edge
    const SharedDrawing d = drawingOf(lines);
    LinesPainter painter;
    const QImage image = paintLines(painter, d, false, DrawingView{1, 0, 0, QSizeF(canvas)});
    EXPECT_GT(painter.stats().dashes, LinesPainter::kDashLimit);
    EXPECT_LT(painter.stats().dashes, LinesPainter::kDashLimit + 200);
    EXPECT_GT(painter.stats().solidFar, 0);
    const int firstRowY = 540 - 500, lastRowY = 540 - 500 + 999;
    // Screen x of the line's start is 10; a gap of the dash pattern lies at 10 + 9.
    EXPECT_EQ(at(image, {19, double(firstRowY)}), 0u);
    EXPECT_EQ(at(image, {19, double(lastRowY)}), 0x00FFFFu);
    EXPECT_EQ(at(image, {1919, double(lastRowY)}), 0x00FFFFu);  // clipped at the canvas, drawn to its edge
}

TEST(LinesPainter, ThicknessMarksNeed34PixelsAndStopAt6000) {
    DrawingLine shortLine = line(-100, 50, -67, 50, 1, true);
    shortLine.thickness = 5;
    DrawingLine longLine = line(0, 50, 35, 50, 1, true);
    longLine.thickness = 5;
    DrawingLine rightSide = line(100, 50, 140, 50, 1, true);
    rightSide.thickness = -5;
    LinesPainter painter;
    const QImage image = paintLines(painter, drawingOf({shortLine, longLine, rightSide}));
    EXPECT_EQ(painter.stats().marks, 2);
    // Positive thickness: the apex 5.5 px to the left of the direction (drawing up = screen up).
    EXPECT_NE(at(image, {217.5, 100 - 4}), 0u);
    EXPECT_EQ(at(image, {217.5, 100 + 4}), 0u);
    // Negative: to the right (screen down).
    EXPECT_NE(at(image, {320, 100 + 4}), 0u);
    EXPECT_EQ(at(image, {183.5 - 100, 100 - 4}), 0u);  // the short line has none

    std::vector<DrawingLine> many;
    for (int i = 0; i < 6001; ++i) {
        DrawingLine l =
            line(-190 + (i % 5) * 38, -140 + (i / 5) * 0.2, -190 + (i % 5) * 38 + 36, -140 + (i / 5) * 0.2);
        l.thickness = 4;
        many.push_back(l);
    }
    LinesPainter counting;
    paintLines(counting, drawingOf(many));
    EXPECT_EQ(counting.stats().marks, LinesPainter::kMarkLimit);
}

TEST(LinesPainter, MinorGuideLabelsAreThinnedMajorOnesNot) {
    struct Row {
        const char* name;
        double gap;
        bool major;
        int labels;
    } rows[] = {
        {"minor guides 15 px apart: one label", 15, false, 1},
        {"minor guides 16 px apart: both", 16, false, 2},
        {"major guides 15 px apart: both", 15, true, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto drawing = std::make_shared<SectionDrawing>(*drawingOf({line(-10, -10, 10, 10)}));
        drawing->setGuides({DrawingGuide{false, row.gap, QStringLiteral("WL 2"), row.major},
                            DrawingGuide{false, 0, QStringLiteral("WL 1"), row.major}});
        LinesPainter painter;
        const QImage image = paintLines(painter, drawing);
        EXPECT_EQ(painter.stats().guideLabels, row.labels);
        // Both lines are drawn whatever their labels.
        EXPECT_NE(at(image, {390, 150}), 0u);
        EXPECT_NE(at(image, {390, 150 - row.gap}), 0u);
    }
}

TEST(LinesPainter, SolidFillsArePaintedHollowOnesNot) {
    // A 100 × 10 cut profile of part 4 lying around the centre.
    const auto loop = test::rectangle(-50, -5, 100, 10, 4);
    LinesPainter solid;
    const QImage filled = paintLines(solid, drawingOf(loop));
    EXPECT_EQ(at(filled, {200, 150}), 0xFF0000u);
    LinesPainter hollow;
    const QImage outlined = paintLines(hollow, drawingOf(loop, -1, -1, {4}));
    EXPECT_EQ(at(outlined, {200, 150}), 0u);
    EXPECT_NE(at(outlined, {200, 145}), 0u);  // the outline stays
    // Parts' own colours paint no fills.
    LinesPainter own;
    EXPECT_EQ(at(paintLines(own, drawingOf(loop), true), {200, 150}), 0u);
}

TEST(LinesPainter, ADrawingWithoutLinesPaintsBlackAndItsGuides) {
    auto drawing = std::make_shared<SectionDrawing>(*drawingOf({}));
    drawing->setGuides({DrawingGuide{true, 0, QStringLiteral("CL"), true}});
    LinesPainter painter;
    const QImage image = paintLines(painter, drawing);
    EXPECT_EQ(at(image, {100, 100}), 0u);
    EXPECT_NE(at(image, {200, 5}), 0u);  // the centre line's first dash
}

TEST(LinesPainter, ABendIsMarkedTheShorterWayRound) {
    const double degree = std::numbers::pi / 180;
    struct Row {
        const char* name;
        double start, end, sweepDeg;
    } rows[] = {
        {"350 degrees counts as 10", 0, 350, 10},
        {"90 degrees", 0, 90, 90},
        {"across zero, backwards", 350, 10, 20},
        {"half a turn", -90, 90, 180},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DrawingBend bend;
        bend.startAngle = row.start * degree;
        bend.endAngle = row.end * degree;
        EXPECT_NEAR(bendSweep(bend), row.sweepDeg * degree, 1e-12);
    }
}

TEST(LinesPainter, ABentPlateIsMarkedWhenItsOuterArcIsLongEnoughOnScreen) {
    // A 90° bend of a 10 mm plate, inner radius 100, as one closed cut loop of part 2.
    std::vector<DrawingPoint> loop;
    for (int i = 0; i <= 18; ++i) {
        const double a = (180 + 5.0 * i) * std::numbers::pi / 180;
        loop.push_back({100 * std::cos(a), 100 * std::sin(a)});
    }
    for (int i = 18; i >= 0; --i) {
        const double a = (180 + 5.0 * i) * std::numbers::pi / 180;
        loop.push_back({110 * std::cos(a), 110 * std::sin(a)});
    }
    std::vector<DrawingLine> lines;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const DrawingPoint& a = loop[i];
        const DrawingPoint& b = loop[(i + 1) % loop.size()];
        lines.push_back(line(a.x, a.y, b.x, b.y, 2));
    }
    const SharedDrawing d = drawingOf(lines);
    ASSERT_FALSE(d->bends().empty());
    LinesPainter painter;
    paintLines(painter, d);
    EXPECT_EQ(painter.stats().bends, int(d->bends().size()));
    // At 0.05 px per mm the outer arc (about 170 mm) is under 10 px: no mark.
    LinesPainter small;
    paintLines(small, d, false, DrawingView{0.05, 0, 0, QSizeF(kCanvas)});
    EXPECT_EQ(small.stats().bends, 0);
}

TEST(MarksPainter, SourceHoverArcCentreAndAxisArrows) {
    std::vector<DrawingLine> lines{line(-150, 100, -50, 100, 5), line(-150, -100, -50, -100, 6)};
    for (const DrawingLine& l : test::arcLines(100, 0, 40, 360, 36, 7)) lines.push_back(l);
    SectionDrawingCallbacks c;
    c.nameOf = [](PartId) { return std::optional<QString>(); };
    SectionDrawingPageState state(drawingOf(lines), 5, c);
    state.layout(QSizeF(kCanvas));
    // 1 px per mm about the centre.
    state.zoomAt(QPointF(200, 150), 1 / state.scale());
    state.panBy(QPointF(200, 150) - state.toScreen(0, 0));
    ASSERT_NEAR(state.toScreen(0, 0).x(), 200, 1e-9);
    state.setHoverPosition(state.toScreen(100 + 40, 0.5));
    ASSERT_TRUE(state.hoverLine());
    QImage image(kCanvas, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    paintMarks(p, state);
    p.end();
    EXPECT_EQ(at(image, {100, 50}), 0x00E676u);        // source part: green
    EXPECT_EQ(at(image, {100, 250}), 0u);              // another part: nothing
    EXPECT_EQ(at(image, {300 + 40, 150}), 0xFFFFFFu);  // the hovered circle side: white
    EXPECT_GT(qGray(image.pixel(300 + 5, 150)), 40);   // the circle's centre cross
    EXPECT_EQ(at(image, {305, 155}), 0u);
    EXPECT_GT(qGray(image.pixel(kCanvas.width() - 120 + 20, 84)), 100);  // the x arrow
    EXPECT_GT(qGray(image.pixel(kCanvas.width() - 120, 84 - 20)), 100);  // the y arrow
}

TEST(LegendSample, EachRoleHasItsShape) {
    struct Row {
        DrawingRole role;
        QPoint lit, dark;
    } rows[] = {
        {DrawingRole::plate, {11, 6}, {11, 1}}, {DrawingRole::profile, {5, 2}, {14, 2}},
        {DrawingRole::face, {1, 6}, {11, 6}},   {DrawingRole::near, {11, 6}, {11, 2}},
        {DrawingRole::far, {2, 6}, {6, 6}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(name(row.role).toStdString());
        QImage image(22, 12, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        paintLegendSample(p, row.role, QSizeF(22, 12));
        p.end();
        EXPECT_EQ(image.pixel(row.lit) & 0xFFFFFF, rgb(row.role));
        EXPECT_EQ(image.pixel(row.dark) & 0xFFFFFF, 0u);
    }
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
