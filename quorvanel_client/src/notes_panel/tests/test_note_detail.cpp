// The detail view of one note inside the real panel: status buttons by rights, replies, history,
// and the edit, assign and delete flows.

#include <QLabel>
#include <QMenu>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QToolButton>

#include <elided_text/wrapping_text.h>

#include <QFontMetrics>
#include <QScrollArea>
#include <QTextDocument>

#include "notes_panel_fixture.h"

namespace qv::test {
namespace {

// The only object that oneLabel gives a label; every test creates its notes on it.
const std::string kPart = "22222222-0000-4000-8000-000000000001";

// A PartLabel that names kPart and returns nullopt for any other object, so only notes on kPart
// get a target label.
PartLabel oneLabel() {
    return [](const std::string& object) -> std::optional<QString> {
        if (object == kPart) return QStringLiteral("Braket B-12");
        return std::nullopt;
    };
}

QString labelText(QWidget* panel, const char* key) {
    if (auto* label = shownKeyed<QLabel>(panel, key)) return label->text();
    // Texts users wrote are wrapping text views.
    if (auto* text = shownKeyed<WrappingText>(panel, key)) return text->text();
    return QStringLiteral("<none>");
}

// Collects which of the four status and navigation buttons are shown, so a test compares the whole
// set and catches a button that should be hidden as well as one that is missing.
std::set<std::string> shownButtons(QWidget* panel) {
    std::set<std::string> keys;
    for (const char* key : {"note-done", "note-approve", "note-reopen", "note-goto"})
        if (shownKeyed(panel, key)) keys.insert(key);
    return keys;
}

// Triggers a menu item of the panel's "more" button by its key; false when it is not offered.
bool triggerMenu(NotesPanel& panel, const char* key) {
    // Only membership in the menu is checked, by object name; whether the action is enabled or
    // visible is not looked at.
    auto* more = keyed<QToolButton>(&panel, "note-more");
    for (QAction* action : more->menu()->actions())
        if (action->objectName() == QLatin1String(key)) {
            // Triggering the action runs its handler without opening the menu, so no popup is
            // shown.
            action->trigger();
            return true;
        }
    return false;
}

// Like openedEditor but for any dialog type and key: waits up to five seconds for a visible child
// of parent with that object name and returns the last visible match found, or null.
template <typename T>
T* openedDialog(QWidget* parent, const char* key) {
    T* found = nullptr;
    waitFor([&] {
        for (T* d : parent->findChildren<T*>(QString::fromLatin1(key)))
            if (d->isVisible()) found = d;
        return found != nullptr;
    });
    return found;
}

// Uses the NoteBookFiles fixture; its localBook() makes the book these tests drive.
class NoteDetailLocal : public NoteBookFiles {};

TEST_F(NoteDetailLocal, StatusButtonsFollowTheStatus) {
    auto book = localBook();
    // The empty argument is the assignee, so the detail opens unassigned.
    const std::string id = book->create(kPart, NoteKind::issue, 2, NoteVisibility::firm, "", "Çatlak");
    auto window = hostWindow(900);
    // Passing the note id opens the panel on that note's detail, which is why openId() equals id
    // until the user goes back.
    NotesPanel panel(*book, std::nullopt, id, oneLabel(), window.get());
    panel.show();
    EXPECT_EQ(labelText(&panel, "notes-title"), QStringLiteral("Not"));
    EXPECT_EQ(labelText(&panel, "note-target"), QStringLiteral("Braket B-12"));
    EXPECT_EQ(labelText(&panel, "note-assignee-line"), QStringLiteral("Atanmadı"));
    // An open note offers done and approve, but not reopen.
    EXPECT_EQ(shownButtons(&panel), (std::set<std::string>{"note-done", "note-approve", "note-goto"}));
    // The button kinds: "Yapıldı" tonal, "Onayla" filled, the others outlined (no kind).
    EXPECT_EQ(shownKeyed<QPushButton>(&panel, "note-done")->property("buttonStyle").toString(),
              QStringLiteral("tonal"));
    EXPECT_EQ(shownKeyed<QPushButton>(&panel, "note-approve")->property("buttonStyle").toString(),
              QStringLiteral("filled"));
    EXPECT_FALSE(shownKeyed<QPushButton>(&panel, "note-goto")->property("buttonStyle").isValid());
    // The click changes the book at once: the status is checked right after with no wait.
    click(shownKeyed<QPushButton>(&panel, "note-done"));
    EXPECT_EQ(book->byId(id)->status, NoteStatus::done);
    // After done, the done button gives way to reopen while approve stays.
    EXPECT_EQ(shownButtons(&panel), (std::set<std::string>{"note-approve", "note-reopen", "note-goto"}));
    EXPECT_EQ(shownKeyed<NoteSteps>(&panel, "note-steps")->status(), NoteStatus::done);
    click(shownKeyed<QPushButton>(&panel, "note-approve"));
    EXPECT_EQ(book->byId(id)->status, NoteStatus::approved);
    // A lead may take an approved note back to done or open.
    EXPECT_EQ(shownButtons(&panel), (std::set<std::string>{"note-done", "note-reopen", "note-goto"}));
    // Reopen takes the approved note straight back to open.
    click(shownKeyed<QPushButton>(&panel, "note-reopen"));
    EXPECT_EQ(book->byId(id)->status, NoteStatus::open);
    // The history grew by the three changes; its last line has no line below its dot.
    auto* history = shownKeyed<QToolButton>(&panel, "note-history");
    // The count includes the creation event, so three status changes give 4.
    EXPECT_EQ(history->text(), QStringLiteral("Geçmiş (4)"));
    // The history lines stay hidden until the history button is clicked.
    EXPECT_FALSE(shownKeyed(&panel, "note-history-lines"));
    click(history);
    ASSERT_NE(shownKeyed(&panel, "note-history-lines"), nullptr);
    // Texts are gathered in findChildren order, and the expected list runs oldest first.
    QStringList lines;
    for (QLabel* l :
         shownKeyed(&panel, "note-history-lines")->findChildren<QLabel*>(QStringLiteral("note-history-text")))
        lines << l->text();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Ben: notu yazdı"), QStringLiteral("Ben: \"yapıldı\" dedi"),
                                  QStringLiteral("Ben: onayladı"), QStringLiteral("Ben: yeniden açtı")}));
    EXPECT_EQ(shownKeyed(&panel, "note-history-lines")
                  ->findChildren<QWidget*>(QStringLiteral("note-history-last"))
                  .size(),
              1);
}

