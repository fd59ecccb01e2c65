// The notes book on its own: local changes, replay, rights, and the cache, aside and legacy files.
#include <regex>

#include "note_book_fixture.h"

namespace qv::test {
namespace {

// Tests on a book in the fixture's folder. None of them reaches a server: each book is either
// local (no sender) or shared with offlineSender.
class NoteBookLocal : public NoteBookFiles {};

// A sender whose server cannot be reached: shared books whose changes stay in the outbox.
NoteBook::SyncSender offlineSender() {
    // Every call throws ServerUnreachable, so every sync attempt fails and a shared book's
    // operations stay in its outbox. The co_return makes the lambda a coroutine that returns the
    // task.
    return [](std::string, std::int64_t, ordered_json) -> QCoro::Task<ordered_json> {
        throw ServerUnreachable("bağlantı kurulamadı (test)");
        co_return ordered_json::object();
    };
}

// A local book keeps no outbox. Each change is applied to its notes and written to the cache at
// once, and changed is emitted once per change.
TEST_F(NoteBookLocal, LocalChangesApplyAtOnceAndCreateThenDeleteRemovesTheCache) {
    auto book = localBook();
    int changes = 0;
    QObject::connect(book.get(), &NoteBook::changed, [&] { ++changes; });

    // The text is trimmed. The author is the book's empty user, and authorName is the display name
    // "Ben" given by localBook.
    const std::string id =
        book->create(kObject, NoteKind::issue, 2, NoteVisibility::firm, "", "  Boru çakışıyor \n");
    // A created id is 32 lowercase hex digits.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}")));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(book->outbox().empty());
    ASSERT_EQ(book->notes().size(), 1u);
    const Note note = book->notes()[0];
    EXPECT_EQ(note.text, "Boru çakışıyor");
    EXPECT_EQ(note.author, "");
    EXPECT_EQ(note.authorName, "Ben");
    EXPECT_EQ(note.created, clockValue);
    // Creating a note records one "created" event stamped with the test clock, which the fixture
    // sets.
    EXPECT_EQ(note.history, (std::vector<NoteEvent>{{"", "Ben", clockValue, "created", ""}}));
    EXPECT_FALSE(book->isPending(id));
    EXPECT_FALSE(book->isNew(note));  // nothing is new in a local book
    const auto cache = readJson(cachePath());
    ASSERT_TRUE(cache);
    EXPECT_EQ((*cache)["notes"].size(), 1u);
    EXPECT_TRUE((*cache)["outbox"].empty());

    // Removing the only note leaves nothing to keep, so the cache file is deleted rather than
    // written empty.
    book->remove(note);
    EXPECT_TRUE(book->notes().empty());
    EXPECT_TRUE(book->outbox().empty());
    EXPECT_FALSE(fs::exists(cachePath()));
    EXPECT_EQ(changes, 2);
}

// Each call stamps the clock at that moment, so updated ends at the last step, 20 seconds after
// creation. Edit, setStatus and assign add history events, but comments do not, so four events
// remain; the blank comment is dropped after trimming.
TEST_F(NoteBookLocal, OperationsReplayIntoTheNoteWithTheirHistory) {
    auto book = localBook(NoteLevel::lead, "ayse");
    const std::string id = book->create("", NoteKind::info, 0, NoteVisibility::firm, "", "İlk");
    clockValue += 10;
    // The text " İkinci " is trimmed before it is stored.
    book->edit(*book->byId(id), NoteKind::task, 1, " İkinci ", NoteVisibility::leads);
    clockValue += 10;
    book->setStatus(*book->byId(id), NoteStatus::done);
    book->assign(*book->byId(id), "mehmet");
    book->comment(*book->byId(id), "  Tamam  ");
    book->comment(*book->byId(id), "   ");  // blank: nothing

    const Note note = *book->byId(id);
    EXPECT_EQ(note.kind, NoteKind::task);
    EXPECT_EQ(note.priority, 1);
    EXPECT_EQ(note.text, "İkinci");
    EXPECT_EQ(note.visibility, NoteVisibility::leads);
    EXPECT_EQ(note.status, NoteStatus::done);
    EXPECT_EQ(note.assignee, "mehmet");
    EXPECT_EQ(note.updated, clockValue);
    ASSERT_EQ(note.comments.size(), 1u);
    EXPECT_EQ(note.comments[0].text, "Tamam");
    EXPECT_EQ(note.comments[0].author, "ayse");
    std::vector<std::string> whats;
    for (const NoteEvent& e : note.history) whats.push_back(e.what + ":" + e.detail);
    EXPECT_EQ(whats, (std::vector<std::string>{"created:", "edited:", "status:done", "assigned:mehmet"}));
}

// Notes are ordered by time, newest first, and by id ascending when times are equal: a and b share
// the first clock, and c comes 5 seconds later.
TEST_F(NoteBookLocal, NotesAreNewestFirstWithEqualTimesById) {
    auto book = localBook();
    const std::string a = book->create("x", NoteKind::info, 0, NoteVisibility::firm, "", "a");
    const std::string b = book->create("y", NoteKind::info, 0, NoteVisibility::firm, "", "b");
    clockValue += 5;
    const std::string c = book->create("x", NoteKind::info, 0, NoteVisibility::firm, "", "c");
    std::vector<std::string> order;
    for (const Note& n : book->notes()) order.push_back(n.id);
    // Because a and b are random ids, the expected order is built from min and max.
    EXPECT_EQ(order, (std::vector<std::string>{c, std::min(a, b), std::max(a, b)}));
    std::vector<std::string> onX;
    // of("x") keeps the same order, filtered to notes on object x.
    for (const Note& n : book->of("x")) onX.push_back(n.id);
    EXPECT_EQ(onX, (std::vector<std::string>{c, a}));
}

// Edits that change nothing are no-ops: the same text after trimming, the current status and the
// current empty assignee. No changed signal is emitted and the cache bytes stay the same.
TEST_F(NoteBookLocal, UnchangedEditsAndStatusesPushNothing) {
    auto book = localBook();
    const std::string id = book->create("", NoteKind::info, 0, NoteVisibility::firm, "", "Metin");
    const std::string before = readText(cachePath());
    int changes = 0;
    QObject::connect(book.get(), &NoteBook::changed, [&] { ++changes; });
    const Note note = *book->byId(id);
    // Whitespace around the text is ignored, so this edit equals the stored note.
    book->edit(note, note.kind, note.priority, "   Metin \t", note.visibility);
    book->setStatus(note, NoteStatus::open);
    book->assign(note, "");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(readText(cachePath()), before);
}

// A rights table for user ayse. A none or read level can do nothing. Write may edit, delete and
// assign its own notes and move them between open and done. Write may still assign its own
// approved note but not change it, and may only move others' open notes to done. Lead may do
// anything except set the status a note already has.
TEST_F(NoteBookLocal, RightsFollowTheLevelAuthorshipAndApproval) {
    auto makeNote = [](const std::string& author, NoteStatus status) {
        Note n;
        n.id = "n";
        n.author = author;
        n.status = status;
        return n;
    };
    const Note mineOpen = makeNote("ayse", NoteStatus::open);
    const Note mineDone = makeNote("ayse", NoteStatus::done);
    const Note mineApproved = makeNote("ayse", NoteStatus::approved);
    const Note othersOpen = makeNote("mehmet", NoteStatus::open);
    const Note othersDone = makeNote("mehmet", NoteStatus::done);

    struct Row {
        NoteLevel level;
        const Note* note;
        bool edit, remove, assign;
        std::array<bool, 3> status;  // open, done, approved
    };
    const Row rows[] = {
        {NoteLevel::none, &mineOpen, false, false, false, {false, false, false}},
        {NoteLevel::read, &mineOpen, false, false, false, {false, false, false}},
        {NoteLevel::write, &mineOpen, true, true, true, {false, true, false}},
        {NoteLevel::write, &mineDone, true, true, true, {true, false, false}},
        {NoteLevel::write, &mineApproved, false, false, true, {false, false, false}},
        {NoteLevel::write, &othersOpen, false, false, false, {false, true, false}},
        {NoteLevel::write, &othersDone, false, false, false, {false, false, false}},
        {NoteLevel::lead, &othersOpen, true, true, true, {false, true, true}},
        {NoteLevel::lead, &othersDone, true, true, true, {true, false, true}},
        {NoteLevel::lead, &mineApproved, true, true, true, {true, true, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(name(row.level)) + " " + row.note->author + " " + name(row.note->status));
        // With no folder (nullopt), the rights check does not touch any file.
        auto book = std::make_unique<NoteBook>(std::nullopt, row.level, "ayse", kModel, "Ayşe", "",
                                               NoteBook::SyncSender(), timing());
        EXPECT_EQ(book->canEdit(*row.note), row.edit);
        EXPECT_EQ(book->canDelete(*row.note), row.remove);
        EXPECT_EQ(book->canAssign(*row.note), row.assign);
        EXPECT_EQ(book->canSetStatus(*row.note, NoteStatus::open), row.status[0]);
        EXPECT_EQ(book->canSetStatus(*row.note, NoteStatus::done), row.status[1]);
        EXPECT_EQ(book->canSetStatus(*row.note, NoteStatus::approved), row.status[2]);
        // canWrite depends only on the level, not on the note.
        EXPECT_EQ(book->canWrite(), row.level == NoteLevel::write || row.level == NoteLevel::lead);
    }
}

// A book without a folder keeps its notes in memory only. The "{}" file in the folder is neither
// read nor replaced.
TEST_F(NoteBookLocal, WithoutAFolderNothingIsReadOrWritten) {
    writeText(cachePath(), "{}");
    auto book = std::make_unique<NoteBook>(std::nullopt, NoteLevel::lead, "", kModel, "Ben", "",
                                           NoteBook::SyncSender(), timing());
    book->create("", NoteKind::info, 0, NoteVisibility::firm, "", "x");
    EXPECT_EQ(book->notes().size(), 1u);
    EXPECT_EQ(readText(cachePath()), "{}");
}

// Returns a copy of value with one member replaced, so each table row varies a single member of a
// good cache.
ordered_json changed(ordered_json value, const std::string& key, ordered_json member) {
    value[key] = std::move(member);
    return value;
}

// A format-2 cache with its members in the encoder's order and both since and seen set to since.
// Its people list holds one entry without a name, which reading drops, and one with an empty name,
// which is kept.
ordered_json cacheOf(const std::string& owner, ordered_json notes, ordered_json outbox,
                     std::int64_t since = 5) {
    return ordered_json{{"format", 2},
                        {"model", kModel},
                        {"owner", owner},
                        {"level", "write"},
                        {"since", since},
                        {"seen", since},
                        {"synced", true},
                        {"notes", std::move(notes)},
                        {"outbox", std::move(outbox)},
                        {"people", ordered_json::array({{{"username", "mehmet"}, {"name", "Mehmet Şahin"}},
                                                        {{"username", "bad"}},
                                                        {{"username", "can"}, {"name", ""}}})}};
}

// A minimal readable note whose other members take their reading defaults. created is 100 + rev,
// so rev 3 gives created 103.
ordered_json serverNote(const std::string& id, const std::string& author, std::int64_t rev) {
    return ordered_json{{"id", id},         {"object", kObject},    {"text", "Sunucudan"},
                        {"author", author}, {"created", 100 + rev}, {"rev", rev}};
}

// Only a format-2 object for this book's model and owner is read. Another owner, another model,
// format 1, broken JSON, a list or an empty file each leave the book empty, with since 0 and not
// synced.
TEST_F(NoteBookLocal, CacheIsReadOnlyForItsModelAndOwnerAndBadFilesLeaveTheBookEmpty) {
    const ordered_json good =
        cacheOf("lic/ayse", ordered_json::array({serverNote("a", "mehmet", 3)}), ordered_json::array());
    struct Row {
        const char* name;
        std::string text;
        bool read;
    };
    const Row rows[] = {
        {"its own cache", good.dump(), true},
        {"another owner", changed(good, "owner", "lic/mehmet").dump(), false},
        {"another model", changed(good, "model", "other").dump(), false},
        {"format 1", changed(good, "format", 1).dump(), false},
        {"not JSON", "{\"format\": 2, \"notes\": [", false},
        {"a list", "[1, 2]", false},
        {"empty file", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeText(cachePath(), row.text);
        auto book = std::make_unique<NoteBook>(folder, NoteLevel::write, "ayse", kModel, "Ayşe", "lic/ayse",
                                               offlineSender(), timing());
        // A read cache gives one note, since 5 and synced; a refused one gives none of these.
        EXPECT_EQ(book->notes().size(), row.read ? 1u : 0u);
        EXPECT_EQ(book->since(), row.read ? 5 : 0);
        EXPECT_EQ(book->synced(), row.read);
        EXPECT_EQ(readText(cachePath()), row.text);  // reading never changes the file
        if (row.read) {
            EXPECT_EQ(book->people(),
                      (std::vector<NoteBook::Person>{{"mehmet", "Mehmet Şahin"}, {"can", ""}}));
            // nameOf gives a person's name when it is not empty, the book's own display name for
            // its own user, and the username otherwise.
            EXPECT_EQ(book->nameOf("mehmet"), "Mehmet Şahin");
            EXPECT_EQ(book->nameOf("can"), "can");
            EXPECT_EQ(book->nameOf("ayse"), "Ayşe");
            EXPECT_EQ(book->nameOf("zeynep"), "zeynep");
        }
    }
}

// Each bad record is dropped on its own. Note b's created 1e300 is outside 64 bits and c's rev is
// a text, so both go; d's priority 1e300 is clamped to 2, so it stays. In the outbox, f has a
// number as its op and 7 is no object, so only the create operation e survives. That operation
// shows as a note, which gives the ids a, d and e.
TEST_F(NoteBookLocal, CacheNumbersOutOfRangeDropTheirRecordButNotTheCache) {
    ordered_json notes = ordered_json::array({serverNote("a", "mehmet", 3),
                                              changed(serverNote("b", "mehmet", 4), "created", 1e300),
                                              changed(serverNote("c", "mehmet", 5), "rev", "5"),
                                              changed(serverNote("d", "mehmet", 6), "priority", 1e300)});
    ordered_json outbox = ordered_json::array(
        {{{"op", "create"}, {"id", "e"}, {"text", "x"}, {"time", 1e300}}, {{"op", 5}, {"id", "f"}}, 7});
    ordered_json cache = cacheOf("lic/ayse", notes, outbox);
    cache["since"] = 1e300;
    writeText(cachePath(), cache.dump());
    auto book = std::make_unique<NoteBook>(folder, NoteLevel::write, "ayse", kModel, "Ayşe", "lic/ayse",
                                           offlineSender(), timing());
    std::vector<std::string> ids;
    for (const Note& n : book->notes()) ids.push_back(n.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "d", "e"}));
    EXPECT_EQ(book->byId("d")->priority, 2);
    EXPECT_EQ(book->byId("e")->created, clockValue);  // an unreadable operation time is "now"
    EXPECT_EQ(book->outbox().size(), 1u);
    // A since of 1e300 cannot be read as a whole, so it reads as 0.
    EXPECT_EQ(book->since(), 0);  // fetches everything again rather than trusting it
}

// Opening a book does not write the cache, so one status change forces a save. The saved members
// follow a fixed order, the note is byte-identical to its own toJson form, and the outbox holds
// the single status operation stamped with the clock.
TEST_F(NoteBookLocal, TheCacheIsWrittenInItsFixedFormWithNotesAsTheirJson) {
    ordered_json note = serverNote("a", "mehmet", 3);
    note["at"] = ordered_json::array({1, 2.5, -3e3});
    note["comments"] =
        ordered_json::array({{{"id", "c-1"}, {"author", "ayse"}, {"text", "Tamam \"ş\"\n"}, {"time", 200}}});
    note["history"] =
        ordered_json::array({{{"user", "mehmet"}, {"what", "moved"}, {"time", 150}, {"detail", "x"}}});
    writeText(cachePath(), cacheOf("lic/ayse", ordered_json::array({note}), ordered_json::array()).dump());
    NoteBook book(folder, NoteLevel::write, "ayse", kModel, "Ayşe", "lic/ayse", offlineSender(), timing());
    book.setStatus(*book.byId("a"), NoteStatus::done);

    const std::string text = readText(cachePath());
    const ordered_json cache = ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : cache.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "model", "owner", "level", "since", "seen", "synced",
                                              "notes", "outbox", "people"}));
    EXPECT_EQ(cache["format"], 2);
    EXPECT_EQ(cache["level"], "write");
    EXPECT_EQ(cache["synced"], true);
    ASSERT_EQ(cache["notes"].size(), 1u);
    // Byte for byte the note's own JSON form: integers as integers, the anchor as reals.
    EXPECT_EQ(cache["notes"][0].dump(), Note::fromJson(note)->toJson().dump());
    // The anchor's whole numbers are written as reals, with a .0 kept.
    EXPECT_NE(text.find("\"at\":[1.0,2.5,-3000.0]"), std::string::npos) << text;
    ASSERT_EQ(cache["outbox"].size(), 1u);
    EXPECT_EQ(cache["outbox"][0].dump(),
              ordered_json({{"op", "status"}, {"id", "a"}, {"status", "done"}, {"time", clockValue}}).dump());
    EXPECT_EQ(cache["people"][0], (ordered_json{{"username", "mehmet"}, {"name", "Mehmet Şahin"}}));

    // Read back as it was.
    NoteBook again(folder, NoteLevel::write, "ayse", kModel, "Ayşe", "lic/ayse", offlineSender(), timing());
    // A second book reading the saved file sees the same notes and outbox, with the pending status
    // applied.
    EXPECT_EQ(again.notes(), book.notes());
    EXPECT_EQ(again.outbox(), book.outbox());
}

