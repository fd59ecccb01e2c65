// The real program, signed in, on a generated EBMX ship whose part names give the frame system: a
// person right-clicks a part in the viewport, the menu names it, "Özellikler" opens its properties
// with the part's place in the ship's frame system, "Kopyala" puts them on the clipboard, and the
// model panel's selection box shows the same part.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_main.h"
#include "generated_ship.h"
#include "in_host_menu.h"

namespace {

using qv::test::kStageData;
using qv::test::openOn;
using qv::test::runUntil;
using qv::test::shownChild;
using qv::test::tap;

TEST(ContextMenuInHost, RightClickAPartAndReadItsPropertiesWithItsLocation) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("ebmx"));
    const int objects = qv::test::writeEbmxShip(folder);

    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {folder.toStdString()}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(openOn(window, signIn, objects));
    // A first start opens the guide over the viewer; the person closes it.
    ASSERT_TRUE(qv::test::closeGuideIfShown(window));
    // The frame system read from the part names is what the location rows need.
    ASSERT_TRUE(runUntil([&] {
        const QPointer<QLabel> snack = window.findChild<QLabel*>(QStringLiteral("snack-bar-text"));
        return snack && snack->isVisible();
    }));
    auto* viewport = window.findChild<QWidget*>(QStringLiteral("viewport"));
    ASSERT_NE(viewport, nullptr);
    // The ship drawn and the camera settled: a pick finds only what a frame has drawn.
    qv::test::waitFor(*viewport, [](const QImage&) { return true; });

    // A right click on the ship in the middle of the view.
    QTest::mouseClick(viewport, Qt::RightButton, {}, viewport->rect().center());
    QPointer<QMenu> menu;
    ASSERT_TRUE(runUntil(
        [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 15000));
    QAction* title = menu->findChild<QAction*>(QStringLiteral("context-title"));
    ASSERT_NE(title, nullptr) << "the right click found no part";
    EXPECT_FALSE(title->isEnabled());
    EXPECT_FALSE(title->text().isEmpty());
    for (const char* key : {"context-properties", "context-note", "context-zoom", "context-hide",
                            "context-isolate", "context-show-all", "context-frame-all"})
        EXPECT_NE(menu->findChild<QAction*>(QLatin1String(key)), nullptr) << key;
    qv::test::saveScreenshot(*menu, QStringLiteral("context-menu.png"));
    QAction* properties = menu->findChild<QAction*>(QStringLiteral("context-properties"));
    ASSERT_NE(properties, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(properties).center());

    // The dialog: the location rows first, then the part's own rows.
    QPointer<QDialog> dialog = shownChild<QDialog>(window, QStringLiteral("properties-dialog"));
    ASSERT_NE(dialog, nullptr);
    const QRegularExpression frameLabel(QStringLiteral("^(Posta|Frame)$"));
    auto* firstLabel = dialog->findChild<QLabel*>(QStringLiteral("properties-label-0"));
    auto* firstValue = dialog->findChild<QLabel*>(QStringLiteral("properties-value-0"));
    ASSERT_TRUE(firstLabel && firstValue);
    EXPECT_TRUE(frameLabel.match(firstLabel->text()).hasMatch()) << firstLabel->text().toStdString();
    EXPECT_TRUE(firstValue->text().startsWith(QStringLiteral("FR "))) << firstValue->text().toStdString();
    qv::test::saveScreenshot(*dialog, QStringLiteral("properties-dialog.png"));

    // "Kopyala": the name, then the rows with the program's own labels; the dialog stays open.
    QApplication::clipboard()->clear();
    tap(dialog->findChild<QPushButton*>(QStringLiteral("properties-copy")));
    ASSERT_TRUE(runUntil([] { return !QApplication::clipboard()->text().isEmpty(); }, 5000));
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Posta: FR "))) << lines[1].toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Model: gemi_blok_B12")));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Nesne kimliği: \\S"))).size(), 1);
    EXPECT_TRUE(dialog->isVisible());
    tap(dialog->findChild<QPushButton*>(QStringLiteral("properties-close")));
    EXPECT_TRUE(runUntil([&] { return !dialog || !dialog->isVisible(); }));

    // The model panel's selection box shows the right-clicked part with its location.
    QPointer<QWidget> box = shownChild<QWidget>(window, QStringLiteral("object-properties"));
    ASSERT_NE(box, nullptr);
    auto* name = box->findChild<QLabel*>(QStringLiteral("selection-label"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), lines.front());
    // A row is one line, its label and value apart; its accessible name reads it whole.
    auto* firstRow = box->findChild<QWidget*>(QStringLiteral("object-row-0"));
    ASSERT_NE(firstRow, nullptr);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(Posta|Frame): FR ")).match(firstRow->accessibleName()).hasMatch())
        << firstRow->accessibleName().toStdString();
    EXPECT_NE(box->findChild<QPushButton*>(QStringLiteral("object-zoom")), nullptr);
    // The box takes the room its rows need, up to 40 % of the panel.
    auto* area = window.findChild<QScrollArea*>(QStringLiteral("selection-panel"));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(runUntil(
        [&] { return area->height() >= std::min(box->sizeHint().height(), area->maximumHeight()); }, 5000))
        << area->height() << " of " << box->sizeHint().height();
    qv::test::saveScreenshot(window, QStringLiteral("selection-box.png"));
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