TEST_F(NoteDetailLocal, RepliesOfSpacesAddNothingAndTheFieldKeepsItsTextBetweenNotes) {
    auto book = localBook();
    const std::string first = book->create(kPart, NoteKind::info, 0, NoteVisibility::firm, "", "Bir");
    // Makes the second note later than the first; tile 0 opens the second note further down, so
    // the list puts the later note first.
    clockValue += 5;
    const std::string second = book->create(kPart, NoteKind::info, 0, NoteVisibility::firm, "", "İki");
    auto window = hostWindow(900);
    NotesPanel panel(*book, std::nullopt, first, oneLabel(), window.get());
    panel.show();
    EXPECT_EQ(labelText(&panel, "note-replies"), QStringLiteral("Yanıt yok"));
    QPlainTextEdit* reply = panel.replyField();
    // The empty reply field is one line high and grows by a line per line of text, up to four.
    const int line = reply->fontMetrics().lineSpacing();
    // Heights are read right after each paste with no event processing, so the field must resize
    // as its text changes.
    const int oneLine = reply->height();
    pasteInto(reply, QStringLiteral("bir\niki\nüç"));
    // Three lines of text: one line's height plus two more line spacings.
    EXPECT_EQ(reply->height(), oneLine + 2 * line);
    pasteInto(reply, QStringLiteral("\n4\n5\n6"));
    // The second paste goes at the cursor and makes six lines, but growth stops at four, so only
    // three extra spacings.
    EXPECT_EQ(reply->height(), oneLine + 3 * line);
    reply->clear();
    EXPECT_EQ(reply->height(), oneLine);
    // Spaces are typed key by key so that send sees a field holding only white space.
    QTest::keyClicks(reply, QStringLiteral("    "));
    click(keyed<QToolButton>(&panel, "note-reply-send"));
    // The field is emptied even though no reply was added.
    EXPECT_TRUE(reply->toPlainText().isEmpty());
    EXPECT_TRUE(book->byId(first)->comments.empty());
    // Each reply is pasted and sent in turn; the first has spaces on both ends.
    for (const char* t : {"  tamam ", "bakıyorum", "bitti"}) {
        pasteInto(reply, QString::fromUtf8(t));
        click(keyed<QToolButton>(&panel, "note-reply-send"));
    }
    ASSERT_EQ(book->byId(first)->comments.size(), 3u);
    // Surrounding spaces are trimmed: "  tamam " is stored as "tamam".
    EXPECT_EQ(book->byId(first)->comments[0].text, "tamam");
    EXPECT_EQ(labelText(&panel, "note-replies"), QStringLiteral("Yanıtlar (3)"));
    // Own replies (the local user is "") sit on the right.
    EXPECT_EQ(
        shownKeyed(&panel, "note-detail")->findChildren<QWidget*>(QStringLiteral("note-bubble-own")).size(),
        3);
    // The reply field keeps a draft while the user moves to another note and back.
    QTest::keyClicks(reply, QStringLiteral("taslak"));
    // Back closes the detail, so openId() becomes empty.
    click(keyed<QToolButton>(&panel, "note-back"));
    EXPECT_FALSE(panel.openId().has_value());
    clickTile(panel, 0);
    EXPECT_EQ(panel.openId(), second);
    EXPECT_EQ(panel.replyField()->toPlainText(), QStringLiteral("taslak"));
    // The reply limit holds for pasted text.
    panel.replyField()->clear();
    pasteInto(panel.replyField(), QString(2500, QLatin1Char('r')));
    // A 2500-character paste is cut to 2000.
    EXPECT_EQ(panel.replyField()->toPlainText().size(), 2000);
}

