// The real program, signed in, on a generated EBMX-flavoured ship: a person opens the view menu,
// chooses the part tree (block, then panel) and the part name (the name in the file, then NCG_Part) in
// the real dialogs, and finds both choices again when the program opens the model the next time.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "generated_ship.h"
#include "in_host_menu.h"
#include "in_host_main.h"

namespace {

using qv::test::chooseFromViewMenu;
using qv::test::kStageData;
using qv::test::openOn;
using qv::test::runUntil;
using qv::test::shownChild;
using qv::test::statusLine;
using qv::test::tap;
using qv::test::viewMenuItemText;
using qv::test::waitForViewMenuItem;

TEST(PartNamingInHost, APersonChoosesATreeAndAPartNameAndFindsThemAgain) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("ebmx"));
    const int objects = qv::test::writeEbmxShip(folder);
    const QRegularExpression fileTree(
        QStringLiteral("^(Parça ağacı: dosyadaki katmanlar|Part tree: layers in the file)$"));
    const QRegularExpression chosenTree(QStringLiteral("^(Parça ağacı|Part tree): block > panel$"));
    const QRegularExpression fileName(
        QStringLiteral("^(Parça adı: dosyadaki ad|Part name: name in the file)$"));
    const QRegularExpression ncgName(QStringLiteral("^(Parça adı|Part name): NCG_Part$"));

    {
        qv::test::AppSignIn signIn;
        quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {folder.toStdString()}},
                                         &quorvanel_host::RegisterHostPlugins);
        ASSERT_TRUE(openOn(window, signIn, objects));
        // An EBMX model is named by its position numbers until told otherwise.
        EXPECT_TRUE(waitForViewMenuItem(window, "view-part-name", ncgName))
            << viewMenuItemText(window, "view-part-name").toStdString();
        EXPECT_TRUE(waitForViewMenuItem(window, "view-tree", fileTree))
            << viewMenuItemText(window, "view-tree").toStdString();

        // The part tree: block, then panel.
        ASSERT_TRUE(chooseFromViewMenu(window, QStringLiteral("view-tree")));
        QPointer<QDialog> tree = shownChild<QDialog>(window, QStringLiteral("tree-dialog"));
        ASSERT_NE(tree, nullptr);
        tap(tree->findChild<QAbstractButton*>(QStringLiteral("tree-level-block")));
        tap(tree->findChild<QAbstractButton*>(QStringLiteral("tree-level-panel")));
        auto* apply = tree->findChild<QPushButton*>(QStringLiteral("tree-apply"));
        ASSERT_NE(apply, nullptr);
        EXPECT_EQ(apply->text(), QStringLiteral("block > panel"));
        qv::test::saveScreenshot(*tree, QStringLiteral("tree-dialog.png"));
        tap(apply);
        EXPECT_TRUE(waitForViewMenuItem(window, "view-tree", chosenTree))
            << viewMenuItemText(window, "view-tree").toStdString();

        // A part picked in the viewport, then the name in the file for the parts.
        auto* viewport = window.findChild<QWidget*>(QStringLiteral("viewport"));
        ASSERT_NE(viewport, nullptr);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->rect().center());
        ASSERT_TRUE(chooseFromViewMenu(window, QStringLiteral("view-part-name")));
        QPointer<QDialog> names = shownChild<QDialog>(window, QStringLiteral("part-name-dialog"));
        ASSERT_NE(names, nullptr);
        tap(names->findChild<QAbstractButton*>(QStringLiteral("part-name-source")));
        EXPECT_TRUE(waitForViewMenuItem(window, "view-part-name", fileName))
            << viewMenuItemText(window, "view-part-name").toStdString();

        // And back to the position numbers.
        ASSERT_TRUE(chooseFromViewMenu(window, QStringLiteral("view-part-name")));
        names = shownChild<QDialog>(window, QStringLiteral("part-name-dialog"));
        ASSERT_NE(names, nullptr);
        qv::test::saveScreenshot(*names, QStringLiteral("part-name-dialog.png"));
        tap(names->findChild<QAbstractButton*>(QStringLiteral("part-name-NCG_Part")));
        EXPECT_TRUE(waitForViewMenuItem(window, "view-part-name", ncgName))
            << viewMenuItemText(window, "view-part-name").toStdString();
        window.close();
    }
    // The next opening shows the model with both choices.
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {folder.toStdString()}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(openOn(window, signIn, objects));
    EXPECT_TRUE(waitForViewMenuItem(window, "view-tree", chosenTree)) << viewMenuItemText(window, "view-tree").toStdString();
    EXPECT_TRUE(waitForViewMenuItem(window, "view-part-name", ncgName))
        << viewMenuItemText(window, "view-part-name").toStdString();
    window.close();
    // Read after the opening, which waited for the writes of the first run.
    QFile naming(folder + QStringLiteral("/naming.json"));
    ASSERT_TRUE(naming.open(QIODevice::ReadOnly));
    EXPECT_EQ(naming.readAll(),
              QByteArray(R"({"format":1,"tree":["block","panel"],"name_attribute":"NCG_Part"})"));
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
