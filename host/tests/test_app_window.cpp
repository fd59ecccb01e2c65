/*
 * Tests AppWindow with the test app in HOST_TEST_DATA_DIR. They check that the window stays hidden
 * until the app's first frame, that keyboard focus goes to the app's key log and returns to it on
 * activation, and that a failed start is reported once through the callback. They also check that
 * closing drops the controller, and that a missing app.so makes OpenWindow fail with text naming
 * it. RunUntil pumps the Qt event loop for up to three seconds, since showing the window and
 * channel replies arrive as events.
 */
#include <embedding/method_channel.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app_window.h"
#include "host_plugins.h"

namespace quorvanel_host {
namespace {

template <typename Pred>
bool RunUntil(Pred done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // done is checked once more after the loop, so the result is the last state and not just a
    // timeout.
    return done();
}

const std::filesystem::path kTestData = HOST_TEST_DATA_DIR;

TEST(AppWindow, OpensHiddenAndShowsAfterTheAppsFirstFrame) {
    // Counts calls of the registration callback; exactly one is expected per OpenWindow.
    int registrations = 0;
    // The second field carries the app's arguments; the non-ASCII file name checks that it reaches
    // the app unchanged as UTF-8.
    AppWindow window(embedding::EngineProject{kTestData, {"/tmp/Gemi ğüş.quenmoor"}},
                     [&](embedding::Engine* engine) {
                         ++registrations;
                         RegisterHostPlugins(engine);
                     });
    ASSERT_TRUE(window.OpenWindow("Quenmoor", QPoint(10, 10), QSize(1280, 720))) << window.ErrorText();
    EXPECT_EQ(registrations, 1);
    EXPECT_FALSE(window.isVisible()) << "the window waits for the app's first frame";
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quenmoor"));
    EXPECT_EQ(window.size(), QSize(1280, 720));
    EXPECT_EQ(window.pos(), QPoint(10, 10));

    // Visibility comes through events, so the loop runs until the first frame has shown the
    // window.
    ASSERT_TRUE(RunUntil([&] { return window.isVisible(); }));
    auto* root = window.findChild<QLabel*>("test-app-root");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->text().endsWith(QString::fromUtf8("/tmp/Gemi ğüş.quenmoor")));

    // The file-dialog plug-in serves its channel: a malformed call is refused, not ignored.
    embedding::EncodableMap args;
    // An integer title makes the call malformed, and the plug-in is expected to answer with an
    // error code.
    args[embedding::EncodableValue("title")] = embedding::EncodableValue(int32_t(1));
    embedding::MethodChannel channel(window.controller()->engine()->messenger(), "quenmoor/file_dialog");
    std::string code;
    // Only the error callback records anything, so code stays empty until an error reply arrives.
    channel.InvokeMethod(
        "openFile", embedding::EncodableValue(args),
        std::make_unique<embedding::MethodResultFunctions>(
            nullptr,
            [&](const std::string& c, const std::string&, const embedding::EncodableValue&) { code = c; },
            nullptr));
    ASSERT_TRUE(RunUntil([&] { return !code.empty(); }));
    EXPECT_EQ(code, "bad_args");
}

TEST(AppWindow, TheAppHoldsTheKeyboardOnceTheWindowShows) {
    AppWindow window(embedding::EngineProject{kTestData, {}}, nullptr);
    ASSERT_TRUE(window.OpenWindow("Quenmoor", QPoint(10, 10), QSize(400, 300)));
    ASSERT_TRUE(RunUntil([&] { return window.isVisible(); }));
    // The stand-in app's root passes its focus to its key log.
    auto* keys = window.findChild<QWidget*>("test-app-keys");
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(window.focusWidget(), keys);
    // The window's focusWidget is set at once; the application-wide focus waits until the window
    // system has activated the window.
    ASSERT_TRUE(RunUntil([&] { return QApplication::focusWidget() == keys; }));
    // keyClicks goes to the widget with application focus, so the keys should appear in the key
    // log's "keys" property.
    QTest::keyClicks(QApplication::focusWidget(), "ab");
    EXPECT_EQ(keys->property("keys").toString(), QStringLiteral("ab"));
}

TEST(AppWindow, ActivationGivesTheKeyboardBackToTheApp) {
    AppWindow window(embedding::EngineProject{kTestData, {}}, nullptr);
    ASSERT_TRUE(window.OpenWindow("Quenmoor", QPoint(10, 10), QSize(400, 300)));
    ASSERT_TRUE(RunUntil([&] { return window.isVisible() && window.isActiveWindow(); }));
    auto* keys = window.findChild<QWidget*>("test-app-keys");
    ASSERT_NE(keys, nullptr);
    // Focus left outside the app's widgets (on the window itself) comes back to the app when the
    // window is activated again.
    window.setFocusPolicy(Qt::StrongFocus);
    window.setFocus();
    ASSERT_EQ(window.focusWidget(), &window);
    // ActivationChange is sent directly, as an activation by the window manager would arrive,
    // without the window ever losing focus.
    QEvent activation(QEvent::ActivationChange);
    QCoreApplication::sendEvent(&window, &activation);
    EXPECT_EQ(window.focusWidget(), keys);
    // Focus inside the app stays where the app put it.
    auto* other = new QLineEdit(keys->parentWidget());
    other->show();
    other->setFocus();
    ASSERT_EQ(window.focusWidget(), other);
    QCoreApplication::sendEvent(&window, &activation);
    EXPECT_EQ(window.focusWidget(), other);
}

TEST(AppWindow, AnAppThatCannotStartIsReportedOnceAndNeverShown) {
    // Each option makes the test app fail to start; both must give one report and a hidden window.
    for (const char* option : {"--throw", "--no-root"}) {
        SCOPED_TRACE(option);
        int failures = 0;
        AppWindow window(embedding::EngineProject{kTestData, {option}}, nullptr);
        window.SetStartFailureCallback([&] { ++failures; });
        ASSERT_TRUE(window.OpenWindow("Quenmoor", QPoint(10, 10), QSize(400, 300)));
        ASSERT_TRUE(RunUntil([&] { return failures > 0; }));
        // Extra event rounds give a second report the chance to arrive before the count is
        // checked.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(failures, 1);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST(AppWindow, ClosingReleasesTheEngine) {
    AppWindow window(embedding::EngineProject{kTestData, {}}, nullptr);
    ASSERT_TRUE(window.OpenWindow("Quenmoor", QPoint(10, 10), QSize(400, 300)));
    ASSERT_TRUE(RunUntil([&] { return window.isVisible(); }));
    EXPECT_NE(window.controller(), nullptr);
    // close releases the engine at once: the controller and the app's root label are both gone
    // without any event processing.
    window.close();
    EXPECT_EQ(window.controller(), nullptr);
    EXPECT_EQ(window.findChild<QLabel*>("test-app-root"), nullptr);
}

TEST(AppWindow, MissingAppFailsWithAClearMessage) {
    // An empty temporary folder holds no app.so to load.
    QTemporaryDir empty;
    AppWindow window(embedding::EngineProject{empty.path().toStdString(), {}}, nullptr);
    EXPECT_FALSE(window.OpenWindow("Quenmoor", QPoint(10, 10), QSize(1280, 720)));
    EXPECT_NE(window.ErrorText().find("app.so"), std::string::npos) << window.ErrorText();
    // Pending events are processed so that a delayed show would be caught.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace quorvanel_host
