// The real program, signed in, on a generated package folder: a person saves the view from the view
// menu, turns the camera and hides a part, brings the view back from the menu, takes a captioned
// screenshot through the platform's save dialog, and finds the view again after a restart.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <shipgen/ship_model.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_menu.h"
#include "in_host_main.h"

namespace {

using qv::test::changedShare;
using qv::test::kStageData;
using qv::test::runUntil;
using qv::test::statusLine;
using qv::test::waitFor;

QAction* menuItem(const QMenu& menu, const QString& key) {
    for (QAction* action : menu.actions())
        if (action->objectName() == key) return action;
    return nullptr;
}

QMenu* openViewMenu(QWidget& window) {
    auto* menu = window.findChild<QMenu*>(QStringLiteral("view-menu-popup"));
    auto* button = window.findChild<QWidget*>(QStringLiteral("view-menu"));
    if (!menu || !button) return nullptr;
    if (menu->isVisible()) menu->close();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    return runUntil([&] { return menu->isVisible(); }, 5000) ? menu : nullptr;
}

// Starts the program on the folder, signed in, with the model loaded and the guide closed.
void startOn(quorvanel_host::AppWindow& window, qv::test::AppSignIn& signIn,
             const QRegularExpression& loaded) {
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1200, 760)))
        << window.ErrorText();
    // A device signed in before is remembered; the form shows only when it was not.
    const auto formShown = [&] {
        const auto* field = window.findChild<QWidget*>(QStringLiteral("login-firm"));
        return field && field->isVisible();
    };
    ASSERT_TRUE(runUntil([&] { return loaded.match(statusLine(window)).hasMatch() || formShown(); }));
    if (formShown()) {
        ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    }
    ASSERT_TRUE(runUntil([&] { return loaded.match(statusLine(window)).hasMatch(); }))
        << statusLine(window).toStdString();
    // The guide opens by itself on a first start; the person closes it.
    ASSERT_TRUE(qv::test::closeGuideIfShown(window, 4000));
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
}