// The server's note already holds comment c-1, so the pending operation that adds c-1 does not add
// it a second time. Only c-2 is added on top, giving two comments.
TEST_F(NoteBookLocal, ACommentTheServerAlreadyReturnedIsNotAddedTwice) {
    ordered_json note = serverNote("a", "mehmet", 3);
    note["comments"] =
        ordered_json::array({{{"id", "c-1"}, {"author", "ayse"}, {"text", "Tamam"}, {"time", 200}}});
    const ordered_json outbox = ordered_json::array(
        {{{"op", "comment"}, {"id", "a"}, {"comment_id", "c-1"}, {"text", "Tamam"}, {"time", 200}},
         {{"op", "comment"}, {"id", "a"}, {"comment_id", "c-2"}, {"text", "Bir daha"}, {"time", 201}}});
    writeText(cachePath(), cacheOf("lic/ayse", ordered_json::array({note}), outbox).dump());
    auto book = std::make_unique<NoteBook>(folder, NoteLevel::write, "ayse", kModel, "Ayşe", "lic/ayse",
                                           offlineSender(), timing());
    const Note shown = *book->byId("a");
    ASSERT_EQ(shown.comments.size(), 2u);
    EXPECT_EQ(shown.comments[0].id, "c-1");
    EXPECT_EQ(shown.comments[1].id, "c-2");
    // The note counts as pending while an operation for it is in the outbox.
    EXPECT_TRUE(book->isPending("a"));
}

