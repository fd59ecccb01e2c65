// The notes panel's list on the real dialog, with local books and shared books synced with the
// company test server.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include <l10n/app_locale.h>

#include "notes_panel_fixture.h"

namespace qv::test {
namespace {

// Checks the notes panel's filter chips and their counts, title, sync line, search, part scope,
// open-note view and layout by width, on local books and on books synced with the test server.
// Each panel is built from a NoteBook, an optional part scope, an optional id of a note to open
// and a PartLabel callback. The panel follows changes to the book, as the tests that remove or
// drop a note while it is open show. The three ids name parts of the model; labels() names them
// and yields nullopt for any other object, which the panel shows as a part missing from the model.
// NotesPanelLocal::add bumps the fixture clock before each create, so successive notes do not
// share a timestamp and the book's newest-first order is fixed.
const std::string kPipe = "11111111-0000-4000-8000-000000000001";
const std::string kDoor = "11111111-0000-4000-8000-000000000002";
const std::string kDeck = "11111111-0000-4000-8000-000000000003";

// Known ids map to their labels; any other id, the empty one for general notes included, yields
// nullopt.
PartLabel labels() {
    return [](const std::string& object) -> std::optional<QString> {
        if (object == kPipe) return QStringLiteral("Boru-3");
        if (object == kDoor) return QStringLiteral("Kapı");
        if (object == kDeck) return QStringLiteral("Güverte");
        return std::nullopt;
    };
}

QString text(QWidget* panel, const char* key) {
    auto* label = shownKeyed<QLabel>(panel, key);
    return label ? label->text() : QStringLiteral("<none>");
}

std::vector<std::string> idsOf(const std::vector<Note>& notes) {
    std::vector<std::string> ids;
    for (const Note& n : notes) ids.push_back(n.id);
    return ids;
}

class NotesPanelLocal : public NoteBookFiles {
protected:
    // Every note added here is an unassigned firm info note at priority 0; the returned id is the
    // one the book assigned.
    std::string add(NoteBook& book, const std::string& object, const std::string& text) {
        ++clockValue;
        return book.create(object, NoteKind::info, 0, NoteVisibility::firm, "", text);
    }
};

TEST_F(NotesPanelLocal, LocalBookShowsThreeChipsAndTheLocalSyncLine) {
    auto book = localBook();
    add(*book, kPipe, "Sızıntı var");
    const std::string done = add(*book, kDoor, "Menteşe");
    // Marking one of the two notes done gives the done chip a count of 1 while the all chip counts
    // 2.
    book->setStatus(*book->byId(done), NoteStatus::done);
    auto window = hostWindow(900);
    NotesPanel panel(*book, std::nullopt, std::nullopt, labels(), window.get());
    panel.show();
    // A local book shows only the all, open and done chips; the assigned, mine and fresh chips
    // stay hidden.
    for (const char* key : {"notes-filter-all", "notes-filter-open", "notes-filter-done"})
        EXPECT_TRUE(keyed<QPushButton>(&panel, key)->isVisibleTo(&panel)) << key;
    for (const char* key : {"notes-filter-assigned", "notes-filter-mine", "notes-filter-fresh"})
        EXPECT_FALSE(keyed<QPushButton>(&panel, key)->isVisibleTo(&panel)) << key;
    EXPECT_EQ(keyed<QPushButton>(&panel, "notes-filter-all")->text(), QStringLiteral("Hepsi 2"));
    EXPECT_EQ(keyed<QPushButton>(&panel, "notes-filter-done")->text(), QStringLiteral("Onay bekleyen 1"));
    EXPECT_TRUE(keyed<QPushButton>(&panel, "notes-filter-all")->isChecked());
    // A local book has no refresh button, and none of its tiles is marked fresh.
    EXPECT_FALSE(keyed<QToolButton>(&panel, "notes-refresh")->isVisibleTo(&panel));
    EXPECT_EQ(text(&panel, "notes-sync-text"), QStringLiteral("Notlar yalnızca bu cihazda"));
    for (const NoteTileData& tile : panel.list()->tiles()) EXPECT_FALSE(tile.fresh);
    EXPECT_EQ(text(&panel, "notes-title"), QStringLiteral("Notlar (2)"));
}

TEST_F(NotesPanelLocal, ApprovedNotesComeLastAndFaded) {
    auto book = localBook();
    std::vector<std::string> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(add(*book, kPipe, "not " + std::to_string(i)));
    // Newest first in the book: ids[4] … ids[0]; approve two in the middle of that order.
    book->setStatus(*book->byId(ids[3]), NoteStatus::approved);
    book->setStatus(*book->byId(ids[1]), NoteStatus::approved);
    auto window = hostWindow(900);
    NotesPanel panel(*book, std::nullopt, std::nullopt, labels(), window.get());
    panel.show();
    // The scope lists open notes newest first (4, 2, 0), then the approved ones in the same order
    // (3, 1).
    EXPECT_EQ(idsOf(panel.scopeNotes()), (std::vector<std::string>{ids[4], ids[2], ids[0], ids[3], ids[1]}));
    const auto& tiles = panel.list()->tiles();
    ASSERT_EQ(tiles.size(), 5u);
    for (std::size_t i = 0; i < tiles.size(); ++i)
        EXPECT_DOUBLE_EQ(NoteTileList::opacityOf(tiles[i]), i < 3 ? 1.0 : 0.62) << i;
    EXPECT_EQ(tiles[3].accent, QRgb(0xA5D6A7));
    EXPECT_EQ(text(&panel, "notes-title"), QStringLiteral("Notlar (5)"));
    // A filter that nothing passes: the message, and the title still counts the scope.
    panel.setFilter(NoteFilter::done);
    EXPECT_FALSE(panel.list()->isVisibleTo(&panel));
    EXPECT_EQ(text(&panel, "notes-empty"), QStringLiteral("Bu süzgece uyan not yok."));
    EXPECT_EQ(text(&panel, "notes-title"), QStringLiteral("Notlar (5)"));
    // Clicking the open chip sets the filter and brings back the three notes that are not
    // approved.
    click(keyed<QPushButton>(&panel, "notes-filter-open"));
    EXPECT_EQ(panel.filter(), NoteFilter::open);
    EXPECT_EQ(panel.list()->tiles().size(), 3u);
}

TEST_F(NotesPanelLocal, SearchIsLanguageNeutralAndLeavesTheCounts) {
    auto book = localBook();
    const std::string onPipe = add(*book, kPipe, "Sızıntı");
    const std::string commented = add(*book, kDeck, "Kaynak dikişi");
    book->comment(*book->byId(commented), "Boru kaçağı olabilir");
    const std::string onDoor = add(*book, kDoor, "Menteşe gevşek");
    auto window = hostWindow(900);
    NotesPanel panel(*book, std::nullopt, std::nullopt, labels(), window.get());
    panel.show();
    auto* search = keyed<QLineEdit>(&panel, "notes-search");
    ASSERT_NE(search, nullptr);
    // The uppercase query matches case-insensitively: the pipe note by its part label and the deck
    // note by its comment text, newest first.
    search->setText(QStringLiteral("BORU"));
    EXPECT_EQ(idsOf(panel.shownNotes()), (std::vector<std::string>{commented, onPipe}));
    // Search narrows the shown notes, but the chip counts still cover all three.
    EXPECT_EQ(keyed<QPushButton>(&panel, "notes-filter-all")->text(), QStringLiteral("Hepsi 3"));
    // "KAPI" lowers to "kapi" (dotted i), which the part "Kapı" does not hold.
    search->setText(QStringLiteral("KAPI"));
    EXPECT_TRUE(panel.shownNotes().empty());
    EXPECT_EQ(text(&panel, "notes-empty"), QStringLiteral("Bu süzgece uyan not yok."));
    // Leading and trailing spaces are ignored, and the query with the dotless ı matches the door
    // label.
    search->setText(QStringLiteral("  kapı "));
    EXPECT_EQ(idsOf(panel.shownNotes()), (std::vector<std::string>{onDoor}));
    // The author's name is searched too (a local book writes as "Ben").
    search->setText(QStringLiteral("BEN"));
    EXPECT_EQ(panel.shownNotes().size(), 3u);
}

TEST_F(NotesPanelLocal, RemovingThePartChipWidensTheScopeAndAddsGeneralNotes) {
    auto book = localBook();
    add(*book, kPipe, "Sızıntı");
    add(*book, kDoor, "Menteşe");
    add(*book, "", "Genel");
    auto window = hostWindow(900);
    // With kPipe as the scope, only that part's note is counted, and a scope chip names the part.
    NotesPanel panel(*book, kPipe, std::nullopt, labels(), window.get());
    panel.show();
    EXPECT_TRUE(keyed(&panel, "notes-part-filter")->isVisibleTo(&panel));
    EXPECT_EQ(text(&panel, "notes-part-filter-text"), QStringLiteral("Boru-3"));
    EXPECT_EQ(text(&panel, "notes-title"), QStringLiteral("Notlar (1)"));
    auto* add = keyed<QPushButton>(&panel, "notes-add");
    EXPECT_EQ(add->text(), QStringLiteral("Bu parçaya not ekle"));
    // Removing the scope chip clears scope(), counts all three notes including the general one,
    // and switches the add button to general mode.
    click(keyed<QToolButton>(&panel, "notes-part-filter-remove"));
    EXPECT_FALSE(panel.scope().has_value());
    EXPECT_FALSE(keyed(&panel, "notes-part-filter")->isVisibleTo(&panel));
    EXPECT_EQ(text(&panel, "notes-title"), QStringLiteral("Notlar (3)"));
    EXPECT_EQ(add->text(), QStringLiteral("Genel not ekle"));
    click(add);
    NoteEditor* editor = openedEditor(&panel);
    ASSERT_NE(editor, nullptr);
    // The add button opens the editor on the general subject, since no part is in scope.
    EXPECT_EQ(keyed<QLabel>(editor, "note-subject")->text(), QStringLiteral("Modelin geneli"));
    // The spaces typed around the text are trimmed when the note is created, as the stored text
    // shows.
    QTest::keyClicks(keyed<QPlainTextEdit>(editor, "note-text"), QStringLiteral("  Boya eksik  "));
    ++clockValue;
    click(keyed<QPushButton>(editor, "note-save"));
    // Saving finishes asynchronously, so the test waits for the fourth note; it lands at the front
    // because the clock was bumped first.
    ASSERT_TRUE(waitFor([&] { return book->notes().size() == 4; }));
    EXPECT_EQ(book->notes().front().object, "");
    EXPECT_EQ(book->notes().front().text, "Boya eksik");
    EXPECT_EQ(text(&panel, "notes-title"), QStringLiteral("Notlar (4)"));
}

TEST_F(NotesPanelLocal, ReadersSeeNoAddButtonAndNoOneSeesALockedBook) {
    {
        // The writer puts one note on disk and is disposed before a read-level book opens the same
        // folder.
        auto writer = localBook();
        add(*writer, kPipe, "Sızıntı");
        writer->dispose();
    }
    auto reader = localBook(NoteLevel::read);
    ASSERT_EQ(reader->notes().size(), 1u);
    auto window = hostWindow(900);
    NotesPanel panel(*reader, std::nullopt, std::nullopt, labels(), window.get());
    panel.show();
    EXPECT_FALSE(keyed<QPushButton>(&panel, "notes-add")->isVisibleTo(&panel));
    // A reader can still open a note: no reply bar and no status actions, but the goto button
    // stays and the more menu is hidden.
    clickTile(panel, 0);
    ASSERT_TRUE(panel.openId().has_value());
    EXPECT_FALSE(keyed(&panel, "note-reply-bar")->isVisibleTo(&panel));
    for (const char* key : {"note-done", "note-approve", "note-reopen"})
        EXPECT_EQ(shownKeyed(&panel, key), nullptr);
    EXPECT_NE(shownKeyed(&panel, "note-goto"), nullptr);
    EXPECT_FALSE(keyed(&panel, "note-more")->isVisibleTo(&panel));

    QTemporaryDir emptyFolder;
    // A book at level none on an empty temporary folder shows the no-permission message in place
    // of the list, and no add button.
    NoteBook locked(std::filesystem::path(emptyFolder.path().toStdString()), NoteLevel::none, "", kModel,
                    "Ben", "", {}, timing());
    NotesPanel none(locked, std::nullopt, std::nullopt, labels(), window.get());
    none.show();
    EXPECT_EQ(text(&none, "notes-empty"),
              QStringLiteral("Notları görme yetkiniz yok. Firmanızın yöneticisi panelden yetki verebilir."));
    EXPECT_FALSE(keyed<QPushButton>(&none, "notes-add")->isVisibleTo(&none));
}

TEST_F(NotesPanelLocal, EmptyBookInvitesTheFirstNote) {
    auto book = localBook();
    auto window = hostWindow(900);
    NotesPanel panel(*book, std::nullopt, std::nullopt, labels(), window.get());
    panel.show();
    // With no notes, the title carries no count and the search field is hidden.
    EXPECT_EQ(text(&panel, "notes-title"), QStringLiteral("Notlar"));
    EXPECT_EQ(text(&panel, "notes-empty"),
              QStringLiteral(
                  "Henüz not yok. Bir parçaya sağ tıklayıp (telefonda basılı tutup) \"Not ekle\" deyin."));
    EXPECT_FALSE(keyed(&panel, "notes-search")->isVisibleTo(&panel));
}

TEST_F(NotesPanelLocal, MissingNotesFallBackToTheList) {
    auto book = localBook();
    const std::string a = add(*book, kPipe, "Sızıntı");
    const std::string gone = add(*book, "99999999-0000-4000-8000-000000000009", "Başka parça");
    auto window = hostWindow(900);
    // An id that names no note shows the list.
    NotesPanel panel(*book, std::nullopt, std::string(32, 'f'), labels(), window.get());
    panel.show();
    EXPECT_FALSE(panel.openId().has_value());
    EXPECT_TRUE(panel.list()->isVisibleTo(&panel));
    // A note on a part the model lacks.
    EXPECT_EQ(panel.target("99999999-0000-4000-8000-000000000009"),
              QStringLiteral("(modelde olmayan parça)"));
    EXPECT_EQ(panel.target(""), QStringLiteral("Modelin geneli"));
    // Opening a note on an unknown part shows the missing-part label and no goto button, as there
    // is no part to go to.
    panel.openNote(gone);
    EXPECT_EQ(text(&panel, "note-target"), QStringLiteral("(modelde olmayan parça)"));
    EXPECT_EQ(shownKeyed(&panel, "note-goto"), nullptr);
    // Deleted while open: back to the list, scope and filter kept.
    panel.setFilter(NoteFilter::open);
    panel.openNote(a);
    EXPECT_NE(shownKeyed(&panel, "note-goto"), nullptr);
    // Removing the open note from the book returns the panel to the list; the filter stays on open
    // and the title counts the one remaining note.
    book->remove(*book->byId(a));
    EXPECT_FALSE(panel.openId().has_value());
    EXPECT_EQ(panel.filter(), NoteFilter::open);
    EXPECT_EQ(text(&panel, "notes-title"), QStringLiteral("Notlar (1)"));
}

TEST_F(NotesPanelLocal, GoingToAPartClosesWithItsObject) {
    auto book = localBook();
    const std::string a = add(*book, kPipe, "Sızıntı");
    auto window = hostWindow(900);
    std::optional<std::optional<std::string>> result;
    auto run = [&]() -> QCoro::Task<> {
        // Passing the note id opens that note at once; the awaited result is the object to go to,
        // or nullopt when the panel is closed.
        result = co_await showNotesPanel(window.get(), *book, std::nullopt, a, labels());
    };
    run();
    NotesPanel* panel = nullptr;
    // Waits until the panel exists under the window and is shown, keeping its pointer for the rest
    // of the test.
    ASSERT_TRUE(waitFor([&] { return (panel = window->findChild<NotesPanel*>()) && panel->isVisible(); }));
    EXPECT_EQ(panel->openId(), a);
    click(shownKeyed<QPushButton>(panel, "note-goto"));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    // Going to the part finishes the panel with that part's object id.
    EXPECT_EQ(*result, kPipe);
}

class NotesPanelShared : public NoteBookServer {};

TEST_F(NotesPanelShared, OthersNotesAreNewUntilThePanelCloses) {
    // Her first sync counts everything there as seen; what comes later is new.
    auto ayse = sharedBook("ayse");
    syncNow(*ayse);
    // A second user's book, in another folder, writes a note assigned to the first user; waitIdle
    // lets it push before the syncs carry it across.
    auto mehmet = sharedBook("mehmet", otherFolder);
    mehmet->create(kPipe, NoteKind::issue, 2, NoteVisibility::firm, "ayse", "Flanş sızdırıyor");
    waitIdle(*mehmet);
    syncNow(*mehmet);
    syncNow(*ayse);
    ASSERT_EQ(ayse->notes().size(), 1u);
    auto window = hostWindow(900);
    std::optional<std::optional<std::string>> result;
    auto run = [&]() -> QCoro::Task<> {
        result = co_await showNotesPanel(window.get(), *ayse, std::nullopt, std::nullopt, labels());
    };
    run();
    NotesPanel* panel = nullptr;
    ASSERT_TRUE(waitFor([&] { return (panel = window->findChild<NotesPanel*>()) && panel->isVisible(); }));
    waitIdle(*ayse);
    // A shared book shows every filter chip.
    for (NoteFilter f : kNoteFilters)
        EXPECT_TRUE(
            keyed<QPushButton>(panel, (std::string("notes-filter-") + name(f)).c_str())->isVisibleTo(panel));
    // Counts: one fresh note, one assigned to this user and none written by this user.
    EXPECT_EQ(keyed<QPushButton>(panel, "notes-filter-fresh")->text(), QStringLiteral("Yeni 1"));
    EXPECT_EQ(keyed<QPushButton>(panel, "notes-filter-assigned")->text(), QStringLiteral("Bana atanan 1"));
    EXPECT_EQ(keyed<QPushButton>(panel, "notes-filter-mine")->text(), QStringLiteral("Benim yazdıklarım 0"));
    ASSERT_EQ(panel->list()->tiles().size(), 1u);
    EXPECT_TRUE(panel->list()->tiles()[0].fresh);
    EXPECT_EQ(panel->list()->tiles()[0].accent, QRgb(0xFF8A80));
    EXPECT_TRUE(keyed<QToolButton>(panel, "notes-refresh")->isVisibleTo(panel));
    EXPECT_TRUE(text(panel, "notes-sync-text").startsWith(QStringLiteral("Firmayla eşit · Yetkiniz: Yazar")));
    // Closing gives an empty result and marks everything seen, so unseen() drops to 0.
    click(keyed<QToolButton>(panel, "notes-close"));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(ayse->unseen(), 0);
}

TEST_F(NotesPanelShared, EveryFilterChipIsInSightInBothLanguagesAndWidths) {
    auto book = sharedBook("ayse");
    book->create(kPipe, NoteKind::issue, 2, NoteVisibility::firm, "", "Flanş sızdırıyor");
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::tr}) {
        AppLocale::instance().setLanguage(language);
        // The two widths fall on either side of the 640 width that switches the panel's layout.
        for (const int width : {900, 520}) {
            SCOPED_TRACE(width);
            auto window = hostWindow(width);
            NotesPanel panel(*book, std::nullopt, std::nullopt, labels(), window.get());
            panel.show();
            QCoreApplication::processEvents();
            for (NoteFilter f : kNoteFilters) {
                auto* chip = keyed<QPushButton>(&panel, (std::string("notes-filter-") + name(f)).c_str());
                SCOPED_TRACE(chip->text().toStdString());
                ASSERT_TRUE(chip->isVisible());
                // Whole ("New 0" lay off the right edge in English) and inside the panel.
                EXPECT_GE(chip->width(), chip->sizeHint().width());
                // The chip's rectangle in panel coordinates must lie wholly inside the panel.
                const QRect inPanel(chip->mapTo(&panel, QPoint(0, 0)), chip->size());
                EXPECT_TRUE(panel.rect().contains(inPanel));
            }
        }
    }
    AppLocale::instance().setLanguage(AppLanguage::tr);
}

