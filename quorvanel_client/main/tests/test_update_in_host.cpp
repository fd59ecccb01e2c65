// The real program's pieces with the update test server: the staged app, started by the host's
// window and signed in, checks the server, shows the update card over the viewer, and "Güncelle" downloads,
// verifies and unpacks the release, starts its program (a marker program here) and ends the app
// with 0.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <update_test_server/update_test_server.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>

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
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
