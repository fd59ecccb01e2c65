// The real program on a fresh support folder: the guide opens by itself over the rendered sample,
// the settings file records it, and after closing it the about box names the rendering backend; the
// next start does not open the guide again.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_main.h"

namespace {

using qv::test::kStageData;
using qv::test::runUntil;
using qv::test::statusLine;

// True only when a child of that object name exists and is visible, so a missing widget and a
// hidden one both read as false.
bool visible(const QWidget& window, const char* name) {
    const auto* widget = window.findChild<QWidget*>(QLatin1String(name));
    return widget && widget->isVisible();
}

bool sampleLoaded(const QWidget& window) {
    // The status must start with the sample's file name followed by an object count, in either
    // language, so the check holds whichever language the program starts in.
    static const QRegularExpression loaded(QStringLiteral("^gemi_blok_B12\\.3dm · \\d+ (nesne|objects)"));
    const auto* label = window.findChild<QLabel*>(QStringLiteral("viewer-status"));
    return label && loaded.match(label->text()).hasMatch();
}

QString settingsText() {
    // The settings are read from under XDG_DATA_HOME at each call; a file that cannot be opened
    // yields an empty string, so a `contains` check on it fails rather than erroring.
    QFile file(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quenmoor/Quenmoor/settings.json"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(GuideInHost, FirstStartShowsTheGuideOverTheSampleThenTheAboutBoxNamesTheBackend) {
    {
        // The first start sits in its own block so its window and sign-in are destroyed before the
        // second start reads the recorded settings.
        qv::test::AppSignIn signIn;
        quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                         &quorvanel_host::RegisterHostPlugins);
        ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1000, 640)))
            << window.ErrorText();
        ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
        // Both must hold together: the guide is shown over an already loaded sample, not before
        // it.
        ASSERT_TRUE(runUntil([&] { return visible(window, "guide-page") && sampleLoaded(window); }));
        // By the time the guide shows, the fact that it was seen must already be on disk;
        // otherwise the second start below would show it again.
        EXPECT_TRUE(settingsText().contains(QStringLiteral("\"guideSeen\": true")))
            << settingsText().toStdString();
        // The viewer lives beneath the page.
        EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("viewport")), nullptr);

        QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("guide-close")), Qt::LeftButton);
        // Closing must remove the guide page altogether, since the check is for no such child
        // rather than a hidden one.
        ASSERT_TRUE(
            runUntil([&] { return window.findChild<QWidget*>(QStringLiteral("guide-page")) == nullptr; }));

        QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("about-open")), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return visible(window, "about-dialog"); }));
        const auto* backend = window.findChild<QLabel*>(QStringLiteral("about-backend"));
        ASSERT_NE(backend, nullptr);
        // Either language's title is accepted, followed by the backend name and one word in
        // parentheses.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^(Görüntü motoru|Graphics engine): Filament \\(\\w+\\)$"))
                .match(backend->text())
                .hasMatch())
            << backend->text().toStdString();
        window.findChild<QPushButton*>(QStringLiteral("about-close"))->click();
        // The dialog likewise has to be gone, not merely hidden, before the window closes.
        ASSERT_TRUE(
            runUntil([&] { return window.findChild<QDialog*>(QStringLiteral("about-dialog")) == nullptr; }));
        window.close();
    }
    // The next start reads the recorded settings: no guide.
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1000, 640)))
        << window.ErrorText();
    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    ASSERT_TRUE(runUntil([&] { return sampleLoaded(window); }));
    // A short wait gives a guide that opens late the chance to appear, so its absence means
    // something.
    QTest::qWait(200);
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("guide-page")), nullptr);
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    // A fresh support folder (and home) for the whole program: a first start.
    return qv::test::runWithPrivateHome(argc, argv);
}
