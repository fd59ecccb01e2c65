// The company model store operations of the company-server client: listing, publishing in chunks,
// deleting and the resumable, digest-checked download.
#include <app_data/posix_file.h>
#include <fcntl.h>
#include <json_input/nesting_limit.h>
#include <model_file/model_file.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <worker/worker_task.h>

#include <QCoroSignal>
#include <QCoroTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "company_server/company_server_client.h"
#include "company_server/hex.h"
#include "company_server/network_failure_text.h"
#include "reply_check.h"
#include "sodium_ready.h"
#include "store_exchange.h"

namespace qv {

namespace detail {
std::int64_t integerOf(const nlohmann::ordered_json& object, const char* key);
}

namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kDefaultChunk = 4'194'304;
// A chunk's answer is a small JSON object; anything longer is not one.
constexpr qsizetype kMaxChunkAnswer = 64 * 1024;
constexpr const char* kUploadRefused = "Yükleme reddedildi.";
constexpr const char* kCorruptDownload = "indirilen model bozuk; yeniden deneyin";

std::string textOf(const Json& object, const char* key) {
    const auto member = object.find(key);
    if (member == object.end() || member->is_null()) return "null";
    if (member->is_string()) return member->get<std::string>();
    return member->dump();
}

// A whole file's length and SHA-256 (hex), read as a stream. `noFollow`: a link in the file's place
// is refused instead of followed. Throws FileSystemError. Any thread.
struct FileDigest {
    std::int64_t size = 0;
    std::string sha256;
};

FileDigest digestFile(const QString& path, bool noFollow) {
    detail::ensureSodium();
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0) throw FileSystemError::fromErrno(path);
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<unsigned char> buffer(1 << 20);
    FileDigest result;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const FileSystemError error = FileSystemError::fromErrno(path);
            ::close(fd);
            throw error;
        }
        if (got == 0) break;
        crypto_hash_sha256_update(&state, buffer.data(), static_cast<unsigned long long>(got));
        result.size += got;
    }
    ::close(fd);
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> sum{};
    crypto_hash_sha256_final(&state, sum.data());
    result.sha256 = hex(sum);
    return result;
}

// `length` bytes of the open file `fd` from `offset`. Throws FileSystemError (naming `path`) on a
// failed or short read. Any thread.
QByteArray readAt(int fd, std::int64_t offset, std::int64_t length, const QString& path) {
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    std::int64_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, bytes.data() + done, static_cast<std::size_t>(length - done),
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw FileSystemError::fromErrno(path);
        if (got == 0) throw FileSystemError(path + QStringLiteral(": dosya okunurken kısaldı"));
        done += got;
    }
    return bytes;
}

// The length of `path` without following a link in its place; 0 when it does not exist.
std::int64_t heldLength(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT) return 0;
        throw FileSystemError::fromErrno(path);
    }
    return static_cast<std::int64_t>(info.st_size);
}

void removeFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        throw FileSystemError::fromErrno(path);
}

// A value from the server put into a URL as one path segment: a "/", "?" or "%" in it cannot
// change which resource is asked for.
QByteArray segment(const std::string& value) {
    return QUrl::toPercentEncoding(QString::fromStdString(value));
}

QNetworkRequest plainRequest(const QUrl& base, const QByteArray& encodedPath) {
    QNetworkRequest request(base.resolved(QUrl::fromEncoded(encodedPath)));
    // A redirect could carry the upload id or ticket elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Byte counts and ranges refer to the file as stored, never to a compressed form of it.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

QCoro::Task<> waitBeforeRetry(const StoreTransferLimits& transfer, int failures) {
    const std::chrono::milliseconds delay = transfer.retryStep * failures;
    if (transfer.wait) {
        QCoro::Task<> waiting = transfer.wait(delay);
        co_await std::move(waiting);
    } else {
        QCoro::Task<> sleeping = QCoro::sleepFor(delay);
        co_await std::move(sleeping);
    }
}

using ManagerPtr = std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)>;
using ExchangePtr = std::unique_ptr<detail::StoreExchange, void (*)(detail::StoreExchange*)>;

ManagerPtr newManager() {
    // Deleted later, not at once: its connection thread may still be winding down an aborted reply.
    return ManagerPtr(new QNetworkAccessManager(), [](QNetworkAccessManager* m) { m->deleteLater(); });
}

