// The notes book's sync: one run at a time, each run one or more passes of at most 40 operations,
// the server's notes, deletions, refusals, revision and people applied after every pass.
#include <company_server/server_errors.h>

#include <QPointer>
#include <coroutine>
#include <exception>

#include "json_numbers.h"
#include "notes/note_book.h"

namespace qv {

using nlohmann::ordered_json;

// A sync run as callers of sync() share it: they wait for its end and see its failure.
struct NoteBook::Run {
    // Checked by await_ready, so a caller that awaits a finished run does not suspend.
    bool done = false;
    // Null after a normal end, a ServerRefusal or a ServerUnreachable, because runSync keeps those
    // in error_. Only other exceptions are stored here, and each waiter rethrows the same one.
    std::exception_ptr failure;
    std::vector<std::coroutine_handle<>> waiting;

    // The waiters are moved to a local list first. The Run's own vector is then empty, and nothing
    // a resumed coroutine does can change the list being walked.
    void finish(std::exception_ptr error) {
        done = true;
        failure = std::move(error);
        // Resumed after the run has touched the book for the last time; a waiter may dispose it.
        std::vector<std::coroutine_handle<>> resume;
        resume.swap(waiting);
        for (std::coroutine_handle<> handle : resume) handle.resume();
    }
};

namespace {

// Holds the Run by shared_ptr, so the Run outlives the book resetting running_ before it calls
// finish.
template <typename RunType>
class RunEndAwaiter {
public:
    explicit RunEndAwaiter(std::shared_ptr<RunType> run) : run_(std::move(run)) {}
    bool await_ready() const noexcept { return run_->done; }
    void await_suspend(std::coroutine_handle<> handle) { run_->waiting.push_back(handle); }
    void await_resume() const {
        // Every caller of sync() that shared this run gets the same exception here.
        if (run_->failure) std::rethrow_exception(run_->failure);
    }

private:
    std::shared_ptr<RunType> run_;
};

}  // namespace

// A call made while a run is active sets again_, so that run does at least one more pass and picks
// up work queued since its batch was taken. The caller then waits for that same run instead of
// starting another. For example, three calls during one run all resume when its single finish()
// runs.
QCoro::Task<> NoteBook::sync() {
    // Returns at once, without waiting, when the book is not shared or has been disposed.
    if (!shared() || disposed_) co_return;
    std::shared_ptr<Run> run = running_;
    if (run) {
        again_ = true;
    } else {
        run = std::make_shared<Run>();
        running_ = run;
        // Runs by itself; its end is announced through `run`.
        runSync(run);
    }
    co_await RunEndAwaiter<Run>(run);
}

QCoro::Task<> NoteBook::runSync(std::shared_ptr<Run> run) {
    // Detects the book being destroyed while the sender is awaited. After each await, members are
    // touched only if self is still set.
    QPointer<NoteBook> self(this);
    syncing_ = true;
    notify();
    // Captured before any pass. On the first successful run, seen_ becomes the final since_, so
    // everything fetched counts as already seen.
    const bool everSynced = synced_;
    std::exception_ptr failure;
    try {
        bool due = true;
        for (int pass = 0; due && pass < kMaxPasses; ++pass) {
            // Cleared at the start of each pass, so only a sync() call made during this pass asks
            // for another one.
            again_ = false;
            // If kBatchSize were 40 and 95 operations were queued, the passes would send 40, 40
            // and then 15, provided kMaxPasses allows three.
            const std::size_t batch = std::min<std::size_t>(outbox_.size(), kBatchSize);
            ordered_json ops = ordered_json::array();
            for (std::size_t i = 0; i < batch; ++i) {
                ordered_json op = outbox_[i];
                // Only the sent copy loses "time"; the outbox entry keeps it for the cache.
                op.erase("time");
                ops.push_back(std::move(op));
            }
            // Kept so applyReply can tell a full fetch (0) from an incremental one.
            const std::int64_t sentSince = since_;
            QCoro::Task<ordered_json> sending = sender_(model_, sentSince, std::move(ops));
            const ordered_json reply = co_await std::move(sending);
            if (!self || disposed_) {
                if (self) syncing_ = false;
                if (self && running_ == run) running_.reset();
                run->finish(nullptr);
                co_return;
            }
            applyReply(reply, batch, sentSince);
            const auto more = reply.is_object() ? reply.find("more") : reply.end();
            // Another pass is due if the server reports more, operations remain queued, or sync()
            // was called during this pass.
            due = (reply.is_object() && more != reply.end() && more->is_boolean() && more->get<bool>()) ||
                  !outbox_.empty() || again_;
            // A level change seen on an incremental fetch is handled only once nothing else is
            // due. The base notes are dropped and fetched again from 0, which takes another pass
            // if kMaxPasses allows it.
            if (!due && reloadDue_) {
                baseNotes_.clear();
                since_ = 0;
                reloadDue_ = false;
                due = true;
            }
            rebuild();
        }
        if (!everSynced) seen_ = since_;
        // Also set when the loop stops at kMaxPasses with work still due.
        synced_ = true;
        error_.reset();
    } catch (const ServerRefusal& refusal) {
        if (self) error_ = refusal.message();
    } catch (const ServerUnreachable&) {
        if (self) error_ = kUnreachableMessage;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        run->finish(failure);
        co_return;
    }
    syncing_ = false;
    // A newer run may already be recorded; only this run's own entry is cleared.
    if (running_ == run) running_.reset();
    if (!disposed_) {
        rebuild();
        save();
        notify();
    }
    // Called last, after save and notify, because a waiter may dispose the book.
    run->finish(failure);
}

void NoteBook::applyReply(const ordered_json& reply, std::size_t batch, std::int64_t sentSince) {
    static const ordered_json kNull;
    auto member = [&](const char* key) -> const ordered_json& {
        if (!reply.is_object()) return kNull;
        const auto found = reply.find(key);
        return found == reply.end() ? kNull : *found;
    };

    const NoteLevel level = parseNoteLevel(member("level"));
    // A full fetch (sentSince 0) already brings every note at the new level, so only incremental
    // fetches need a reload.
    if (level != level_ && sentSince > 0) reloadDue_ = true;
    level_ = level;

    if (const ordered_json& notes = member("notes"); notes.is_array())
        for (const ordered_json& entry : notes)
            if (auto note = Note::fromJson(entry)) baseNotes_.insert_or_assign(note->id, std::move(*note));
    // Applied after "notes", so an id listed in both ends up absent.
    if (const ordered_json& gone = member("gone"); gone.is_array())
        for (const ordered_json& id : gone)
            if (id.is_string()) baseNotes_.erase(id.get<std::string>());

    if (const ordered_json& results = member("results"); results.is_array()) {
        // Result i belongs to the i-th sent operation; results beyond the batch are ignored.
        for (std::size_t i = 0; i < results.size() && i < batch; ++i) {
            const ordered_json& result = results[i];
            if (!result.is_object()) continue;
            const auto ok = result.find("ok");
            if (ok != result.end() && ok->is_boolean() && ok->get<bool>()) continue;
            const auto message = result.find("message");
            // A missing or null message gives kRefusedMessage. A non-string message is recorded as
            // compact JSON, with invalid UTF-8 replaced.
            if (message == result.end() || message->is_null())
                rejected_.push_back(kRefusedMessage);
            else if (message->is_string())
                rejected_.push_back(message->get<std::string>());
            else
                rejected_.push_back(message->dump(-1, ' ', false, ordered_json::error_handler_t::replace));
        }
    }

    // Sent operations leave the outbox whatever their results; later pushes stay behind them.
    outbox_.erase(outbox_.begin(),
                  outbox_.begin() + static_cast<std::ptrdiff_t>(std::min(batch, outbox_.size())));

    // since_ changes only when detail::wholeNumber yields a value; otherwise the old revision is
    // sent next time.
    if (const ordered_json& rev = member("rev"); !rev.is_null())
        if (const auto value = detail::wholeNumber(rev)) since_ = *value;
    // People are replaced as a whole only when the reply carries an array. Entries without a
    // username text are skipped, and a missing name becomes "".
    if (const ordered_json& people = member("people"); people.is_array()) {
        std::vector<Person> list;
        for (const ordered_json& entry : people)
            if (entry.is_object() && detail::hasText(entry, "username"))
                list.push_back(
                    {entry.at("username").get<std::string>(), detail::textMember(entry, "name", "")});
        people_ = std::move(list);
    }
}

}  // namespace qv
