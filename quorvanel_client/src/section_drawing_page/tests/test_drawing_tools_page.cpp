// The tool controls on the real page, offscreen: choosing a tool, measuring by clicks on the canvas,
// Escape, keeping measures across tool changes and the phone pill's clear button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include "page_fixtures.h"
#include "section_drawing_page/drawing_canvas.h"
#include "section_drawing_page/section_drawing_page.h"

namespace qv {
namespace {

using test::line;

SharedDrawing frameDrawing() {
    DrawingFrame f = test::frame();
    f.hAxis = QStringLiteral("Enine");
    f.vAxis = QStringLiteral("Yükseklik");
    std::vector<DrawingLine> lines{line(-300, -200, 300, -200, 1), line(300, -200, 300, 200, 2),
                                   line(-300, 200, 300, 200, 3)};
    return std::make_shared<const SectionDrawing>(QStringLiteral("Kesit"), f, lines, 3, 3,
                                                  std::set<PartId>{});
}

SectionDrawingCallbacks callbacks(bool withSection) {
    SectionDrawingCallbacks c;
    c.nameOf = [](PartId) { return std::optional<QString>(); };
    c.infoOf = [](PartId, std::vector<PartId>) -> QCoro::Task<std::vector<DrawingInfoRow>> { co_return {}; };
    if (withSection)
        c.localSection = [](std::array<double, 3>, std::array<double, 3>, std::array<double, 3>,
                            double) -> QCoro::Task<SharedDrawing> { co_return SharedDrawing(); };
    return c;
}

// The shown one of the controls with this key (the wide and the phone forms share keys).
template <typename T = QWidget>
T* shownChild(QWidget& page, const char* key) {
    for (T* w : page.findChildren<T*>(QLatin1String(key)))
        if (w->isVisible()) return w;
    return nullptr;
}

void click(SectionDrawingPage& page, double x, double y) {
    const QPoint at = page.state()->toScreen(x, y).toPoint();
    QTest::mouseClick(page.canvas(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
}

struct Shown {
    Shown(bool withSection, int width) : page(frameDrawing(), std::nullopt, callbacks(withSection)) {
        page.resize(width, 700);
        page.show();
        QCoreApplication::processEvents();
    }
    SectionDrawingPage page;
};

TEST(DrawingToolsPage, DistanceByClicksGivesTheResultLine) {
    Shown s(false, 1000);
    SectionDrawingPage& page = s.page;
    QToolButton* distance = shownChild<QToolButton>(page, "drawing-tool-distance");
    ASSERT_TRUE(distance);
    EXPECT_EQ(distance->text(), QStringLiteral("Mesafe"));
    EXPECT_EQ(shownChild<QToolButton>(page, "drawing-tool-angle")->text(), QStringLiteral("Açı"));
    QToolButton* clear = shownChild<QToolButton>(page, "drawing-clear");
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_FALSE(shownChild(page, "drawing-tool-section"));  // no local sections offered
    EXPECT_FALSE(shownChild(page, "drawing-result"));

    const QString outlined = distance->styleSheet();
    QTest::mouseClick(distance, Qt::LeftButton);
    EXPECT_EQ(page.state()->tool(), DrawingTool::distance);
    EXPECT_NE(distance->styleSheet(), outlined);  // filled while active
    EXPECT_EQ(page.canvas()->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(shownChild<QLabel>(page, "drawing-status")->text(),
              QStringLiteral("Mesafe: birinci noktaya dokunun"));

    click(page, -300, -200);
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_EQ(shownChild<QLabel>(page, "drawing-status")->text(),
              QStringLiteral("Mesafe: ikinci noktaya dokunun"));
    click(page, 300, 200);
    QLabel* result = shownChild<QLabel>(page, "drawing-result");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text(), QStringLiteral("721.1 mm   (Enine 600.0 mm · Yükseklik 400.0 mm)"));

    // Choosing the angle tool keeps the measure; two lines make an angle, shown as the newest result.
    QTest::mouseClick(shownChild<QToolButton>(page, "drawing-tool-angle"), Qt::LeftButton);
    EXPECT_EQ(page.state()->tool(), DrawingTool::angle);
    EXPECT_EQ(distance->styleSheet(), outlined);
    EXPECT_EQ(page.state()->measures().size(), 1u);
    click(page, 0, -200);
    click(page, 300, 0);
    EXPECT_EQ(result->text(), QStringLiteral("90.0°"));
    // The angle tool again turns it off; the measures stay until cleared.
    QTest::mouseClick(shownChild<QToolButton>(page, "drawing-tool-angle"), Qt::LeftButton);
    EXPECT_EQ(page.state()->tool(), DrawingTool::none);
    EXPECT_EQ(page.canvas()->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(page.state()->measures().size(), 2u);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(page.state()->measures().empty());
    EXPECT_FALSE(result->isVisible());
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_TRUE(clear->isVisible());  // wide: stays, disabled
}

TEST(DrawingToolsPage, EscapeDropsTheFirstPointThenTheTool) {
    Shown s(true, 1000);
    SectionDrawingPage& page = s.page;
    EXPECT_TRUE(shownChild(page, "drawing-tool-section"));
    QTest::mouseClick(shownChild<QToolButton>(page, "drawing-tool-distance"), Qt::LeftButton);
    click(page, -300, -200);
    ASSERT_TRUE(page.state()->firstSnap());
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_FALSE(page.state()->firstSnap());
    EXPECT_EQ(page.state()->tool(), DrawingTool::distance);
    QTest::keyClick(&page, Qt::Key_Escape);
    EXPECT_EQ(page.state()->tool(), DrawingTool::none);
    EXPECT_TRUE(page.isVisible());  // Escape never closes the page
    // The scissors choose the section tool and show its prompt.
    QTest::mouseClick(shownChild<QToolButton>(page, "drawing-tool-section"), Qt::LeftButton);
    EXPECT_EQ(page.state()->tool(), DrawingTool::section);
    EXPECT_EQ(shownChild<QLabel>(page, "drawing-status")->text(),
              QStringLiteral("Bölgesel kesit: kesit çizgisinin başına dokunun"));
}

TEST(DrawingToolsPage, PhonePillClearButtonComesAndGoes) {
    Shown s(true, 400);
    SectionDrawingPage& page = s.page;
    QWidget* pill = shownChild(page, "drawing-phone-tools");
    ASSERT_TRUE(pill);
    EXPECT_GE(pill->y() + pill->height(), page.canvas()->height() - 40);  // at the bottom of the canvas
    // Inside the pill: distance, angle, section; no clear button yet; no wide buttons.
    auto inPill = [&](const char* key) {
        QWidget* w = shownChild(page, key);
        return w && w->parentWidget() == pill;
    };
    EXPECT_TRUE(inPill("drawing-tool-distance"));
    EXPECT_TRUE(inPill("drawing-tool-angle"));
    EXPECT_TRUE(inPill("drawing-tool-section"));
    EXPECT_FALSE(shownChild(page, "drawing-clear"));
    // A picked line hides the status line for the part name, but a tool's prompt shows.
    click(page, 0, -200);
    ASSERT_TRUE(page.state()->pickedLine());
    EXPECT_FALSE(shownChild(page, "drawing-status"));
    QTest::mouseClick(shownChild<QToolButton>(page, "drawing-tool-angle"), Qt::LeftButton);
    ASSERT_TRUE(shownChild<QLabel>(page, "drawing-status"));
    EXPECT_EQ(shownChild<QLabel>(page, "drawing-status")->text(),
              QStringLiteral("Açı: birinci çizgiye dokunun"));
    click(page, 0, 200);
    ASSERT_TRUE(page.state()->firstLine());
    ASSERT_TRUE(inPill("drawing-clear"));
    QTest::mouseClick(shownChild<QToolButton>(page, "drawing-clear"), Qt::LeftButton);
    EXPECT_FALSE(page.state()->firstLine());
    EXPECT_FALSE(shownChild(page, "drawing-clear"));
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