TEST(SavedViewsInHost, AViewComesBackFromTheMenuAndAScreenshotIsCaptioned) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("gemi"));
    kv::shipgen::ShipOptions options;
    options.target_objects = 300;
    options.detail = 1;
    options.source_file_name = "gemi_blok.3dm";
    kv::shipgen::writeShipPackage(folder.toStdString(), options);
    const QRegularExpression loaded(QStringLiteral("^gemi_blok\\.3dm · \\d+ (nesne|objects)"));
    qv::test::AppSignIn signIn;
    {
        quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {folder.toStdString()}},
                                         &quorvanel_host::RegisterHostPlugins);
        ASSERT_NO_FATAL_FAILURE(startOn(window, signIn, loaded));
        auto* viewport = window.findChild<QWidget*>(QStringLiteral("viewport"));
        ASSERT_NE(viewport, nullptr);
        const QImage saved = waitFor(*viewport, [](const QImage&) { return true; });

        // Save the view under a name typed into the dialog.
        QMenu* menu = openViewMenu(window);
        ASSERT_NE(menu, nullptr);
        QAction* save = menuItem(*menu, QStringLiteral("view-save"));
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
        QLineEdit* name = nullptr;
        ASSERT_TRUE(runUntil([&] {
            name = window.findChild<QLineEdit*>(QStringLiteral("view-name"));
            return name && name->isVisible() && name->hasFocus();
        }));
        QTest::keyClicks(name, QStringLiteral("Pruva"));
        QTest::keyClick(name, Qt::Key_Return);
        ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(folder + QStringLiteral("/views.json")); }));

        // Hide the part in the middle and turn the camera to the top view.
        const QPoint centre = viewport->rect().center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, centre);
        (void)waitFor(*viewport, [&](const QImage& now) { return changedShare(saved, now) > 0.001; });
        QTest::keyClick(window.windowHandle(), Qt::Key_H);
        QTest::keyClick(window.windowHandle(), Qt::Key_5);
        const QImage turned =
            waitFor(*viewport, [&](const QImage& now) { return changedShare(saved, now) > 0.05; });
        ASSERT_GT(changedShare(saved, turned), 0.05);
        qv::test::saveScreenshot(turned, "1-turned.png");

        // Apply the view from the menu: the camera and the hidden part come back.
        menu = openViewMenu(window);
        ASSERT_NE(menu, nullptr);
        auto* item = qobject_cast<QWidgetAction*>(menuItem(*menu, QStringLiteral("saved-view-0")));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QStringLiteral("Pruva"));
        QWidget* row = item->defaultWidget();
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
        const QImage applied =
            waitFor(*viewport, [&](const QImage& now) { return changedShare(saved, now) < 0.002; });
        qv::test::saveScreenshot(saved, "0-saved.png");
        qv::test::saveScreenshot(applied, "2-applied.png");
        EXPECT_LT(changedShare(saved, applied), 0.002);

        // The screenshot button asks where to write; a name typed without extension gets ".png".
        auto* stack = window.findChild<QWidget*>(QStringLiteral("viewport-stack"));
        ASSERT_NE(stack, nullptr);
        const QImage plain = stack->grab().toImage();
        auto* shoot = window.findChild<QWidget*>(QStringLiteral("screenshot"));
        ASSERT_NE(shoot, nullptr);
        ASSERT_TRUE(runUntil([&] { return shoot->isVisible(); }));
        QTest::mouseClick(shoot, Qt::LeftButton, {}, shoot->rect().center());
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(runUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(widget); d && d->isVisible()) dialog = d;
            return dialog != nullptr;
        }));
        EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(QStringLiteral(".png")));
        EXPECT_TRUE(
            QFileInfo(dialog->selectedFiles().value(0)).fileName().startsWith(QStringLiteral("gemi_blok ")));
        const QString chosen = temp.filePath(QStringLiteral("ekran"));
        QPointer<QFileDialog> guard(dialog);
        // The person goes to the folder and types a name without extension over the proposal.
        dialog->setDirectory(temp.path());
        auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameField, nullptr);
        nameField->selectAll();
        QTest::keyClicks(nameField, QStringLiteral("ekran"));
        // The dialog's own accept, as its save button or Enter in the name field does.
        QMetaObject::invokeMethod(dialog, "accept");
        const QString written = chosen + QStringLiteral(".png");
        const bool wrote = runUntil([&] { return QFileInfo::exists(written); });
        if (!wrote) {
            const auto* snack = window.findChild<QWidget*>(QStringLiteral("snack-bar-text"));
            ADD_FAILURE() << "dialog visible " << (guard ? int(guard->isVisible()) : -1) << " snack "
                          << (snack ? snack->property("text").toString().toStdString() : std::string("-"));
        }
        ASSERT_TRUE(wrote);
        QImage shot;
        ASSERT_TRUE(runUntil([&] { return shot.load(written, "PNG"); }, 5000));
        qv::test::saveScreenshot(shot, "3-screenshot.png");
        ASSERT_EQ(shot.size(), plain.size());
        // Not uniform, and it differs from the stack only where the caption sits: the bottom left.
        QSet<QRgb> colours;
        QRect changed;
        const QImage a = shot.convertToFormat(QImage::Format_RGB32);
        const QImage b = plain.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                if (colours.size() < 64) colours.insert(a.pixel(x, y));
                if (a.pixel(x, y) != b.pixel(x, y)) changed |= QRect(x, y, 1, 1);
            }
        EXPECT_GE(colours.size(), 16);
        ASSERT_FALSE(changed.isEmpty());
        const double ratio = stack->devicePixelRatioF();
        EXPECT_NEAR(changed.left(), 10 * ratio, 2 * ratio);
        EXPECT_NEAR(changed.bottom() + 1, a.height() - 10 * ratio, 2 * ratio);
        EXPECT_LT(changed.right(), a.width() / 2);
        EXPECT_GT(changed.top(), a.height() * 3 / 4);
        window.close();
    }

    // Started anew on the same folder: the view is still in the menu.
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {folder.toStdString()}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_NO_FATAL_FAILURE(startOn(window, signIn, loaded));
    QMenu* menu = openViewMenu(window);
    ASSERT_NE(menu, nullptr);
    QAction* item = menuItem(*menu, QStringLiteral("saved-view-0"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Pruva"));
    qv::test::saveScreenshot(menu->grab().toImage(), "4-menu.png");
    menu->close();
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
