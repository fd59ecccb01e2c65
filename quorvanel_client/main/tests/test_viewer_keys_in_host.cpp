// The real program on the generated sample: a click on a part selects it, H hides it, A brings it
// back, and 5 turns the camera to the top view; what the window shows is compared image by image.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_main.h"

namespace {

using qv::test::kStageData;
using qv::test::runUntil;
using qv::test::statusLine;

using qv::test::changedShare;
using qv::test::waitFor;

TEST(ViewerKeysInHost, ClickAPartHideItShowItAndTurnToTheTopView) {
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(900, 600)))
        << window.ErrorText();
    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    const QRegularExpression loaded(QStringLiteral("^gemi_blok_B12\\.3dm · \\d+ (nesne|objects)"));
    ASSERT_TRUE(runUntil([&] { return loaded.match(statusLine(window)).hasMatch(); }))
        << statusLine(window).toStdString();
    auto* viewport = window.findChild<QWidget*>(QStringLiteral("viewport"));
    ASSERT_NE(viewport, nullptr);
    window.activateWindow();
    // Keys below go to the window through Qt's window-system path, active or not.
    (void)QTest::qWaitForWindowActive(&window);

    const QImage before = waitFor(*viewport, [](const QImage&) { return true; });
    const QPoint centre = viewport->rect().center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre);
    // The picked part is drawn highlighted.
    const QImage selected =
        waitFor(*viewport, [&](const QImage& now) { return changedShare(before, now) > 0.001; });
    EXPECT_GT(changedShare(before, selected), 0.001);

    QTest::keyClick(window.windowHandle(), Qt::Key_H);
    const auto isHidden = [&](const QImage& now) {
        return changedShare(selected, now) > 0.001 && now.pixel(centre) != selected.pixel(centre);
    };
    const QImage hidden = waitFor(*viewport, isHidden);
    EXPECT_TRUE(isHidden(hidden));

    // A shows it again: the picture before the click, the selection being gone with the hiding.
    QTest::keyClick(window.windowHandle(), Qt::Key_A);
    const QImage shown =
        waitFor(*viewport, [&](const QImage& now) { return changedShare(before, now) < 0.0005; });
    EXPECT_LT(changedShare(before, shown), 0.0005);

    QTest::keyClick(window.windowHandle(), Qt::Key_5);
    const QImage top = waitFor(*viewport, [&](const QImage& now) { return changedShare(shown, now) > 0.05; });
    EXPECT_GT(changedShare(shown, top), 0.05);
    if (qEnvironmentVariableIsSet("QV_SAVE_SCREENSHOTS")) {
        const QString folder = qEnvironmentVariable("QV_SAVE_SCREENSHOTS");
        before.save(folder + QStringLiteral("/1-before.png"));
        selected.save(folder + QStringLiteral("/2-selected.png"));
        hidden.save(folder + QStringLiteral("/3-hidden.png"));
        shown.save(folder + QStringLiteral("/3b-shown.png"));
        top.save(folder + QStringLiteral("/4-top.png"));
    }
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
