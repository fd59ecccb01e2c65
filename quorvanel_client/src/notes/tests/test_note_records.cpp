// Note records: their JSON form read and written, the labels and the small text functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "notes/note.h"

using nlohmann::ordered_json;

namespace qv {
namespace {

// Checks Note, NoteComment and NoteEvent against their JSON form, and the free functions that give
// names, labels, levels and display times. Table tests build each input from minimalNote, the
// smallest record that fromJson accepts, with one member replaced through with or removed through
// without. Each row is named through SCOPED_TRACE so a failing case is easy to find. fullNote sets
// every member, which lets toJson be checked for key order and exact text and then read back
// equal.
ordered_json minimalNote() {
    return ordered_json{{"id", "n1"}, {"text", "Braket kaydırılacak"}, {"author", "ayse"}};
}

// base is taken by value, so each row changes its own copy and the shared starting record stays
// untouched.
ordered_json with(ordered_json base, const std::string& key, ordered_json value) {
    base[key] = std::move(value);
    return base;
}

// Like with, it works on a copy, and erasing a key that is absent leaves the copy unchanged.
ordered_json without(ordered_json base, const std::string& key) {
    base.erase(key);
    return base;
}

TEST(NoteRecords, FromJsonRejectsRecordsWithoutTheirIdentity) {
    struct Row {
        const char* name;
        ordered_json value;
    };
    const Row rows[] = {
        {"not an object", ordered_json::array({1, 2})},
        {"empty id", with(minimalNote(), "id", "")},
        {"id not a text", with(minimalNote(), "id", 7)},
        {"no author", without(minimalNote(), "author")},
        {"author null", with(minimalNote(), "author", nullptr)},
        {"no text", without(minimalNote(), "text")},
        // Numbers that must be whole and in range make the record malformed.
        {"created is a text", with(minimalNote(), "created", "dün")},
        {"rev beyond 64 bits", with(minimalNote(), "rev", 1e300)},
        {"updated a huge unsigned", with(minimalNote(), "updated", 18446744073709551615ull)},
        {"created a list", with(minimalNote(), "created", ordered_json::array())},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row must make fromJson return an empty optional rather than a note with partly
        // filled members.
        EXPECT_FALSE(Note::fromJson(row.value).has_value());
    }
}

TEST(NoteRecords, FromJsonFillsMissingAndMistypedMembersWithTheirDefaults) {
    // An empty text is accepted: the member must be present, but it may be empty.
    const auto minimal = Note::fromJson(with(minimalNote(), "text", ""));
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->text, "");
    EXPECT_EQ(minimal->object, "");
    EXPECT_FALSE(minimal->at);
    EXPECT_EQ(minimal->kind, NoteKind::info);
    EXPECT_EQ(minimal->status, NoteStatus::open);
    EXPECT_EQ(minimal->visibility, NoteVisibility::firm);
    EXPECT_EQ(minimal->priority, 0);
    EXPECT_EQ(minimal->assignee, "");
    EXPECT_EQ(minimal->authorName, "ayse");  // the author stands in for a missing display name
    EXPECT_EQ(minimal->created, 0);
    EXPECT_EQ(minimal->rev, 0);
    EXPECT_TRUE(minimal->comments.empty());
    EXPECT_TRUE(minimal->history.empty());