TEST_F(NoteDetailLocal, DeleteAsksFirstAndVazgecKeepsTheNote) {
    auto book = localBook();
    const std::string id = book->create(kPart, NoteKind::task, 1, NoteVisibility::firm, "", "Boya");
    auto window = hostWindow(900);
    NotesPanel panel(*book, std::nullopt, id, oneLabel(), window.get());
    panel.show();
    ASSERT_TRUE(triggerMenu(panel, "note-delete"));
    // QPointer turns null if the dialog deletes itself on close, so the later wait can test !box
    // without touching a freed object.
    QPointer<QDialog> box = openedDialog<QDialog>(&panel, "note-delete-dialog");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(keyed<QLabel>(box, "confirm-text")->text(),
              QStringLiteral("Not, yanıtları ve geçmişiyle birlikte herkesten silinir."));
    // "Vazgeç" first, then the filled "Sil".
    EXPECT_LT(keyed<QPushButton>(box, "note-delete-no")->x(), keyed<QPushButton>(box, "note-delete-yes")->x());
    EXPECT_EQ(keyed<QPushButton>(box, "note-delete-yes")->property("buttonStyle").toString(),
              QStringLiteral("filled"));
    click(keyed<QPushButton>(box, "note-delete-no"));
    // Closing may hide or delete the dialog; either ends the wait.
    ASSERT_TRUE(waitFor([&] { return !box || !box->isVisible(); }));
    // One more pass lets work queued by the close run before the book is checked.
    QCoreApplication::processEvents();
    // Cancelling leaves the note in the book and the detail still open on it.
    EXPECT_TRUE(book->byId(id).has_value());
    EXPECT_EQ(panel.openId(), id);
    ASSERT_TRUE(triggerMenu(panel, "note-delete"));
    // The dialog is looked up afresh; the old pointer may already be null.
    box = openedDialog<QDialog>(&panel, "note-delete-dialog");
    ASSERT_NE(box, nullptr);
    click(keyed<QPushButton>(box, "note-delete-yes"));
    // Deletion is awaited rather than checked at once, since confirming may finish after the click
    // returns.
    ASSERT_TRUE(waitFor([&] { return !book->byId(id).has_value(); }));
    // With the note gone, the panel leaves the detail.
    EXPECT_FALSE(panel.openId().has_value());
}

