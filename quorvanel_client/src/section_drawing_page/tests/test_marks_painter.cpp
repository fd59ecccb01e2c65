// The marks layer's measures, tool inputs and snap marks, painted into images and probed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "page_fixtures.h"
#include "section_drawing_page/drawing_painters.h"

namespace qv {
namespace {

using test::line;

constexpr QSize kCanvas(600, 400);
constexpr QRgb kAmber = 0xFFD54F;
constexpr QRgb kCyan = 0x18FFFF;

SharedDrawing drawingWith(std::vector<DrawingLine> lines, std::vector<DrawingGuide> guides = {}) {
    const auto count = std::int64_t(lines.size());
    SectionDrawing d(QStringLiteral("Kesit"), test::frame(), std::move(lines), count, count, {});
    d.setGuides(std::move(guides));
    return std::make_shared<const SectionDrawing>(std::move(d));
}

// A page at 1 px per mm with drawing (0, 0) at the canvas centre (300, 200).
struct Page {
    explicit Page(SharedDrawing d) : state(std::move(d), std::nullopt, callbacks()) {
        state.layout(QSizeF(kCanvas));
        state.zoomAt(QPointF(300, 200), 1 / state.scale());
        state.panBy(QPointF(300, 200) - state.toScreen(0, 0));
    }
    static SectionDrawingCallbacks callbacks() {
        SectionDrawingCallbacks c;
        c.nameOf = [](PartId) { return std::optional<QString>(); };
        return c;
    }
    void tap(double x, double y) { state.tapAt(state.toScreen(x, y)); }
    void hover(double x, double y) { state.setHoverPosition(state.toScreen(x, y)); }
    QImage paint() const {
        QImage image(kCanvas, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        paintMarks(p, state);
        p.end();
        return image;
    }
    SectionDrawingPageState state;
};

QRgb at(const QImage& image, double x, double y) {
    return image.pixel(QPoint(qRound(x), qRound(y))) & 0xFFFFFF;
}

// Pixels of exactly this colour inside a rectangle.
int count(const QImage& image, QRect area, QRgb colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == colour;
    return n;
}

// Antialiased amber: clearly red and green, little blue.
int countAmberish(const QImage& image, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > 60 && qGreen(p) > 45 && qBlue(p) < qRed(p) / 2;
        }
    return n;
}

TEST(MarksPainter, DistanceMeasureWithDotsAndValueLabel) {
    Page page(drawingWith({line(-200, -100, 200, -100), line(-200, 100, 200, 100)}));
    page.state.setTool(DrawingTool::distance);
    page.tap(-200, -100);
    page.tap(200, -100);
    ASSERT_EQ(page.state.measures().size(), 1u);
    page.state.setHoverPosition(std::nullopt);
    const QImage image = page.paint();
    // The segment along y = −100 (screen 300), its end dots and the label box over its middle.
    EXPECT_EQ(at(image, 300 - 150, 300), kAmber);
    EXPECT_EQ(at(image, 100 - 3, 300), kAmber);   // dot of radius 4 beyond the end
    EXPECT_EQ(at(image, 300, 300 - 10), kAmber);  // the box is taller than the 2 px line
    // The label's black text inside the box.
    EXPECT_GT(count(image, QRect(270, 290, 60, 20), 0x000000), 10);
    EXPECT_EQ(at(image, 300, 280), 0u);
}

TEST(MarksPainter, AShortDistanceIsLabelledBesideItsLine) {
    // A box of 80 x 24 px; its centre for lines of several lengths and directions (screen points).
    const QSizeF box(80, 24);
    struct Row {
        const char* name;
        QPointF a, b;
        bool between;  // the label fits between the ends
    };
    const Row rows[] = {
        {"long, level", {100, 200}, {300, 200}, true},
        {"long, upright", {100, 100}, {100, 200}, true},
        {"short, level", {100, 200}, {150, 200}, false},
        {"short, upright", {100, 200}, {100, 230}, false},
        {"short, slanting", {100, 200}, {130, 170}, false},
        {"a point", {100, 200}, {100, 200}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QPointF centre = distanceLabelCentre(row.a, row.b, box);
        const QRectF label(centre - QPointF(box.width() / 2, box.height() / 2), box);
        if (row.between) {
            EXPECT_EQ(centre, (row.a + row.b) / 2);
            continue;
        }
        // Beside: neither end, nor any point of the line, under the box; above or left of it, away from
        // the snap name, which is written below and right of its point.
        for (double t = 0; t <= 1; t += 0.05)
            EXPECT_FALSE(label.adjusted(-4, -4, 4, 4).contains(row.a + (row.b - row.a) * t)) << t;
        EXPECT_LE(label.center().y(), (row.a.y() + row.b.y()) / 2);
        EXPECT_LT(std::hypot(centre.x() - (row.a + row.b).x() / 2, centre.y() - (row.a + row.b).y() / 2), 70);
    }

    // Painted: the 30 mm distance's label stands clear of both ends.
    Page page(drawingWith({line(-200, -100, 200, -100)}));
    page.state.setTool(DrawingTool::distance);
    page.tap(0, -100);
    page.tap(30, -100);
    ASSERT_EQ(page.state.measures().size(), 1u);
    page.state.setHoverPosition(std::nullopt);
    const QImage image = page.paint();
    EXPECT_EQ(at(image, 315, 300 - 1), kAmber);  // the line itself
    // Just below the line nothing is painted; above it, the box.
    EXPECT_EQ(count(image, QRect(296, 306, 40, 10), kAmber), 0);
    EXPECT_GT(count(image, QRect(296, 270, 40, 20), kAmber), 100);
}

TEST(MarksPainter, RubberLineIsLabelledOnlyWhenSnapped) {
    Page page(drawingWith({line(-200, -100, 200, -100)}));
    page.state.setTool(DrawingTool::distance);
    page.tap(-200, -100);
    ASSERT_TRUE(page.state.firstSnap());
    // Over empty space: a thin line to the pointer, no label, no snap mark.
    page.hover(-200, 100);
    ASSERT_FALSE(page.state.hoverSnap());
    QImage image = page.paint();
    EXPECT_GT(countAmberish(image, QRect(98, 190, 5, 20)), 5);  // the 1.2 px line up x = −200 (screen 100)
    EXPECT_EQ(countAmberish(image, QRect(106, 150, 40, 100)), 0);
    EXPECT_EQ(count(image, QRect(0, 0, 600, 400), kCyan), 0);
    // Over the other end: the label at the middle, and the end's square and name in cyan.
    page.hover(199, -99);
    ASSERT_TRUE(page.state.hoverSnap());
    EXPECT_EQ(page.state.hoverSnap()->kind, DrawingSnapKind::end);
    image = page.paint();
    EXPECT_EQ(at(image, 300, 300 - 8), kAmber);
    EXPECT_EQ(at(image, 500 + 7, 300 - 3), kCyan);               // the square's right side
    EXPECT_GT(count(image, QRect(514, 310, 40, 20), kCyan), 8);  // the name "Uç"
}

TEST(MarksPainter, AngleArcOnTheSideOfTheSmallerAngle) {
    Page page(drawingWith({line(0, 0, 150, 0), line(0, 0, 0, 150)}));
    page.state.setTool(DrawingTool::angle);
    page.tap(100, 0);
    page.tap(0, 100);
    ASSERT_EQ(page.state.measures().size(), 1u);
    page.state.setHoverPosition(std::nullopt);
    const QImage image = page.paint();
    const double d = 54 / std::sqrt(2.0);
    // Vertex at the screen centre; arms right and up: the arc passes up-right, not down-left.
    EXPECT_GT(count(image, QRect(qRound(300 + d) - 2, qRound(200 - d) - 2, 5, 5), kAmber), 0);
    EXPECT_EQ(count(image, QRect(qRound(300 - d) - 2, qRound(200 + d) - 2, 5, 5), kAmber), 0);
    // Arms 110 px long.
    EXPECT_EQ(at(image, 300 + 100, 200), kAmber);
    EXPECT_EQ(at(image, 300 + 125, 200), 0u);
}

TEST(MarksPainter, GuideSnapLineAcrossTheCanvas) {
    const std::vector<DrawingGuide> guides{{true, 100, QStringLiteral("FR 5"), false},
                                           {false, 50, QStringLiteral("WL 1"), false}};
    Page page(drawingWith({line(-250, -150, -240, -150)}, guides));
    page.state.setTool(DrawingTool::distance);
    page.hover(102, 0);
    ASSERT_TRUE(page.state.hoverSnap());
    ASSERT_EQ(page.state.hoverSnap()->kind, DrawingSnapKind::guide);
    QImage image = page.paint();
    // Vertical through screen x = 400: near the top and the bottom.
    EXPECT_NE(at(image, 400, 5), 0u);
    EXPECT_NE(at(image, 400, 395), 0u);
    EXPECT_EQ(at(image, 5, 200), 0u);
    // A horizontal guide: across at screen y = 150.
    page.hover(0, 52);
    ASSERT_TRUE(page.state.hoverSnap());
    image = page.paint();
    EXPECT_NE(at(image, 5, 150), 0u);
    EXPECT_NE(at(image, 595, 150), 0u);
}

TEST(MarksPainter, LocalSectionLineIsDashDottedAndNotDrawnWhenTiny) {
    Page page(drawingWith({line(-250, -150, -240, -150)}));
    page.state.setTool(DrawingTool::section);
    page.tap(0, 0);
    ASSERT_TRUE(page.state.sectionStart());
    page.hover(1, 0);  // 1 px away: the start dot only
    QImage image = page.paint();
    EXPECT_EQ(at(image, 300, 200), kAmber);
    EXPECT_EQ(count(image, QRect(306, 195, 100, 10), kAmber), 0);
    page.hover(200, 0);
    image = page.paint();
    EXPECT_EQ(at(image, 300 + 8, 200), kAmber);   // first dash 0 … 16
    EXPECT_EQ(at(image, 300 + 18, 200), 0u);      // gap before the dot at 21
    EXPECT_NE(at(image, 300 + 21, 200), 0u);      // the dot
    EXPECT_EQ(at(image, 300 + 34, 200), kAmber);  // second dash 26 … 42
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
