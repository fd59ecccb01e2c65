/*
 * Keeps published models for the company test server: a list of entries in the server's "models"
 * section, plus one file per model in a folder, which is a temporary one when none is given. An
 * upload goes begin, then PUT chunks at increasing offsets, then finish. Finish checks the size
 * and the SHA-256 before renaming the file into place and replacing the list entry. A download
 * takes a single-use ticket and then GETs the file, with an optional open-ended Range. Queues of
 * chunk and file scripts, each consumed by one request, make answers short, stalled, wrong or
 * broken so that client recovery can be tested.
 */
#include "company_test_server/test_model_store.h"

#include <company_server/hex.h>
#include <company_server/random_bytes.h>
#include <company_server/sha256_digest.h>
#include <sodium.h>

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "company_test_server/company_test_server.h"

namespace qv::test {

namespace {

using Json = nlohmann::ordered_json;

// A missing or non-string member reads as an empty string; number below likewise gives 0 for a
// missing or non-integer member.
std::string text(const Json& body, const char* key) {
    const auto member = body.find(key);
    return member != body.end() && member->is_string() ? member->get<std::string>() : std::string();
}

std::int64_t number(const Json& body, const char* key) {
    const auto member = body.find(key);
    return member != body.end() && member->is_number_integer() ? member->get<std::int64_t>() : 0;
}

// Reason phrases for the statuses this file sends; any other status gets the generic phrase.
QByteArray statusText(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 404:
            return "Not Found";
        case 416:
            return "Range Not Satisfiable";
        default:
            return "Status";
    }
}

// Sends the complete answer with Connection: close. disconnectFromHost closes only after the
// queued bytes are written, so the body is not cut off.
void sendWhole(QTcpSocket* socket, int status, const QByteArray& body,
               const QByteArray& contentType = "application/json") {
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + statusText(status) + "\r\nContent-Type: " +
                  contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

// The path after a prefix, up to a query, percent-decoded.
std::string lastSegment(const QByteArray& path, const char* prefix) {
    // For example, "/v1/models/file/a%20b?x=1" with the prefix "/v1/models/file/" gives "a b".
    QByteArray rest = path.mid(static_cast<qsizetype>(std::strlen(prefix)));
    const qsizetype query = rest.indexOf('?');
    if (query >= 0) rest = rest.left(query);
    return QByteArray::fromPercentEncoding(rest).toStdString();
}

// Streams `count` bytes of a file from `offset` to a socket at the pace the client reads them, then
// `extra` filler bytes; optionally inverted, paused after `pauseAt` bytes for `pause`, or dropped
// after `dropAt` bytes. Lives as a child of the socket.
class FileSender : public QObject {
public:
    // Offsets are in file bytes; pauseAt and dropAt count all bytes sent, filler included, and -1
    // turns them off.
    struct Plan {
        std::int64_t offset = 0, count = 0, extra = 0;
        bool invert = false;
        std::int64_t pauseAt = -1;
        std::chrono::milliseconds pause{0};
        std::int64_t dropAt = -1;
    };

    // Parented to the socket, so the sender is destroyed with it. Open and seek results are not
    // checked here; a read that comes back empty in pump aborts the connection.
    FileSender(QTcpSocket* socket, const QString& path, Plan plan)
        : QObject(socket), socket_(socket), file_(path), plan_(plan) {
        file_.open(QIODevice::ReadOnly);
        file_.seek(plan_.offset);
        connect(socket_, &QTcpSocket::bytesWritten, this, &FileSender::pump);
    }

    // Driven by bytesWritten, so it writes as fast as the client drains. It keeps at most four 256
    // KiB pieces queued, then waits. Pieces are clipped to stop exactly at pauseAt and dropAt:
    // with pauseAt 300000, the first piece is 262144 bytes, the second is 37856, and then the
    // pause starts.
    void pump() {
        constexpr std::int64_t kPiece = 256 * 1024;
        const std::int64_t total = plan_.count + plan_.extra;
        while (!paused_ && socket_->state() == QAbstractSocket::ConnectedState && sent_ < total &&
               socket_->bytesToWrite() < 4 * kPiece) {
            std::int64_t size = std::min(kPiece, total - sent_);
            if (plan_.pauseAt >= 0 && !pausedOnce_ && sent_ < plan_.pauseAt)
                size = std::min(size, plan_.pauseAt - sent_);
            if (plan_.dropAt >= 0) size = std::min(size, plan_.dropAt - sent_);
            // The pause happens once. Its timer belongs to this object, so it cannot fire after
            // the sender is gone.
            if (plan_.pauseAt >= 0 && !pausedOnce_ && sent_ == plan_.pauseAt) {
                pausedOnce_ = paused_ = true;
                QTimer::singleShot(plan_.pause, this, [this] {
                    paused_ = false;
                    pump();
                });
                return;
            }
            if (plan_.dropAt >= 0 && sent_ >= plan_.dropAt) {
                // Closed short of the announced length: the client sees the connection break after
                // the bytes sent so far. (A reset instead may make Qt quietly send the request again.)
                paused_ = true;
                socket_->disconnectFromHost();
                return;
            }
            QByteArray piece;
            if (sent_ < plan_.count) {
                piece = file_.read(std::min(size, plan_.count - sent_));
                // The file held fewer bytes than planned: the connection is reset instead of
                // padded.
                if (piece.isEmpty()) {
                    socket_->abort();
                    return;
                }
            } else {
                // Past the file bytes come the `extra` filler bytes.
                piece = QByteArray(static_cast<qsizetype>(size), 'x');
            }
            // Flipping every bit keeps the length but makes every byte wrong.
            if (plan_.invert)
                for (char& c : piece) c = static_cast<char>(~c);
            socket_->write(piece);
            sent_ += piece.size();
        }
        // closing_ keeps later bytesWritten signals from asking to disconnect again.
        if (sent_ >= total && !closing_) {
            closing_ = true;
            socket_->disconnectFromHost();
        }
    }

private:
    QTcpSocket* socket_;
    QFile file_;
    Plan plan_;
    std::int64_t sent_ = 0;
    bool paused_ = false, pausedOnce_ = false, closing_ = false;
};

}  // namespace

// An empty folder gets a QTemporaryDir owned by the store, which goes away with it. The
// constructor registers the JSON handlers and the two raw socket routes that carry chunk and file
// bytes.
TestModelStore::TestModelStore(CompanyTestServer& server, std::filesystem::path folder) : server_(server) {
    if (folder.empty()) {
        ownFolder_ = std::make_unique<QTemporaryDir>();
        folder = ownFolder_->path().toStdString();
    }
    folder_ = std::move(folder);
    std::filesystem::create_directories(folder_);
    if (!server_.section("models").is_array()) server_.setSection("models", Json::array());

    // Calls sessionOf without using its result. The reply has every list entry, the total size in
    // use and quota_.
    server_.handle("/v1/models/list", [this](const Json& body) {
        server_.sessionOf(body);
        return Json{{"models", server_.section("models")}, {"used", used()}, {"quota", quota_}};
    });

    // Rejects a missing id, a negative size or a digest that is not 64 characters long. Replacing
    // an existing id needs the delete right, and that entry's size is freed for the quota check:
    // with a quota of 100, 80 in use and 30 of it replaced, a new size of 50 passes and 51 is
    // refused.
    server_.handle("/v1/models/begin", [this](const Json& body) {
        const SessionOwner owner = server_.sessionOf(body);
        Upload upload;
        upload.modelId = text(body, "model_id");
        upload.name = text(body, "name");
        upload.sha256 = text(body, "sha256");
        upload.size = number(body, "size");
        upload.objects = number(body, "objects");
        upload.user = owner.account.user;
        if (upload.modelId.empty() || upload.size < 0 || upload.sha256.size() != 64)
            throw Refusal("bad_request", "İstek okunamadı.");
        std::int64_t replaced = 0;
        for (const Json& entry : server_.section("models"))
            if (text(entry, "id") == upload.modelId) {
                mayReplace(owner, entry);
                replaced = number(entry, "size");
            }
        if (used() - replaced + upload.size > quota_) throw Refusal("quota", "Firmanın model kotası doldu.");
        const std::string id = hex(randomBytes(16));
        upload.file = folder_ / ("upload-" + id);
        QFile file(QString::fromStdString(upload.file.string()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Refusal("storage", "Sunucu dosyayı yazamadı.");
        // Shared, so copies of the Upload use one running hash; a reset pointer makes finish
        // rehash the file.
        auto state = std::make_shared<crypto_hash_sha256_state>();
        crypto_hash_sha256_init(state.get());
        upload.digest = state;
        uploads_[id] = upload;
        Json reply = {{"upload", id}};
        if (chunk_) reply["chunk"] = *chunk_;
        return reply;
    });

    // The upload leaves the table before any check, so a finish that fails cannot be retried and
    // its file is removed. Only the user who began the upload may finish it.
    server_.handle("/v1/models/finish", [this](const Json& body) {
        const SessionOwner owner = server_.sessionOf(body);
        const auto found = uploads_.find(text(body, "upload"));
        if (found == uploads_.end() || found->second.user != owner.account.user)
            throw Refusal("no_upload", "Yükleme bulunamadı.");
        const Upload upload = found->second;
        uploads_.erase(found);
        Sha256 sum{};
        if (upload.digest) {
            crypto_hash_sha256_final(static_cast<crypto_hash_sha256_state*>(upload.digest.get()), sum.data());
        } else {
            // Bytes were taken back: the whole file again, piece by piece.
            crypto_hash_sha256_state state;
            crypto_hash_sha256_init(&state);
            QFile file(QString::fromStdString(upload.file.string()));
            file.open(QIODevice::ReadOnly);
            while (!file.atEnd()) {
                const QByteArray piece = file.read(1 << 20);
                crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(piece.constData()),
                                          static_cast<unsigned long long>(piece.size()));
            }
            crypto_hash_sha256_final(&state, sum.data());
        }
        // Both the number of bytes held and the digest must match; the digest is compared as hex
        // text.
        if (upload.have != upload.size || hex(sum) != upload.sha256) {
            std::filesystem::remove(upload.file);
            throw Refusal("incomplete", "Yüklenen dosya eksik ya da bozuk.");
        }
        // A colleague may have published under the same id since the upload began.
        for (const Json& entry : server_.section("models"))
            if (text(entry, "id") == upload.modelId) {
                // Checked again because the entry may have changed since begin; a refusal removes
                // the uploaded file before passing on.
                try {
                    mayReplace(owner, entry);
                } catch (const Refusal&) {
                    std::filesystem::remove(upload.file);
                    throw;
                }
            }
        // The rename replaces any stored file for the id. The list entry is rebuilt and moved to
        // the end.
        std::filesystem::rename(upload.file, pathOf(upload.modelId));
        Json models = Json::array();
        for (const Json& entry : server_.section("models"))
            if (text(entry, "id") != upload.modelId) models.push_back(entry);
        models.push_back({{"id", upload.modelId},
                          {"name", upload.name},
                          {"size", upload.size},
                          {"sha256", upload.sha256},
                          {"objects", upload.objects},
                          {"updated", QDateTime::currentSecsSinceEpoch()},
                          {"by", upload.user}});
        server_.setSection("models", models);
        return Json::object();
    });

    // Deleting takes the same right as replacing, checked against the listed entry; an unknown id
    // is refused.
    server_.handle("/v1/models/delete", [this](const Json& body) {
        const SessionOwner owner = server_.sessionOf(body);
        const std::string id = text(body, "model_id");
        Json models = Json::array();
        bool found = false;
        for (const Json& entry : server_.section("models")) {
            if (text(entry, "id") != id) {
                models.push_back(entry);
                continue;
            }
            found = true;
            mayReplace(owner, entry);
        }
        if (!found) throw Refusal("not_found", "Model bulunamadı.");
        std::filesystem::remove(pathOf(id));
        server_.setSection("models", models);
        return Json::object();
    });

    // Hands out a random single-use ticket that the GET route exchanges for the file. fileOf
    // requires both a listed entry and a readable file.
    server_.handle("/v1/models/ticket", [this](const Json& body) {
        server_.sessionOf(body);
        const std::string id = text(body, "model_id");
        if (!fileOf(id)) throw Refusal("not_found", "Model bulunamadı.");
        const std::string ticket = hex(randomBytes(16));
        tickets_[ticket] = id;
        ++ticketsIssued_;
        return Json{{"ticket", ticket}};
    });

    server_.routeSocket(
        "PUT", "/v1/models/chunk/",
        [this](const ReceivedRequest& request, QTcpSocket* socket) { answerChunk(request, socket); });
    server_.routeSocket(
        "GET", "/v1/models/file/",
        [this](const ReceivedRequest& request, QTcpSocket* socket) { answerFile(request, socket); });
}

TestModelStore::~TestModelStore() = default;

// Only an admin or the user recorded in "by" passes.
void TestModelStore::mayReplace(const SessionOwner& owner, const Json& entry) {
    // Publishing under an existing id removes the model as it was, so it takes the delete right.
    if (owner.account.role != "admin" && text(entry, "by") != owner.account.user)
        throw Refusal("forbidden", "Bu modeli yalnızca yayınlayan ya da yönetici silebilir.");
}

// The file name comes from the digest of the id, so any id, even one with slashes, maps to a
// single flat name.
std::filesystem::path TestModelStore::pathOf(const std::string& id) const {
    return folder_ / (hex(digest(std::string_view(id))) + ".model");
}

std::int64_t TestModelStore::used() const {
    std::int64_t sum = 0;
    for (const Json& entry : server_.section("models")) sum += number(entry, "size");
    return sum;
}

// Seeds a model directly, skipping quota and rights checks, and replaces any entry with the same
// id.
void TestModelStore::put(const std::string& id, const std::string& name, const QByteArray& bytes,
                         std::int64_t objects, const std::string& by, std::int64_t updated) {
    QFile file(QString::fromStdString(pathOf(id).string()));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    file.close();
    Json models = Json::array();
    for (const Json& entry : server_.section("models"))
        if (text(entry, "id") != id) models.push_back(entry);
    const Sha256 sum = digest(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    models.push_back({{"id", id},
                      {"name", name},
                      {"size", bytes.size()},
                      {"sha256", hex(sum)},
                      {"objects", objects},
                      {"updated", updated},
                      {"by", by}});
    server_.setSection("models", models);
}

// An empty jsonValue erases the member; any other value is parsed as JSON, so alterEntry(id,
// "size", "5") stores the number 5. Text that does not parse throws.
void TestModelStore::alterEntry(const std::string& id, const std::string& member,
                                const std::string& jsonValue) {
    Json models = server_.section("models");
    for (Json& entry : models)
        if (text(entry, "id") == id) {
            if (jsonValue.empty())
                entry.erase(member);
            else
                entry[member] = Json::parse(jsonValue);
        }
    server_.setSection("models", models);
}

// Reads the whole file into memory.
std::optional<QByteArray> TestModelStore::fileOf(const std::string& id) const {
    bool listed = false;
    for (const Json& entry : server_.section("models")) listed = listed || text(entry, "id") == id;
    QFile file(QString::fromStdString(pathOf(id).string()));
    if (!listed || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// An unknown upload gets a 404 with error "no_upload". The offset is read only when "offset="
// starts the query; otherwise it is -1, which never matches what is held, so nothing is kept.
void TestModelStore::answerChunk(const ReceivedRequest& request, QTcpSocket* socket) {
    const std::string uploadId = lastSegment(request.path, "/v1/models/chunk/");
    const auto found = uploads_.find(uploadId);
    if (found == uploads_.end()) {
        sendWhole(socket, 404, R"({"error":"no_upload"})");
        return;
    }
    Upload& upload = found->second;
    const QByteArray query = QUrl::fromEncoded(request.path).query(QUrl::FullyEncoded).toUtf8();
    const std::int64_t offset = query.startsWith("offset=") ? query.mid(7).toLongLong() : -1;

    std::optional<ChunkScript> script;
    if (!chunkScripts_.empty()) {
        script = chunkScripts_.front();
        chunkScripts_.pop_front();
    }
    const QString path = QString::fromStdString(upload.file.string());
    // Bytes past the declared size are dropped. For example, with size 10, 8 held and a 5-byte
    // body at offset 8, 2 bytes are kept and "have" becomes 10.
    auto keep = [&](const QByteArray& bytes) {
        // Only bytes that continue what is held are kept; anything else is answered with the offset
        // the client must send from.
        if (offset != upload.have) return;
        const std::int64_t room = upload.size - upload.have;
        const QByteArray taken =
            bytes.left(static_cast<qsizetype>(std::min<std::int64_t>(room, bytes.size())));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Append);
        file.write(taken);
        upload.have += taken.size();
        if (upload.digest)
            crypto_hash_sha256_update(static_cast<crypto_hash_sha256_state*>(upload.digest.get()),
                                      reinterpret_cast<const unsigned char*>(taken.constData()),
                                      static_cast<unsigned long long>(taken.size()));
    };
    // Every normal answer reports "have", which is the offset the client must continue from.
    auto haveAnswer = [&] { return QByteArray::fromStdString(Json{{"have", upload.have}}.dump()); };

    // No script, or an Own script, gives the normal answer.
    if (!script || script->kind == ChunkScript::Kind::Own) {
        keep(request.body);
        sendWhole(socket, 200, haveAnswer());
        return;
    }
    switch (script->kind) {
        case ChunkScript::Kind::Own:  // answered above
            return;
        // Keeps only the first `value` bytes of the body, as if the rest never arrived.
        case ChunkScript::Kind::Short:
            keep(request.body.left(static_cast<qsizetype>(script->value)));
            sendWhole(socket, 200, haveAnswer());
            return;
        // Shrinks the file and "have" to `value`. It drops the running hash so that finish
        // rehashes the file.
        case ChunkScript::Kind::Backwards: {
            upload.have = std::min(upload.have, script->value);
            upload.digest.reset();
            QFile::resize(path, upload.have);
            sendWhole(socket, 200, haveAnswer());
            return;
        }
        // Keeps nothing and reports the unchanged "have".
        case ChunkScript::Kind::Stuck:
            sendWhole(socket, 200, haveAnswer());
            return;
        // Sends the scripted text verbatim as the answer body.
        case ChunkScript::Kind::Body:
            sendWhole(socket, 200, QByteArray::fromStdString(script->body));
            return;
        // Keeps the bytes at once but answers after the delay. QPointer skips the answer if the
        // socket was destroyed meanwhile.
        case ChunkScript::Kind::Stall: {
            keep(request.body);
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(script->delay, this, [guarded, answer = haveAnswer()] {
                if (guarded) sendWhole(guarded, 200, answer);
            });
            return;
        }
        case ChunkScript::Kind::CloseAbruptly: {
            // The answer breaks off after its head: a connection dropped before any answer is
            // resent by Qt on its own, which would hide the failure from the client.
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{");
            socket->disconnectFromHost();
            return;
        }
    }
}

// The ticket is used up even when the file turns out to be missing or a scripted status is sent.
void TestModelStore::answerFile(const ReceivedRequest& request, QTcpSocket* socket) {
    const std::string ticket = lastSegment(request.path, "/v1/models/file/");
    const auto found = tickets_.find(ticket);
    if (found == tickets_.end()) {
        sendWhole(socket, 404, "{}");
        return;
    }
    const std::string id = found->second;
    tickets_.erase(found);  // single use
    const std::filesystem::path stored = pathOf(id);
    std::error_code error;
    const std::int64_t size = static_cast<std::int64_t>(std::filesystem::file_size(stored, error));
    if (error) {
        sendWhole(socket, 404, "{}");
        return;
    }

    std::optional<FileScript> script;
    if (!fileScripts_.empty()) {
        script = fileScripts_.front();
        fileScripts_.pop_front();
    }
    // A Status script replaces the whole answer with that status.
    if (script && script->kind == FileScript::Kind::Status) {
        sendWhole(socket, script->status, R"({"error":"scripted"})");
        return;
    }

    std::int64_t from = 0;
    bool ranged = false;
    // Honours only the open-ended form "bytes=N-", looked up under the lowercase name "range".
    // "bytes=1000-" starts at 1000; forms such as "bytes=0-99" are ignored, and the whole file
    // goes with a 200.
    if (const auto range = request.headers.find("range"); range != request.headers.end()) {
        const QByteArray value = range->second;
        if (value.startsWith("bytes=") && value.endsWith("-")) {
            bool ok = false;
            from = value.mid(6, value.size() - 7).toLongLong(&ok);
            ranged = ok;
            if (!ok) from = 0;
        }
    }
    // IgnoreRange answers with the whole file; WrongRange forces a 206 from the scripted offset,
    // whatever was asked.
    if (script && script->kind == FileScript::Kind::IgnoreRange) ranged = false, from = 0;
    if (script && script->kind == FileScript::Kind::WrongRange) ranged = true, from = script->value;
    // A start at or past the end gets a 416: with size 1000, "bytes=1000-" is refused.
    if (ranged && from >= size) {
        sendWhole(socket, 416, "{}");
        return;
    }
    if (!ranged) from = 0;

    FileSender::Plan plan;
    plan.offset = from;
    plan.count = size - from;
    // Short and Empty shrink the announced and sent length. Stall pauses after `value` bytes, and
    // CloseAbruptly drops the connection after `value` bytes while the full length is still
    // announced.
    if (script) switch (script->kind) {
            case FileScript::Kind::Short:
                plan.count = std::min(plan.count, script->value);
                break;
            case FileScript::Kind::Empty:
                plan.count = 0;
                break;
            case FileScript::Kind::WrongBytes:
                plan.invert = true;
                break;
            case FileScript::Kind::Oversize:
                plan.extra = script->value;
                break;
            case FileScript::Kind::Stall:
                plan.pauseAt = script->value;
                plan.pause = script->delay;
                break;
            case FileScript::Kind::CloseAbruptly:
                plan.dropAt = script->value;
                break;
            default:
                break;
        }
    // A ranged answer names its span: size 1000 from 400 gives "bytes 400-999/1000".
    const int status = ranged ? 206 : 200;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + statusText(status) +
                      "\r\nContent-Type: application/octet-stream\r\n";
    // A close-dropped answer announces the whole length, so the client sees the connection break.
    head += "Content-Length: " + QByteArray::number(plan.count + plan.extra) + "\r\n";
    if (ranged)
        head += "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(size - 1) +
                "/" + QByteArray::number(size) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    // The socket owns the sender. The first pump starts writing without waiting for a bytesWritten
    // signal.
    auto* sender = new FileSender(socket, QString::fromStdString(stored.string()), plan);
    sender->pump();
}

}  // namespace qv::test