// Of the five legacy entries, only the first, with a non-empty object and a non-blank text, is
// adopted. None and read books leave notes.json and write no cache. A write book turns the note
// into one create operation with default members and the clock time, deletes notes.json and saves
// that operation. A local book puts the note straight into its notes.
TEST_F(NoteBookLocal, LegacyNotesAreAdoptedByWritersAndKeptForReaders) {
    const std::string legacy = ordered_json{
        {"format", 1},
        {"notes", ordered_json::array(
                      {{{"object", kObject}, {"text", "  Eski not "}},
                       {{"object", ""}, {"text", "genel"}},
                       {{"object", kObject}, {"text", "   "}},
                       {{"object", kObject}},
                       "metin"})}}.dump();
    const NoteBook::SyncSender sender = offlineSender();
    for (NoteLevel level : {NoteLevel::none, NoteLevel::read}) {
        SCOPED_TRACE(name(level));
        writeText(legacyPath(), legacy);
        NoteBook book(folder, level, "ayse", kModel, "Ayşe", "lic/ayse", sender, timing());
        EXPECT_TRUE(book.outbox().empty());
        EXPECT_EQ(readText(legacyPath()), legacy);
        EXPECT_FALSE(fs::exists(cachePath()));
    }
    {
        NoteBook book(folder, NoteLevel::write, "ayse", kModel, "Ayşe", "lic/ayse", sender, timing());
        ASSERT_EQ(book.outbox().size(), 1u);
        const ordered_json& op = book.outbox()[0];
        // The expected operation copies the generated id and shows the trimmed text and the
        // default kind, priority, visibility and assignee.
        const ordered_json expected{{"op", "create"}, {"id", op["id"]},     {"object", kObject},
                                    {"kind", "info"}, {"priority", 0},      {"visibility", "firm"},
                                    {"assignee", ""}, {"text", "Eski not"}, {"time", clockValue}};
        EXPECT_EQ(op.dump(), expected.dump());
        // The adopted note is pending until a sync sends its create operation.
        EXPECT_TRUE(book.isPending(op["id"].get<std::string>()));
        EXPECT_FALSE(fs::exists(legacyPath()));
        const auto cache = readJson(cachePath());
        ASSERT_TRUE(cache);
        EXPECT_EQ((*cache)["outbox"], ordered_json::array({op}));
    }
    // A local book adopts the notes straight into its notes.
    fs::remove(cachePath());
    // Only the cache was removed, so the legacy file is written again for the local book to adopt.
    writeText(legacyPath(), legacy);
    auto local = localBook();
    EXPECT_EQ(local->notes().size(), 1u);
    EXPECT_TRUE(local->outbox().empty());
    EXPECT_FALSE(fs::exists(legacyPath()));
}

