/*
 * Gives each note enumeration its JSON name, Turkish label and icon, reads enumerations back by
 * name, and formats priorities and times for display. It also converts notes, comments and events
 * to and from JSON. Writing builds ordered objects one member at a time, so the key order is
 * fixed. Reading goes through the shared reading rules with the nlohmann value adapter. copyWith
 * and lastBy work only on note values.
 */
#include "notes/note.h"

#include <QDateTime>
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "json_numbers.h"
#include "note_reading.h"

namespace qv {

using nlohmann::ordered_json;

const char* name(NoteKind kind) {
    switch (kind) {
        case NoteKind::info:
            return "info";
        case NoteKind::issue:
            return "issue";
        case NoteKind::question:
            return "question";
        case NoteKind::task:
            return "task";
    }
    // Reached only for a value outside the enumerators, such as a cast integer; it then takes the
    // first name.
    return "info";
}

const char* name(NoteStatus status) {
    switch (status) {
        case NoteStatus::open:
            return "open";
        case NoteStatus::done:
            return "done";
        case NoteStatus::approved:
            return "approved";
    }
    return "open";
}

const char* name(NoteVisibility visibility) {
    switch (visibility) {
        case NoteVisibility::firm:
            return "firm";
        case NoteVisibility::leads:
            return "leads";
        case NoteVisibility::private_:
            return "private";
    }
    return "firm";
}

const char* name(NoteLevel level) {
    switch (level) {
        case NoteLevel::none:
            return "none";
        case NoteLevel::read:
            return "read";
        case NoteLevel::write:
            return "write";
        case NoteLevel::lead:
            return "lead";
    }
    // The out-of-range fallback is "write", the same default that parseNoteLevel uses.
    return "write";
}

QString label(NoteKind kind) {
    switch (kind) {
        case NoteKind::info:
            return QStringLiteral("Bilgi");
        case NoteKind::issue:
            return QStringLiteral("Uygunsuzluk");
        case NoteKind::question:
            return QStringLiteral("Soru");
        case NoteKind::task:
            return QStringLiteral("İş");
    }
    // An out-of-range value gets an empty label, so screens show nothing rather than a wrong word.
    return {};
}

QString label(NoteStatus status) {
    switch (status) {
        case NoteStatus::open:
            return QStringLiteral("Açık");
        case NoteStatus::done:
            return QStringLiteral("Yapıldı");
        case NoteStatus::approved:
            return QStringLiteral("Onaylandı");
    }
    return {};
}

QString label(NoteVisibility visibility) {
    switch (visibility) {
        case NoteVisibility::firm:
            return QStringLiteral("Herkes");
        case NoteVisibility::leads:
            return QStringLiteral("Yalnız yetkililer");
        case NoteVisibility::private_:
            return QStringLiteral("Yalnız ben");
    }
    return {};
}

QString label(NoteLevel level) {
    switch (level) {
        case NoteLevel::none:
            return QStringLiteral("Göremez");
        case NoteLevel::read:
            return QStringLiteral("Yalnız okur");
        case NoteLevel::write:
            return QStringLiteral("Yazar");
        case NoteLevel::lead:
            return QStringLiteral("Yetkili");
    }
    return {};
}

const char* iconName(NoteKind kind) {
    switch (kind) {
        case NoteKind::info:
            return "sticky_note_2";
        case NoteKind::issue:
            return "report_problem";
        case NoteKind::question:
            return "help_outline";
        case NoteKind::task:
            return "assignment";
    }
    return "sticky_note_2";
}

namespace {

template <typename Enum, std::size_t N>
Enum byName(const std::array<Enum, N>& values, const ordered_json& value, Enum fallback) {
    // The array decides which values can match; each public parser below passes the complete array
    // of its enumeration.
    return detail::readByName<detail::NlohmannValues>(values, &value, fallback);
}

}  // namespace

NoteKind noteKindByName(const ordered_json& value, NoteKind fallback) {
    return byName(kNoteKinds, value, fallback);
}

NoteStatus noteStatusByName(const ordered_json& value, NoteStatus fallback) {
    return byName(kNoteStatuses, value, fallback);
}

NoteVisibility noteVisibilityByName(const ordered_json& value, NoteVisibility fallback) {
    return byName(kNoteVisibilities, value, fallback);
}

NoteLevel parseNoteLevel(const ordered_json& value) {
    // Levels have no caller-chosen fallback: an absent, unknown or non-text value reads as write.
    return byName(kNoteLevels, value, NoteLevel::write);
}

QString priorityLabel(std::int64_t priority) {
    // Clamping sends -5 to 0 ("Normal") and 7 to 2 ("Acil"), so the default branch only ever sees
    // 2.
    switch (std::clamp<std::int64_t>(priority, 0, 2)) {
        case 0:
            return QStringLiteral("Normal");
        case 1:
            return QStringLiteral("Önemli");
        default:
            return QStringLiteral("Acil");
    }
}

QString noteTime(std::int64_t seconds) {
    // Note times default to 0, so an unset time shows as an empty text.
    if (seconds < 1) return {};
    // Beyond this the milliseconds overflow; no date that far out means anything to a reader.
    if (seconds > std::numeric_limits<std::int64_t>::max() / 1000) return {};
    // The check above keeps seconds times 1000 from overflowing. The instant is shown in the
    // machine's time zone.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::LocalTime);
    // Qt can still reject an instant that passed the overflow check; it then shows as "".
    if (!local.isValid()) return {};
    const QDate date = local.date();
    const QTime time = local.time();
    // Pads to two digits, so 5 becomes "05". The year is added unpadded.
    auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return two(date.day()) + QLatin1Char('.') + two(date.month()) + QLatin1Char('.') +
           QString::number(date.year()) + QLatin1Char(' ') + two(time.hour()) + QLatin1Char(':') +
           two(time.minute());
}

ordered_json NoteComment::toJson() const {
    ordered_json json = ordered_json::object();
    json["id"] = id;
    json["author"] = author;
    json["name"] = name;
    json["text"] = text;
    // ordered_json keeps insertion order, so the written object lists its members in exactly this
    // order.
    json["time"] = time;
    return json;
}

std::optional<NoteComment> NoteComment::fromJson(const ordered_json& value) {
    return detail::readComment<detail::NlohmannValues>(value);
}

ordered_json NoteEvent::toJson() const {
    ordered_json json = ordered_json::object();
    json["user"] = user;
    json["name"] = name;
    json["time"] = time;
    json["what"] = what;
    json["detail"] = detail;
    return json;
}

std::optional<NoteEvent> NoteEvent::fromJson(const ordered_json& value) {
    return detail::readEvent<detail::NlohmannValues>(value);
}

ordered_json Note::toJson() const {
    ordered_json json = ordered_json::object();
    json["id"] = id;
    json["object"] = object;
    // An absent anchor is written as JSON null rather than left out, so every written note has all
    // 16 members.
    json["at"] = at ? ordered_json::array({(*at)[0], (*at)[1], (*at)[2]}) : ordered_json();
    json["kind"] = name(kind);
    json["priority"] = priority;
    json["status"] = name(status);
    json["visibility"] = name(visibility);
    json["assignee"] = assignee;
    json["text"] = text;
    json["author"] = author;
    // The JSON key is "author_name", although the field is authorName.
    json["author_name"] = authorName;
    json["created"] = created;
    json["updated"] = updated;
    json["rev"] = rev;
    ordered_json list = ordered_json::array();
    for (const NoteComment& comment : comments) list.push_back(comment.toJson());
    json["comments"] = std::move(list);
    list = ordered_json::array();
    for (const NoteEvent& event : history) list.push_back(event.toJson());
    json["history"] = std::move(list);
    return json;
}

std::optional<Note> Note::fromJson(const ordered_json& value) {
    return detail::readNote<detail::NlohmannValues>(value);
}

Note Note::copyWith(std::int64_t updatedTime, Changes changes) const {
    // `changes` is taken by value, so its strings and vectors can be moved into the copy below
    // instead of being copied twice.
    Note copy = *this;
    // updated is set even when Changes is empty, so copyWith(t) alone only stamps the time.
    copy.updated = updatedTime;
    if (changes.kind) copy.kind = *changes.kind;
    if (changes.priority) copy.priority = *changes.priority;
    if (changes.status) copy.status = *changes.status;
    if (changes.visibility) copy.visibility = *changes.visibility;
    if (changes.assignee) copy.assignee = std::move(*changes.assignee);
    if (changes.text) copy.text = std::move(*changes.text);
    if (changes.comments) copy.comments = std::move(*changes.comments);
    if (changes.history) copy.history = std::move(*changes.history);
    return copy;
}

const std::string& Note::lastBy() const {
    // Example: a note created at 100 by u1 with an event by u2 at 100 gives u2, because an equal
    // time replaces the one kept so far.
    std::int64_t time = created;
    const std::string* who = &author;
    for (const NoteEvent& event : history) {
        if (event.time >= time) {
            time = event.time;
            who = &event.user;
        }
    }
    // Comments are scanned after all events, so a comment at the same time as the latest event
    // wins.
    for (const NoteComment& comment : comments) {
        if (comment.time >= time) {
            time = comment.time;
            who = &comment.author;
        }
    }
    // The reference points into this note (its author, an event or a comment) and stays valid only
    // while the note is unchanged.
    return *who;
}

}  // namespace qv
