// The real program's pieces with the update test server: the staged app, started by the host's
// window and signed in, checks the server, shows the update card over the viewer, and "Güncelle" downloads,
// verifies and unpacks the release, starts its program (a marker program here) and ends the app
// with 0. The staged program, started again as a user starts it, then runs the installed release
// in its place. A release that cannot run, and a forged version file, leave the program as it is
// with one line on standard error; the program then ends on SIGTERM with 0.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <update_test_server/update_test_server.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_main.h"

namespace {

using qv::test::kStageData;
using qv::test::runUntil;
using qv::test::statusLine;

QByteArray markerRelease() {
    QFile program(QStringLiteral(QV_UPDATE_MARKER_PROGRAM));
    if (!program.open(QIODevice::ReadOnly)) return {};
    return qv::test::makePackage(
        {qv::test::PackageEntry::folder("data"),
         qv::test::PackageEntry::file("quorvanel_client", program.readAll().toStdString(), 0755),
         qv::test::PackageEntry::file("data/sürüm.txt", "0.1.15\n")});
}

// The staged program as a user starts it, in a process of its own; its standard error is gathered
// while this process's event loop (and so a test server in it) runs.
class StagedProgram {
public:
    // env_changes: "NAME=value" sets, "NAME" alone removes.
    explicit StagedProgram(const QStringList& env_changes, const QStringList& arguments = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const QString& change : env_changes) {
            const qsizetype eq = change.indexOf(QLatin1Char('='));
            if (eq < 0)
                env.remove(change);
            else
                env.insert(change.left(eq), change.mid(eq + 1));
        }
        process_.setProcessEnvironment(env);
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { error_ += QString::fromUtf8(process_.readAllStandardError()); });
        process_.start(QString::fromStdString((kStageData.parent_path() / "quorvanel_client").string()),
                       arguments);
    }
    ~StagedProgram() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    bool waitForEnd(int milliseconds = 30000) {
        return runUntil([&] { return process_.state() == QProcess::NotRunning; }, milliseconds);
    }
    bool waitForLine(const QString& part, int milliseconds = 40000) {
        return runUntil([&] { return error_.contains(part); }, milliseconds);
    }
    // Sends SIGTERM and waits for the end; the exit code, or -1 when the program did not end by itself.
    int terminate() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!waitForEnd()) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    int exitCode() const { return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1; }
    const QString& errorText() const { return error_; }
    int linesWith(const char* part) const {
        int count = 0;
        for (const QString& line : error_.split(QLatin1Char('\n')))
            if (line.contains(QString::fromUtf8(part))) ++count;
        return count;
    }

private:
    QProcess process_;
    QString error_;
};

TEST(UpdateInHost, TheCardOffersTheReleaseAndUpdateStartsItsProgram) {
    QTemporaryDir work;
    const QString marker = work.filePath(QStringLiteral("started"));
    qv::test::UpdateTestServer server;
    const QByteArray package = markerRelease();
    ASSERT_FALSE(package.isEmpty());
    server.publish("0.1.15", package, "Deneme notları");
    qputenv("QUENMOOR_UPDATE_URL", server.baseAddress().toString().toUtf8());
    qputenv("QUENMOOR_UPDATE_KEY", QByteArray::fromStdString(server.publicKeyBase64()));
    qputenv("QUENMOOR_UPDATE_MARKER", marker.toUtf8());

    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1000, 640)))
        << window.ErrorText();

    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    // The first check runs 3 seconds after start, whatever page is shown.
    ASSERT_TRUE(runUntil(
        [&] {
            auto* card = window.findChild<QWidget*>(QStringLiteral("update-card"));
            return card && card->isVisible();
        },
        20000));
    auto* card = window.findChild<QWidget*>(QStringLiteral("update-card"));
    ASSERT_TRUE(
        runUntil([&] { return window.findChild<QWidget*>(QStringLiteral("viewport")) != nullptr; }, 20000))
        << "the viewer is under the card";
    EXPECT_GT(card->mapTo(&window, QPoint(0, card->height())).y(), window.height() / 2)
        << "the card lies at the bottom";
    if (const QByteArray shot = qgetenv("QUENMOOR_TEST_SCREENSHOT"); !shot.isEmpty()) {
        runUntil([] { return false; }, 500);
        window.grab().save(QString::fromUtf8(shot));
    }

    auto* now = window.findChild<QPushButton*>(QStringLiteral("update-now"));
    ASSERT_TRUE(now && now->isVisible());
    QTest::mouseClick(now, Qt::LeftButton);
    // The install ends the app's event loop with its exit code; a hang ends it with 99.
    QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);

    ASSERT_TRUE(runUntil([&] { return QFile::exists(marker); }, 10000)) << "the new program did not start";
    runUntil([&] { return QFile(marker).size() > 0; }, 2000);
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll(), QByteArray("arguments 0\n"));
    const std::filesystem::path data =
        qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Quenmoor/Quenmoor";
    EXPECT_EQ(std::filesystem::read_symlink(data / "current"), std::filesystem::path("releases/0.1.15"));
    EXPECT_TRUE(std::filesystem::exists(data / "releases" / "0.1.15" / "data" / "sürüm.txt"));

    // Started again the usual way, the program runs the installed release, with its arguments.
    const QString again = work.filePath(QStringLiteral("started-again"));
    StagedProgram program({QStringLiteral("QUENMOOR_UPDATE_MARKER=") + again},
                          {QStringLiteral("bir"), QStringLiteral("iki")});
    ASSERT_TRUE(program.waitForEnd()) << "the program did not hand over to the release";
    EXPECT_EQ(program.exitCode(), 0);
    QFile startedAgain(again);
    ASSERT_TRUE(startedAgain.open(QIODevice::ReadOnly)) << "the release's program did not run";
    EXPECT_EQ(startedAgain.readAll(), QByteArray("arguments 2\n"));
    EXPECT_EQ(program.linesWith("staying at version"), 0) << program.errorText().toStdString();
}

