/*
 * Serves the notes sync endpoint and gives tests ways to seed, inspect and script it. All note
 * state lives in the server's "notes" section: "levels" maps "firm/user" to a notes level that
 * overrides the account's own, and "models" holds, per model id, a "rev" counter, a "notes" object
 * keyed by note id and a "gone" object mapping deleted ids to the rev of their deletion. Every
 * change takes the next model rev and stamps it on the note or the gone entry, so a client that
 * sends its last seen rev as "since" gets only the later changes. sync reads the section at the
 * start of a call and writes it back at the end; the other methods each do their own read and
 * write.
 */
#include "company_test_server/notes_sync_service.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <vector>

namespace qv::test {

using nlohmann::ordered_json;

namespace {

// Messages sent back in a refused op's "message" member; kUnknownOp is also the message of the
// bad_request refusals that reject a whole call.
const char* const kCannotWrite = "Not yazma yetkiniz yok.";
const char* const kNotFound = "Not bulunamadı (silinmiş olabilir).";
const char* const kApprovedChange = "Onaylanmış notu yalnızca yetkili değiştirebilir.";
const char* const kOthersChange = "Bu notu yalnızca yazan kişi ya da yetkili değiştirebilir.";
const char* const kApproval = "Notu yalnızca yetkili onaylayabilir ya da onayını kaldırabilir.";
const char* const kReopen = "Notu yalnızca yazan kişi ya da yetkili yeniden açabilir.";
const char* const kAssign = "Atamayı yalnızca notu yazan ya da yetkili yapabilir.";
const char* const kApprovedDelete = "Onaylanmış notu yalnızca yetkili silebilir.";
const char* const kOthersDelete = "Bu notu yalnızca yazan kişi ya da yetkili silebilir.";
const char* const kUnknownOp = "İstek okunamadı.";

// A missing key or a non-string value gives the fallback, so a number sent as "text" reads as the
// empty string.
std::string textOf(const ordered_json& object, const char* key, const std::string& fallback = "") {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

bool oneOf(const std::string& value, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return value == n; });
}

// Keeps the member only when it is exactly one of the allowed names; anything else, absent
// included, gives the fallback. For example, a create with kind "bug" stores "info".
std::string nameOr(const ordered_json& op, const char* key, std::initializer_list<const char*> names,
                   const std::string& fallback) {
    const std::string value = textOf(op, key);
    return oneOf(value, names) ? value : fallback;
}

// Truncates toward zero, then clamps to 0..2: 1.9 gives 1, -3 gives 0, 7 gives 2; a non-number
// gives the fallback.
int priorityOf(const ordered_json& value, int fallback) {
    if (!value.is_number()) return fallback;
    const double d = value.get<double>();
    return static_cast<int>(std::clamp(std::trunc(d), 0.0, 2.0));
}

// The user behind one sync call; by the time sync uses it, level is one of "none", "read", "write"
// or "lead".
struct Caller {
    std::string user;
    std::string name;
    std::string level;
};

// Shared by the op checks and the reply. Level "none" sees nothing, a private note is seen only by
// its author, a "leads" note by its author or a lead, and "firm" or any other value by everyone.
// Authorship is matched on the user name, not the display name.
bool sees(const Caller& caller, const ordered_json& note) {
    if (caller.level == "none") return false;
    const std::string visibility = textOf(note, "visibility", "firm");
    const bool writer = textOf(note, "author") == caller.user;
    if (visibility == "private") return writer;
    if (visibility == "leads") return writer || caller.level == "lead";
    return true;
}

// One history entry; detail holds the new status or assignee, and is empty for creations and
// edits.
ordered_json event(const Caller& caller, std::int64_t time, const std::string& what,
                   const std::string& detail) {
    return ordered_json{
        {"user", caller.user}, {"name", caller.name}, {"time", time}, {"what", what}, {"detail", detail}};
}

}  // namespace

// The default clock gives wall-clock seconds; every timestamp that sync writes comes from clock_.
NotesSyncService::NotesSyncService(CompanyTestServer& server) : server_(server) {
    clock_ = [] { return QDateTime::currentSecsSinceEpoch(); };
    server_.handle("/v1/notes/sync", [this](const ordered_json& body) { return sync(body); });
}

// Stores an override for one firm/user pair; sync prefers it to the account's own notes level.
void NotesSyncService::setLevel(const std::string& firm, const std::string& user, const std::string& level) {
    ordered_json state = server_.section("notes");
    if (!state.is_object()) state = ordered_json::object();
    state["levels"][firm + "/" + user] = level;
    server_.setSection("notes", std::move(state));
}