TEST_F(NoteDetailLocal, EditChangesOnlyWhatTheEditorReturns) {
    auto book = localBook();
    const std::string id = book->create(kPart, NoteKind::info, 0, NoteVisibility::firm, "", "Eski metin");
    auto window = hostWindow(900);
    NotesPanel panel(*book, std::nullopt, id, oneLabel(), window.get());
    panel.show();
    ASSERT_TRUE(triggerMenu(panel, "note-edit"));
    // openedEditor also searches top-level windows, in case the editor is not a child of the
    // panel's window.
    NoteEditor* editor = openedEditor(&panel);
    ASSERT_NE(editor, nullptr);
    // The subject line shows the part's label from oneLabel.
    EXPECT_EQ(keyed<QLabel>(editor, "note-subject")->text(), QStringLiteral("Braket B-12"));
    auto* field = keyed<QPlainTextEdit>(editor, "note-text");
    // Selecting all before typing makes the typed text replace the old one.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Yeni metin"));
    // The kind changes to task in the same save as the text.
    click(keyed<QPushButton>(editor, "note-kind-task"));
    click(keyed<QPushButton>(editor, "note-save"));
    // Saving is awaited because the editor's result may reach the book after the click returns.
    ASSERT_TRUE(waitFor([&] { return book->byId(id)->text == "Yeni metin"; }));
    EXPECT_EQ(book->byId(id)->kind, NoteKind::task);
    EXPECT_EQ(labelText(&panel, "note-text-view"), QStringLiteral("Yeni metin"));
    // Cancelling changes nothing.
    const std::size_t events = book->byId(id)->history.size();
    ASSERT_TRUE(triggerMenu(panel, "note-edit"));
    editor = openedEditor(&panel);
    ASSERT_NE(editor, nullptr);
    // reject() is the dialog's cancel path, the same result as closing it without saving.
    editor->reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(book->byId(id)->history.size(), events);
}

TEST_F(NoteDetailLocal, WhatUsersWroteShowsAsPlainText) {
    auto book = localBook();
    // Bold, a link and an image: stored as the note text and as a reply, all must show as literal
    // characters.
    const std::string markup = "<b>kalın</b> <a href=\"https://example.com\">bağ</a> <img src=x>";
    const std::string id = book->create(kPart, NoteKind::info, 0, NoteVisibility::firm, "", markup);
    // The same markup is added as a reply so the reply bubble is checked too.
    book->comment(*book->byId(id), markup);
    auto window = hostWindow(900);
    NotesPanel panel(*book, std::nullopt, id, oneLabel(), window.get());
    panel.show();
    for (const char* key : {"note-by", "note-target"}) {
        auto* label = shownKeyed<QLabel>(&panel, key);
        ASSERT_NE(label, nullptr) << key;
        // Plain text format keeps QLabel from taking the text as rich text, and external links
        // stay closed.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << key;
        EXPECT_FALSE(label->openExternalLinks()) << key;
    }
    // The note and its replies are plain text views: the markup reads back as typed.
    for (const char* key : {"note-text-view", "note-bubble-text"}) {
        auto* view = shownKeyed<WrappingText>(&panel, key);
        ASSERT_NE(view, nullptr) << key;
        EXPECT_FALSE(view->acceptRichText()) << key;
        EXPECT_EQ(view->text().toStdString(), markup) << key;
        // The document's HTML holds escaped angle brackets, which is only so when the text was set
        // as plain text.
        EXPECT_TRUE(view->document()->toHtml().contains(QStringLiteral("&lt;b&gt;"))) << key;
    }
    // Tool tips of names are escaped, so the markup is shown, not read.
    EXPECT_TRUE(plainToolTip(QString::fromStdString(markup)).contains(QStringLiteral("&lt;b&gt;")));
}

TEST_F(NoteDetailLocal, ALongWordBreaksInsideTheCardAndTheStepsStayInSight) {
    auto book = localBook();
    // A path with no spaces and wider than the card, so wrapping has to break inside the word.
    const std::string path =
        "\\\\tersane-sunucu\\projeler\\2026\\gemi_B12\\modeller\\revizyonlar\\"
        "blok_B12_iskele_borda_boyuna_perde_takviyesi_son_hali_onayli.3dm";
    const std::string id = book->create(kPart, NoteKind::info, 0, NoteVisibility::firm, "", "Dosya: " + path);
    book->comment(*book->byId(id), path);
    // Checked at a wide and a narrow window; SCOPED_TRACE tags any failure with its width.
    for (const int width : {900, 420}) {
        SCOPED_TRACE(width);
        auto window = hostWindow(width);
        NotesPanel panel(*book, std::nullopt, id, oneLabel(), window.get());
        panel.show();
        QCoreApplication::processEvents();
        // A second pass handles events the first one posted, such as layout updates, before sizes
        // are measured.
        QCoreApplication::processEvents();
        auto* detail = shownKeyed<QScrollArea>(&panel, "note-detail");
        ASSERT_NE(detail, nullptr);
        // Nothing is wider than the visible area: no sideways overflow of the card or the steps.
        EXPECT_LE(detail->widget()->width(), detail->viewport()->width());
        for (const char* key : {"note-text-view", "note-bubble-text", "note-steps"}) {
            QWidget* shown = shownKeyed(&panel, key);
            ASSERT_NE(shown, nullptr) << key;
            // Maps each widget's right edge into the scrolled widget's coordinates and compares it
            // with the viewport's width.
            EXPECT_LE(shown->mapTo(detail->widget(), QPoint(shown->width(), 0)).x(), detail->viewport()->width())
                << key;
        }
        auto* text = shownKeyed<WrappingText>(&panel, "note-text-view");
        // At least two lines high, so the long text wrapped instead of staying on one line.
        EXPECT_GE(text->height(), 2 * QFontMetrics(text->font()).lineSpacing());
    }
}