TEST(UpdateInHost, AnInstalledReleaseThatCannotRunLeavesTheProgramRunningWithOneLine) {
    struct Case {
        const char* name;
        // The release's program: absent when null.
        const char* program;
        const char* reason;
    };
    const Case cases[] = {
        {"program missing", nullptr, "has no program"},
        {"program not a program", "bu bir program değil\n", "could not be started"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dataHome;
        const std::filesystem::path support =
            dataHome.filePath(QStringLiteral("Quenmoor/Quenmoor")).toStdString();
        std::filesystem::create_directories(support / "releases" / "0.1.15" / "data");
        if (c.program) {
            std::ofstream(support / "releases" / "0.1.15" / "quorvanel_client") << c.program;
            std::filesystem::permissions(support / "releases" / "0.1.15" / "quorvanel_client",
                                         std::filesystem::perms::owner_all);
        }
        std::filesystem::create_symlink("releases/0.1.15", support / "current");

        StagedProgram program({QStringLiteral("XDG_DATA_HOME=") + dataHome.path(),
                               QStringLiteral("QUENMOOR_UPDATE_URL"), QStringLiteral("QUENMOOR_UPDATE_KEY")});
        // The old version goes on: its app starts (and says it has no update server).
        ASSERT_TRUE(program.waitForLine(QStringLiteral("no updates")))
            << c.name << ": " << program.errorText().toStdString();
        EXPECT_EQ(program.linesWith("staying at version 0.1.14"), 1)
            << c.name << ": " << program.errorText().toStdString();
        EXPECT_EQ(program.linesWith(c.reason), 1) << c.name << ": " << program.errorText().toStdString();
        EXPECT_EQ(program.terminate(), 0) << c.name;
    }
}

TEST(UpdateInHost, AForgedVersionFileOffersNothingAndSaysSoInOneLine) {
    qv::test::UpdateTestServer server;
    const QByteArray text = server.publish("0.1.15", markerRelease());
    server.setSignature(server.signWithForeignKey(text));
    QTemporaryDir dataHome;
    StagedProgram program(
        {QStringLiteral("XDG_DATA_HOME=") + dataHome.path(),
         QStringLiteral("QUENMOOR_UPDATE_URL=") + server.baseAddress().toString(),
         QStringLiteral("QUENMOOR_UPDATE_KEY=") + QString::fromStdString(server.publicKeyBase64())});
    // The first check runs 3 seconds after the start.
    ASSERT_TRUE(program.waitForLine(QStringLiteral("does not verify"))) << program.errorText().toStdString();
    EXPECT_EQ(program.linesWith("update check:"), 1) << program.errorText().toStdString();
    EXPECT_EQ(program.terminate(), 0);
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
