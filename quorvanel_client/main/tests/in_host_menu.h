#pragma once

// What the in-process program tests do with the viewer's view menu and its dialogs, as a person
// would: open the program on a generated EBMX ship, open the menu with its rail button, click an
// item, read an item's text, wait for a widget, tap it, close the guide of a first start.

#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include "app_window.h"
#include "in_host.h"

namespace qv::test {

// The item of the open menu with this key; items of earlier openings may still await deletion.
inline QAction* viewMenuItem(const QMenu& menu, const QString& key) {
    for (QAction* action : menu.actions())
        if (action->objectName() == key) return action;
    return nullptr;
}

// Opens the view menu with its rail button and clicks the item `itemKey` in it.
inline bool chooseFromViewMenu(QWidget& window, const QString& itemKey) {
    // A dialog that just closed still blocks the window until it is gone.
    if (!runUntil([] { return QApplication::activeModalWidget() == nullptr; })) return false;
    auto* button = window.findChild<QWidget*>(QStringLiteral("view-menu"));
    auto* menu = window.findChild<QMenu*>(QStringLiteral("view-menu-popup"));
    if (!button || !menu || !button->isVisible()) return false;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    if (!runUntil([&] { return menu->isVisible(); }, 10000)) return false;
    QAction* item = viewMenuItem(*menu, itemKey);
    if (!item) return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return runUntil([&] { return !menu->isVisible(); }, 10000);
}

// The text of a view menu item as the menu shows it when opened now; empty without the item.
inline QString viewMenuItemText(QWidget& window, const char* key) {
    auto* button = window.findChild<QWidget*>(QStringLiteral("view-menu"));
    auto* menu = window.findChild<QMenu*>(QStringLiteral("view-menu-popup"));
    if (!button || !menu || !button->isVisible()) return {};
    if (!menu->isVisible()) QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    if (!runUntil([&] { return menu->isVisible(); }, 10000)) return {};
    QAction* item = viewMenuItem(*menu, QLatin1String(key));
    const QString text = item ? item->text() : QString();
    menu->close();
    runUntil([&] { return !menu->isVisible(); }, 10000);
    return text;
}

// Waits (at most 15 s) until the view menu item's text matches.
inline bool waitForViewMenuItem(QWidget& window, const char* key, const QRegularExpression& text) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000) {
        if (text.match(viewMenuItemText(window, key)).hasMatch()) return true;
        runUntil([] { return false; }, 200);
    }
    return false;
}

// The child with this object name once it is shown, or null; the pointer clears when it goes away.
template <typename T>
QPointer<T> shownChild(QWidget& window, const QString& key) {
    QPointer<T> found;
    runUntil([&] {
        found = window.findChild<T*>(key);
        return found && found->isVisible();
    });
    return found && found->isVisible() ? found : nullptr;
}

// Taps the middle of the widget.
inline void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

namespace detail {
enum class GuideClosing { notShown, closed, stayed };
inline GuideClosing closeShownGuide(QWidget& window, int waitMs) {
    QPointer<QAbstractButton> close;
    runUntil(
        [&] {
            close = window.findChild<QAbstractButton*>(QStringLiteral("guide-close"));
            return close && close->isVisible();
        },
        waitMs);
    if (!close || !close->isVisible()) return GuideClosing::notShown;
    QTest::mouseClick(close, Qt::LeftButton);
    return runUntil([&] { return window.findChild<QWidget*>(QStringLiteral("guide-page")) == nullptr; })
               ? GuideClosing::closed
               : GuideClosing::stayed;
}
}  // namespace detail

// Closes the guide a first start opens over the viewer, as a person would: waits up to `waitMs` for
// its close button, taps it and waits for the guide to go. False when it did not show or did not go.
inline bool closeGuide(QWidget& window, int waitMs = 15000) {
    return detail::closeShownGuide(window, waitMs) == detail::GuideClosing::closed;
}

// The same for a guide that may not open: false only when it showed and did not go.
inline bool closeGuideIfShown(QWidget& window, int waitMs = 10000) {
    return detail::closeShownGuide(window, waitMs) != detail::GuideClosing::stayed;
}

namespace detail {
// Opens the host window at `size`, signs in and waits up to `waitMs` until the status line says the
// model is shown.
inline bool openAndSignIn(quorvanel_host::AppWindow& window, AppSignIn& signIn, QSize size,
                          const QRegularExpression& loaded, int waitMs) {
    EXPECT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), size)) << window.ErrorText();
    if (!signIn.signIn(window)) {
        ADD_FAILURE() << signIn.failure();
        return false;
    }
    const bool open = runUntil([&] { return loaded.match(statusLine(window)).hasMatch(); }, waitMs);
    EXPECT_TRUE(open) << statusLine(window).toStdString();
    return open;
}
}  // namespace detail

// Opens the host window, signs in and waits until the generated "gemi_blok_B12.ebmx" model of
// `objects` parts is shown.
inline bool openOn(quorvanel_host::AppWindow& window, AppSignIn& signIn, int objects) {
    const QRegularExpression loaded(
        QStringLiteral("^gemi_blok_B12\\.ebmx · %1 (nesne|objects)").arg(objects));
    const bool open = detail::openAndSignIn(window, signIn, QSize(1000, 640), loaded, 30000);
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    return open;
}

// Opens the host window without a model given, signs in and waits until the sample is shown.
inline bool openOnSample(quorvanel_host::AppWindow& window, AppSignIn& signIn, QSize size = QSize(1280, 760)) {
    static const QRegularExpression loaded(QStringLiteral("^gemi_blok_B12\\.3dm · \\d+ (nesne|objects)"));
    return detail::openAndSignIn(window, signIn, size, loaded, 60000);
}

// The folder the in-host tests save their pictures in: QV_SAVE_SCREENSHOTS, when it is set.
inline QString screenshotFolder() { return qEnvironmentVariable("QV_SAVE_SCREENSHOTS"); }

// Saves `image` as `name` in the screenshot folder, when there is one.
inline void saveScreenshot(const QImage& image, const QString& name) {
    const QString folder = screenshotFolder();
    if (!folder.isEmpty()) image.save(folder + QLatin1Char('/') + name);
}

// Saves what `widget` shows as `name` in the screenshot folder, when there is one.
inline void saveScreenshot(QWidget& widget, const QString& name) {
    if (!screenshotFolder().isEmpty()) saveScreenshot(widget.grab().toImage(), name);
}

}  // namespace qv::test
