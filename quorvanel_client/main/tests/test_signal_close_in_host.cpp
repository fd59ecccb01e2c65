// The real program, signed in, ended by SIGTERM as a log-out or `kill` ends it: the host's signal
// closer closes the window as a user would, so an import in progress stops its (stand-in) import
// tool, a clash test in progress stops its (stand-in, slow) clash program and removes its temporary
// folder, and the event loop ends with 0. A signal that comes while a dialog runs its own loop closes
// the dialog first, then the window. Each test ends the application's event loop: run one per
// process (the build registers them so).
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <fstream>
#include <optional>

#include "app_window.h"
#include "close_on_signal.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_clash_dialog.h"
#include "in_host_main.h"
#include "in_host_menu.h"

namespace {

using qv::test::kStageData;
using qv::test::runUntil;

// A child of this process whose command name is `name`, if one runs.
std::optional<pid_t> childNamed(const QString& name) {
    const QString own = QString::number(::getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (comm) state ppid ..."; the name may hold blanks, so it is read up to the last ')'.
        const QString text = QString::fromLocal8Bit(stat.readAll());
        const qsizetype open = text.indexOf(QLatin1Char('('));
        const qsizetype close = text.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open) continue;
        const QStringList rest = text.mid(close + 2).split(QLatin1Char(' '));
        if (text.mid(open + 1, close - open - 1) == name && rest.size() > 1 && rest[1] == own) return pid;
    }
    return std::nullopt;
}

// True when `pid` is gone: no process and no unreaped child of that number.
bool gone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

QStringList clashFolders(const QString& temp) {
    return QDir(temp).entryList({QStringLiteral("quorvanel-clash-*")}, QDir::AllEntries | QDir::Hidden);
}

// The clash test dialog when it is shown.
QDialog* shownClashTestDialog() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (top->objectName() == QStringLiteral("clash-test-dialog")) return qobject_cast<QDialog*>(top);
        if (auto* inside = top->findChild<QDialog*>(QStringLiteral("clash-test-dialog"));
            inside && inside->isVisible())
            return inside;
    }
    return nullptr;
}

// Signs in on the sample, shows the clash tab and returns its "Test ayarla" button (null when it does
// not show).
QAbstractButton* openClashTab(quorvanel_host::AppWindow& window, qv::test::AppSignIn& signIn) {
    if (!window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1100, 760))) {
        ADD_FAILURE() << window.ErrorText();
        return nullptr;
    }
    if (!signIn.signIn(window)) {
        ADD_FAILURE() << signIn.failure();
        return nullptr;
    }
    const QRegularExpression loaded(QStringLiteral("^gemi_blok_B12\\.3dm · \\d+ (nesne|objects)"));
    if (!runUntil([&] { return loaded.match(qv::test::statusLine(window)).hasMatch(); }) ||
        !qv::test::closeGuideIfShown(window))
        return nullptr;
    auto* clashesTab = window.findChild<QAbstractButton*>(QStringLiteral("tab-clashes"));
    if (!clashesTab) return nullptr;
    QTest::mouseClick(clashesTab, Qt::LeftButton);
    QAbstractButton* setup = nullptr;
    runUntil([&] {
        for (auto* button : window.findChildren<QAbstractButton*>(QStringLiteral("clash-test-setup")))
            if (button->isVisible()) setup = button;
        return setup != nullptr;
    });
    return setup;
}

// Sends SIGTERM to this process and runs the event loop as the program's main does; its exit code
// (99 when the window was not closed within a minute).
int terminateAndRun(quorvanel_host::AppWindow& window) {
    window.SetQuitOnClose(true);
    quorvanel_host::SignalCloser closer([&window] { window.close(); });
    EXPECT_TRUE(closer.Installed());
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    ::kill(::getpid(), SIGTERM);
    return QApplication::exec();
}

