/*
 * Turns loose JSON note records into Note, NoteComment and NoteEvent values through templates over
 * an adapter A, so any value type V with the listed static functions is read by one set of rules.
 * readNote is the entry point: it demands the required texts and readable whole-number stamps,
 * then fills the optional members with fallbacks. Comments and history are read through
 * readComment and readEvent, which skip a bad entry instead of refusing the note. The small
 * helpers decide the fallbacks: an absent or null whole member counts as 0, an unknown name takes
 * a default value, and numbers out of range are clamped rather than refused.
 */
#pragma once

// The reading rules of note records, written once over a JSON value adapter, so that the server's
// replies (nlohmann values) and the cache file (read with RapidJSON for speed) follow the same rules.
//
// An adapter A over value type V provides, as static functions:
//   isObject(v), isArray(v), isString(v), isNumber(v), isNull(v)
//   member(v, key) → const V* (null when absent or v is no object)
//   text(v) → std::string (v a text)
//   size(v), at(v, i) (v a list)
//   real(v) → double (v a number)
//   whole(v) → optional<int64_t>: an integer, or a real cut toward zero; none outside 64 bits
//   unsignedTooBig(v) → v is an unsigned integer above the signed 64-bit top

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "notes/note.h"

namespace qv::detail {

// An absent or null member reads as 0 rather than failing. A present member goes to A::whole, and
// its none (for example 1e300, outside 64 bits) lets the caller refuse the whole record.
template <class A, class V>
std::optional<std::int64_t> readWholeMember(const V& object, const char* key) {
    const V* found = A::member(object, key);
    if (!found || A::isNull(*found)) return 0;
    return A::whole(*found);
}

// Gives none only for a missing or non-number value; every number yields something in [low, high].
// A whole number is clamped, so 7 with 0..2 gives 2. An unsigned above the signed top gives high,
// and any other number A::whole refuses goes by its sign: 1e300 gives high, -1e300 gives low.
template <class A, class V>
std::optional<std::int64_t> readClamped(const V* value, std::int64_t low, std::int64_t high) {
    if (!value || !A::isNumber(*value)) return std::nullopt;
    if (const auto whole = A::whole(*value)) return std::clamp(*whole, low, high);
    if (A::unsignedTooBig(*value)) return high;
    return A::real(*value) < 0 ? low : high;
}

template <class A, class V>
bool readHasText(const V& object, const char* key) {
    const V* found = A::member(object, key);
    return found && A::isString(*found);
}

// A member that is absent or not a text gives the fallback, which is how the name members default
// to the user or author id.
template <class A, class V>
std::string readText(const V& object, const char* key, const std::string& fallback) {
    const V* found = A::member(object, key);
    return found && A::isString(*found) ? A::text(*found) : fallback;
}

// Compares the text with name(candidate) in the array's order, and the first match wins. A
// missing, non-text or unknown name gives the fallback instead of refusing the record.
template <class A, class V, class Enum, std::size_t N>
Enum readByName(const std::array<Enum, N>& values, const V* value, Enum fallback) {
    if (!value || !A::isString(*value)) return fallback;
    const std::string text = A::text(*value);
    for (Enum candidate : values)
        if (text == name(candidate)) return candidate;
    return fallback;
}

// Only a list of exactly three numbers is an anchor; any other shape gives none, never a partial
// point. Each coordinate is read as a real, so [1, 2.5, -3e3] becomes 1.0, 2.5, -3000.0.
template <class A, class V>
std::optional<std::array<double, 3>> readAnchor(const V* value) {
    if (!value || !A::isArray(*value) || A::size(*value) != 3) return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i)
        if (!A::isNumber(A::at(*value, i))) return std::nullopt;
    return std::array<double, 3>{A::real(A::at(*value, 0)), A::real(A::at(*value, 1)),
                                 A::real(A::at(*value, 2))};
}

