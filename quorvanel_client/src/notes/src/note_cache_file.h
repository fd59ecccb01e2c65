#pragma once

// The bytes of notes-cache.json, read and written with RapidJSON: a busy model's cache holds
// thousands of notes and is read when the model opens and rewritten after every change, so it must
// not go through a tree of nlohmann values (that alone took longer than the whole budget).

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "notes/note.h"
#include "notes/note_book.h"

namespace qv::detail {

// What a cache holds, read by the book's rules.
struct CacheContent {
    std::map<std::string, Note> notes;
    std::vector<nlohmann::ordered_json> outbox;
    std::vector<NoteBook::Person> people;
    std::int64_t since = 0;
    std::int64_t seen = 0;
    bool synced = false;
    std::optional<NoteLevel> level;  // none when the member is absent
    bool dropped = false;            // a note, operation or person was refused
};

class CacheDocument {
public:
    // None when `bytes` is not JSON (or not UTF-8), or nests deeper than the shared JSON limit.
    static std::optional<CacheDocument> parse(const std::string& bytes);

    CacheDocument(CacheDocument&&) noexcept;
    CacheDocument& operator=(CacheDocument&&) noexcept;
    ~CacheDocument();

    // An object whose "format" is 2.
    bool isCache() const;
    // "model" and "owner" when they are texts.
    std::optional<std::string> model() const;
    std::optional<std::string> owner() const;
    // "outbox" is a list that is not empty.
    bool hasUnsentWork() const;
    // The content by the reading rules: notes through the note rules (unreadable ones dropped, a
    // later duplicate replacing an earlier one), outbox objects with "id" and "op" texts, people with
    // "username" and "name" texts; "since" and "seen" read 0 unless whole numbers in range.
    CacheContent read() const;

private:
    struct Impl;
    explicit CacheDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The cache file's bytes (members in their fixed order).
std::string encodeCache(const std::string& model, const std::string& owner, NoteLevel level,
                        std::int64_t since, std::int64_t seen, bool synced,
                        const std::map<std::string, Note>& notes,
                        const std::vector<nlohmann::ordered_json>& outbox,
                        const std::vector<NoteBook::Person>& people);

}  // namespace qv::detail
