// The real program with the model library: a model file given as the first argument is unpacked into
// the library in the support folder and opened; a 3DM file given as the first argument is imported
// through the (stand-in) import tool into the library and opened. A model whose folder is deleted while
// it is open says why a click on it selects nothing.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <model_file/model_file.h>
#include <shipgen/ship_model.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_main.h"
#include "in_host_menu.h"

namespace {

using qv::test::kStageData;
using qv::test::libraryFolder;
using qv::test::runUntil;
using qv::test::statusLine;

kv::shipgen::ShipPackage writeShip(const QString& folder, const char* sourceName) {
    kv::shipgen::ShipOptions options;
    options.target_objects = 60;
    options.detail = 1;
    options.source_file_name = sourceName;
    return kv::shipgen::writeShipPackage(folder.toStdString(), options);
}

// Starts the program with `argument` and waits until the status line names `sourceName` with the
// ship's object count; returns the last status line.
QString openAndWait(const QString& argument, const QString& sourceName, std::size_t objects) {
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {argument.toStdString()}},
                                     &quorvanel_host::RegisterHostPlugins);
    EXPECT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(640, 400)))
        << window.ErrorText();
    EXPECT_TRUE(signIn.signIn(window)) << signIn.failure();
    const QRegularExpression loaded(QStringLiteral("^") + QRegularExpression::escape(sourceName) +
                                    QStringLiteral(" · %1 (nesne|objects)").arg(objects));
    runUntil([&] { return loaded.match(statusLine(window)).hasMatch(); });
    const QString status = statusLine(window);
    window.close();
    return status;
}

TEST(LibraryInHost, OpensAModelFileGivenAsArgumentFromTheLibrary) {
    QTemporaryDir temp;
    const auto ship = writeShip(temp.filePath(QStringLiteral("paket")), "dosyadan.3dm");
    const QString file = temp.filePath(QStringLiteral("gemi.quenmoor"));
    qv::ModelFile::writeNow(temp.filePath(QStringLiteral("paket")), file);

    const QString status = openAndWait(file, QStringLiteral("dosyadan.3dm"), ship.objects.size());
    EXPECT_TRUE(status.startsWith(QStringLiteral("dosyadan.3dm · "))) << status.toStdString();
    const QString installed =
        libraryFolder() + QLatin1Char('/') + QString::fromStdString(ship.model_id.to_string());
    EXPECT_TRUE(QFileInfo::exists(installed + QStringLiteral("/meshes.bin"))) << installed.toStdString();
}

TEST(LibraryInHost, ImportsA3dmFileGivenAsArgumentIntoTheLibrary) {
    QTemporaryDir temp;
    const auto ship = writeShip(temp.filePath(QStringLiteral("paket")), "ithal.3dm");
    // The stand-in tool reads its script from the "source" file and copies the package it names.
    const QString source = temp.filePath(QStringLiteral("ithal.3dm"));
    std::ofstream(source.toStdString())
        << R"({"copy_package_from": ")" << temp.filePath(QStringLiteral("paket")).toStdString()
        << R"(", "stderr": [{"text": "{\"stage\":\"reading\"}\n"}]})";
    qputenv("QUORVANEL_KVIMPORT", FAKE_KVIMPORT_PATH);

    const QString status = openAndWait(source, QStringLiteral("ithal.3dm"), ship.objects.size());
    qunsetenv("QUORVANEL_KVIMPORT");
    EXPECT_TRUE(status.startsWith(QStringLiteral("ithal.3dm · "))) << status.toStdString();
    const QString installed =
        libraryFolder() + QLatin1Char('/') + QString::fromStdString(ship.model_id.to_string());
    EXPECT_TRUE(QFileInfo::exists(installed + QStringLiteral("/manifest.json"))) << installed.toStdString();
}

TEST(LibraryInHost, AClickOnAModelWhoseFolderWasDeletedShowsTheReadFailure) {
    QTemporaryDir temp;
    const auto ship = writeShip(temp.filePath(QStringLiteral("paket")), "silinen.3dm");
    const QString file = temp.filePath(QStringLiteral("gemi.quenmoor"));
    qv::ModelFile::writeNow(temp.filePath(QStringLiteral("paket")), file);

    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {file.toStdString()}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(900, 600)))
        << window.ErrorText();
    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    const QRegularExpression loaded(
        QStringLiteral("^silinen\\.3dm · %1 (nesne|objects)").arg(ship.objects.size()));
    ASSERT_TRUE(runUntil([&] { return loaded.match(statusLine(window)).hasMatch(); }))
        << statusLine(window).toStdString();
    ASSERT_TRUE(qv::test::closeGuideIfShown(window));
    auto* viewport = window.findChild<QWidget*>(QStringLiteral("viewport"));
    ASSERT_NE(viewport, nullptr);
    qv::test::waitFor(*viewport, [](const QImage&) { return true; });

    const QString installed =
        libraryFolder() + QLatin1Char('/') + QString::fromStdString(ship.model_id.to_string());
    ASSERT_TRUE(QDir(installed).removeRecursively());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->rect().center());

    const auto snackText = [&] {
        const auto* bar = window.findChild<QWidget*>(QStringLiteral("snack-bar"));
        const auto* text = window.findChild<QLabel*>(QStringLiteral("snack-bar-text"));
        return bar && bar->isVisible() && text ? text->text() : QString();
    };
    ASSERT_TRUE(runUntil([&] { return !snackText().isEmpty(); })) << "no message after the click";
    const QRegularExpression failure(QStringLiteral("^") + QRegularExpression::escape(installed) +
                                     QStringLiteral("/objects\\.jsonl (okunamadı|could not be read): .+"));
    EXPECT_TRUE(failure.match(snackText()).hasMatch()) << snackText().toStdString();
    qv::test::saveScreenshot(window, QStringLiteral("library-folder-deleted.png"));
    // The program goes on: the model stays shown and the window closes as usual.
    EXPECT_TRUE(loaded.match(statusLine(window)).hasMatch()) << statusLine(window).toStdString();
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
