// The real program on the generated sample: the section button cuts the model and opens the section
// card in the rail; the card's position slider, flip button, second plane and axis switch change
// what the viewport shows; a part picked in the viewport shows the selection card, and below 900
// pixels the dock. With QV_SAVE_SCREENSHOTS set, the pictures are saved there.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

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

template <typename T = QWidget>
T* find(const QWidget& window, const char* name) {
    return window.findChild<T*>(QLatin1String(name));
}

bool visible(const QWidget& window, const char* name) {
    const auto* widget = find(window, name);
    return widget && widget->isVisible();
}

TEST(SectionCardInHost, TheCardCutsTheModelPlaneByPlaneAndAPickedPartShowsItsCard) {
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1280, 720)))
        << window.ErrorText();
    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    const QRegularExpression loaded(QStringLiteral("^gemi_blok_B12\\.3dm · \\d+ (nesne|objects)"));
    ASSERT_TRUE(runUntil([&] { return loaded.match(statusLine(window)).hasMatch(); }))
        << statusLine(window).toStdString();
    ASSERT_TRUE(qv::test::closeGuide(window));
    auto* viewport = find(window, "viewport");
    ASSERT_TRUE(viewport);
    const QImage whole = waitFor(*viewport, [](const QImage&) { return true; });

    // The section button cuts the model and the card follows it in the rail.
    auto* section = find<QToolButton>(window, "section-toggle");
    ASSERT_TRUE(section && section->isVisible());
    QTest::mouseClick(section, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return visible(window, "section-card"); }));
    const QImage cut = waitFor(*viewport, [&](const QImage& now) { return changedShare(whole, now) > 0.01; });
    EXPECT_GT(changedShare(whole, cut), 0.01);
    EXPECT_GT(find(window, "section-card")->mapTo(&window, QPoint(0, 0)).y(),
              section->mapTo(&window, QPoint(0, 0)).y());
    auto* caption = find<QLabel>(window, "section-0-label");
    ASSERT_TRUE(caption);
    // The sample's bow is not set yet: the caption names the axis and there are no frame steps.
    const QRegularExpression axisCaption(QStringLiteral("X > -?\\d+\\.\\d\\d m "));
    EXPECT_TRUE(caption->text().contains(axisCaption)) << caption->text().toStdString();
    EXPECT_FALSE(visible(window, "section-0-step-forward"));

    // Moving the plane toward the box's start shows more of the model.
    auto* position = find<QSlider>(window, "section-0-position");
    ASSERT_TRUE(position && position->isEnabled());
    const QString before = caption->text();
    position->setValue(position->maximum() / 5);
    ASSERT_TRUE(runUntil([&] { return caption->text() != before; }));
    const QImage moved = waitFor(*viewport, [&](const QImage& now) { return changedShare(cut, now) > 0.01; });
    EXPECT_GT(changedShare(cut, moved), 0.01);

    // The other side.
    QTest::mouseClick(find<QToolButton>(window, "section-0-flip"), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return caption->text().contains(QStringLiteral("X < ")); }))
        << caption->text().toStdString();
    const QImage flipped =
        waitFor(*viewport, [&](const QImage& now) { return changedShare(moved, now) > 0.01; });
    EXPECT_GT(changedShare(moved, flipped), 0.01);

    // A second plane, turned to cut along the ship.
    QTest::mouseClick(find<QToolButton>(window, "section-add"), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return visible(window, "section-1-block"); }));
    const QImage two =
        waitFor(*viewport, [&](const QImage& now) { return changedShare(flipped, now) > 0.002; });
    QTest::mouseClick(find<QToolButton>(window, "section-1-axis-Y"), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] {
        return find<QLabel>(window, "section-1-label")
            ->text()
            .contains(QRegularExpression(QStringLiteral("Y [<>] ")));
    }));
    const QImage along = waitFor(*viewport, [&](const QImage& now) { return changedShare(two, now) > 0.01; });
    EXPECT_GT(changedShare(two, along), 0.01);
    qv::test::saveScreenshot(window, "section-card-1280.png");

    // On a narrow window the rail shows labelled buttons and the card still follows them.
    window.resize(640, 720);
    ASSERT_TRUE(runUntil([&] { return find(window, "viewer-screen")->width() == 640; }));
    ASSERT_TRUE(runUntil([&] { return visible(window, "section-card") && section->height() == 52; }));
    (void)waitFor(*viewport, [](const QImage&) { return true; });
    qv::test::saveScreenshot(window, "section-card-640.png");

    // Without the cuts, a part picked in the middle of the view: the dock below 900, the card above.
    QTest::mouseClick(section, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !visible(window, "section-card"); }));
    (void)waitFor(*viewport, [](const QImage&) { return true; });
    QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->rect().center());
    ASSERT_TRUE(runUntil([&] { return visible(window, "selection-dock"); }));
    EXPECT_TRUE(visible(window, "dock-properties"));
    qv::test::saveScreenshot(window, "selection-dock-640.png");
    window.resize(1280, 720);
    ASSERT_TRUE(runUntil([&] { return visible(window, "selection-card"); }));
    EXPECT_FALSE(visible(window, "selection-dock"));
    (void)waitFor(*viewport, [](const QImage&) { return true; });
    qv::test::saveScreenshot(window, "selection-card-1280.png");

    // With the card the rail is as wide as the card; a click beside its buttons reaches the
    // viewport, whose tap on empty space clears the selection.
    QTest::mouseClick(section, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return visible(window, "section-card"); }));
    auto* rail = find(window, "rail");
    auto* fit = find(window, "frame-all");
    const QPoint besideFit(rail->mapTo(&window, QPoint(8, 0)).x(),
                           fit->mapTo(&window, fit->rect().center()).y());
    ASSERT_LT(besideFit.x(), fit->mapTo(&window, QPoint(0, 0)).x());
    ASSERT_TRUE(visible(window, "selection-card"));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, besideFit);
    EXPECT_TRUE(runUntil([&] { return !visible(window, "selection-card"); }, 15000));
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
