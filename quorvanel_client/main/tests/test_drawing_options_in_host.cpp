// The real program on the generated sample: the drawing page of a cut with its position-number
// balloons, then "Yalnızca kesit" from the view-depth menu redraws the same cut.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <section_drawing_page/drawing_canvas.h>
#include <section_drawing_page/drawing_options.h>
#include <section_drawing_page/section_drawing_page.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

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

// Pixels of the canvas in the balloons' outline red.
int balloonPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > 230 && qGreen(p) > 60 && qGreen(p) < 110 && qBlue(p) > 60 && qBlue(p) < 110;
        }
    return n;
}

TEST(DrawingOptionsInHost, BalloonsOnTheSampleAndTheSectionOnlyRedraw) {
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(qv::test::openOnSample(window, signIn));
    // The guide opens on a first start; it is not what this test is about.
    ASSERT_TRUE(qv::test::closeGuideIfShown(window));

    // A cut, and its drawing page from the section card.
    QPointer<QWidget> sectionButton = shownChild<QWidget>(window, QStringLiteral("section-toggle"));
    ASSERT_TRUE(sectionButton);
    tap(sectionButton);
    QPointer<QWidget> drawingButton = shownChild<QWidget>(window, QStringLiteral("section-0-drawing"));
    ASSERT_TRUE(drawingButton);
    tap(drawingButton);
    ASSERT_TRUE(runUntil(
        [&] {
            const auto* shown = window.findChild<QWidget*>(QStringLiteral("drawing-page"));
            return shown && shown->isVisible();
        },
        60000));
    auto* page =
        static_cast<qv::SectionDrawingPage*>(window.findChild<QWidget*>(QStringLiteral("drawing-page")));
    QPointer<QWidget> pageAlive(page);
    qv::SectionDrawingPageState& state = *page->state();
    ASSERT_TRUE(runUntil([&] { return page->canvas()->width() > 600 && state.fitted(); }));

    // Balloons with the parts' names stand on the drawing.
    const std::vector<qv::DrawingBalloon> balloons = state.balloons();
    ASSERT_FALSE(balloons.empty());
    for (const qv::DrawingBalloon& balloon : balloons) EXPECT_FALSE(balloon.text.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_GT(balloonPixels(page->canvas()->grab().toImage()), 20 * int(balloons.size()));
    qv::test::saveScreenshot(window.grab().toImage(), "drawing-balloons.png");

    // The depth menu's face, then "Yalnızca kesit" asks the viewer for the cut alone.
    auto* depth = page->findChild<QToolButton*>(QStringLiteral("drawing-depth"));
    ASSERT_TRUE(depth && depth->isVisible());
    const qv::SharedDrawing before = state.drawing();
    // The sample's cut opens in the attached mode (English in this program).
    EXPECT_TRUE(before->attached());
    EXPECT_TRUE(depth->text() == QStringLiteral("Saca değenler") ||
                depth->text() == QStringLiteral("Touching the plate"))
        << depth->text().toStdString();
    QMenu* menu = depth->menu();
    emit menu->aboutToShow();
    QAction* sectionOnly = menu->findChild<QAction*>(QStringLiteral("drawing-depth-0"));
    ASSERT_TRUE(sectionOnly);
    sectionOnly->trigger();
    ASSERT_TRUE(runUntil([&] { return !state.busy() && state.drawing() != before; }, 60000));
    EXPECT_EQ(state.drawing()->depthMm(), 0);
    EXPECT_FALSE(state.drawing()->hasSight());
    EXPECT_LE(state.drawing()->lines().size(), before->lines().size());
    EXPECT_TRUE(depth->text() == QStringLiteral("Yalnızca kesit") ||
                depth->text() == QStringLiteral("Section only"));
    QCoreApplication::processEvents();
    qv::test::saveScreenshot(window.grab().toImage(), "drawing-section-only.png");

    // The wide bar's tips say what a click does (this program shows them in English).
    const auto tip = [&](const char* key) {
        return page->findChild<QToolButton*>(QLatin1String(key))->toolTip().toStdString();
    };
    EXPECT_EQ(tip("drawing-poz"), "Hide position numbers");
    EXPECT_EQ(tip("drawing-poz-kinds"), "Which parts should get a position number?");
    EXPECT_EQ(tip("drawing-colours"), "Colours: shipyard drawing style (switch to part colour)");

    // Position numbers off: no balloons, the kinds button goes, the tip offers them again.
    tap(page->findChild<QToolButton*>(QStringLiteral("drawing-poz")));
    EXPECT_TRUE(state.balloons().empty());
    EXPECT_FALSE(page->findChild<QToolButton*>(QStringLiteral("drawing-poz-kinds"))->isVisible());
    EXPECT_EQ(tip("drawing-poz"), "Show position numbers");
    tap(page->findChild<QToolButton*>(QStringLiteral("drawing-colours")));
    EXPECT_EQ(tip("drawing-colours"), "Colours: part colour (switch back to shipyard drawing style)");

    tap(page->findChild<QToolButton*>(QStringLiteral("drawing-close")));
    ASSERT_TRUE(runUntil([&] { return pageAlive.isNull(); }));
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