// Adoption is all or nothing. While the cache cannot be saved, notes.json is kept and the book
// opens empty, both local and shared. A malformed legacy file is left as it is: unfinished JSON,
// format 2, or notes that is not a list.
TEST_F(NoteBookLocal, LegacyNotesStayWhenTheCacheCannotBeWrittenOrTheFileIsMalformed) {
    const std::string legacy =
        ordered_json{{"format", 1}, {"notes", ordered_json::array({{{"object", kObject}, {"text", "Eski"}}})}}
            .dump();
    // A folder in the cache's place: the replacing rename fails as on a read-only folder.
    fs::create_directories(cachePath() / "x");
    writeText(legacyPath(), legacy);
    for (bool local : {true, false}) {
        SCOPED_TRACE(local ? "local" : "shared");
        // The shared book uses the same folder and the same legacy file as the local one.
        auto book = local ? localBook()
                          : std::make_unique<NoteBook>(folder, NoteLevel::write, "ayse", kModel, "Ayşe",
                                                       "lic/ayse", offlineSender(), timing());
        EXPECT_TRUE(book->notes().empty());
        EXPECT_TRUE(book->outbox().empty());
        EXPECT_EQ(readText(legacyPath()), legacy);
    }
    // With the obstacle gone, the next local open adopts the note and deletes notes.json.
    fs::remove_all(cachePath());
    // Once the cache can be written, the next open adopts them.
    EXPECT_EQ(localBook()->notes().size(), 1u);
    EXPECT_FALSE(fs::exists(legacyPath()));

    for (const std::string& malformed :
         {std::string("{\"format\": 1, \"notes\": ["), std::string("{\"format\": 2}"),
          std::string("{\"format\": 1, \"notes\": 3}")}) {
        SCOPED_TRACE(malformed);
        writeText(legacyPath(), malformed);
        // The book is destroyed at once; only its effect on the legacy file is checked.
        localBook();
        EXPECT_EQ(readText(legacyPath()), malformed);
    }
}