TEST_F(NotesPanelShared, RefusedChangesShowOnceUntilClosedAndFailuresShowWaitingChanges) {
    auto book = sharedBook("ayse");
    syncNow(*book);
    // Two queued refusals, one per create, so both changes land in rejected() after the sync.
    notesService.refuseNextOp(std::string("Bu parçaya not yazılamaz."));
    notesService.refuseNextOp(std::string("Bu parçaya not yazılamaz."));
    book->create(kPipe, NoteKind::info, 0, NoteVisibility::firm, "", "bir");
    book->create(kPipe, NoteKind::info, 0, NoteVisibility::firm, "", "iki");
    waitIdle(*book);
    syncNow(*book);
    ASSERT_EQ(book->rejected().size(), 2u);
    auto window = hostWindow(900);
    NotesPanel panel(*book, std::nullopt, std::nullopt, labels(), window.get());
    panel.show();
    waitIdle(*book);
    // The banner shows the refusal text, and closing it clears rejected() in the book as well as
    // hiding the banner.
    EXPECT_TRUE(keyed(&panel, "notes-rejected")->isVisibleTo(&panel));
    EXPECT_EQ(text(&panel, "notes-rejected-text"), QStringLiteral("Bu parçaya not yazılamaz."));
    click(keyed<QToolButton>(&panel, "notes-rejected-close"));
    EXPECT_TRUE(book->rejected().empty());
    EXPECT_FALSE(keyed(&panel, "notes-rejected")->isVisibleTo(&panel));

    // Offline: the error and the number of waiting changes, in amber.
    offline = true;
    // With the fixture offline, this create cannot be pushed, so the book reports an error and one
    // change stays waiting.
    book->create(kPipe, NoteKind::info, 0, NoteVisibility::firm, "", "üç");
    waitIdle(*book);
    ASSERT_TRUE(book->error().has_value());
    EXPECT_EQ(text(&panel, "notes-sync-text"),
              QString::fromStdString(*book->error()) + QStringLiteral(" (1 değişiklik bekliyor)"));
    EXPECT_EQ(shownKeyed<QLabel>(&panel, "notes-sync-text")->palette().color(QPalette::WindowText),
              QColor::fromRgb(0xFFB74D));
}