    struct Row {
        const char* name;
        const char* key;
        ordered_json value;
        std::function<void(const Note&)> check;
    };
    // Priority is clamped to the range 0 to 2, so 7 gives 2, -3 gives 0 and 1.9 drops to 1; unlike
    // rev, even ±1e300 is clamped instead of rejected. An anchor needs exactly three numbers,
    // unknown names and non-text fields fall back to their defaults, and a real created loses its
    // fraction.
    const Row rows[] = {
        {"priority 7", "priority", 7, [](const Note& n) { EXPECT_EQ(n.priority, 2); }},
        {"priority -3", "priority", -3, [](const Note& n) { EXPECT_EQ(n.priority, 0); }},
        {"priority 1.9", "priority", 1.9, [](const Note& n) { EXPECT_EQ(n.priority, 1); }},
        {"priority 1e300", "priority", 1e300, [](const Note& n) { EXPECT_EQ(n.priority, 2); }},
        {"priority -1e300", "priority", -1e300, [](const Note& n) { EXPECT_EQ(n.priority, 0); }},
        {"at of two numbers", "at", ordered_json::array({1, 2}), [](const Note& n) { EXPECT_FALSE(n.at); }},
        {"at with a text", "at", ordered_json::array({1, "2", 3}), [](const Note& n) { EXPECT_FALSE(n.at); }},
        {"at of integers and reals", "at", ordered_json::array({1, 2.5, 3}),
         [](const Note& n) {
             ASSERT_TRUE(n.at);
             EXPECT_EQ(*n.at, (std::array<double, 3>{1.0, 2.5, 3.0}));
         }},
        {"unknown kind", "kind", "memo", [](const Note& n) { EXPECT_EQ(n.kind, NoteKind::info); }},
        {"known kind", "kind", "task", [](const Note& n) { EXPECT_EQ(n.kind, NoteKind::task); }},
        {"unknown status", "status", "closed", [](const Note& n) { EXPECT_EQ(n.status, NoteStatus::open); }},
        {"known status", "status", "approved",
         [](const Note& n) { EXPECT_EQ(n.status, NoteStatus::approved); }},
        {"null visibility", "visibility", nullptr,
         [](const Note& n) { EXPECT_EQ(n.visibility, NoteVisibility::firm); }},
        {"private visibility", "visibility", "private",
         [](const Note& n) { EXPECT_EQ(n.visibility, NoteVisibility::private_); }},
        {"object not a text", "object", 12, [](const Note& n) { EXPECT_EQ(n.object, ""); }},
        {"assignee not a text", "assignee", false, [](const Note& n) { EXPECT_EQ(n.assignee, ""); }},
        {"created as a real", "created", 1741154820.7,
         [](const Note& n) { EXPECT_EQ(n.created, 1741154820); }},
        {"created null", "created", nullptr, [](const Note& n) { EXPECT_EQ(n.created, 0); }},
        {"comments not a list", "comments", "x", [](const Note& n) { EXPECT_TRUE(n.comments.empty()); }},
        {"mixed comment list", "comments",
         ordered_json::array({{{"id", "c1"}, {"author", "mehmet"}, {"text", "Tamam"}, {"time", 5}}, 42}),
         [](const Note& n) {
             // The entry 42 is dropped, and the comment without a name takes its author as the
             // display name.
             ASSERT_EQ(n.comments.size(), 1u);
             EXPECT_EQ(n.comments[0], (NoteComment{"c1", "mehmet", "mehmet", "Tamam", 5}));
         }},
        {"history with a bad event", "history",
         ordered_json::array({{{"user", "ali"}, {"what", "moved"}, {"time", 9}},
                              {{"user", "ali"}},
                              {{"user", "ali"}, {"what", "x"}, {"time", 1e300}}}),
         [](const Note& n) {
             // Only the first event survives: the second has no what and the third has a time
             // beyond 64 bits. The missing detail becomes an empty string.
             ASSERT_EQ(n.history.size(), 1u);
             EXPECT_EQ(n.history[0], (NoteEvent{"ali", "ali", 9, "moved", ""}));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto note = Note::fromJson(with(minimalNote(), row.key, row.value));
        ASSERT_TRUE(note);
        row.check(*note);
    }
}

TEST(NoteRecords, CommentsAndEventsNeedTheirTextsAndFallBackForNames) {
    // A comment needs both text and author, and a time that is not a number rejects it, while a
    // name that is not text falls back to the author.
    EXPECT_FALSE(NoteComment::fromJson(ordered_json{{"id", "c"}, {"author", "a"}}));
    EXPECT_FALSE(NoteComment::fromJson(ordered_json{{"id", "c"}, {"text", "t"}}));
    EXPECT_FALSE(
        NoteComment::fromJson(ordered_json{{"id", "c"}, {"author", "a"}, {"text", "t"}, {"time", "x"}}));
    EXPECT_EQ(NoteComment::fromJson(ordered_json{{"id", "c"}, {"author", "a"}, {"text", "t"}, {"name", 3}}),
              (NoteComment{"c", "a", "a", "t", 0}));
    // An event needs both user and what, and a detail that is not text becomes an empty string.
    EXPECT_FALSE(NoteEvent::fromJson(ordered_json{{"user", "u"}}));
    EXPECT_FALSE(NoteEvent::fromJson(ordered_json{{"what", "edited"}}));
    EXPECT_EQ(NoteEvent::fromJson(ordered_json{{"user", "u"}, {"what", "edited"}, {"detail", 4}}),
              (NoteEvent{"u", "u", 0, "edited", ""}));
}

// Sets every member, including a non-integer anchor, one comment and two history entries, so a
// member lost in either writing or reading would show in the round trip.
Note fullNote() {
    Note note;
    note.id = "0123456789abcdef0123456789abcdef";
    note.object = "5f0c4a4e-8c2b-4c1e-9a7e-2f1d3b4c5d6e";
    note.at = std::array<double, 3>{1.0, -2.5, 3e3};
    note.kind = NoteKind::issue;
    note.priority = 2;
    note.status = NoteStatus::done;
    note.visibility = NoteVisibility::leads;
    note.assignee = "mehmet";
    note.text = "Boru ile çakışıyor";
    note.author = "ayse";
    note.authorName = "Ayşe Kaya";
    note.created = 1741154820;
    note.updated = 1741154900;
    note.rev = 17;
    note.comments = {{"c1", "mehmet", "Mehmet Şahin", "Baktım", 1741154850}};
    note.history = {{"ayse", "Ayşe Kaya", 1741154820, "created", ""},
                    {"mehmet", "Mehmet", 1741154860, "status", "done"}};
    return note;
}

TEST(NoteRecords, ToJsonWritesTheMembersInOrderAndReadsBackEqual) {
    const Note note = fullNote();
    const ordered_json json = note.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "object", "at", "kind", "priority", "status",
                                              "visibility", "assignee", "text", "author", "author_name",
                                              "created", "updated", "rev", "comments", "history"}));
    // Enumerations by name, whole numbers as integers, the anchor as reals.
    EXPECT_EQ(
        json.dump(),
        R"({"id":"0123456789abcdef0123456789abcdef","object":"5f0c4a4e-8c2b-4c1e-9a7e-2f1d3b4c5d6e",)"
        R"("at":[1.0,-2.5,3000.0],"kind":"issue","priority":2,"status":"done","visibility":"leads",)"
        R"("assignee":"mehmet","text":"Boru ile çakışıyor","author":"ayse","author_name":"Ayşe Kaya",)"
        R"("created":1741154820,"updated":1741154900,"rev":17,)"
        R"("comments":[{"id":"c1","author":"mehmet","name":"Mehmet Şahin","text":"Baktım","time":1741154850}],)"
        R"("history":[{"user":"ayse","name":"Ayşe Kaya","time":1741154820,"what":"created","detail":""},)"
        R"({"user":"mehmet","name":"Mehmet","time":1741154860,"what":"status","detail":"done"}]})");
    // Parsing the dumped text, rather than reusing the JSON object, checks that the written form
    // itself reads back equal.
    EXPECT_EQ(Note::fromJson(ordered_json::parse(json.dump())), note);