// Nesting deeper than any program writes, in files that travel with exported models: the book opens
// empty instead of running out of stack, the legacy file stays for a later program, and the cache with
// its unsent operation survives as notes-cache.json.eski when the book first writes.
TEST_F(NoteBookLocal, NotesFilesNestedWithoutLimitAreRefusedAndKept) {
    // Gives valid JSON nested `levels` deep: that many opening brackets followed by as many
    // closing ones.
    const auto nested = [](std::size_t levels) {
        return std::string(levels, '[') + std::string(levels, ']');
    };
    const std::string legacy = "{\"format\": 1, \"notes\": [{\"object\": \"" + kObject +
                               "\", \"text\": \"Derin\", \"ek\": " + nested(30000) + "}]}";
    writeText(legacyPath(), legacy);
    {
        auto book = localBook(NoteLevel::write);
        EXPECT_TRUE(book->notes().empty());
    }
    EXPECT_EQ(readText(legacyPath()), legacy);
    fs::remove(legacyPath());

    ordered_json operation = {{"op", "create"}, {"id", "derin"}, {"object", kObject}, {"text", "x"},
                              {"ek", "YER"}};
    std::string cache = cacheOf("lic/ayse", ordered_json::array({serverNote("a", "mehmet", 3)}),
                                ordered_json::array({operation}))
                            .dump();
    // Replaces the five bytes of "YER", quotes included, with nesting 15000 deep inside the unsent
    // operation, keeping the rest of the cache valid JSON.
    cache.replace(cache.find("\"YER\""), 5, nested(15000));
    writeText(cachePath(), cache);
    NoteBook book(folder, NoteLevel::write, "ayse", kModel, "Ayşe", "lic/ayse", offlineSender(), timing());
    // The whole cache is refused, not only the deep operation, so note a and the operation are
    // both missing.
    EXPECT_TRUE(book.notes().empty());
    EXPECT_TRUE(book.outbox().empty());
    EXPECT_EQ(readText(cachePath()), cache);  // reading never changes the file

    // The first write keeps the refused cache byte for byte under the .eski name before replacing
    // it, and makes no second copy.
    book.create(kObject, NoteKind::info, 0, NoteVisibility::firm, "", "Yeni");
    EXPECT_EQ(readText(folder / "notes-cache.json.eski"), cache);
    EXPECT_FALSE(fs::exists(folder / "notes-cache.json.eski2"));
    ASSERT_TRUE(readJson(cachePath()));
    // The new cache holds only the create operation from this book.
    EXPECT_EQ(readJson(cachePath())->at("outbox").size(), 1u);
}