TEST_F(NotesPanelShared, ANoteDeletedBySomebodyElseReturnsToTheList) {
    auto book = sharedBook("ayse");
    const std::string id = book->create(kPipe, NoteKind::task, 0, NoteVisibility::firm, "", "Kaldırılacak");
    waitIdle(*book);
    syncNow(*book);
    auto window = hostWindow(900);
    NotesPanel panel(*book, std::nullopt, id, labels(), window.get());
    panel.show();
    waitIdle(*book);
    EXPECT_EQ(panel.openId(), id);
    // dropNote deletes the note on the server only; the next sync removes it from the book, and
    // the panel returns to a list whose title has no count, since the book is now empty.
    ASSERT_TRUE(notesService.dropNote(kModel, id));
    syncNow(*book);
    EXPECT_FALSE(panel.openId().has_value());
    EXPECT_EQ(text(&panel, "notes-title"), QStringLiteral("Notlar"));
}

TEST_F(NotesPanelLocal, NarrowWindowsGetTheWholeWindow) {
    auto book = localBook();
    add(*book, kPipe, "Sızıntı");
    // 639 must fill the whole window, while 640 and 1400 must stay within 720 by 780.
    for (int width : {639, 640, 1400}) {
        auto window = hostWindow(width, 900);
        NotesPanel panel(*book, std::nullopt, std::nullopt, labels(), window.get());
        panel.show();
        EXPECT_EQ(panel.wide(), width >= 640) << width;
        if (width < 640) {
            EXPECT_EQ(panel.size(), window->size());
        } else {
            EXPECT_LE(panel.width(), 720);
            EXPECT_LE(panel.height(), 780);
        }
    }
}

}  // namespace
}  // namespace qv::test