TEST(SignalCloseInHost, SigtermDuringAnImportStopsTheImportToolAndEndsWithZero) {
    QTemporaryDir temp;
    // The stand-in tool reads its script from the "source" file: it reports a stage, then works
    // for ten minutes.
    const QString source = temp.filePath(QStringLiteral("uzun.3dm"));
    std::ofstream(source.toStdString())
        << R"({"create_workdir": true, "stderr": [{"text": "{\"stage\":\"reading\"}\n"}], "sleep_ms": 600000})";
    qputenv("QUORVANEL_KVIMPORT", FAKE_KVIMPORT_PATH);

    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {source.toStdString()}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(800, 500)))
        << window.ErrorText();
    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    std::optional<pid_t> tool;
    ASSERT_TRUE(runUntil([&] { return (tool = childNamed(QStringLiteral("fake_kvimport"))).has_value(); }))
        << "the import tool did not start";

    EXPECT_EQ(terminateAndRun(window), 0);
    qunsetenv("QUORVANEL_KVIMPORT");
    EXPECT_TRUE(gone(*tool)) << "the import tool is left running";
}

TEST(SignalCloseInHost, SigtermDuringAClashTestStopsTheClashProgramAndRemovesItsFolder) {
    QTemporaryDir tools;
    QTemporaryDir temp;
    // A clash program that never finishes: a script that becomes `sleep`.
    const QString slowClash = tools.filePath(QStringLiteral("yavas_kvclash"));
    {
        QFile script(slowClash);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec sleep 600\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("QUORVANEL_KVCLASH", slowClash.toUtf8());
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());

    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    QAbstractButton* setup = openClashTab(window, signIn);
    ASSERT_NE(setup, nullptr);
    // The dialog runs its own loop, so it is filled in from a timer inside that loop.
    bool started = false;
    QTimer fill;
    fill.setInterval(100);
    QObject::connect(&fill, &QTimer::timeout, [&] {
        QDialog* dialog = shownClashTestDialog();
        if (!dialog) return;
        fill.stop();
        EXPECT_TRUE(
            qv::test::pickClashTestLayer(*dialog, QStringLiteral("a"), QStringLiteral("Tekne::Postalar")));
        EXPECT_TRUE(
            qv::test::pickClashTestLayer(*dialog, QStringLiteral("b"), QStringLiteral("Boru::Balast")));
        started = true;
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("clash-test-run")),
                          Qt::LeftButton);
    });
    fill.start();
    QTest::mouseClick(setup, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return started; }))
        << (qv::test::saveScreenshot(window, QStringLiteral("signal-clash-setup.png")),
            "the test dialog did not open");
    std::optional<pid_t> tool;
    ASSERT_TRUE(runUntil([&] {
        tool = childNamed(QStringLiteral("sleep"));
        return tool && !clashFolders(temp.path()).isEmpty();
    })) << "the clash program did not start";

    EXPECT_EQ(terminateAndRun(window), 0);
    qunsetenv("QUORVANEL_KVCLASH");
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
    EXPECT_TRUE(gone(*tool)) << "the clash program is left running";
    EXPECT_EQ(clashFolders(temp.path()), QStringList()) << "the clash run's temporary folder is left";
}

TEST(SignalCloseInHost, SigtermWhileADialogRunsItsOwnLoopClosesTheDialogThenTheWindow) {
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    QAbstractButton* setup = openClashTab(window, signIn);
    ASSERT_NE(setup, nullptr);

    // The dialog is opened from the program's main loop, as a user opens it, and the signal comes
    // while the dialog's own loop runs inside it.
    window.SetQuitOnClose(true);
    quorvanel_host::SignalCloser closer([&window] { window.close(); });
    bool sawDialog = false;
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!shownClashTestDialog()) return;
        watch.stop();
        sawDialog = true;
        ::kill(::getpid(), SIGTERM);
    });
    watch.start();
    QTimer::singleShot(0, setup, [setup] { QTest::mouseClick(setup, Qt::LeftButton); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(shownClashTestDialog(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
