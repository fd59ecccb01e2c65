// The notes book: construction, the changes users make, replay of the outbox and the questions the
// screens ask.
#include "notes/note_book.h"

#include <company_server/hex.h>
#include <company_server/random_bytes.h>
#include <company_server/sha256_digest.h>

#include <QDateTime>
#include <algorithm>

#include "json_numbers.h"

namespace qv {

using nlohmann::ordered_json;

const char* const NoteBook::kUnreachableMessage =
    "Sunucuya ulaşılamıyor; notlar bağlantı gelince gönderilecek.";
const char* const NoteBook::kRefusedMessage = "Not kaydedilemedi.";

namespace {

// The text with white space removed at both ends (as the editor's trim does).
std::string trimmed(const std::string& text) {
    // A round trip through QString, so white space is judged as QString::trimmed judges it,
    // Unicode spaces included.
    return QString::fromStdString(text).trimmed().toStdString();
}

const ordered_json& member(const ordered_json& object, const char* key) {
    // Absent keys give a reference to one static null. Callers can then test is_string or is_null
    // without checking find, and nothing is inserted into the const object.
    static const ordered_json kNull;
    const auto found = object.find(key);
    return found == object.end() ? kNull : *found;
}

}  // namespace

NoteBook::NoteBook(std::optional<std::filesystem::path> folder, NoteLevel level, std::string user,
                   std::string model, std::string userName, std::string owner, SyncSender sender,
                   Timing timing, QObject* parent)
    : QObject(parent),
      folder_(std::move(folder)),
      model_(std::move(model)),
      owner_(std::move(owner)),
      user_(std::move(user)),
      userName_(std::move(userName)),
      sender_(std::move(sender)),
      timing_(std::move(timing)),
      level_(level) {
    // An empty clock is replaced here, so now() can call timing_.clock without a check.
    if (!timing_.clock) timing_.clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    timer_.setInterval(timing_.syncInterval);
    // Each timeout starts a sync run without awaiting it; the timer fires only after start().
    connect(&timer_, &QTimer::timeout, this, [this] { sync(); });
    // Loading in the constructor means notes() already holds the cached state before any sync.
    load();
}

NoteBook::~NoteBook() = default;

std::int64_t NoteBook::now() const {
    return timing_.clock();
}

void NoteBook::start() {
    if (!shared() || disposed_) return;
    // Stopping before starting restarts the interval, so the next periodic sync comes a full
    // interval after the immediate one below.
    timer_.stop();
    timer_.start();
    sync();
}

void NoteBook::dispose() {
    disposed_ = true;
    timer_.stop();
    // Cuts every connection to changed; notify() also checks disposed_, so nothing is emitted
    // afterwards.
    disconnect(this, &NoteBook::changed, nullptr, nullptr);
}

void NoteBook::notify() {
    if (!disposed_) emit changed();
}

std::string NoteBook::newId() {
    const std::vector<std::uint8_t> bytes = randomBytes(16);
    return hex(bytes);
}

std::string NoteBook::asideCacheName(const std::string& owner, const std::string& model) {
    // Any owner and model give a name of the same length: "notes-cache-" plus 16 hexadecimal
    // digits plus ".json".
    const Sha256 sum = digest(owner + "|" + model);
    return "notes-cache-" + hex(sum).substr(0, 16) + ".json";
}

// ---- Changes ----

std::string NoteBook::create(const std::string& object, NoteKind kind, int priority,
                             NoteVisibility visibility, const std::string& assignee,
                             const std::string& text) {
    // The id is chosen before the operation is queued, so the caller has it at once; the note
    // itself appears when rebuild replays the create.
    std::string id = newId();
    ordered_json op = ordered_json::object();
    op["op"] = "create";
    op["id"] = id;
    op["object"] = object;
    op["kind"] = name(kind);
    // The priority is queued unclamped; replay clamps it to 0..2 when it builds the note.
    op["priority"] = priority;
    op["visibility"] = name(visibility);
    op["assignee"] = assignee;
    op["text"] = trimmed(text);
    push(std::move(op));
    return id;
}

void NoteBook::edit(const Note& note, NoteKind kind, int priority, const std::string& text,
                    NoteVisibility visibility) {
    ordered_json op = ordered_json::object();
    op["op"] = "edit";
    op["id"] = note.id;
    const std::string newText = trimmed(text);
    // With stored "abc", an input of "abc " trims to "abc", so no text member is added.
    if (newText != note.text) op["text"] = newText;
    if (kind != note.kind) op["kind"] = name(kind);
    if (priority != note.priority) op["priority"] = priority;
    if (visibility != note.visibility) op["visibility"] = name(visibility);
    // Only "op" and "id" means nothing changed: nothing is queued, saved or announced.
    if (op.size() == 2) return;
    push(std::move(op));
}

void NoteBook::setStatus(const Note& note, NoteStatus status) {
    if (status == note.status) return;
    push(ordered_json{{"op", "status"}, {"id", note.id}, {"status", name(status)}});
}

void NoteBook::assign(const Note& note, const std::string& assignee) {
    if (assignee == note.assignee) return;
    push(ordered_json{{"op", "assign"}, {"id", note.id}, {"assignee", assignee}});
}

void NoteBook::comment(const Note& note, const std::string& text) {
    const std::string body = trimmed(text);
    if (body.empty()) return;
    // A fresh comment_id per call lets replay drop a comment whose id the note already holds.
    push(ordered_json{{"op", "comment"}, {"id", note.id}, {"comment_id", newId()}, {"text", body}});
}

void NoteBook::remove(const Note& note) {
    push(ordered_json{{"op", "delete"}, {"id", note.id}});
}

void NoteBook::settleLocally() {
    // A local book sends nothing: its operations are applied at once and become the base.
    rebuild();
    // rebuild has just replayed the outbox over the base, so its result becomes the new base and
    // the emptied outbox leaves nothing to replay again.
    baseNotes_.clear();
    for (const Note& note : notes_) baseNotes_.emplace(note.id, note);
    outbox_.clear();
}

void NoteBook::push(ordered_json op) {
    // The time is stamped when the operation is queued, so every later rebuild replays it with the
    // same created and updated times instead of now().
    op["time"] = now();
    outbox_.push_back(std::move(op));
    // Local mode settles before the rebuild below; that rebuild then runs over an empty outbox and
    // only refreshes notes_ and pending_.
    if (!shared()) settleLocally();
    rebuild();
    save();
    notify();
    // In shared mode each change starts a sync run at once, or asks a running one for another
    // pass.
    if (shared()) sync();
}

// ---- Replay ----

NoteEvent NoteBook::event(std::int64_t time, std::string what, std::string detail) const {
    return NoteEvent{user_, userName_, time, std::move(what), std::move(detail)};
}

void NoteBook::replay(std::map<std::string, Note>& map, const ordered_json& op) const {
    // A malformed operation (not an object, or "id" or "op" not a text) is skipped, so the other
    // queued operations still replay.
    if (!op.is_object()) return;
    const ordered_json& idMember = member(op, "id");
    const ordered_json& opMember = member(op, "op");
    if (!idMember.is_string() || !opMember.is_string()) return;
    const std::string& id = idMember.get_ref<const std::string&>();
    const std::string& kind = opMember.get_ref<const std::string&>();
    const ordered_json& timeMember = member(op, "time");
    // A missing, non-numeric or out-of-range "time" falls back to now(); a string "time" therefore
    // gives the current time on each rebuild.
    const std::int64_t time = timeMember.is_null() ? now() : detail::wholeNumber(timeMember).value_or(now());

    if (kind == "create") {
        // A create for an id already in the map leaves the existing note as it is.
        if (map.count(id)) return;
        Note note;
        note.id = id;
        note.object = detail::textMember(op, "object", "");
        const ordered_json& at = member(op, "at");
        // The anchor is kept only when it is exactly three numbers; anything else leaves `at`
        // empty.
        if (at.is_array() && at.size() == 3 &&
            std::all_of(at.begin(), at.end(), [](const ordered_json& v) { return v.is_number(); }))
            note.at = std::array<double, 3>{at[0].get<double>(), at[1].get<double>(), at[2].get<double>()};
        note.kind = noteKindByName(member(op, "kind"), NoteKind::info);
        note.visibility = noteVisibilityByName(member(op, "visibility"), NoteVisibility::firm);
        note.priority = static_cast<int>(detail::clampedNumber(member(op, "priority"), 0, 2).value_or(0));
        note.status = NoteStatus::open;
        note.assignee = detail::textMember(op, "assignee", "");
        note.text = detail::textMember(op, "text", "");
        // Queued operations are this book's own, so the author is the book's user and the status
        // starts open.
        note.author = user_;
        note.authorName = userName_;
        note.created = time;
        note.updated = time;
        note.history.push_back(event(time, "created", ""));
        map.emplace(id, std::move(note));
        return;
    }

    const auto found = map.find(id);
    if (found == map.end()) return;
    Note& note = found->second;
    if (kind == "edit") {
        Note::Changes changes;
        if (op.contains("text") && op["text"].is_string()) changes.text = op["text"].get<std::string>();
        // An unknown kind name keeps the current kind; the edit still records an "edited" event
        // and a new updated time.
        if (op.contains("kind")) changes.kind = noteKindByName(op["kind"], note.kind);
        if (op.contains("priority"))
            if (auto priority = detail::clampedNumber(op["priority"], 0, 2))
                changes.priority = int(*priority);
        if (op.contains("visibility"))
            changes.visibility = noteVisibilityByName(op["visibility"], note.visibility);
        // The history is copied and then extended, because copyWith replaces the whole vector.
        changes.history = note.history;
        changes.history->push_back(event(time, "edited", ""));
        note = note.copyWith(time, std::move(changes));
    } else if (kind == "status") {
        // An unknown status name keeps the current status, yet a "status" event with that status
        // name is still recorded.
        const NoteStatus status = noteStatusByName(member(op, "status"), note.status);
        Note::Changes changes;
        changes.status = status;
        changes.history = note.history;
        changes.history->push_back(event(time, "status", name(status)));
        note = note.copyWith(time, std::move(changes));
    } else if (kind == "assign") {
        std::string assignee = detail::textMember(op, "assignee", "");
        Note::Changes changes;
        changes.history = note.history;
        changes.history->push_back(event(time, "assigned", assignee));
        changes.assignee = std::move(assignee);
        note = note.copyWith(time, std::move(changes));
    } else if (kind == "comment") {
        const std::string commentId = detail::textMember(op, "comment_id", "");
        // A duplicate comment id drops the whole operation, so neither the comments nor updated
        // change.
        for (const NoteComment& existing : note.comments)
            if (existing.id == commentId) return;
        Note::Changes changes;
        changes.comments = note.comments;
        changes.comments->push_back(
            NoteComment{commentId, user_, userName_, detail::textMember(op, "text", ""), time});
        note = note.copyWith(time, std::move(changes));
    } else if (kind == "delete") {
        map.erase(found);
    }
}

void NoteBook::rebuild() {
    // Replay works on a copy, so baseNotes_ keeps the server's state for applying the next reply.
    std::map<std::string, Note> copy = baseNotes_;
    pending_.clear();
    for (const ordered_json& op : outbox_) {
        replay(copy, op);
        const ordered_json& id = member(op, "id");
        // pending_ collects the id of every queued operation, including deletes and operations
        // that replay ignored.
        if (id.is_string()) pending_.insert(id.get<std::string>());
    }
    notes_.clear();
    notes_.reserve(copy.size());
    for (auto& [id, note] : copy) notes_.push_back(std::move(note));
    // Newest created first. The map already yields notes in id order and the sort is stable, so
    // notes created at the same time with ids "a1" and "b2" list "a1" first.
    std::stable_sort(notes_.begin(), notes_.end(), [](const Note& a, const Note& b) {
        if (a.created != b.created) return a.created > b.created;
        return a.id < b.id;
    });
}

// ---- Queries ----

std::vector<Note> NoteBook::of(const std::string& object) const {
    std::vector<Note> result;
    for (const Note& note : notes_)
        if (note.object == object) result.push_back(note);
    return result;
}

std::optional<Note> NoteBook::byId(const std::string& id) const {
    for (const Note& note : notes_)
        if (note.id == id) return note;
    return std::nullopt;
}

bool NoteBook::isNew(const Note& note) const {
    // A local book never marks notes as new.
    if (!shared()) return false;
    // With seen_ 12, a note at rev 15 counts; a note that still has rev 0 never counts, because
    // seen_ starts at 0.
    if (seen_ >= note.rev) return false;
    // A note whose latest action is this user's own is not new to them.
    return note.lastBy() != user_;
}

int NoteBook::unseen() const {
    return static_cast<int>(
        std::count_if(notes_.begin(), notes_.end(), [this](const Note& n) { return isNew(n); }));
}

void NoteBook::markSeen() {
    // seen_ moves up to the server position of the last sync; when they are already equal nothing
    // is saved or announced.
    if (seen_ == since_) return;
    seen_ = since_;
    save();
    notify();
}

void NoteBook::clearRejected() {
    if (rejected_.empty()) return;
    rejected_.clear();
    notify();
}

std::string NoteBook::nameOf(const std::string& username) const {
    // An empty name never matches, even when user_ is also empty.
    if (!username.empty() && username == user_) return userName_;
    for (const Person& person : people_)
        if (person.username == username) return person.name.empty() ? username : person.name;
    return username;
}

bool NoteBook::canEdit(const Note& note) const {
    if (level_ == NoteLevel::lead) return true;
    if (level_ != NoteLevel::write) return false;
    // A writer may edit only their own notes and only before approval; read and none levels never
    // may.
    return mine(note) && note.status != NoteStatus::approved;
}

bool NoteBook::canAssign(const Note& note) const {
    if (level_ == NoteLevel::lead) return true;
    // Unlike canEdit, an approved note can still be assigned by its writer.
    return level_ == NoteLevel::write && mine(note);
}

bool NoteBook::canSetStatus(const Note& note, NoteStatus status) const {
    if (!canWrite()) return false;
    if (status == note.status) return false;
    // Approving, or moving a note out of approved, needs lead: a writer cannot take their own note
    // from done to approved.
    if (status == NoteStatus::approved || note.status == NoteStatus::approved)
        return level_ == NoteLevel::lead;
    if (status == NoteStatus::open) return level_ == NoteLevel::lead || mine(note);
    // Every other change, such as open to done, is open to any writer.
    return true;
}

}  // namespace qv
