#pragma once

// The notes of the model open in the viewer, shared with the company through the company server or
// kept on this computer only.
//
// Shared (a sync sender is given, the model has a folder): every change is an operation in an outbox
// that is sent in batches of at most 40, at once after each change and every 40 seconds; the
// server's replies bring the company's notes, the user's notes right and the list of people. What
// the screens see is the server's notes with the unsent operations replayed over them, so work goes
// on without a connection. Local (no sender): operations are applied at once and nothing is sent.
//
// The state is kept in "notes-cache.json" in the model folder (format 2), replaced crash-safe after
// every change; the older "notes.json" (format 1) is adopted once. A cache that belongs to another
// model or user and still holds unsent operations is moved aside under a name derived from its
// owner and model, and found there again when that user opens the model.
//
// UI thread. Observable: emits changed() after each change. The only waiting point is the sync
// request; a book disposed (or destroyed) while a request is on its way writes nothing more.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "notes/note.h"

namespace qv {

namespace detail {
class CacheDocument;
}

// The timing a book runs with; tests shorten or replace them.
struct NoteBookTiming {
    std::function<std::int64_t()> clock;            // Unix seconds; the system clock when empty
    std::chrono::milliseconds syncInterval{40000};  // the periodic sync
};

class NoteBook : public QObject {
    Q_OBJECT
public:
    // Posts one batch: (model id, since, operations without their "time") → the server's reply.
    // Fails with ServerUnreachable or ServerRefusal (or anything else, which a sync passes on).
    using SyncSender = std::function<QCoro::Task<nlohmann::ordered_json>(
        std::string model, std::int64_t since, nlohmann::ordered_json ops)>;
    using Clock = std::function<std::int64_t()>;

    struct Person {
        std::string username;
        std::string name;
        bool operator==(const Person&) const = default;
    };

    using Timing = NoteBookTiming;

    // Most operations one sync request carries, and most requests one sync run makes (a server that
    // keeps saying "more" cannot hold a run forever; the rest comes with the next run).
    static constexpr int kBatchSize = 40;
    static constexpr int kMaxPasses = 50;

    // The message of a failed run that could not reach the server.
    static const char* const kUnreachableMessage;
    // The message of a refused operation that came without one.
    static const char* const kRefusedMessage;

    // Loads the cache and adopts the legacy file at once (no request is sent before start()).
    // `folder`: the model folder, none for a model without one (nothing is read or written).
    // `owner`: whose cached state this is ("" in local mode).
    NoteBook(std::optional<std::filesystem::path> folder, NoteLevel level, std::string user,
             std::string model, std::string userName, std::string owner, SyncSender sender,
             Timing timing = {}, QObject* parent = nullptr);
    ~NoteBook() override;

    // Shared mode only: starts the periodic sync and syncs once at once.
    void start();
    // Starts a sync run, or, while one runs, asks it for one more pass and shares its end. Completes
    // when that run has ended; a run that failed with anything but ServerUnreachable or ServerRefusal
    // passes that failure on. Nothing happens in local mode or after dispose().
    QCoro::Task<> sync();
    // Stops the timer and notifications; a run in progress writes nothing more.
    void dispose();
    bool disposed() const { return disposed_; }

    // Changes. None checks rights: callers ask canEdit() and the others first.
    // Returns the new note's id. The text is stored trimmed.
    std::string create(const std::string& object, NoteKind kind, int priority, NoteVisibility visibility,
                       const std::string& assignee, const std::string& text);
    // Pushes only what changed (the text compared after trimming); nothing when nothing changed.
    void edit(const Note& note, NoteKind kind, int priority, const std::string& text,
              NoteVisibility visibility);
    void setStatus(const Note& note, NoteStatus status);
    void assign(const Note& note, const std::string& assignee);
    // Nothing when the trimmed text is empty.
    void comment(const Note& note, const std::string& text);
    void remove(const Note& note);

