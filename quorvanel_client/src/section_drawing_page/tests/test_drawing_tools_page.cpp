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

// A frame section of a tall ship side: its keel line at the bottom, a deck line at the top; a step
// bar, a long plane label, named parts with an info card and the section buttons.
SectionDrawingCallbacks steppingCallbacks() {
    SectionDrawingCallbacks c = callbacks(false);
    c.nameOf = [](PartId id) {
        return std::optional<QString>(QStringLiteral("Dip kaplaması, posta 42 ile 43 arası, parça ") +
                                      QString::number(id));
    };
    c.infoOf = [](PartId, std::vector<PartId>) -> QCoro::Task<std::vector<DrawingInfoRow>> {
        co_return std::vector<DrawingInfoRow>{{QStringLiteral("Malzeme"), QStringLiteral("AH36")},
                                              {QStringLiteral("Kalınlık"), QStringLiteral("12.0 mm")}};
    };
    c.planeLabel = [] { return std::optional<QString>(QStringLiteral("Posta 42 · BL + 4785 · CL + 2100")); };
    c.stepPlane = [](int, double, bool) -> QCoro::Task<SharedDrawing> { co_return SharedDrawing(); };
    c.sectionAtPart = [](PartId, double) -> QCoro::Task<SharedDrawing> { co_return SharedDrawing(); };
    return c;
}

SharedDrawing shipSide() {
    DrawingFrame f = test::frame();
    f.hAxis = QStringLiteral("Boyuna");
    f.vAxis = QStringLiteral("Enine");
    std::vector<DrawingLine> lines{line(-7000, 0, 7000, 0, 1),       line(-7000, 0, -7000, 9000, 2),
                                   line(7000, 0, 7000, 9000, 3),      line(-7000, 9000, 7000, 9000, 4),
                                   line(-6300, 0, -6300, 1200, 5),    line(-5600, 0, -5600, 1200, 6)};
    return std::make_shared<const SectionDrawing>(QStringLiteral("Kesit · Posta 42"), f, lines, 6, 6,
                                                  std::set<PartId>{});
}

TEST(DrawingToolsPage, TheBottomRowsNeverCoverEachOtherAndFittingKeepsClearOfThem) {
    for (const QSize size : {QSize(1280, 720), QSize(850, 700), QSize(520, 700)}) {
        SCOPED_TRACE(size.width());
        SectionDrawingPage page(shipSide(), std::nullopt, steppingCallbacks());
        page.resize(size);
        page.show();
        QCoreApplication::processEvents();
        SectionDrawingPageState& state = *page.state();
        const auto rectOf = [&page](QWidget* w) {
            return w && w->isVisible() ? QRect(w->mapTo(&page, QPoint(0, 0)), w->size()) : QRect();
        };
        const auto canvasRect = [&page]() { return QRect(page.canvas()->mapTo(&page, QPoint(0, 0)), page.canvas()->size()); };

        // At the fitted view the whole drawing lies below the legend and above every bottom row.
        const auto checkClear = [&](const char* when) {
            SCOPED_TRACE(when);
            const QRect legend = rectOf(shownChild(page, "drawing-legend"));
            ASSERT_FALSE(legend.isEmpty());
            int rowsTop = canvasRect().bottom();
            for (const char* key : {"drawing-step-bar", "drawing-rows", "drawing-part"})
                if (const QRect r = rectOf(shownChild(page, key)); !r.isEmpty()) rowsTop = std::min(rowsTop, r.top());
            const QPointF top = page.canvas()->mapTo(&page, state.toScreen(0, 9000).toPoint());
            const QPointF keel = page.canvas()->mapTo(&page, state.toScreen(0, 0).toPoint());
            EXPECT_GT(top.y(), legend.bottom());
            EXPECT_LT(keel.y(), rowsTop);
        };
        checkClear("first fit");

        // Measure a long distance and pick a line: result, status, part name, step bar, info card and
        // section buttons all show at once.
        QTest::mouseClick(shownChild<QToolButton>(page, "drawing-tool-distance"), Qt::LeftButton);
        click(page, -7000, 0);
        click(page, 7000, 9000);
        QTest::mouseClick(shownChild<QToolButton>(page, "drawing-tool-distance"), Qt::LeftButton);
        click(page, 0, 9000);
        ASSERT_TRUE(test::runUntil([&] { return shownChild(page, "drawing-info") != nullptr; }));
        QCoreApplication::processEvents();
        std::vector<std::pair<const char*, QRect>> rows;
        for (const char* key : {"drawing-result", "drawing-status", "drawing-part", "drawing-step-bar",
                                "drawing-info", "drawing-section-buttons", "drawing-phone-tools"})
            if (const QRect r = rectOf(shownChild(page, key)); !r.isEmpty()) rows.emplace_back(key, r);
        ASSERT_GE(rows.size(), 5u);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_TRUE(canvasRect().contains(rows[i].second)) << rows[i].first;
            for (std::size_t j = i + 1; j < rows.size(); ++j)
                EXPECT_FALSE(rows[i].second.intersects(rows[j].second)) << rows[i].first << " / " << rows[j].first;
        }
        // The result wraps rather than runs out of its row: nothing of it is cut.
        auto* result = shownChild<QLabel>(page, "drawing-result");
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->text().endsWith(QStringLiteral(")")));
        EXPECT_LE(result->heightForWidth(result->width()), result->height());
        if (!qEnvironmentVariableIsEmpty("QV_SAVE_SCREENSHOTS"))
            page.grab().save(qEnvironmentVariable("QV_SAVE_SCREENSHOTS") +
                             QStringLiteral("/drawing-rows-%1.png").arg(size.width()));

        // The fit button fits with the rows as they are now.
        QTest::mouseClick(shownChild<QToolButton>(page, "drawing-fit"), Qt::LeftButton);
        QCoreApplication::processEvents();
        checkClear("fit with the result shown");
    }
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