// Uses the NoteBookServer fixture, whose books sync through notesService.
class NoteDetailShared : public NoteBookServer {};

TEST_F(NoteDetailShared, WritersMoveOthersNotesOnlyForward) {
    // The creating book uses otherFolder; the viewing book opens with the default folder and gets
    // the note only through sync.
    auto mehmet = sharedBook("mehmet", otherFolder);
    const std::string id =
        mehmet->create(kPart, NoteKind::issue, 0, NoteVisibility::firm, "", "Kaynak hatası");
    waitIdle(*mehmet);
    // The creator's book settles and syncs so the server holds the note before the viewing book
    // syncs.
    syncNow(*mehmet);
    auto ayse = sharedBook("ayse");
    syncNow(*ayse);
    auto window = hostWindow(900);
    NotesPanel panel(*ayse, std::nullopt, id, oneLabel(), window.get());
    panel.show();
    waitIdle(*ayse);
    // A writer who does not own the note sees done and goto, but not approve.
    EXPECT_EQ(shownButtons(&panel), (std::set<std::string>{"note-done", "note-goto"}));
    // Not hers: no edit, assign or delete, so no menu at all.
    EXPECT_FALSE(keyed(&panel, "note-more")->isVisibleTo(&panel));
    click(shownKeyed<QPushButton>(&panel, "note-done"));
    EXPECT_EQ(ayse->byId(id)->status, NoteStatus::done);
    // The change waits to be sent.
    EXPECT_EQ(shownButtons(&panel), (std::set<std::string>{"note-goto"}));
    // Replies stay open while the status change is pending.
    EXPECT_TRUE(keyed(&panel, "note-reply-bar")->isVisibleTo(&panel));
}