    // What the screens show: newest created first, equal times by id.
    const std::vector<Note>& notes() const { return notes_; }
    // The notes on one part (UUID text; "" for the whole model), in list order.
    std::vector<Note> of(const std::string& object) const;
    std::optional<Note> byId(const std::string& id) const;
    bool isPending(const std::string& id) const { return pending_.count(id) > 0; }
    bool isNew(const Note& note) const;
    int unseen() const;
    void markSeen();
    bool mine(const Note& note) const { return note.author == user_; }
    std::string nameOf(const std::string& username) const;

    bool shared() const { return static_cast<bool>(sender_); }
    bool syncing() const { return syncing_; }
    bool canWrite() const { return level_ == NoteLevel::write || level_ == NoteLevel::lead; }
    bool canEdit(const Note& note) const;
    bool canDelete(const Note& note) const { return canEdit(note); }
    bool canAssign(const Note& note) const;
    bool canSetStatus(const Note& note, NoteStatus status) const;

    NoteLevel level() const { return level_; }
    const std::string& user() const { return user_; }
    const std::string& userName() const { return userName_; }
    const std::string& model() const { return model_; }
    const std::string& owner() const { return owner_; }
    const std::vector<Person>& people() const { return people_; }
    const std::vector<nlohmann::ordered_json>& outbox() const { return outbox_; }
    const std::optional<std::string>& error() const { return error_; }
    // Messages of operations the server refused (Turkish, shown through qv::tr); the screen that
    // shows them empties the list with clearRejected().
    const std::vector<std::string>& rejected() const { return rejected_; }
    void clearRejected();
    std::int64_t since() const { return since_; }
    std::int64_t seen() const { return seen_; }
    bool synced() const { return synced_; }
    bool timerActive() const { return timer_.isActive(); }

    // 32 lower-case hexadecimal characters from 16 secure random bytes.
    static std::string newId();

    // "notes-cache-" + the first 16 hexadecimal digits of SHA-256 of owner "|" model + ".json": where
    // a cache of that owner and model waits while another user's book uses the folder.
    static std::string asideCacheName(const std::string& owner, const std::string& model);

signals:
    void changed();

private:
    struct Run;

    void load();
    // True when something in the cache was refused.
    bool readCache(const detail::CacheDocument& cache);
    void adoptLegacy();
    bool save();
    void rebuild();
    void settleLocally();
    void replay(std::map<std::string, Note>& map, const nlohmann::ordered_json& op) const;
    void push(nlohmann::ordered_json op);
    void notify();
    QCoro::Task<> runSync(std::shared_ptr<Run> run);
    void applyReply(const nlohmann::ordered_json& reply, std::size_t batch, std::int64_t sentSince);
    NoteEvent event(std::int64_t time, std::string what, std::string detail) const;
    std::int64_t now() const;

    std::optional<std::filesystem::path> folder_;
    std::string model_;
    std::string owner_;
    std::string user_;
    std::string userName_;
    SyncSender sender_;
    Timing timing_;
    NoteLevel level_;

    std::map<std::string, Note> baseNotes_;
    std::vector<nlohmann::ordered_json> outbox_;
    std::int64_t since_ = 0;
    std::int64_t seen_ = 0;
    bool synced_ = false;
    std::vector<Note> notes_;
    std::set<std::string> pending_;
    std::vector<Person> people_;
    std::optional<std::string> error_;
    std::vector<std::string> rejected_;

    bool syncing_ = false;
    bool again_ = false;
    bool reloadDue_ = false;
    bool disposed_ = false;
    std::shared_ptr<Run> running_;
    QTimer timer_;

    // Set when this book's state was found in its aside file: removed once notes-cache.json holds it.
    std::optional<std::filesystem::path> ownAside_;
    // Set when another user's unsent work sits in notes-cache.json and could not be moved aside: the
    // book then never writes that file.
    bool cacheBlocked_ = false;
};

}  // namespace qv
