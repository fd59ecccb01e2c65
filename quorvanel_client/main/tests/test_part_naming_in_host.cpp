// The real program, signed in, on a generated EBMX-flavoured ship: a person opens the view menu,
// chooses the part tree (block, then panel) and the part name (the name in the file, then NCG_Part) in
// the real dialogs, and finds both choices again when the program opens the model the next time.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <shipgen/ship_model.h>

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
#include "in_host_main.h"

namespace {

using qv::test::kStageData;
using qv::test::runUntil;
using qv::test::statusLine;

QString savedShotsFolder() {
    return qEnvironmentVariable("QV_SAVE_SCREENSHOTS");
}

// The item of the open menu with this key; items of earlier openings may still await deletion.
QAction* menuItem(const QMenu& menu, const QString& key) {
    for (QAction* action : menu.actions())
        if (action->objectName() == key) return action;
    return nullptr;
}

// Opens the view menu with its rail button and clicks the item `itemKey` in it, as a person would.
bool chooseFromMenu(QWidget& window, const QString& itemKey) {
    // A dialog that just closed still blocks the window until it is gone.
    if (!runUntil([] { return QApplication::activeModalWidget() == nullptr; })) return false;
    auto* button = window.findChild<QWidget*>(QStringLiteral("view-menu"));
    auto* menu = window.findChild<QMenu*>(QStringLiteral("view-menu-popup"));
    if (!button || !menu || !button->isVisible()) return false;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    if (!runUntil([&] { return menu->isVisible(); }, 10000)) return false;
    // The model's items are made as the menu opens.
    QAction* item = menuItem(*menu, itemKey);
    if (!item) return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return runUntil([&] { return !menu->isVisible(); }, 10000);
}

// The text of a view menu item as the menu shows it when opened now.
QString itemText(QWidget& window, const char* key) {
    auto* button = window.findChild<QWidget*>(QStringLiteral("view-menu"));
    auto* menu = window.findChild<QMenu*>(QStringLiteral("view-menu-popup"));
    if (!button || !menu || !button->isVisible()) return {};
    if (!menu->isVisible()) QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    if (!runUntil([&] { return menu->isVisible(); }, 10000)) return {};
    QAction* item = menuItem(*menu, QLatin1String(key));
    const QString text = item ? item->text() : QString();
    menu->close();
    runUntil([&] { return !menu->isVisible(); }, 10000);
    return text;
}

// The widget once it is shown; the pointer clears when the widget goes away.
template <typename T>
QPointer<T> shown(QWidget& window, const QString& key) {
    QPointer<T> found;
    runUntil([&] {
        found = window.findChild<T*>(key);
        return found && found->isVisible();
    });
    return found && found->isVisible() ? found : nullptr;
}

void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

bool waitForItem(QWidget& window, const char* key, const QRegularExpression& text) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000) {
        if (text.match(itemText(window, key)).hasMatch()) return true;
        runUntil([] { return false; }, 200);
    }
    return false;
}

// Opens the host on `folder`, signs in and waits until the model is shown.
bool openOn(quorvanel_host::AppWindow& window, qv::test::AppSignIn& signIn, int objects) {
    EXPECT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1000, 640)))
        << window.ErrorText();
    if (!signIn.signIn(window)) {
        ADD_FAILURE() << signIn.failure();
        return false;
    }
    const QRegularExpression loaded(
        QStringLiteral("^gemi_blok_B12\\.ebmx · %1 (nesne|objects)").arg(objects));
    const bool open = runUntil([&] { return loaded.match(statusLine(window)).hasMatch(); });
    EXPECT_TRUE(open) << statusLine(window).toStdString();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    return open;
}

TEST(PartNamingInHost, APersonChoosesATreeAndAPartNameAndFindsThemAgain) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("ebmx"));
    kv::shipgen::ShipOptions options;
    options.target_objects = 120;
    options.detail = 1;
    options.flavour = kv::shipgen::ShipOptions::Flavour::ebmx;
    options.source_file_name = "gemi_blok_B12.ebmx";
    const int objects = int(kv::shipgen::writeShipPackage(folder.toStdString(), options).objects.size());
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
        EXPECT_TRUE(waitForItem(window, "view-part-name", ncgName))
            << itemText(window, "view-part-name").toStdString();
        EXPECT_TRUE(waitForItem(window, "view-tree", fileTree))
            << itemText(window, "view-tree").toStdString();

        // The part tree: block, then panel.
        ASSERT_TRUE(chooseFromMenu(window, QStringLiteral("view-tree")));
        QPointer<QDialog> tree = shown<QDialog>(window, QStringLiteral("tree-dialog"));
        ASSERT_NE(tree, nullptr);
        tap(tree->findChild<QAbstractButton*>(QStringLiteral("tree-level-block")));
        tap(tree->findChild<QAbstractButton*>(QStringLiteral("tree-level-panel")));
        auto* apply = tree->findChild<QPushButton*>(QStringLiteral("tree-apply"));
        ASSERT_NE(apply, nullptr);
        EXPECT_EQ(apply->text(), QStringLiteral("block > panel"));
        if (!savedShotsFolder().isEmpty())
            tree->grab().save(savedShotsFolder() + QStringLiteral("/tree-dialog.png"));
        tap(apply);
        EXPECT_TRUE(waitForItem(window, "view-tree", chosenTree))
            << itemText(window, "view-tree").toStdString();

        // A part picked in the viewport, then the name in the file for the parts.
        auto* viewport = window.findChild<QWidget*>(QStringLiteral("viewport"));
        ASSERT_NE(viewport, nullptr);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->rect().center());
        ASSERT_TRUE(chooseFromMenu(window, QStringLiteral("view-part-name")));
        QPointer<QDialog> names = shown<QDialog>(window, QStringLiteral("part-name-dialog"));
        ASSERT_NE(names, nullptr);
        tap(names->findChild<QAbstractButton*>(QStringLiteral("part-name-source")));
        EXPECT_TRUE(waitForItem(window, "view-part-name", fileName))
            << itemText(window, "view-part-name").toStdString();

        // And back to the position numbers.
        ASSERT_TRUE(chooseFromMenu(window, QStringLiteral("view-part-name")));
        names = shown<QDialog>(window, QStringLiteral("part-name-dialog"));
        ASSERT_NE(names, nullptr);
        if (!savedShotsFolder().isEmpty())
            names->grab().save(savedShotsFolder() + QStringLiteral("/part-name-dialog.png"));
        tap(names->findChild<QAbstractButton*>(QStringLiteral("part-name-NCG_Part")));
        EXPECT_TRUE(waitForItem(window, "view-part-name", ncgName))
            << itemText(window, "view-part-name").toStdString();
        window.close();
    }
    // The next opening shows the model with both choices.
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {folder.toStdString()}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(openOn(window, signIn, objects));
    EXPECT_TRUE(waitForItem(window, "view-tree", chosenTree)) << itemText(window, "view-tree").toStdString();
    EXPECT_TRUE(waitForItem(window, "view-part-name", ncgName))
        << itemText(window, "view-part-name").toStdString();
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
