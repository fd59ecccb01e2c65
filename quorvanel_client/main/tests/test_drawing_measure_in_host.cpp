// The real program on the generated sample: a section cut opened on the drawing page, then a
// distance measured between two plate corners and an angle between two plate lines, with the snap
// mark and its name under the pointer.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <section_drawing_page/drawing_canvas.h>
#include <section_drawing_page/section_drawing_page.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_main.h"
#include "in_host_menu.h"

namespace {

using qv::test::kStageData;
using qv::test::runUntil;
using qv::test::shownChild;
using qv::test::tap;

// Moves the pointer to a canvas point, as a person would before clicking there, and clicks.
void clickAt(QWidget* canvas, QPointF at) {
    QTest::mouseMove(canvas, at.toPoint());
    QCoreApplication::processEvents();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QCoreApplication::processEvents();
}

// Whether a canvas point lies clear of the overlays (legend, arrows, status row, info card).
bool clear(const qv::DrawingCanvas& canvas, QPointF p) {
    return p.x() > 60 && p.x() < canvas.width() - 200 && p.y() > 100 && p.y() < canvas.height() - 50;
}

// Cyan pixels of the snap mark and its name.
int cyanPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) < 60 && qGreen(p) > 220 && qBlue(p) > 220;
        }
    return n;
}

TEST(DrawingMeasureInHost, ADistanceBetweenPlateCornersAndAnAngleOnTheSampleDrawing) {
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(qv::test::openOnSample(window, signIn));
    ASSERT_TRUE(qv::test::closeGuideIfShown(window));

    // Cut the model and open the cut's drawing from the section card.
    QPointer<QToolButton> sectionButton = shownChild<QToolButton>(window, QStringLiteral("section-toggle"));
    ASSERT_TRUE(sectionButton);
    tap(sectionButton);
    QPointer<QToolButton> drawingButton =
        shownChild<QToolButton>(window, QStringLiteral("section-0-drawing"));
    ASSERT_TRUE(drawingButton);
    tap(drawingButton);
    ASSERT_TRUE(runUntil([&] { return window.findChild<QWidget*>(QStringLiteral("drawing-page")); }, 60000));
    auto* page =
        static_cast<qv::SectionDrawingPage*>(window.findChild<QWidget*>(QStringLiteral("drawing-page")));
    qv::DrawingCanvas* canvas = page->canvas();
    ASSERT_TRUE(
        runUntil([&] { return page->isVisible() && canvas->width() > 600 && page->state()->fitted(); }));
    qv::SectionDrawingPageState& state = *page->state();
    const qv::SectionDrawing& drawing = *state.drawing();

    // Two corners of cut plates, far apart on the screen and clear of the overlays.
    std::vector<QPointF> corners;
    for (std::size_t i = 0; i < drawing.lines().size(); ++i) {
        const qv::DrawingLine& l = drawing.lines()[i];
        const qv::DrawingRole role = drawing.roles()[i];
        if (!l.cut || (role != qv::DrawingRole::plate && role != qv::DrawingRole::face)) continue;
        for (const QPointF p : {state.toScreen(l.x1, l.y1), state.toScreen(l.x2, l.y2)})
            if (clear(*canvas, p)) corners.push_back(p);
    }
    ASSERT_GE(corners.size(), 2u);
    QPointF first = corners.front(), second = first;
    for (const QPointF p : corners)
        if (QLineF(first, p).length() > QLineF(first, second).length()) second = p;
    ASSERT_GT(QLineF(first, second).length(), 100);

    // "Mesafe" in the app bar, then the two corners.
    QPointer<QToolButton> distance = shownChild<QToolButton>(*page, QStringLiteral("drawing-tool-distance"));
    ASSERT_TRUE(distance);
    tap(distance);
    ASSERT_EQ(state.tool(), qv::DrawingTool::distance);
    clickAt(canvas, first);
    ASSERT_TRUE(state.firstSnap());
    EXPECT_EQ(state.firstSnap()->kind, qv::DrawingSnapKind::end);
    const qv::DrawingSnap a = *state.firstSnap();
    clickAt(canvas, second);
    ASSERT_EQ(state.measures().size(), 1u);
    const auto& measured = std::get<qv::DrawingDistance>(state.measures().back());
    EXPECT_EQ(measured.x1, a.x);
    EXPECT_LT(QLineF(state.toScreen(measured.x2, measured.y2), second).length(), 1.5);
    QPointer<QLabel> result = shownChild<QLabel>(*page, QStringLiteral("drawing-result"));
    ASSERT_TRUE(result);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d mm   \\(.+ \\d+\\.\\d mm · .+ \\d+\\.\\d mm\\)$"))
            .match(result->text())
            .hasMatch())
        << result->text().toStdString();
    EXPECT_TRUE(result->text().startsWith(qv::mmText(measured.length()))) << result->text().toStdString();

    // "Açı": two cut plate lines at a clear angle, tapped at their middles.
    std::optional<int> lineA, lineB;
    for (std::size_t i = 0; i < drawing.lines().size() && !lineB; ++i) {
        const qv::DrawingLine& l = drawing.lines()[i];
        const QPointF m = state.toScreen((l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2);
        if (!l.cut || !clear(*canvas, m) || l.length() * state.scale() < 60) continue;
        if (!lineA) {
            lineA = int(i);
            continue;
        }
        const qv::DrawingLine& k = drawing.lines()[std::size_t(*lineA)];
        const double sine = std::abs((k.x2 - k.x1) * (l.y2 - l.y1) - (k.y2 - k.y1) * (l.x2 - l.x1)) /
                            (k.length() * l.length());
        if (sine > 0.5 && drawing.lineAt((l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2, 1) == int(i)) lineB = int(i);
    }
    ASSERT_TRUE(lineA && lineB);
    tap(shownChild<QToolButton>(*page, QStringLiteral("drawing-tool-angle")));
    ASSERT_EQ(state.tool(), qv::DrawingTool::angle);
    for (const int index : {*lineA, *lineB}) {
        const qv::DrawingLine& l = drawing.lines()[std::size_t(index)];
        clickAt(canvas, state.toScreen((l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2));
    }
    ASSERT_EQ(state.measures().size(), 2u);
    ASSERT_TRUE(std::holds_alternative<qv::DrawingAngle>(state.measures().back()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d°$")).match(result->text()).hasMatch())
        << result->text().toStdString();
    EXPECT_GE(std::get<qv::DrawingAngle>(state.measures().back()).degrees, 30);

    // Back to "Mesafe" with the pointer over the first corner: its snap mark and name show.
    tap(distance);
    // The move goes to the canvas itself: the tests share one X server, where another test's window
    // can lie over this one and take a move of the real pointer.
    QMouseEvent hover(QEvent::MouseMove, first, canvas->mapToGlobal(first), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &hover);
    ASSERT_TRUE(runUntil([&] { return state.hoverSnap().has_value(); }, 5000));
    EXPECT_EQ(state.hoverSnap()->kind, qv::DrawingSnapKind::end);
    QCoreApplication::processEvents();
    const QImage shot = canvas->grab().toImage();
    EXPECT_GT(cyanPixels(shot), 40);
    qv::test::saveScreenshot(window.grab().toImage(), "drawing-measure.png");
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
