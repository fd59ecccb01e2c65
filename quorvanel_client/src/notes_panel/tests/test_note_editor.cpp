// The note editor on the real dialog: what it offers for local and shared books, its rules for the
// text and its result.

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <l10n/app_locale.h>
#include <QScrollArea>

#include "notes_panel_fixture.h"

namespace qv::test {
namespace {

// Drives the note editor dialog through its entry point showNoteEditor and through directly
// constructed NoteEditor objects, then checks the result each one yields. A coroutine lambda
// stores the awaited result in a nested optional: the outer optional tells whether the dialog has
// finished, and the inner one whether it was saved or dismissed. Widgets are found by their keys,
// and expected values are read from editor.current() or from the awaited result. Local-book tests
// cover the chips, the text limit, layout by window width and editing an existing note.
// Shared-book tests sync first and cover visibility chips and the assignee combo, which depend on
// the user's level and on whose note is edited. othersNote builds a question note at priority 1,
// written by another user, with the given visibility and an optional assignee.
Note othersNote(NoteVisibility visibility, const std::string& assignee = "") {
    Note note;
    note.id = std::string(32, 'a');
    note.object = kObject;
    note.kind = NoteKind::question;
    note.priority = 1;
    note.visibility = visibility;
    note.assignee = assignee;
    note.text = "Braket kaydırılacak mı?";
    note.author = "mehmet";
    note.authorName = "Mehmet";
    note.created = 1741154820;
    return note;
}

class NoteEditorLocal : public NoteBookFiles {};

TEST_F(NoteEditorLocal, SaveFollowsTheTrimmedTextAndReturnsTheChoices) {
    auto book = localBook();
    auto window = hostWindow(900);
    // The outer optional stays empty until the coroutine resumes, and the inner one is nullopt
    // when the dialog is dismissed without saving.
    std::optional<std::optional<NoteEditorResult>> result;
    auto run = [&]() -> QCoro::Task<> {
        result = co_await showNoteEditor(window.get(), *book, QStringLiteral("Boru-3"));
    };
    // run() starts the coroutine, which opens the dialog and suspends at co_await, so control
    // returns here while the editor is still open.
    run();
    NoteEditor* editor = openedEditor(window.get());
    ASSERT_NE(editor, nullptr);
    auto* save = keyed<QPushButton>(editor, "note-save");
    auto* text = keyed<QPlainTextEdit>(editor, "note-text");
    ASSERT_NE(save, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Not ekle"));
    EXPECT_EQ(keyed<QLabel>(editor, "note-subject")->text(), QStringLiteral("Boru-3"));
    EXPECT_FALSE(save->isEnabled());
    // Text made only of whitespace keeps save disabled, so the enabled state follows the trimmed
    // text.
    pasteInto(text, QStringLiteral("   \n  "));
    EXPECT_FALSE(save->isEnabled());
    QTest::keyClicks(text, QStringLiteral("x"));
    // One visible character after the whitespace is enough to enable save.
    EXPECT_TRUE(save->isEnabled());
    // A local book offers neither visibility nor assignee.
    EXPECT_EQ(keyed(editor, "note-visibility-firm"), nullptr);
    EXPECT_EQ(keyed(editor, "note-assignee"), nullptr);
    // Kind and priority chips: one selected each, the chosen one.
    EXPECT_TRUE(keyed<QPushButton>(editor, "note-kind-info")->isChecked());
    // Clicking the same chip twice must leave it selected, so a kind chip cannot be toggled off
    // into having no kind.
    click(keyed<QPushButton>(editor, "note-kind-issue"));
    click(keyed<QPushButton>(editor, "note-kind-issue"));
    EXPECT_TRUE(keyed<QPushButton>(editor, "note-kind-issue")->isChecked());
    EXPECT_FALSE(keyed<QPushButton>(editor, "note-kind-info")->isChecked());
    // Picking priority 2 must clear the default priority 0 chip.
    click(keyed<QPushButton>(editor, "note-priority-2"));
    EXPECT_FALSE(keyed<QPushButton>(editor, "note-priority-0")->isChecked());
    click(save);
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    const NoteEditorResult& r = **result;
    EXPECT_EQ(r.kind, NoteKind::issue);
    EXPECT_EQ(r.priority, 2);
    // The result carries the text as typed, leading whitespace included; trimming only decided
    // whether save was enabled, and the panel test shows the stored text trimmed later.
    EXPECT_EQ(r.text, "   \n  x");
    // A local book shows no visibility chips, yet a new note still reports firm visibility and an
    // empty assignee.
    EXPECT_EQ(r.visibility, NoteVisibility::firm);
    EXPECT_EQ(r.assignee, "");
}

TEST_F(NoteEditorLocal, CancelAndEscapeGiveNothing) {
    auto book = localBook();
    auto window = hostWindow(900);
    // way 0 dismisses with the cancel button and way 1 with Escape; both must finish the coroutine
    // with an empty inner optional even though text was typed.
    for (int way = 0; way < 2; ++way) {
        std::optional<std::optional<NoteEditorResult>> result;
        auto run = [&]() -> QCoro::Task<> {
            result = co_await showNoteEditor(window.get(), *book, QStringLiteral("P"));
        };
        run();
        NoteEditor* editor = openedEditor(window.get());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(keyed<QPlainTextEdit>(editor, "note-text"), QStringLiteral("metin"));
        if (way == 0)
            click(keyed<QPushButton>(editor, "note-cancel"));
        else
            QTest::keyClick(editor, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        EXPECT_FALSE(result->has_value()) << way;
    }
}

TEST_F(NoteEditorLocal, PastedTextStopsAtFourThousandCharacters) {
    auto book = localBook();
    auto window = hostWindow(900);
    // Built directly with std::nullopt as the note, so the editor is in new-note mode and
    // current() can be read without awaiting.
    NoteEditor editor(*book, QStringLiteral("P"), std::nullopt, window.get());
    editor.show();
    auto* text = keyed<QPlainTextEdit>(&editor, "note-text");
    QString pasted;
    // 5000 characters cycling through a to z, so the kept prefix can be told apart by its content.
    for (int i = 0; i < 5000; ++i) pasted += QChar(u'a' + i % 26);
    pasteInto(text, pasted);
    EXPECT_EQ(text->toPlainText(), pasted.left(4000));
    EXPECT_EQ(editor.current().text.size(), 4000u);
    // The paste keeps the first 4000 characters and leaves the cursor at their end.
    EXPECT_EQ(text->textCursor().position(), 4000);
    // Typed characters beyond the limit do not get in, in the middle either.
    QTextCursor middle = text->textCursor();
    // At the limit the assertions expect ZZ at positions 10 and 11, the length still 4000 and the
    // cursor just past the insert, at 12.
    middle.setPosition(10);
    text->setTextCursor(middle);
    QTest::keyClicks(text, QStringLiteral("ZZ"));
    EXPECT_EQ(text->toPlainText().size(), 4000);
    EXPECT_EQ(text->toPlainText().mid(10, 2), QStringLiteral("ZZ"));
    EXPECT_EQ(text->textCursor().position(), 12);
}

TEST_F(NoteEditorLocal, LayoutByTheWindowWidth) {
    auto book = localBook();
    struct Case {
        int width;
        bool wide;
    };
    // The cases straddle 640: 640 and above give the wide layout, 639 and below the narrow one.
    for (const Case& c : {Case{640, true}, Case{639, false}, Case{1200, true}, Case{400, false}}) {
        auto window = hostWindow(c.width);
        NoteEditor editor(*book, QStringLiteral("P"), std::nullopt, window.get());
        editor.show();
        EXPECT_EQ(editor.wide(), c.wide) << c.width;
        if (c.wide) {
            // In the wide layout the content column is 480 wide and the footer carries a cancel
            // button.
            EXPECT_EQ(keyed<QScrollArea>(&editor, "note-dialog-content")->widget()->width(), 480);
            EXPECT_NE(keyed(&editor, "note-cancel"), nullptr);
        } else {
            // The whole window, with a close button in the top bar.
            EXPECT_EQ(editor.width(), c.width);
            EXPECT_NE(keyed(&editor, "note-close"), nullptr);
            EXPECT_EQ(keyed(&editor, "note-cancel"), nullptr);
        }
    }
}

TEST_F(NoteEditorLocal, EditingStartsFromTheNote) {
    auto book = localBook();
    auto window = hostWindow(900);
    // An existing note with leads visibility and an assignee, to check that a local book passes
    // both through untouched.
    const Note note = othersNote(NoteVisibility::leads, "mehmet");
    NoteEditor editor(*book, QStringLiteral("P"), note, window.get());
    editor.show();
    // Passing a note switches the title to edit mode and preselects its kind and priority chips;
    // save is enabled at once because the text is not empty.
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Notu düzenle"));
    EXPECT_TRUE(keyed<QPushButton>(&editor, "note-kind-question")->isChecked());
    EXPECT_TRUE(keyed<QPushButton>(&editor, "note-priority-1")->isChecked());
    EXPECT_TRUE(keyed<QPushButton>(&editor, "note-save")->isEnabled());
    const NoteEditorResult r = editor.current();
    EXPECT_EQ(r.text, note.text);
    // A local book keeps the note's visibility and assignee.
    EXPECT_EQ(r.visibility, NoteVisibility::leads);
    EXPECT_EQ(r.assignee, "mehmet");
}

class NoteEditorShared : public NoteBookServer {};

TEST_F(NoteEditorShared, NewNoteOffersVisibilityAndPeople) {
    auto book = sharedBook("ayse");
    // The sync fills people(), and the combo is built from that list when the editor is
    // constructed, so the sync has to come first.
    syncNow(*book);
    ASSERT_FALSE(book->people().empty());
    auto window = hostWindow(900);
    NoteEditor editor(*book, QStringLiteral("P"), std::nullopt, window.get());
    editor.show();
    for (const char* key : {"note-visibility-firm", "note-visibility-leads", "note-visibility-private"})
        EXPECT_NE(keyed(&editor, key), nullptr) << key;
    EXPECT_TRUE(keyed<QPushButton>(&editor, "note-visibility-firm")->isChecked());
    auto* people = keyed<QComboBox>(&editor, "note-assignee");
    ASSERT_NE(people, nullptr);
    // One entry per person, plus a leading nobody entry whose item data is an empty string.
    ASSERT_EQ(people->count(), int(book->people().size()) + 1);
    EXPECT_EQ(people->itemText(0), QStringLiteral("Kimse"));
    EXPECT_EQ(people->itemData(0).toString(), QString());
    for (std::size_t i = 0; i < book->people().size(); ++i) {
        EXPECT_EQ(people->itemData(int(i) + 1).toString().toStdString(), book->people()[i].username);
        // Item data holds the username and item text the display name from nameOf, in the order of
        // people().
        EXPECT_EQ(people->itemText(int(i) + 1).toStdString(), book->nameOf(book->people()[i].username));
    }
    const int lale = people->findData(QStringLiteral("lale"));
    ASSERT_GT(lale, 0);
    people->setCurrentIndex(lale);
    // setCurrentIndex does not emit activated, so the test emits it itself, as a user's pick
    // would, to reach the code that records the assignee.
    emit people->activated(lale);
    click(keyed<QPushButton>(&editor, "note-visibility-private"));
    const NoteEditorResult r = editor.current();
    EXPECT_EQ(r.assignee, "lale");
    EXPECT_EQ(r.visibility, NoteVisibility::private_);
}

TEST_F(NoteEditorShared, LongChipLabelsWrapWholeInBothLanguagesAndWidths) {
    auto book = sharedBook("ayse");
    // The language is global state, so after both languages and both layouts the test sets Turkish
    // back for the tests that expect Turkish text.
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::tr}) {
        AppLocale::instance().setLanguage(language);
        for (const int width : {1200, 400}) {
            SCOPED_TRACE(width);
            auto window = hostWindow(width);
            NoteEditor editor(*book, QStringLiteral("P"), std::nullopt, window.get());
            editor.show();
            // processEvents lets pending layout requests settle before any geometry is read.
            QCoreApplication::processEvents();
            QWidget* content = keyed<QScrollArea>(&editor, "note-dialog-content")->widget();
            for (QPushButton* chip : content->findChildren<QPushButton*>()) {
                // Only buttons with the chip property set are measured.
                if (!chip->property("chip").toBool()) continue;
                SCOPED_TRACE(chip->text().toStdString());
                // Never narrower than its label ("Informatio", "Nonconform" were cut), never past the edge.
                EXPECT_GE(chip->width(), chip->sizeHint().width());
                // Maps the chip's right edge into content coordinates and requires it to lie
                // within the content width.
                EXPECT_LE(chip->mapTo(content, QPoint(chip->width(), 0)).x(), content->width());
            }
        }
    }
    AppLocale::instance().setLanguage(AppLanguage::tr);
}

TEST_F(NoteEditorShared, SomebodyElsesNoteOffersNoPrivateChoice) {
    // Raises the user to lead level on the server before the book is opened, so her book holds
    // that level once synced.
    notesService.setLevel("DEMO", "lale", "lead");
    auto book = sharedBook("lale");
    syncNow(*book);
    auto window = hostWindow(900);
    // A private note of somebody else: no chip selected, and saving keeps private.
    NoteEditor editor(*book, QStringLiteral("P"), othersNote(NoteVisibility::private_), window.get());
    editor.show();
    // The private chip is absent for another author's note, yet current() reports the note's own
    // private visibility until another chip is clicked.
    EXPECT_EQ(keyed(&editor, "note-visibility-private"), nullptr);
    EXPECT_FALSE(keyed<QPushButton>(&editor, "note-visibility-firm")->isChecked());
    EXPECT_FALSE(keyed<QPushButton>(&editor, "note-visibility-leads")->isChecked());
    EXPECT_EQ(editor.current().visibility, NoteVisibility::private_);
    click(keyed<QPushButton>(&editor, "note-visibility-leads"));
    EXPECT_EQ(editor.current().visibility, NoteVisibility::leads);
}

TEST_F(NoteEditorShared, AnAssigneeOutsideThePeopleShowsNobodyAndStays) {
    notesService.setLevel("DEMO", "lale", "lead");
    auto book = sharedBook("lale");
    syncNow(*book);
    auto window = hostWindow(900);
    // The assignee is not in people(): the combo falls back to index 0 while current() keeps the
    // original assignee, so saving does not clear it.
    NoteEditor editor(*book, QStringLiteral("P"), othersNote(NoteVisibility::firm, "gitti"), window.get());
    editor.show();
    auto* people = keyed<QComboBox>(&editor, "note-assignee");
    ASSERT_NE(people, nullptr);
    EXPECT_EQ(people->currentIndex(), 0);
    EXPECT_EQ(people->currentText(), QStringLiteral("Kimse"));
    EXPECT_EQ(editor.current().assignee, "gitti");
}

TEST_F(NoteEditorShared, WritersCannotReassignOthersNotes) {
    auto book = sharedBook("ayse");
    syncNow(*book);
    auto window = hostWindow(900);
    // A writer editing another author's note gets no assignee combo, and the existing assignee
    // passes through unchanged.
    NoteEditor editor(*book, QStringLiteral("P"), othersNote(NoteVisibility::firm, "lale"), window.get());
    editor.show();
    EXPECT_EQ(keyed(&editor, "note-assignee"), nullptr);
    EXPECT_EQ(editor.current().assignee, "lale");
}

}  // namespace
}  // namespace qv::test