TEST_F(NoteDetailShared, AssignOffersNobodyAndThePeople) {
    // Makes this user a lead on the server before her book is made, so she may assign.
    notesService.setLevel("DEMO", "lale", "lead");
    auto lale = sharedBook("lale");
    // Created with an assignee already set, so the first choice repeats it.
    const std::string id = lale->create(kPart, NoteKind::task, 0, NoteVisibility::firm, "mehmet", "Sök");
    waitIdle(*lale);
    syncNow(*lale);
    // people() is filled by the sync; the dialog offers one option per person.
    ASSERT_FALSE(lale->people().empty());
    auto window = hostWindow(900);
    NotesPanel panel(*lale, std::nullopt, id, oneLabel(), window.get());
    panel.show();
    waitIdle(*lale);
    EXPECT_EQ(labelText(&panel, "note-assignee-line"),
              QStringLiteral("Atanan: ") + QString::fromStdString(lale->nameOf("mehmet")));
    // Request count before any choice, to show later that picking the same assignee sends nothing.
    const std::size_t sent = syncRequests().size();
    // Opens the assign dialog, checks that it offers nobody (the bare "note-assign-" key) and
    // every person, that the check mark sits on the current assignee's option, then clicks the
    // given option and waits for the dialog to hide.
    const auto chooseIn = [&](const char* option) {
        ASSERT_TRUE(triggerMenu(panel, "note-assign"));
        auto* dialog = openedDialog<QDialog>(&panel, "note-assign-dialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_NE(keyed(dialog, "note-assign-"), nullptr);
        for (const NoteBook::Person& p : lale->people())
            EXPECT_NE(keyed(dialog, ("note-assign-" + p.username).c_str()), nullptr) << p.username;
        // The current assignee carries the check mark.
        auto* current = keyed(dialog, "note-assign-current");
        ASSERT_NE(current, nullptr);
        // The check mark is a child of the current option, so its parent's name ends in the
        // assignee's user name.
        EXPECT_EQ(current->parentWidget()->objectName().toStdString(),
                  "note-assign-" + lale->byId(id)->assignee);
        click(keyed<QPushButton>(dialog, option));
        ASSERT_TRUE(waitFor([&] { return !dialog->isVisible(); }));
        QCoreApplication::processEvents();
    };
    // The same assignee again: nothing changes, nothing is sent.
    chooseIn("note-assign-mehmet");
    EXPECT_EQ(lale->byId(id)->assignee, "mehmet");
    // An empty outbox means no change was queued.
    EXPECT_TRUE(lale->outbox().empty());
    waitIdle(*lale);
    // No new sync request went out either.
    EXPECT_EQ(syncRequests().size(), sent);
    // "Kimse" removes the assignment.
    chooseIn("note-assign-");
    EXPECT_EQ(lale->byId(id)->assignee, "");
    // With no assignee the line falls back to the unassigned text.
    EXPECT_EQ(labelText(&panel, "note-assignee-line"), QStringLiteral("Atanmadı"));
}

TEST_F(NoteDetailShared, EditKeepsTheAssignmentAColleagueMadeWhileTheEditorWasOpen) {
    auto ayse = sharedBook("ayse");
    const std::string id = ayse->create(kPart, NoteKind::task, 0, NoteVisibility::firm, "", "Sök");
    waitIdle(*ayse);
    syncNow(*ayse);
    auto window = hostWindow(900);
    NotesPanel panel(*ayse, std::nullopt, id, oneLabel(), window.get());
    panel.show();
    waitIdle(*ayse);
    // The editor opens and takes the note's values before the assignment below is made.
    ASSERT_TRUE(triggerMenu(panel, "note-edit"));
    NoteEditor* editor = openedEditor(&panel);
    ASSERT_NE(editor, nullptr);

    // While the editor is open, a lead on another computer assigns the note, and Ayşe's book syncs.
    notesService.setLevel("DEMO", "lale", "lead");
    // A lead's book in otherFolder makes the assignment and syncs it to the server.
    auto lale = sharedBook("lale", otherFolder);
    syncNow(*lale);
    ASSERT_TRUE(lale->byId(id).has_value());
    lale->assign(*lale->byId(id), "mehmet");
    waitIdle(*lale);
    syncNow(*lale);
    syncNow(*ayse);
    // The editing book now holds the new assignee, while the open editor was filled before it.
    ASSERT_EQ(ayse->byId(id)->assignee, "mehmet");

    // Ayşe changes only the text; the editor still holds the assignee the note had when it opened.
    auto* field = keyed<QPlainTextEdit>(editor, "note-text");
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Sok ve yenile"));
    click(keyed<QPushButton>(editor, "note-save"));
    ASSERT_TRUE(waitFor([&] { return ayse->byId(id)->text == "Sok ve yenile"; }));
    waitIdle(*ayse);
    syncNow(*ayse);

    // Only the edit was sent; the colleague's assignment stands on the server and in the book.
    int ayseEdits = 0;
    for (const ordered_json& body : syncRequests()) {
        if (body["user"] != "ayse") continue;
        for (const ordered_json& op : body["ops"]) {
            EXPECT_NE(op["op"], "assign") << op.dump();
            ayseEdits += op["op"] == "edit" ? 1 : 0;
        }
    }
    EXPECT_EQ(ayseEdits, 1);
    // The server copy holds both the colleague's assignee and the new text.
    const ordered_json onServer = notesService.notes(kModel)[id];
    EXPECT_EQ(onServer["assignee"], "mehmet");
    EXPECT_EQ(onServer["text"], "Sok ve yenile");
    EXPECT_EQ(ayse->byId(id)->assignee, "mehmet");
    // The panel shows the kept assignee by the name the book gives for that user.
    EXPECT_EQ(labelText(&panel, "note-assignee-line"),
              QStringLiteral("Atanan: ") + QString::fromStdString(ayse->nameOf("mehmet")));
}

}  // namespace
}  // namespace qv::test