// A cache of another owner with unsent work is renamed to an aside name instead of being read or
// overwritten. The name is derived from owner and model and ends in 16 hex digits. When that owner
// opens the folder, their aside file is read. It is deleted only once notes-cache.json holds their
// state.
TEST_F(NoteBookLocal, AForeignCacheWithUnsentWorkIsMovedAsideAndFoundAgainByItsOwner) {
    const NoteBook::SyncSender sender = offlineSender();
    const ordered_json op{
        {"op", "create"}, {"id", "m1"}, {"object", ""}, {"text", "Mehmet'in notu"}, {"time", 10}};
    const ordered_json mehmets = cacheOf("lic/mehmet", ordered_json::array(), ordered_json::array({op}));
    writeText(cachePath(), mehmets.dump());
    const fs::path aside = folder / NoteBook::asideCacheName("lic/mehmet", kModel);
    EXPECT_TRUE(std::regex_match(aside.filename().string(), std::regex("notes-cache-[0-9a-f]{16}\\.json")));
    {
        // Ayşe's book neither reads Mehmet's cache nor writes anything while opening; the rename
        // alone clears the place.
        NoteBook ayse(folder, NoteLevel::write, "ayse", kModel, "Ayşe", "lic/ayse", sender, timing());
        EXPECT_TRUE(ayse.notes().empty());
        EXPECT_FALSE(fs::exists(cachePath()));
        EXPECT_EQ(readJson(aside), mehmets);
        ayse.create("", NoteKind::info, 0, NoteVisibility::firm, "", "Ayşe'nin notu");
        // Her first save writes a cache of her own in the usual place.
        EXPECT_EQ((*readJson(cachePath()))["owner"], "lic/ayse");
    }
    {
        // Ayşe's cache still holds her unsent note: opening as Mehmet moves hers aside and finds his.
        NoteBook mehmet(folder, NoteLevel::write, "mehmet", kModel, "Mehmet", "lic/mehmet", sender, timing());
        // Mehmet's pending create is read from his aside file, so his note shows and is still
        // pending.
        ASSERT_EQ(mehmet.notes().size(), 1u);
        EXPECT_EQ(mehmet.notes()[0].text, "Mehmet'in notu");
        EXPECT_TRUE(mehmet.isPending("m1"));
        EXPECT_TRUE(fs::exists(folder / NoteBook::asideCacheName("lic/ayse", kModel)));
        // His aside file stays until notes-cache.json holds his state.
        EXPECT_TRUE(fs::exists(aside));
        mehmet.create("", NoteKind::info, 0, NoteVisibility::firm, "", "Bir tane daha");
        EXPECT_EQ((*readJson(cachePath()))["owner"], "lic/mehmet");
        // The cache now holds his old operation and the new one, so the aside file is no longer
        // needed and is removed.
        EXPECT_EQ((*readJson(cachePath()))["outbox"].size(), 2u);
        EXPECT_FALSE(fs::exists(aside));
    }
    // A foreign cache without unsent work is only server state: replaced by the first save.
    writeText(
        cachePath(),
        cacheOf("lic/can", ordered_json::array({serverNote("a", "can", 3)}), ordered_json::array()).dump());
    // can's cache has no unsent work, so it is not moved aside.
    NoteBook ayse(folder, NoteLevel::write, "ayse", kModel, "Ayşe", "lic/ayse", sender, timing());
    EXPECT_TRUE(fs::exists(cachePath()));
    EXPECT_FALSE(fs::exists(folder / NoteBook::asideCacheName("lic/can", kModel)));
    // Ayşe's own aside file from before is found.
    EXPECT_EQ(ayse.notes().size(), 1u);
}

// When the aside name is taken by a folder, the move fails and the foreign cache stays where it
// is. This book keeps working in memory, and its saves never replace Mehmet's file.
TEST_F(NoteBookLocal, AForeignCacheThatCannotBeMovedAsideIsNeverOverwritten) {
    const ordered_json op{
        {"op", "create"}, {"id", "m1"}, {"object", ""}, {"text", "Mehmet'in notu"}, {"time", 10}};
    const std::string mehmets =
        cacheOf("lic/mehmet", ordered_json::array(), ordered_json::array({op})).dump();
    writeText(cachePath(), mehmets);
    // Something in the way of the aside name: the move fails.
    fs::create_directories(folder / NoteBook::asideCacheName("lic/mehmet", kModel) / "x");
    NoteBook ayse(folder, NoteLevel::write, "ayse", kModel, "Ayşe", "lic/ayse", offlineSender(), timing());
    ayse.create("", NoteKind::info, 0, NoteVisibility::firm, "", "Ayşe'nin notu");
    EXPECT_EQ(ayse.notes().size(), 1u);  // works on, in memory
    EXPECT_EQ(readText(cachePath()), mehmets);
}

}  // namespace
}  // namespace qv::test
