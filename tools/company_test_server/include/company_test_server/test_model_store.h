#pragma once

// The company model store of the company test server: "/v1/models/list", "/v1/models/begin",
// "/v1/models/finish", "/v1/models/delete" and "/v1/models/ticket" (signed, session-bound), chunk
// uploads by PUT to "/v1/models/chunk/<upload>?offset=N" and file downloads by GET from
// "/v1/models/file/<ticket>" with an optional Range "bytes=N-". Model files live in a real folder
// (one file per model, named by the SHA-256 of its id); the list lives in the server's "models"
// section. Tickets are single-use; uploads live in memory until finished. A quota bounds the bytes
// stored.
//
// Scripts take the place of the store's own answer for the next chunk or file request, to produce
// the answers a client must survive: short, backwards and stuck acknowledgements, answers that are
// not JSON or carry an "error", statuses other than 200 and 206, stalls, dropped connections, wrong
// bytes and bodies longer than the file.
//
// Made by CompanyTestServer for itself; runs on its thread.

#include <QByteArray>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class QTcpSocket;
class QTemporaryDir;

namespace qv::test {

class CompanyTestServer;
struct ReceivedRequest;
struct SessionOwner;

// A scripted answer to the next chunk upload.
struct ChunkScript {
    enum class Kind {
        Own,            // the store's own answer (a place holder in a sequence)
        Short,          // keeps only the first `value` bytes of the chunk and acknowledges them
        Backwards,      // forgets every byte from `value` on and acknowledges `value`
        Stuck,          // keeps nothing of the chunk and acknowledges what it held before
        Body,           // keeps nothing and answers `body` as it is (not JSON, {"error":…}, [] …)
        Stall,          // keeps the chunk and answers after `delay`
        CloseAbruptly,  // keeps nothing and drops the connection in the middle of its answer
    };
    Kind kind = Kind::Stuck;
    std::int64_t value = 0;
    std::string body;
    std::chrono::milliseconds delay{0};
};

// A scripted answer to the next file download (after the ticket is checked and used up).
struct FileScript {
    enum class Kind {
        Own,            // the store's own answer (a place holder in a sequence)
        Status,         // answers `status` with a short body and no file
        IgnoreRange,    // answers 200 with the whole file, whatever Range asked for
        Short,          // announces and sends only the first `value` bytes of its answer
        Empty,          // answers as asked, with no bytes
        WrongRange,     // answers 206 with the file from byte `value` on, Content-Range saying so
        WrongBytes,     // sends its answer with every byte inverted
        Oversize,       // sends its answer followed by `value` more bytes, all announced
        Stall,          // sends `value` bytes of its answer, then nothing for `delay`, then the rest
        CloseAbruptly,  // sends `value` bytes of its answer, then drops the connection
    };
    Kind kind = Kind::Status;
    int status = 404;
    std::int64_t value = 0;
    std::chrono::milliseconds delay{0};
};

class TestModelStore : public QObject {
public:
    // `folder` holds the model files; empty: a temporary folder of its own.
    TestModelStore(CompanyTestServer& server, std::filesystem::path folder);
    ~TestModelStore() override;

    const std::filesystem::path& folder() const noexcept { return folder_; }

    // The company's quota in bytes (default 10 GiB); a publish that would pass it is refused
    // ("quota").
    void setQuota(std::int64_t bytes) { quota_ = bytes; }
    std::int64_t quota() const noexcept { return quota_; }
    // The "chunk" of begin replies; none leaves the member out (the client then uses its default).
    void setChunkSize(std::optional<std::int64_t> bytes) { chunk_ = bytes; }

    void scriptChunk(ChunkScript script) { chunkScripts_.push_back(std::move(script)); }
    void scriptFile(FileScript script) { fileScripts_.push_back(std::move(script)); }

    // Puts a model into the store as if `by` had published `bytes` at `updated` (seconds since 1970).
    void put(const std::string& id, const std::string& name, const QByteArray& bytes, std::int64_t objects,
             const std::string& by, std::int64_t updated);
    // Changes a member of a stored model's list entry (to give the list wrong kinds or values).
    void alterEntry(const std::string& id, const std::string& member, const std::string& jsonValue);
    // The stored file of a model; none when the store has no such model.
    std::optional<QByteArray> fileOf(const std::string& id) const;
    // Tickets handed out, and file requests answered, since the start.
    int ticketsIssued() const noexcept { return ticketsIssued_; }

private:
    struct Upload {
        std::string modelId, name, sha256, user;
        std::int64_t size = 0, objects = 0, have = 0;
        std::filesystem::path file;
        // SHA-256 of the bytes held, kept up as they arrive; invalid once bytes were taken back.
        std::shared_ptr<void> digest;
    };

    // Throws Refusal "forbidden" unless `owner` may delete (and so replace) the listed model `entry`:
    // its publisher or an administrator.
    static void mayReplace(const SessionOwner& owner, const nlohmann::ordered_json& entry);
    std::filesystem::path pathOf(const std::string& id) const;
    std::int64_t used() const;
    void answerChunk(const ReceivedRequest& request, QTcpSocket* socket);
    void answerFile(const ReceivedRequest& request, QTcpSocket* socket);

    CompanyTestServer& server_;
    std::unique_ptr<QTemporaryDir> ownFolder_;
    std::filesystem::path folder_;
    std::int64_t quota_ = 10LL << 30;
    std::optional<std::int64_t> chunk_;
    std::map<std::string, Upload> uploads_;
    std::map<std::string, std::string> tickets_;  // ticket → model id
    std::deque<ChunkScript> chunkScripts_;
    std::deque<FileScript> fileScripts_;
    int ticketsIssued_ = 0;
};

}  // namespace qv::test