ExchangePtr own(detail::StoreExchange* exchange) {
    return ExchangePtr(exchange, [](detail::StoreExchange* e) { e->deleteLater(); });
}

QCoro::Task<> finished(detail::StoreExchange& exchange) {
    if (!exchange.isDone()) {
        auto done = qCoro(&exchange, &detail::StoreExchange::done);
        co_await std::move(done);
    }
}

// The acknowledged offset of a chunk answer, or none when "have" is missing or not a number (the
// caller refuses with the answer's "error"). Throws ServerRefusal "upload" for a number that is not
// a whole number from 0 to `size`: such an offset must never reach the file read.
std::optional<std::int64_t> acknowledged(const Json& answer, std::int64_t size) {
    const auto have = answer.find("have");
    if (have == answer.end() || !have->is_number()) return std::nullopt;
    if (have->is_number_unsigned()) {
        const std::uint64_t value = have->get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(size)) return static_cast<std::int64_t>(value);
    } else if (have->is_number_integer()) {
        const std::int64_t value = have->get<std::int64_t>();
        if (value >= 0 && value <= size) return value;
    } else {
        const double value = have->get<double>();
        if (std::isfinite(value) && value == std::trunc(value) && value >= 0 &&
            value <= static_cast<double>(size))
            return static_cast<std::int64_t>(value);
    }
    throw ServerRefusal("upload", kUploadRefused);
}

}  // namespace

QCoro::Task<ModelList> CompanyServerClient::listModels(SessionToken token) const {
    QCoro::Task<Json> posting = post("/v1/models/list", sessionFields(token));
    const Json reply = co_await std::move(posting);
    ModelList list;
    if (const auto models = reply.find("models"); models != reply.end() && models->is_array())
        for (const Json& element : *models)
            if (element.is_object()) list.models.push_back(RemoteModel::fromJson(element));
    list.used = detail::integerOf(reply, "used");
    list.quota = detail::integerOf(reply, "quota");
    co_return list;
}

QCoro::Task<> CompanyServerClient::deleteModel(SessionToken token, std::string modelId) const {
    Json fields = sessionFields(token);
    fields["model_id"] = std::move(modelId);
    QCoro::Task<Json> posting = post("/v1/models/delete", std::move(fields));
    co_await std::move(posting);
}

