// The real program on the generated sample: the layout at 1280 × 720 (panel card, rail, frame rate)
// and at 640 × 720 (the panel behind its toggle), the model cut by the section button, and the view
// menu turning the camera. With QV_SAVE_SCREENSHOTS set, the pictures are saved there.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_menu.h"
#include "in_host_main.h"

namespace {

using qv::test::changedShare;
using qv::test::kStageData;
using qv::test::runUntil;
using qv::test::statusLine;
using qv::test::waitFor;

bool visible(const QWidget& window, const char* name) {
    const auto* widget = window.findChild<QWidget*>(QLatin1String(name));
    return widget && widget->isVisible();
}

TEST(ViewerLayoutInHost, PanelRailAndFrameRateThenTheNarrowToggleTheSectionButtonAndTheViewMenu) {
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1280, 720)))
        << window.ErrorText();
    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    const QRegularExpression loaded(QStringLiteral("^gemi_blok_B12\\.3dm · \\d+ (nesne|objects)"));
    ASSERT_TRUE(runUntil([&] { return loaded.match(statusLine(window)).hasMatch(); }))
        << statusLine(window).toStdString();
    // A first start shows the guide over the viewer; closed, the viewer is what the pictures show.
    ASSERT_TRUE(qv::test::closeGuide(window));
    auto* screen = window.findChild<QWidget*>(QStringLiteral("viewer-screen"));
    auto* viewport = window.findChild<QWidget*>(QStringLiteral("viewport"));
    ASSERT_TRUE(screen && viewport);

    // Wide: the panel card on the left, the rail on the right, the frame rate once the poll has run.
    EXPECT_TRUE(visible(window, "panel-card"));
    EXPECT_TRUE(visible(window, "rail"));
    EXPECT_FALSE(visible(window, "panel-toggle"));
    ASSERT_TRUE(runUntil([&] { return visible(window, "fps"); }, 15000));
    const QRegularExpression fpsText(QStringLiteral("^\\d+ FPS$"));
    EXPECT_TRUE(fpsText.match(window.findChild<QLabel*>(QStringLiteral("fps"))->text()).hasMatch());
    const QRect card = window.findChild<QWidget*>(QStringLiteral("panel-card"))->geometry();
    const QRect rail = window.findChild<QWidget*>(QStringLiteral("rail"))->geometry();
    EXPECT_EQ(card.topLeft(), QPoint(12, 12));
    EXPECT_EQ(card.width(), 300);
    EXPECT_EQ(rail.right() + 1, screen->width() - 16);
    EXPECT_EQ(rail.top(), 16);
    (void)waitFor(*viewport, [](const QImage&) { return true; });
    qv::test::saveScreenshot(window, "layout-1280.png");

    // Narrow: the panel hides behind its toggle; opened, it covers the rail.
    window.resize(640, 720);
    ASSERT_TRUE(runUntil([&] { return screen->width() == 640 && visible(window, "panel-toggle"); }));
    EXPECT_FALSE(visible(window, "panel-card"));
    EXPECT_TRUE(visible(window, "rail"));
    qv::test::saveScreenshot(window, "layout-640.png");
    QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("panel-toggle")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return visible(window, "panel-card"); }));
    EXPECT_FALSE(visible(window, "rail"));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("panel-card"))->geometry().topLeft(), QPoint(12, 64));
    qv::test::saveScreenshot(window, "layout-640-panel.png");
    QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("panel-toggle")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return visible(window, "rail"); }));

    // The section button cuts the model; the picture changes and the button offers to end the cut.
    window.resize(1280, 720);
    ASSERT_TRUE(runUntil([&] { return screen->width() == 1280 && visible(window, "panel-card"); }));
    const QImage whole = waitFor(*viewport, [](const QImage&) { return true; });
    auto* section = window.findChild<QToolButton*>(QStringLiteral("section-toggle"));
    ASSERT_TRUE(section && section->isVisible());
    QTest::mouseClick(section, Qt::LeftButton);
    const QImage cut = waitFor(*viewport, [&](const QImage& now) { return changedShare(whole, now) > 0.01; });
    EXPECT_GT(changedShare(whole, cut), 0.01);
    // The program may start in either language.
    EXPECT_TRUE(runUntil([&] {
        return section->toolTip() == QStringLiteral("Kesiti kapat") ||
               section->toolTip() == QStringLiteral("Close section");
    }));
    qv::test::saveScreenshot(window, "layout-section.png");
    QTest::mouseClick(section, Qt::LeftButton);
    const QImage uncut =
        waitFor(*viewport, [&](const QImage& now) { return changedShare(whole, now) < 0.001; });
    EXPECT_LT(changedShare(whole, uncut), 0.001);

    // The view menu opens under its button; the top view turns the camera and closes the menu.
    auto* viewButton = window.findChild<QToolButton*>(QStringLiteral("view-menu"));
    ASSERT_TRUE(viewButton && viewButton->isVisible());
    QTest::mouseClick(viewButton, Qt::LeftButton);
    auto* menu = window.findChild<QMenu*>(QStringLiteral("view-menu-popup"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(runUntil([&] { return menu->isVisible(); }));
    EXPECT_EQ(menu->geometry().top(), viewButton->mapToGlobal(QPoint(0, viewButton->height())).y() + 6);
    qv::test::saveScreenshot(*menu, QStringLiteral("layout-menu.png"));
    QAction* topView = menu->findChild<QAction*>(QStringLiteral("view-top"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(topView).center());
    const QImage top = waitFor(*viewport, [&](const QImage& now) { return changedShare(uncut, now) > 0.05; });
    EXPECT_GT(changedShare(uncut, top), 0.05);
    EXPECT_TRUE(runUntil([&] { return !menu->isVisible(); }));
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
