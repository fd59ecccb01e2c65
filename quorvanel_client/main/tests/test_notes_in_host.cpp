// The real program, signed in, on the generated sample: a person opens the notes from the rail and
// writes a note on the whole model, writes a note on a part from the part's context menu, finds its
// pin over the viewport, taps it to read the note, and goes to the part from the note.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <QToolButton>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_menu.h"
#include "in_host_main.h"

namespace {

using qv::test::kStageData;
using qv::test::runUntil;
using qv::test::statusLine;

// A shown top-level dialog with this key, or null.
QDialog* shownDialog(const char* key) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(key)) return qobject_cast<QDialog*>(w);
    return nullptr;
}

// A shown child of `root` with this key, or null.
template <typename T = QWidget>
T* shownChild(QWidget* root, const char* key) {
    for (T* w : root->findChildren<T*>(QLatin1String(key)))
        if (w->isVisible()) return w;
    return nullptr;
}

// Whether `text` is the Turkish text or its English row (the program follows the system language).
bool either(const QString& text, const char* turkish, const char* english) {
    return text == QString::fromUtf8(turkish) || text == QString::fromUtf8(english);
}

QString labelOf(QWidget* root, const char* key) {
    if (auto* label = shownChild<QLabel>(root, key)) return label->text();
    // What users wrote shows in wrapping text views.
    if (auto* text = shownChild<QTextEdit>(root, key)) return text->toPlainText();
    return QString();
}

// Writes a note in the shown note editor and saves it.
bool writeNote(const QString& text) {
    QDialog* editor = nullptr;
    if (!runUntil([&] { return (editor = shownDialog("note-dialog")) != nullptr; }, 10000)) return false;
    auto* field = editor->findChild<QPlainTextEdit*>(QStringLiteral("note-text"));
    auto* save = editor->findChild<QPushButton*>(QStringLiteral("note-save"));
    if (!field || !save) return false;
    QTest::keyClicks(field, text);
    QTest::mouseClick(save, Qt::LeftButton);
    return runUntil([] { return shownDialog("note-dialog") == nullptr; }, 10000);
}

TEST(NotesInHost, WriteNotesFindThePinAndGoToThePart) {
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1100, 760)))
        << window.ErrorText();
    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    const QRegularExpression loaded(QStringLiteral("^gemi_blok_B12\\.3dm · \\d+ (nesne|objects)"));
    ASSERT_TRUE(runUntil([&] { return loaded.match(statusLine(window)).hasMatch(); }))
        << statusLine(window).toStdString();
    // The guide opens by itself on a first start; the person closes it.
    ASSERT_TRUE(qv::test::closeGuide(window));
    auto* viewport = window.findChild<QWidget*>(QStringLiteral("viewport"));
    ASSERT_NE(viewport, nullptr);

    // The rail's notes button opens the panel of the whole model; the sample's notes stay on this
    // computer.
    QWidget* notesButton = nullptr;
    ASSERT_TRUE(runUntil([&] { return (notesButton = shownChild(&window, "notes")) != nullptr; }));
    QTest::mouseClick(notesButton, Qt::LeftButton);
    QDialog* panel = nullptr;
    ASSERT_TRUE(runUntil([&] { return (panel = shownDialog("notes-dialog")) != nullptr; }, 10000));
    EXPECT_TRUE(either(labelOf(panel, "notes-title"), "Notlar", "Notes"));
    EXPECT_TRUE(
        either(labelOf(panel, "notes-sync-text"), "Notlar yalnızca bu cihazda", "Notes only on this device"))
        << labelOf(panel, "notes-sync-text").toStdString();
    auto* add = shownChild<QPushButton>(panel, "notes-add");
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(either(add->text(), "Genel not ekle", "Add general note")) << add->text().toStdString();
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(writeNote(QStringLiteral("Blok B12 boya kontrolu")));
    ASSERT_TRUE(
        runUntil([&] { return either(labelOf(panel, "notes-title"), "Notlar (1)", "Notes (1)"); }, 5000))
        << labelOf(panel, "notes-title").toStdString();
    qv::test::saveScreenshot(*panel, QStringLiteral("1-panel.png"));
    QTest::mouseClick(shownChild<QToolButton>(panel, "notes-close"), Qt::LeftButton);
    ASSERT_TRUE(runUntil([] { return shownDialog("notes-dialog") == nullptr; }, 5000));

    // A note on the part in the middle of the view, from its context menu.
    const QPoint centre = viewport->rect().center();
    QTest::mouseClick(viewport, Qt::RightButton, {}, centre);
    QMenu* menu = nullptr;
    ASSERT_TRUE(runUntil(
        [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 10000));
    QAction* addNote = menu->findChild<QAction*>(QStringLiteral("context-note"));
    ASSERT_NE(addNote, nullptr);
    addNote->trigger();
    menu->close();
    ASSERT_TRUE(writeNote(QStringLiteral("Flans sizdiriyor")));

    // Its pin stands over the viewport and takes the pointer there only.
    QWidget* pins = window.findChild<QWidget*>(QStringLiteral("note-pins-slot"));
    ASSERT_NE(pins, nullptr);
    ASSERT_TRUE(runUntil([&] {
        return pins->isVisible() && !pins->testAttribute(Qt::WA_TransparentForMouseEvents) &&
               !pins->mask().isEmpty();
    })) << "no pin placed";
    const QRect pin = pins->mask().boundingRect();
    EXPECT_TRUE(pins->rect().contains(pin));
    qv::test::saveScreenshot(window, QStringLiteral("2-pin.png"));

    // A tap on the pin opens that part's one note.
    QWidget* layer = pins->childAt(QPoint(pin.center().x(), pin.top() + 8));
    ASSERT_NE(layer, nullptr);
    QTest::mouseClick(layer, Qt::LeftButton, {},
                      layer->mapFrom(pins, QPoint(pin.center().x(), pin.top() + 8)));
    ASSERT_TRUE(runUntil([&] { return (panel = shownDialog("notes-dialog")) != nullptr; }, 10000));
    EXPECT_TRUE(either(labelOf(panel, "notes-title"), "Not", "Note"));
    EXPECT_EQ(labelOf(panel, "note-text-view"), QStringLiteral("Flans sizdiriyor"));
    qv::test::saveScreenshot(*panel, QStringLiteral("3-detail.png"));
    auto* goTo = shownChild<QPushButton>(panel, "note-goto");
    ASSERT_NE(goTo, nullptr);
    QTest::mouseClick(goTo, Qt::LeftButton);
    ASSERT_TRUE(runUntil([] { return shownDialog("notes-dialog") == nullptr; }, 5000));
    // The part is selected: its card shows.
    EXPECT_TRUE(runUntil(
        [&] {
            QWidget* card = window.findChild<QWidget*>(QStringLiteral("selection-card-slot"));
            return card && card->isVisible();
        },
        10000));
    qv::test::saveScreenshot(window, QStringLiteral("4-part.png"));
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