QCoro::Task<> CompanyServerClient::publishModel(SessionToken token, QString file, std::string modelId,
                                                std::string name, std::int64_t objects,
                                                TransferProgress progress,
                                                StoreTransferLimits transfer) const {
    // A copy of the client lives in this frame: the caller's client may be gone before the upload ends.
    const CompanyServerClient self = *this;

    QCoro::Task<FileDigest> digesting = workerTask([file] { return digestFile(file, false); });
    const FileDigest digest = co_await std::move(digesting);

    Json fields = self.sessionFields(token);
    fields["model_id"] = modelId;
    fields["name"] = std::move(name);
    fields["size"] = digest.size;
    fields["sha256"] = digest.sha256;
    fields["objects"] = objects;
    QCoro::Task<Json> beginning = self.post("/v1/models/begin", std::move(fields));
    const Json begun = co_await std::move(beginning);
    const std::string upload = textOf(begun, "upload");
    std::int64_t chunk = begun.contains("chunk") ? detail::integerOf(begun, "chunk") : kDefaultChunk;
    if (chunk <= 0) chunk = kDefaultChunk;

    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileSystemError::fromErrno(file);
    // Closed however the loop ends; the manager (and with it every connection) likewise.
    std::unique_ptr<int, void (*)(int*)> closeFile(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    ManagerPtr manager = newManager();
    const TransportLimits limits = self.limits();
    const detail::StoreExchangeLimits chunkLimits{limits.open, transfer.chunkAnswer, limits.read, {}};
    const QUrl base = self.settings().baseAddress;
    const std::int64_t size = digest.size;

    if (progress) progress(0, size);
    std::int64_t offset = 0;
    std::int64_t highest = 0;  // the highest "have" acknowledged so far
    int failures = 0;
    while (offset < size) {
        const std::int64_t length = std::min(chunk, size - offset);
        QCoro::Task<QByteArray> reading =
            workerTask([fd, offset, length, file] { return readAt(fd, offset, length, file); });
        const QByteArray bytes = co_await std::move(reading);

        QNetworkRequest request = plainRequest(
            base, "/v1/models/chunk/" + segment(upload) + "?offset=" + QByteArray::number(offset));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
        ExchangePtr exchange =
            own(detail::StoreExchange::put(*manager, request, bytes, chunkLimits, kMaxChunkAnswer));
        QCoro::Task<> waiting = finished(*exchange);
        co_await std::move(waiting);

        std::optional<std::string> retryFailure;
        switch (exchange->outcome()) {
            case detail::StoreExchange::Outcome::Failed:
                retryFailure = connectionFailureMessage(exchange->failureText());
                break;
            case detail::StoreExchange::Outcome::TimedOut:
                retryFailure = detail::kNoAnswer;
                break;
            case detail::StoreExchange::Outcome::TooLarge:
            case detail::StoreExchange::Outcome::Stopped:
                throw ServerUnreachable(detail::kUnreadable);
            case detail::StoreExchange::Outcome::Received:
                break;
        }
        if (retryFailure) {
            if (++failures >= kStoreTransferAttempts) throw ServerUnreachable(*retryFailure);
            QCoro::Task<> pause = waitBeforeRetry(transfer, failures);
            co_await std::move(pause);
            continue;
        }

        // nlohmann's parser refuses malformed UTF-8 inside strings as well as malformed JSON; the
        // shared nesting limit refuses an answer too deep to build without running out of stack.
        const QByteArray& text = exchange->answer();
        const Json answer =
            kv::json::parse_limited_or_discarded(std::string_view(text.constData(), std::size_t(text.size())));
        if (answer.is_discarded()) throw ServerUnreachable(detail::kUnreadable);
        if (!answer.is_object()) throw ServerRefusal("upload", kUploadRefused);
        const std::optional<std::int64_t> have = acknowledged(answer, size);
        if (!have)
            throw ServerRefusal(answer.contains("error") ? textOf(answer, "error") : "upload",
                                kUploadRefused);
        if (progress) progress(*have, size);
        // The server decides where the next chunk starts, also before the chunk just sent (it lost
        // what it held). An answer that does not move past the offset just sent is a failed
        // attempt; only new ground (past everything acknowledged before) starts the count again, so
        // a server that keeps repeating or going back cannot keep the upload going for ever, while
        // one that went back once carries on from there.
        const std::int64_t sentAt = offset;
        offset = *have;
        if (*have > highest) {
            highest = *have;
            failures = 0;
        } else if (*have <= sentAt) {
            if (++failures >= kStoreTransferAttempts) throw ServerRefusal("upload", kUploadRefused);
            QCoro::Task<> pause = waitBeforeRetry(transfer, failures);
            co_await std::move(pause);
        }
    }
    closeFile.reset();
    manager.reset();

    Json finishing = self.sessionFields(token);
    finishing["upload"] = upload;
    QCoro::Task<Json> posting = self.post("/v1/models/finish", std::move(finishing));
    co_await std::move(posting);
}

QCoro::Task<> CompanyServerClient::downloadModel(SessionToken token, RemoteModel model, QString target,
                                                 TransferProgress progress,
                                                 StoreTransferLimits transfer) const {
    if (!model.downloadable()) throw ServerUnreachable(detail::kUnreadable);
    const CompanyServerClient self = *this;
    const QString partial = target + QStringLiteral(".part");
    const std::int64_t size = model.size;
    const TransportLimits limits = self.limits();
    const detail::StoreExchangeLimits fileLimits{limits.open, limits.response, limits.read,
                                                 transfer.pieceGap};
    const QUrl base = self.settings().baseAddress;
    ManagerPtr manager = newManager();

    int failures = 0;
    for (;;) {
        std::int64_t held = heldLength(partial);
        if (held > size) {
            removeFile(partial);
            held = 0;
        }
        if (held == size) break;

        Json fields = self.sessionFields(token);
        fields["model_id"] = model.id;
        QCoro::Task<Json> posting = self.post("/v1/models/ticket", std::move(fields));
        const Json ticketReply = co_await std::move(posting);
        const std::string ticket = textOf(ticketReply, "ticket");

        QNetworkRequest request = plainRequest(base, "/v1/models/file/" + segment(ticket));
        if (held > 0) request.setRawHeader("Range", "bytes=" + QByteArray::number(held) + "-");

        // One pass: the partial file is opened when an acceptable head arrives.
        struct Pass {
            int fd = -1;
            std::int64_t length = 0;  // the partial file's length as this pass leaves it
            bool wrongRange = false;
            bool full = false;  // the body went past the model's size; writing stopped at the size
            std::optional<QString> fileFailure;
        };
        auto pass = std::make_shared<Pass>();
        pass->length = held;
        auto onHead = [pass, held, partial](int status, const QNetworkReply& reply) {
            if (status != 200 && status != 206) return false;
            if (status == 206) {
                // The remainder must start where the partial file ends, or appending corrupts it.
                const QByteArray range = reply.rawHeader("Content-Range").trimmed();
                const QByteArray expected = "bytes " + QByteArray::number(held) + "-";
                if (!range.startsWith(expected)) {
                    pass->wrongRange = true;
                    return false;
                }
            }
            const int flags =
                O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (status == 206 ? O_APPEND : O_TRUNC);
            pass->fd = ::open(QFile::encodeName(partial).constData(), flags, 0600);
            if (pass->fd < 0) {
                pass->fileFailure = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            pass->length = status == 206 ? held : 0;
            return true;
        };
        auto onPiece = [pass, size, progress](const QByteArray& piece) {
            // Never past the model's size: a server sending more cannot fill the disk.
            const std::int64_t room = size - pass->length;
            const std::int64_t take = std::min<std::int64_t>(piece.size(), room);
            if (take > 0 && !writeAll(pass->fd, piece.constData(), static_cast<std::size_t>(take))) {
                pass->fileFailure = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            pass->length += take;
            if (progress) progress(pass->length, size);
            if (piece.size() > room) {
                pass->full = true;
                return false;
            }
            return true;
        };
        ExchangePtr exchange =
            own(detail::StoreExchange::get(*manager, request, fileLimits, onHead, onPiece));
        QCoro::Task<> waiting = finished(*exchange);
        co_await std::move(waiting);
        if (pass->fd >= 0 && ::close(pass->fd) != 0 && !pass->fileFailure)
            pass->fileFailure = QString::fromLocal8Bit(std::strerror(errno));

        const int status = exchange->status();
        if (exchange->outcome() == detail::StoreExchange::Outcome::Stopped && status != 0 && status != 200 &&
            status != 206)
            throw ServerUnreachable("model indirilemedi (" + std::to_string(status) + ")");

        std::optional<std::string> failure;
        if (pass->fileFailure) {
            failure = connectionFailureMessage(*pass->fileFailure);
        } else if (exchange->outcome() == detail::StoreExchange::Outcome::Failed) {
            failure = connectionFailureMessage(exchange->failureText());
        } else if (exchange->outcome() == detail::StoreExchange::Outcome::TimedOut) {
            failure = detail::kNoAnswer;
        } else if (pass->wrongRange || pass->length <= held) {
            // A pass that adds nothing (an empty answer, a remainder from elsewhere) must not fetch
            // tickets for ever.
            failure = detail::kNoAnswer;
        }
        if (!failure) {
            failures = 0;
            continue;
        }
        if (++failures >= kStoreTransferAttempts) throw ServerUnreachable(*failure);
        QCoro::Task<> pause = waitBeforeRetry(transfer, failures);
        co_await std::move(pause);
    }
    manager.reset();
    // An empty model needs no pass, but its (empty) partial file must exist to be checked and moved.
    if (size == 0) {
        const int fd =
            ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 || ::close(fd) != 0) throw FileSystemError::fromErrno(partial);
    }

    QCoro::Task<FileDigest> digesting = workerTask([partial] { return digestFile(partial, true); });
    const FileDigest digest = co_await std::move(digesting);
    if (digest.sha256 != model.sha256) {
        removeFile(partial);
        throw ServerUnreachable(kCorruptDownload);
    }
    // One step: the target is replaced, never deleted first, so an older copy survives any failure.
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
        throw FileSystemError::fromErrno(target);
}

}  // namespace qv
