#pragma once

// The value types of shared notes: a note on a part of a model (or on the whole model), its comments
// and history events, the four classifications with their names and labels, and their JSON form as
// the per-model cache file and the company server's sync replies carry it. All are plain immutable
// values; a NoteBook is the only writer of notes. Any thread.

#include <QString>
#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Values are in declaration order; every list of choices is built in that order.
enum class NoteKind { info, issue, question, task };
enum class NoteStatus { open, done, approved };
// `private_`: the writer only (the trailing underscore only avoids the keyword; its name is "private").
enum class NoteVisibility { firm, leads, private_ };
// The notes right of the signed-in user for the open model, as the server gives it.
enum class NoteLevel { none, read, write, lead };

inline constexpr std::array<NoteKind, 4> kNoteKinds = {NoteKind::info, NoteKind::issue, NoteKind::question,
                                                       NoteKind::task};
inline constexpr std::array<NoteStatus, 3> kNoteStatuses = {NoteStatus::open, NoteStatus::done,
                                                            NoteStatus::approved};
inline constexpr std::array<NoteVisibility, 3> kNoteVisibilities = {
    NoteVisibility::firm, NoteVisibility::leads, NoteVisibility::private_};
inline constexpr std::array<NoteLevel, 4> kNoteLevels = {NoteLevel::none, NoteLevel::read, NoteLevel::write,
                                                         NoteLevel::lead};

// The name written into JSON and operations ("info", "open", "firm", "lead" …).
const char* name(NoteKind kind);
const char* name(NoteStatus status);
const char* name(NoteVisibility visibility);
const char* name(NoteLevel level);

// The Turkish label of a value; screens show it through qv::tr.
QString label(NoteKind kind);
QString label(NoteStatus status);
QString label(NoteVisibility visibility);
QString label(NoteLevel level);

// The icon-font name of a kind's icon.
const char* iconName(NoteKind kind);

// The first value whose name equals `value` (a JSON value of any kind), else `fallback`.
NoteKind noteKindByName(const nlohmann::ordered_json& value, NoteKind fallback);
NoteStatus noteStatusByName(const nlohmann::ordered_json& value, NoteStatus fallback);
NoteVisibility noteVisibilityByName(const nlohmann::ordered_json& value, NoteVisibility fallback);
// The level whose name equals `value`; anything else (absent, another name, not a text) gives write.
NoteLevel parseNoteLevel(const nlohmann::ordered_json& value);

// The label of priority 0, 1 or 2 ("Normal", "Önemli", "Acil"); other values are clamped first.
QString priorityLabel(std::int64_t priority);

// Local time of `seconds` after the Unix epoch as "dd.MM.yyyy hh:mm" (the year in full); "" below 1
// and for instants beyond what a date can hold.
QString noteTime(std::int64_t seconds);

struct NoteComment {
    std::string id;      // 32 hexadecimal characters when made here
    std::string author;  // user name
    std::string name;    // display name
    std::string text;
    std::int64_t time = 0;  // Unix seconds

    bool operator==(const NoteComment&) const = default;

    // {"id", "author", "name", "text", "time"} in that order.
    nlohmann::ordered_json toJson() const;
    // None unless an object with "id", "author" and "text" texts; "name" falls back to the author;
    // "time" absent reads 0. A "time" that is not a number, or lies outside the 64-bit range, makes
    // the comment malformed (none).
    static std::optional<NoteComment> fromJson(const nlohmann::ordered_json& value);
};

struct NoteEvent {
    std::string user;  // user name of whoever acted
    std::string name;  // that user's display name
    std::int64_t time = 0;
    std::string what;  // "created", "edited", "status", "assigned" or what the server sent
    std::string detail;

    bool operator==(const NoteEvent&) const = default;

    // {"user", "name", "time", "what", "detail"} in that order.
    nlohmann::ordered_json toJson() const;
    // None unless an object with "user" and "what" texts; "name" falls back to the user, "detail" to
    // "", "time" to 0. A "time" that is not a number or out of range makes the event malformed.
    static std::optional<NoteEvent> fromJson(const nlohmann::ordered_json& value);
};

struct Note {
    std::string id;                           // never empty
    std::string object;                       // UUID text of the part; "" for the whole model
    std::optional<std::array<double, 3>> at;  // anchor in model millimetres, only as received
    NoteKind kind = NoteKind::info;
    int priority = 0;  // 0 normal, 1 important, 2 urgent
    NoteStatus status = NoteStatus::open;
    NoteVisibility visibility = NoteVisibility::firm;
    std::string assignee;  // "" for nobody
    std::string text;
    std::string author;      // user name; "" for notes written without a session
    std::string authorName;  // display name
    std::int64_t created = 0;
    std::int64_t updated = 0;
    std::int64_t rev = 0;  // server revision of the last change; 0 until confirmed
    std::vector<NoteComment> comments;
    std::vector<NoteEvent> history;

    bool operator==(const Note&) const = default;

    // The 16 members in field order; enumerations by name, "at" null when absent.
    nlohmann::ordered_json toJson() const;

    // None unless an object with "id" (not empty), "text" and "author" texts. Missing or mistyped
    // optional members take their defaults (see the definitions); comments and events that do not
    // read are dropped. "priority" is clamped to 0..2 (a real is cut toward zero first). A "created",
    // "updated" or "rev" that is not a number, or a number outside the 64-bit range, makes the note
    // malformed (none): reading a list of notes then skips it.
    static std::optional<Note> fromJson(const nlohmann::ordered_json& value);

    // The fields a copyWith replaces; unset ones are kept.
    struct Changes {
        std::optional<NoteKind> kind;
        std::optional<int> priority;
        std::optional<NoteStatus> status;
        std::optional<NoteVisibility> visibility;
        std::optional<std::string> assignee;
        std::optional<std::string> text;
        std::optional<std::vector<NoteComment>> comments;
        std::optional<std::vector<NoteEvent>> history;
    };
    // The same note (id, object, at, author, authorName, created and rev kept) with `updated` and the
    // given changes.
    Note copyWith(std::int64_t updatedTime, Changes changes = {}) const;

    QString priorityLabel() const { return qv::priorityLabel(priority); }

    // The user name of whoever acted last: the author at the created time, then every history event
    // and after them every comment whose time is at least the time kept so far (so with equal times
    // the later entry wins and a comment beats an event).
    const std::string& lastBy() const;
};

}  // namespace qv
