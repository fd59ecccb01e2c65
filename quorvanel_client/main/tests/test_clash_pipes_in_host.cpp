// The real program, signed in on the sample: a second ship whose clash report files are named pipes
// with no writer (its analysis, a current user test and a saved search against the sample, and the
// sample's saved search against it) opens beside the sample, the search between the two models is
// offered, and the program closes and this process ends: nothing waits on a pipe.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <shipgen/ship_model.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_main.h"
#include "in_host_menu.h"

namespace {

using qv::test::findShown;
using qv::test::kStageData;
using qv::test::libraryFolder;
using qv::test::runUntil;
using qv::test::statusLine;

bool shown(QWidget& window, const char* key) {
    auto* widget = window.findChild<QWidget*>(QLatin1String(key));
    return widget && widget->isVisible();
}

void makePipe(const QString& path) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

TEST(ClashPipesInHost, PipesAtEveryReportPathAreNotWaitedFor) {
    QTemporaryDir temp;
    kv::shipgen::ShipOptions options;
    options.seed = 78;
    options.target_objects = 40;
    options.detail = 1;
    options.source_file_name = "borulu.3dm";
    const auto second =
        kv::shipgen::writeShipPackage(temp.filePath(QStringLiteral("borulu")).toStdString(), options);
    const QString secondId = QString::fromStdString(second.model_id.to_string());
    QDir().mkpath(libraryFolder());
    const QString secondFolder = libraryFolder() + QLatin1Char('/') + secondId;
    ASSERT_TRUE(QDir().rename(temp.filePath(QStringLiteral("borulu")), secondFolder));
    // A user test counts when it is not older than the manifest.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time((secondFolder + QStringLiteral("/manifest.json")).toStdString(), old);
    makePipe(secondFolder + QStringLiteral("/clashes.json"));
    makePipe(secondFolder + QStringLiteral("/clash-test.json"));

    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(qv::test::openOnSample(window, signIn));
    ASSERT_TRUE(qv::test::closeGuideIfShown(window));
    // The saved searches between the two, on both sides, are pipes too.
    const QString sampleFolder =
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quenmoor/Quenmoor/sample_model");
    QFile manifest(sampleFolder + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    const QString sampleId =
        QJsonDocument::fromJson(manifest.readAll()).object().value("model_id").toString();
    ASSERT_FALSE(sampleId.isEmpty());
    makePipe(secondFolder + QStringLiteral("/cross-clashes-") + sampleId + QStringLiteral(".json"));
    makePipe(sampleFolder + QStringLiteral("/cross-clashes-") + secondId + QStringLiteral(".json"));

    // The second ship opens beside the sample.
    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("open-model")), Qt::LeftButton);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        dialog = findShown<QDialog>(QStringLiteral("open-model-dialog"));
        return dialog && dialog->findChild<QAbstractButton*>(QStringLiteral("library-borulu.3dm"));
    }));
    auto* add = dialog->findChild<QCheckBox*>(QStringLiteral("open-add"));
    ASSERT_NE(add, nullptr);
    if (!add->isChecked()) QTest::mouseClick(add, Qt::LeftButton, {}, QPoint(8, add->height() / 2));
    ASSERT_TRUE(add->isChecked());
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("library-borulu.3dm")),
                      Qt::LeftButton);
    const QRegularExpression opened(QStringLiteral("^borulu\\.3dm · \\d+ (nesne|objects)"));
    ASSERT_TRUE(runUntil([&] { return opened.match(statusLine(window)).hasMatch(); }, 60000))
        << statusLine(window).toStdString();

    // Its clash tab, and the search between the models, which looks for the saved results first.
    auto* clashesTab = window.findChild<QAbstractButton*>(QStringLiteral("tab-clashes"));
    ASSERT_NE(clashesTab, nullptr);
    QTest::mouseClick(clashesTab, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return shown(window, "clash-scope-between"); }));
    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("clash-scope-between")),
                      Qt::LeftButton);
    EXPECT_TRUE(runUntil([&] { return shown(window, "cross-clash-run"); }));
    qv::test::saveScreenshot(window, QStringLiteral("clash-pipes.png"));
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