// Queues `after` pass-through entries and then the refusal itself, so after = 2 lets two ops run
// and refuses the third. Each op in sync consumes one entry; an empty message refuses the op
// without a "message" member.
void NotesSyncService::refuseNextOp(std::optional<std::string> message, int after) {
    for (int i = 0; i < after; ++i) refusals_.push_back(std::nullopt);
    refusals_.push_back(std::move(message));
}

// Removes a note as a delete op would: it takes a new rev and records it in "gone", so clients
// that sync later learn of the deletion. Returns false when the model or the note is absent.
bool NotesSyncService::dropNote(const std::string& model, const std::string& id) {
    ordered_json state = server_.section("notes");
    if (!state.is_object() || !state["models"].contains(model)) return false;
    ordered_json& m = state["models"][model];
    if (!m["notes"].contains(id)) return false;
    m["notes"].erase(id);
    const std::int64_t rev = m["rev"].get<std::int64_t>() + 1;
    m["rev"] = rev;
    m["gone"][id] = rev;
    server_.setSection("notes", std::move(state));
    return true;
}

// Inserts or replaces a note without any permission check and stamps it with a new rev. It erases
// any "gone" entry for the id, so a deleted id comes back. The note must have an "id" member,
// because at() throws otherwise.
std::int64_t NotesSyncService::putNote(const std::string& model, ordered_json note) {
    ordered_json state = server_.section("notes");
    if (!state.is_object()) state = ordered_json::object();
    ordered_json& m = state["models"][model];
    if (!m.is_object())
        m = ordered_json{{"rev", 0}, {"notes", ordered_json::object()}, {"gone", ordered_json::object()}};
    const std::int64_t rev = m["rev"].get<std::int64_t>() + 1;
    m["rev"] = rev;
    note["rev"] = rev;
    const std::string id = note.at("id").get<std::string>();
    m["gone"].erase(id);
    m["notes"][id] = std::move(note);
    server_.setSection("notes", std::move(state));
    return rev;
}

// An unknown model gives an empty object, not an error.
ordered_json NotesSyncService::notes(const std::string& model) const {
    const ordered_json state = server_.section("notes");
    if (!state.is_object() || !state.contains("models") || !state["models"].contains(model))
        return ordered_json::object();
    return state["models"][model]["notes"];
}

// An unknown model reports 0, the same as a model that has had no change.
std::int64_t NotesSyncService::revision(const std::string& model) const {
    const ordered_json state = server_.section("notes");
    if (!state.is_object() || !state.contains("models") || !state["models"].contains(model)) return 0;
    return state["models"][model]["rev"].get<std::int64_t>();
}

