// The real program, signed in, with two models in its library: the open button shows the open-model
// dialog listing them and the sample; a library model chosen there opens in the viewport, and so does
// a model file chosen through the host's file dialog.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <model_file/model_file.h>
#include <shipgen/ship_model.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_menu.h"
#include "in_host_main.h"

namespace {

using qv::test::findShown;
using qv::test::kStageData;
using qv::test::libraryFolder;
using qv::test::runUntil;
using qv::test::statusLine;

kv::shipgen::ShipPackage writeShip(const QString& folder, const char* sourceName, std::uint64_t seed) {
    kv::shipgen::ShipOptions options;
    options.seed = seed;
    options.target_objects = 60;
    options.detail = 1;
    options.source_file_name = sourceName;
    return kv::shipgen::writeShipPackage(folder.toStdString(), options);
}

// A generated model put into the library as its own folder, named by its model id.
std::size_t installInLibrary(const QString& scratch, const char* sourceName, std::uint64_t seed) {
    const auto ship = writeShip(scratch, sourceName, seed);
    QDir().mkpath(libraryFolder());
    const QString target =
        libraryFolder() + QLatin1Char('/') + QString::fromStdString(ship.model_id.to_string());
    EXPECT_TRUE(QDir().rename(scratch, target)) << target.toStdString();
    return ship.objects.size();
}

QRegularExpression loadedLine(const QString& sourceName, std::size_t objects) {
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(sourceName) +
                              QStringLiteral(" · %1 (nesne|objects)").arg(objects));
}

TEST(OpenDialogInHost, ListsTheLibraryAndOpensALibraryModelAndAModelFile) {
    QTemporaryDir temp;
    const std::size_t alphaObjects = installInLibrary(temp.filePath(QStringLiteral("a")), "alfa.3dm", 21);
    installInLibrary(temp.filePath(QStringLiteral("b")), "beta.ebmx", 22);
    const auto gamma = writeShip(temp.filePath(QStringLiteral("c")), "gama.3dm", 23);
    const QString modelFile = temp.filePath(QStringLiteral("gelen.quenmoor"));
    qv::ModelFile::writeNow(temp.filePath(QStringLiteral("c")), modelFile);

    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1000, 700)))
        << window.ErrorText();
    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    const QRegularExpression sample(QStringLiteral("^gemi_blok_B12\\.3dm · \\d+ (nesne|objects)"));
    ASSERT_TRUE(runUntil([&] { return sample.match(statusLine(window)).hasMatch(); }))
        << statusLine(window).toStdString();

    // The guide of a first start lies over the viewer: closed first.
    ASSERT_TRUE(qv::test::closeGuide(window));

    // The dialog lists both library models and the sample.
    auto* openButton = window.findChild<QAbstractButton*>(QStringLiteral("open-model"));
    ASSERT_NE(openButton, nullptr);
    QTest::mouseClick(openButton, Qt::LeftButton);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] {
        dialog = findShown<QDialog>(QStringLiteral("open-model-dialog"));
        return dialog && dialog->findChild<QAbstractButton*>(QStringLiteral("library-beta.ebmx"));
    }));
    auto* alpha = dialog->findChild<QAbstractButton*>(QStringLiteral("library-alfa.3dm"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_NE(dialog->findChild<QAbstractButton*>(QStringLiteral("open-sample")), nullptr);
    QTest::qWait(200);
    qv::test::saveScreenshot(dialog->grab().toImage(), "1-open-dialog.png");

    // A library model opens in place of the sample.
    QTest::mouseClick(alpha, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] {
        return loadedLine(QStringLiteral("alfa.3dm"), alphaObjects).match(statusLine(window)).hasMatch();
    })) << statusLine(window).toStdString();
    EXPECT_EQ(findShown<QDialog>(QStringLiteral("open-model-dialog")), nullptr);
    QTest::qWait(1500);
    qv::test::saveScreenshot(window.grab().toImage(), "2-library-model.png");

    // A model file chosen in the host's file dialog is unpacked into the library and opened.
    QTest::mouseClick(openButton, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] {
        dialog = findShown<QDialog>(QStringLiteral("open-model-dialog"));
        return dialog && dialog->findChild<QAbstractButton*>(QStringLiteral("library-alfa.3dm"));
    }));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("open-model-file")), Qt::LeftButton);
    QFileDialog* files = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QFileDialog*>(top); found && found->isVisible()) files = found;
        return files != nullptr;
    }));
    EXPECT_TRUE(files->nameFilters().join(QLatin1Char(';')).contains(QStringLiteral("*.quenmoor")))
        << files->nameFilters().join(QLatin1Char(';')).toStdString();
    // Typed into the dialog's name field as a user would, and confirmed.
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr) << "the platform's file dialog is not Qt's own";
    name->setText(modelFile);
    QMetaObject::invokeMethod(files, "accept");
    ASSERT_TRUE(runUntil([&] {
        return loadedLine(QStringLiteral("gama.3dm"), gamma.objects.size())
            .match(statusLine(window))
            .hasMatch();
    })) << statusLine(window).toStdString();
    EXPECT_TRUE(QFileInfo::exists(libraryFolder() + QLatin1Char('/') +
                                  QString::fromStdString(gamma.model_id.to_string()) +
                                  QStringLiteral("/meshes.bin")));
    QTest::qWait(1500);
    qv::test::saveScreenshot(window.grab().toImage(), "3-model-file.png");

    // With "add" on, a library model joins the open one: the side panel lists both, the added one
    // active; tapping the first row makes that model the active one again.
    QTest::mouseClick(openButton, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] {
        dialog = findShown<QDialog>(QStringLiteral("open-model-dialog"));
        return dialog && dialog->findChild<QAbstractButton*>(QStringLiteral("library-beta.ebmx"));
    }));
    auto* addSwitch = dialog->findChild<QAbstractButton*>(QStringLiteral("open-add"));
    ASSERT_NE(addSwitch, nullptr);
    addSwitch->setChecked(true);
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("library-beta.ebmx")), Qt::LeftButton);
    const auto title = [&] {
        const auto* found = window.findChild<QLabel*>(QStringLiteral("model-title"));
        return found && found->isVisible() ? found->text() : QString();
    };
    ASSERT_TRUE(runUntil([&] {
        const auto* list = window.findChild<QWidget*>(QStringLiteral("model-list"));
        return list && list->isVisible() && window.findChild<QWidget*>(QStringLiteral("model-1")) &&
               title() == QStringLiteral("beta");
    })) << title().toStdString() << " / " << statusLine(window).toStdString();
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("model-2")), nullptr);
    QTest::qWait(1500);
    qv::test::saveScreenshot(window.grab().toImage(), "4-two-models.png");
    QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("model-0")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return title() == QStringLiteral("gama"); })) << title().toStdString();
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
