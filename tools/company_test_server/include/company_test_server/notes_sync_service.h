#pragma once

// The notes of the company test server: "/v1/notes/sync" with real state per model, kept in the
// server's state ("notes" section) so a restart loses nothing.
//
// Per model: a revision counter, the notes (each carrying the revision of its last change) and the
// revisions at which notes were deleted. A sync request applies its "ops" in order as the signed-in
// user (each gets a result: {"ok": true} or {"ok": false, "message": …}), then answers with the
// changes after "since" that the user may see, oldest first and at most the page size of them
// ("more": true and the revision of the last one sent when more are waiting), the notes that are gone
// for the user, the user's "level" and the company's "people".
//
// The server's own rules: level none sees nothing and read writes nothing; a "firm" note is seen by
// everyone, a "leads" note by lead users and its writer, a "private" note by its writer only; a writer
// edits, deletes and assigns own notes (edits and deletes only while not approved), marks any note
// done and reopens own notes; only a lead approves or withdraws an approval; a lead may do everything.
// A "create" whose id exists already and a "comment" whose comment id exists are answered ok without
// a second copy, so a retried batch does not duplicate anything.
//
// Tests script it: refuse the next operations, drop a note as another user's deletion would, add a
// note written by someone else, change a user's level, change the page size. UI thread of the server.

#include <cstdint>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "company_test_server/company_test_server.h"

namespace qv::test {

class NotesSyncService {
public:
    // Answers "/v1/notes/sync" on `server` from now on. The service must outlive the server's use.
    explicit NotesSyncService(CompanyTestServer& server);

    // Most changes (notes and deletions together) one reply carries; 200 until changed.
    void setPageSize(int size) { pageSize_ = size < 1 ? 1 : size; }
    // The level a user gets from now on in place of the account's ("none", "read", "write", "lead").
    void setLevel(const std::string& firm, const std::string& user, const std::string& level);
    // The operation received after the next `after` ones is refused with `message`, or with no
    // "message" member when none; the `after` operations before it are answered as usual. Calls queue
    // up behind one another.
    void refuseNextOp(std::optional<std::string> message, int after = 0);
    // Deletes a note as another user would; false when the model has no such note.
    bool dropNote(const std::string& model, const std::string& id);
    // Stores `note` (a note object) as written or changed by someone else, at a new revision. Returns
    // the revision.
    std::int64_t putNote(const std::string& model, nlohmann::ordered_json note);
    // The model's notes as stored (id → note object) and its revision counter.
    nlohmann::ordered_json notes(const std::string& model) const;
    std::int64_t revision(const std::string& model) const;
    // The Unix time the server stamps changes with; the system clock until replaced.
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

private:
    nlohmann::ordered_json sync(const nlohmann::ordered_json& body);

    CompanyTestServer& server_;
    int pageSize_ = 200;
    // One entry per coming operation: none answers it as usual, a value refuses it (with that message
    // or without one).
    std::deque<std::optional<std::optional<std::string>>> refusals_;
    std::function<std::int64_t()> clock_;
};

}  // namespace qv::test