// Applies the ops in order, with one result per op in the same order, then replies with what
// changed after `since`. A missing model id or "ops" array throws before any state is touched. A
// refused op skips only itself; later ops in the batch still run.
ordered_json NotesSyncService::sync(const ordered_json& body) {
    const SessionOwner owner = server_.sessionOf(body);
    const std::string model = textOf(body, "model_id");
    if (model.empty()) throw Refusal("bad_request", kUnknownOp);
    const auto opsMember = body.find("ops");
    if (opsMember == body.end() || !opsMember->is_array()) throw Refusal("bad_request", kUnknownOp);
    // A missing or non-integer "since" counts as 0, so the reply carries everything the caller may
    // see.
    std::int64_t since = 0;
    if (const auto s = body.find("since"); s != body.end() && s->is_number_integer())
        since = s->get<std::int64_t>();

    ordered_json state = server_.section("notes");
    if (!state.is_object()) state = ordered_json::object();
    const std::string levelKey = owner.account.firm + "/" + owner.account.user;
    // The display name falls back to the user name. The level starts as the account's notes level,
    // a stored override replaces it, and any unknown value becomes "write".
    Caller caller{owner.account.user, owner.account.name.empty() ? owner.account.user : owner.account.name,
                  owner.account.notes};
    if (state.contains("levels") && state["levels"].contains(levelKey))
        caller.level = state["levels"][levelKey].get<std::string>();
    if (!oneOf(caller.level, {"none", "read", "write", "lead"})) caller.level = "write";
    const bool lead = caller.level == "lead";

    // A model's entry is created on its first sync, even by a read-only caller, and is saved with
    // the rest of the state.
    ordered_json& m = state["models"][model];
    if (!m.is_object())
        m = ordered_json{{"rev", 0}, {"notes", ordered_json::object()}, {"gone", ordered_json::object()}};
    ordered_json& notes = m["notes"];
    // Every change takes the next number from the model's counter, so the revs in "notes" and
    // "gone" are unique and increase with time.
    auto bump = [&m]() {
        const std::int64_t rev = m["rev"].get<std::int64_t>() + 1;
        m["rev"] = rev;
        return rev;
    };

    ordered_json results = ordered_json::array();
    for (const ordered_json& op : *opsMember) {
        auto refuse = [&results](std::optional<std::string> message) {
            ordered_json result{{"ok", false}};
            if (message) result["message"] = *message;
            results.push_back(std::move(result));
        };
        // A scripted refusal is consumed before any other check, even for an op that would have
        // failed anyway.
        if (!refusals_.empty()) {
            const std::optional<std::optional<std::string>> scripted = refusals_.front();
            refusals_.pop_front();
            if (scripted) {
                refuse(*scripted);
                continue;
            }
        }
        // Callers with "read" or "none" have every op refused, but they still receive the changes
        // below.
        if (caller.level != "write" && !lead) {
            refuse(kCannotWrite);
            continue;
        }
        const std::string kind = textOf(op, "op");
        const std::string id = textOf(op, "id");
        // textOf returns empty for a non-object op, so a malformed op lands here and is refused.
        if (!op.is_object() || id.empty()) {
            refuse(kUnknownOp);
            continue;
        }
        const std::int64_t now = clock_();
        // Create is idempotent. An id that already exists, or was deleted, is left untouched but
        // still answered ok, so a resent batch neither duplicates nor revives a note. "at" is kept
        // only as a three-item array and is otherwise null.
        if (kind == "create") {
            if (!notes.contains(id) && !m["gone"].contains(id)) {
                ordered_json note = ordered_json::object();
                note["id"] = id;
                note["object"] = textOf(op, "object");
                const auto at = op.find("at");
                note["at"] = at != op.end() && at->is_array() && at->size() == 3 ? *at : ordered_json();
                note["kind"] = nameOr(op, "kind", {"info", "issue", "question", "task"}, "info");
                note["priority"] = priorityOf(op.value("priority", ordered_json()), 0);
                note["status"] = "open";
                note["visibility"] = nameOr(op, "visibility", {"firm", "leads", "private"}, "firm");
                note["assignee"] = textOf(op, "assignee");
                note["text"] = textOf(op, "text");
                note["author"] = caller.user;
                note["author_name"] = caller.name;
                note["created"] = now;
                note["updated"] = now;
                note["rev"] = bump();
                note["comments"] = ordered_json::array();
                note["history"] = ordered_json::array({event(caller, now, "created", "")});
                notes[id] = std::move(note);
            }
            results.push_back({{"ok", true}});
            continue;
        }
        // Deleting a note that is already gone succeeds: a resent batch repeats its delete.
        if (kind == "delete" && !notes.contains(id) && m["gone"].contains(id)) {
            results.push_back({{"ok", true}});
            continue;
        }
        // A note the caller may not see is answered like a missing one, so its existence does not
        // show.
        if (!notes.contains(id) || !sees(caller, notes[id])) {
            refuse(kNotFound);
            continue;
        }
        ordered_json& note = notes[id];
        const bool mine = textOf(note, "author") == caller.user;
        const std::string status = textOf(note, "status", "open");
        // A lead may edit any note; others may edit only their own notes that are not approved.
        // The edit goes into a copy first, so it can be compared with the stored note.
        if (kind == "edit") {
            if (!lead && status == "approved") {
                refuse(kApprovedChange);
                continue;
            }
            if (!lead && !mine) {
                refuse(kOthersChange);
                continue;
            }
            ordered_json edited = note;
            if (op.contains("text") && op["text"].is_string()) edited["text"] = op["text"];
            if (op.contains("kind"))
                edited["kind"] =
                    nameOr(op, "kind", {"info", "issue", "question", "task"}, textOf(note, "kind"));
            if (op.contains("priority"))
                edited["priority"] = priorityOf(op["priority"], note.value("priority", 0));
            if (op.contains("visibility"))
                edited["visibility"] =
                    nameOr(op, "visibility", {"firm", "leads", "private"}, textOf(note, "visibility"));
            // An edit that changes nothing (a batch resent after a lost reply) leaves no trace.
            if (edited == note) {
                results.push_back({{"ok", true}});
                continue;
            }
            note = std::move(edited);
            note["history"].push_back(event(caller, now, "edited", ""));
        } else if (kind == "status") {
            const std::string next = nameOr(op, "status", {"open", "done", "approved"}, status);
            if (next == status) {
                results.push_back({{"ok", true}});
                continue;
            }
            if (!lead && (next == "approved" || status == "approved")) {
                refuse(kApproval);
                continue;
            }
            if (!lead && next == "open" && !mine) {
                refuse(kReopen);
                continue;
            }
            note["status"] = next;
            note["history"].push_back(event(caller, now, "status", next));
        } else if (kind == "assign") {
            if (!lead && !mine) {
                refuse(kAssign);
                continue;
            }
            if (textOf(op, "assignee") == textOf(note, "assignee")) {
                results.push_back({{"ok", true}});
                continue;
            }
            note["assignee"] = textOf(op, "assignee");
            note["history"].push_back(event(caller, now, "assigned", textOf(op, "assignee")));
        } else if (kind == "comment") {
            const std::string commentId = textOf(op, "comment_id");
            const bool known =
                std::any_of(note["comments"].begin(), note["comments"].end(),
                            [&](const ordered_json& c) { return textOf(c, "id") == commentId; });
            if (commentId.empty()) {
                refuse(kUnknownOp);
                continue;
            }
            if (!known)
                note["comments"].push_back(ordered_json{{"id", commentId},
                                                        {"author", caller.user},
                                                        {"name", caller.name},
                                                        {"text", textOf(op, "text")},
                                                        {"time", now}});
            if (known) {
                results.push_back({{"ok", true}});
                continue;
            }
        } else if (kind == "delete") {
            if (!lead && status == "approved") {
                refuse(kApprovedDelete);
                continue;
            }
            if (!lead && !mine) {
                refuse(kOthersDelete);
                continue;
            }
            notes.erase(id);
            m["gone"][id] = bump();
            results.push_back({{"ok", true}});
            continue;
        } else {
            refuse(kUnknownOp);
            continue;
        }
        // Reached by an edit, a status change, an assignment and a new comment. Each takes a fresh
        // rev, so the note moves past every client's "since".
        note["updated"] = now;
        note["rev"] = bump();
        results.push_back({{"ok", true}});
    }

    // The changes after `since` as this user sees them: visible notes, and deletions (a note the user
    // may no longer see counts as deleted for them), oldest first.
    struct Change {
        std::int64_t rev;
        const ordered_json* note;  // null for a deletion
        std::string id;
    };
    std::vector<Change> changes;
    if (caller.level != "none") {
        // A changed note the caller cannot see is sent as a deletion, so a note that turned
        // private disappears from other users' copies.
        for (const auto& [id, note] : notes.items()) {
            const std::int64_t rev = note["rev"].get<std::int64_t>();
            if (rev <= since) continue;
            changes.push_back({rev, sees(caller, note) ? &note : nullptr, id});
        }
        for (const auto& [id, rev] : m["gone"].items())
            if (rev.get<std::int64_t>() > since) changes.push_back({rev.get<std::int64_t>(), nullptr, id});
    }
    // Sorted oldest first, then cut to pageSize_. For example, with a page size of 2 and changes
    // at revs 4, 6 and 9, the reply sends 4 and 6 with rev 6 and more true, and a follow-up call
    // with since 6 gets 9.
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.rev < b.rev; });
    const bool more = static_cast<int>(changes.size()) > pageSize_;
    if (more) changes.resize(static_cast<std::size_t>(pageSize_));

    ordered_json reply = ordered_json::object();
    reply["level"] = caller.level;
    ordered_json sentNotes = ordered_json::array();
    ordered_json gone = ordered_json::array();
    for (const Change& change : changes) {
        if (change.note)
            sentNotes.push_back(*change.note);
        else
            gone.push_back(change.id);
    }
    reply["notes"] = std::move(sentNotes);
    reply["gone"] = std::move(gone);
    reply["results"] = std::move(results);
    // When the page is cut, rev is the last change sent, so nothing is skipped; otherwise it is
    // the model's counter, which is at least as high as any change sent.
    reply["rev"] = more ? changes.back().rev : m["rev"].get<std::int64_t>();
    ordered_json people = ordered_json::array();
    // Lists every account of the caller's firm by user name and display name; callers with level
    // "none" get an empty list.
    if (caller.level != "none")
        for (const TestAccount& account : server_.accountsOf(owner.account.firm))
            people.push_back({{"username", account.user}, {"name", account.name}});
    reply["people"] = std::move(people);
    reply["more"] = more;
    // Written back even when no op changed anything, because the call may have created the model's
    // entry.
    server_.setSection("notes", std::move(state));
    return reply;
}

}  // namespace qv::test
