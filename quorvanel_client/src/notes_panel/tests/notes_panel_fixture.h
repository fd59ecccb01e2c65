#pragma once

// Shared pieces of the notes screen tests: a host window of a chosen width, waits on the event loop,
// and ways to find and drive the dialogs the screens open.

#include <gtest/gtest.h>
#include <notes_panel/note_editor.h>
#include <notes_panel/notes_panel.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "note_book_fixture.h"

namespace qv::test {

// Runs the event loop until `done` holds (at most five seconds); returns whether it did.
inline bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A shown top-level window standing in for the app's main window.
inline std::unique_ptr<QWidget> hostWindow(int width, int height = 820) {
    auto window = std::make_unique<QWidget>();
    window->resize(width, height);
    window->show();
    return window;
}

// A child of `parent` by its key, or null.
template <typename T = QWidget>
T* keyed(QObject* parent, const char* key) {
    return parent->findChild<T*>(QString::fromLatin1(key));
}

// A widget of `parent` by its key that is shown (a rebuilt view leaves old ones until they are deleted).
template <typename T = QWidget>
T* shownKeyed(QObject* parent, const char* key) {
    for (T* w : parent->findChildren<T*>(QString::fromLatin1(key)))
        if (w->isVisibleTo(w->window())) return w;
    return nullptr;
}

inline void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Clicks tile `index` of the panel's list.
inline void clickTile(NotesPanel& panel, int index) {
    const QRect tile = panel.list()->tileRect(index);
    QTest::mouseClick(panel.list()->viewport(), Qt::LeftButton, {}, tile.center());
}

// Writes `text` into a plain text field as if pasted.
void pasteInto(QWidget* field, const QString& text);

// A note editor that a screen opened over `parent`, once it shows.
NoteEditor* openedEditor(QWidget* parent);

}  // namespace qv::test