    Note bare = fullNote();
    bare.at.reset();
    // Without an anchor, at is written as null and reads back as no anchor.
    EXPECT_TRUE(bare.toJson()["at"].is_null());
    EXPECT_EQ(Note::fromJson(bare.toJson()), bare);
}

TEST(NoteRecords, CopyWithKeepsIdentityAndReplacesOnlyWhatIsGiven) {
    const Note note = fullNote();
    // copyWith given only a time changes updated and nothing else.
    const Note same = note.copyWith(99);
    Note expected = note;
    expected.updated = 99;
    EXPECT_EQ(same, expected);

    Note::Changes changes;
    changes.status = NoteStatus::approved;
    changes.text = "yeni";
    // Only the members set in Changes are replaced; identity, created and rev stay as they were.
    const Note changed = note.copyWith(100, changes);
    EXPECT_EQ(changed.status, NoteStatus::approved);
    EXPECT_EQ(changed.text, "yeni");
    EXPECT_EQ(changed.id, note.id);
    EXPECT_EQ(changed.created, note.created);
    EXPECT_EQ(changed.rev, note.rev);
    EXPECT_EQ(changed.kind, note.kind);
    EXPECT_EQ(changed.updated, 100);
}

TEST(NoteRecords, LastByTakesTheLatestActorWithLaterEntriesAndCommentsWinningTies) {
    Note note;
    note.author = "ayse";
    note.created = 100;
    // With no history and no comments, the author is the last actor.
    EXPECT_EQ(note.lastBy(), "ayse");

    struct Row {
        const char* name;
        std::vector<NoteEvent> history;
        std::vector<NoteComment> comments;
        std::string expected;
    };
    // An entry wins when its time is at least the best so far, starting from created, so ties go
    // to the later entry and a comment beats an event at the same time, while an earlier entry
    // listed after a later one does not.
    const Row rows[] = {
        {"older event", {{"ali", "", 50, "edited", ""}}, {}, "ayse"},
        {"event at the created time", {{"ali", "", 100, "edited", ""}}, {}, "ali"},
        {"later of two equal events",
         {{"ali", "", 120, "edited", ""}, {"veli", "", 120, "status", "done"}},
         {},
         "veli"},
        {"a late event before an earlier one",
         {{"ali", "", 150, "edited", ""}, {"veli", "", 130, "x", ""}},
         {},
         "ali"},
        {"comment ties an event", {{"ali", "", 120, "edited", ""}}, {{"c", "can", "", "", 120}}, "can"},
        {"older comment", {{"ali", "", 120, "edited", ""}}, {{"c", "can", "", "", 110}}, "ali"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Note n = note;
        n.history = row.history;
        n.comments = row.comments;
        EXPECT_EQ(n.lastBy(), row.expected);
    }
}

TEST(NoteRecords, NamesLabelsAndLevels) {
    EXPECT_EQ(std::string(name(NoteVisibility::private_)), "private");
    EXPECT_EQ(label(NoteKind::issue), QStringLiteral("Uygunsuzluk"));
    EXPECT_EQ(label(NoteLevel::none), QStringLiteral("Göremez"));
    EXPECT_EQ(label(NoteStatus::done), QStringLiteral("Yapıldı"));
    EXPECT_EQ(priorityLabel(1), QStringLiteral("Önemli"));
    // Priorities outside 0 to 2 take the label of the nearest end: 9 reads as the highest, -1 as
    // the lowest.
    EXPECT_EQ(priorityLabel(9), QStringLiteral("Acil"));
    EXPECT_EQ(priorityLabel(-1), QStringLiteral("Normal"));

    struct Row {
        ordered_json value;
        NoteLevel level;
    };
    // parseNoteLevel is case sensitive and gives write for anything that is not one of the known
    // names, including empty text, null and numbers.
    const Row rows[] = {{"lead", NoteLevel::lead}, {"none", NoteLevel::none},   {"read", NoteLevel::read},
                        {"", NoteLevel::write},    {nullptr, NoteLevel::write}, {"LEAD", NoteLevel::write},
                        {3, NoteLevel::write}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value.dump());
        EXPECT_EQ(parseNoteLevel(row.value), row.level);
    }
}

TEST(NoteRecords, NoteTimeWritesLocalDayMonthYearHourMinute) {
    // Keeps the current TZ value so the process zone can be restored when the test ends.
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    setenv("TZ", "Europe/Istanbul", 1);
    tzset();
    // Zero and negative times give an empty string.
    EXPECT_EQ(noteTime(0), QString());
    EXPECT_EQ(noteTime(-5), QString());
    EXPECT_EQ(noteTime(1741154820), QStringLiteral("05.03.2025 09:07"));  // 06:07 UTC, three hours ahead
    // One second after the epoch the zone was two hours ahead rather than three, so the wall clock
    // reads 02:00.
    EXPECT_EQ(noteTime(1), QStringLiteral("01.01.1970 02:00"));
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(noteTime(1741154820), QStringLiteral("05.03.2025 06:07"));
    // A time too large to convert gives an empty string.
    EXPECT_EQ(noteTime(std::numeric_limits<std::int64_t>::max()), QString());
    // Restores the saved TZ, or removes it if there was none, and calls tzset again so later tests
    // see the original zone.
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace qv