// Requires id, author and text as texts and a time readable as a whole (an absent time is 0). The
// display name falls back to the author.
template <class A, class V>
std::optional<NoteComment> readComment(const V& value) {
    if (!A::isObject(value) || !readHasText<A>(value, "id") || !readHasText<A>(value, "author") ||
        !readHasText<A>(value, "text"))
        return std::nullopt;
    const auto time = readWholeMember<A>(value, "time");
    if (!time) return std::nullopt;
    NoteComment comment;
    comment.id = A::text(*A::member(value, "id"));
    comment.author = A::text(*A::member(value, "author"));
    comment.name = readText<A>(value, "name", comment.author);
    comment.text = A::text(*A::member(value, "text"));
    comment.time = *time;
    return comment;
}

// Requires user and what as texts and a readable time. A missing name falls back to the user, and
// a missing detail is empty.
template <class A, class V>
std::optional<NoteEvent> readEvent(const V& value) {
    if (!A::isObject(value) || !readHasText<A>(value, "user") || !readHasText<A>(value, "what"))
        return std::nullopt;
    const auto time = readWholeMember<A>(value, "time");
    if (!time) return std::nullopt;
    NoteEvent event;
    event.user = A::text(*A::member(value, "user"));
    event.name = readText<A>(value, "name", event.user);
    event.time = *time;
    event.what = A::text(*A::member(value, "what"));
    event.detail = readText<A>(value, "detail", "");
    return event;
}

template <class A, class V>
std::optional<Note> readNote(const V& value) {
    if (!A::isObject(value) || !readHasText<A>(value, "id") || !readHasText<A>(value, "text") ||
        !readHasText<A>(value, "author"))
        return std::nullopt;
    Note note;
    note.id = A::text(*A::member(value, "id"));
    // An empty text passes readHasText, so this separate check is what refuses a note whose id is
    // "".
    if (note.id.empty()) return std::nullopt;
    const auto created = readWholeMember<A>(value, "created");
    const auto updated = readWholeMember<A>(value, "updated");
    const auto rev = readWholeMember<A>(value, "rev");
    // Any stamp that is present but cannot be read as a 64-bit whole refuses the note; an absent
    // one is 0.
    if (!created || !updated || !rev) return std::nullopt;
    note.created = *created;
    note.updated = *updated;
    note.rev = *rev;

    note.object = readText<A>(value, "object", "");
    note.at = readAnchor<A>(A::member(value, "at"));
    note.kind = readByName<A>(kNoteKinds, A::member(value, "kind"), NoteKind::info);
    note.status = readByName<A>(kNoteStatuses, A::member(value, "status"), NoteStatus::open);
    note.visibility = readByName<A>(kNoteVisibilities, A::member(value, "visibility"), NoteVisibility::firm);
    // A missing or non-number priority is 0, and any number is clamped to 0..2, so 1e300 becomes
    // 2.
    note.priority = static_cast<int>(readClamped<A>(A::member(value, "priority"), 0, 2).value_or(0));
    note.assignee = readText<A>(value, "assignee", "");
    note.text = A::text(*A::member(value, "text"));
    note.author = A::text(*A::member(value, "author"));
    note.authorName = readText<A>(value, "author_name", note.author);

    // Entries are filtered one by one: a bad comment is skipped and the note is kept. A member
    // that is not a list leaves the list empty. The reserve is only an upper bound.
    if (const V* comments = A::member(value, "comments"); comments && A::isArray(*comments)) {
        note.comments.reserve(A::size(*comments));
        for (std::size_t i = 0; i < A::size(*comments); ++i)
            if (auto comment = readComment<A>(A::at(*comments, i)))
                note.comments.push_back(std::move(*comment));
    }
    if (const V* history = A::member(value, "history"); history && A::isArray(*history)) {
        note.history.reserve(A::size(*history));
        for (std::size_t i = 0; i < A::size(*history); ++i)
            if (auto event = readEvent<A>(A::at(*history, i))) note.history.push_back(std::move(*event));
    }
    return note;
}

}  // namespace qv::detail
