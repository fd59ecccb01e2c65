/*
 * Offers, fetches and installs updates in three steps that hand data on: check yields an
 * UpdateInfo, download turns it into a DownloadedUpdate, and install consumes that. check fetches
 * the version file and the ".sig" beside it and verifies the detached signature over the exact
 * bytes with the release key. Only after that does it parse the file and compare versions.
 * download streams the offered file into a private folder while counting and hashing it, and keeps
 * it only when size, SHA-256 and fsync all succeed. install rechecks and unpacks on a worker
 * thread, starts the new program and calls the exit hook with 0.
 */
#include "updater/updater.h"

#include <app_data/posix_file.h>
#include <company_server/network_failure_text.h>
#include <fcntl.h>
#include <qcoro/qcorosignal.h>
#include <sodium.h>
#include <unistd.h>
#include <worker/worker_task.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QProcess>
#include <cstdio>
#include <memory>

#include "http_get.h"
#include "package_install.h"

namespace qv {

namespace {

// The same cap covers the version file and its signature: the collecting callback stops the
// transfer once more than 65536 bytes have gathered.
constexpr qsizetype kMaxCheckBytes = 65536;
constexpr const char* kUnreachable = "sunucuya ulaşılamadı";
constexpr const char* kTimedOut = "zaman aşımı";

using ManagerPtr = std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)>;
using GetPtr = std::unique_ptr<detail::HttpGet, void (*)(detail::HttpGet*)>;

// A manager of its own per operation, deleted later: its connection thread may still be winding
// down an aborted reply.
ManagerPtr newManager() {
    return ManagerPtr(new QNetworkAccessManager(), [](QNetworkAccessManager* m) { m->deleteLater(); });
}

GetPtr startGet(QNetworkAccessManager& manager, const QUrl& url, detail::GetLimits limits,
                std::function<bool(const QByteArray&)> onPiece) {
    return GetPtr(new detail::HttpGet(manager, url, limits, std::move(onPiece)),
                  [](detail::HttpGet* g) { g->deleteLater(); });
}

// A signal emitted before the wait begins would never be seen, so a request that is already done
// is not waited on.
QCoro::Task<> finished(detail::HttpGet* get) {
    if (!get->isDone()) {
        // Named, not temporary: g++ 12 destroys temporaries of a co_await expression twice.
        auto done = qCoro(get, &detail::HttpGet::done);
        co_await std::move(done);
    }
}

// A small file (the version file or its signature) whole, or none: any failure, a status other than
// 200, or more than kMaxCheckBytes bytes.
QCoro::Task<std::optional<QByteArray>> fetchSmall(QUrl url, detail::GetLimits limits) {
    auto manager = newManager();
    auto gathered = std::make_shared<QByteArray>();
    auto get = startGet(*manager, url, limits, [gathered](const QByteArray& piece) {
        gathered->append(piece);
        return gathered->size() <= kMaxCheckBytes;
    });
    QCoro::Task<> ending = finished(get.get());
    co_await std::move(ending);
    // Any outcome but Received gives nothing, including a transfer stopped by the cap; whatever
    // part of the body was gathered is dropped.
    if (get->outcome() != detail::HttpGet::Outcome::Received) co_return std::nullopt;
    co_return *gathered;
}

bool signatureHolds(const QByteArray& content, const QByteArray& signatureText,
                    const std::array<std::uint8_t, 32>& key) {
    // Surrounding whitespace such as a trailing newline is allowed. Any other invalid Base64
    // character fails the decoding, and the result must be exactly crypto_sign_BYTES (64) long.
    const auto signature =
        QByteArray::fromBase64Encoding(signatureText.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || (*signature).size() != crypto_sign_BYTES || sodium_init() < 0) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>((*signature).constData()),
                                       reinterpret_cast<const unsigned char*>(content.constData()),
                                       static_cast<unsigned long long>(content.size()), key.data()) == 0;
}

// Closes its descriptor when the scope ends, including on a throw. -1 means nothing to close, so
// code that closes the descriptor itself resets it to -1.
struct FileCloser {
    int fd = -1;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

Updater::Updater(QUrl versionFile, QString currentVersion, std::array<std::uint8_t, 32> releaseKey,
                 UpdaterOptions options)
    : versionFile_(std::move(versionFile)),
      currentVersion_(std::move(currentVersion)),
      releaseKey_(releaseKey),
      options_(std::move(options)) {
    // Each hook left empty gets a default: a detached process start, QCoreApplication::exit, and a
    // flushed line on stderr.
    if (!options_.launch)
        options_.launch = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
    if (!options_.exit) options_.exit = [](int code) { QCoreApplication::exit(code); };
    if (!options_.log)
        options_.log = [](const std::string& line) {
            std::fprintf(stderr, "quenmoor app: update check: %s\n", line.c_str());
            std::fflush(stderr);
        };
}

// An unreadable version file ends the check silently. A missing or failing signature, or a signed
// file that is not a valid version file, is logged first. Any std::exception on the way also ends
// in nothing rather than a throw.
QCoro::Task<std::optional<UpdateInfo>> Updater::check() {
    try {
        // Small bodies are bounded by checkBodyLimit; the fourth place, which downloads fill with
        // stallLimit, stays empty here.
        const detail::GetLimits limits{options_.openLimit, options_.headLimit, options_.checkBodyLimit, {}};
        // Named, not temporary: g++ 12 destroys temporaries of a co_await expression twice.
        QCoro::Task<std::optional<QByteArray>> fetchContent = fetchSmall(versionFile_, limits);
        const std::optional<QByteArray> content = co_await std::move(fetchContent);
        if (!content) co_return std::nullopt;
        QUrl signatureFile = versionFile_;
        // The signature sits beside the version file with ".sig" added, e.g.
        // "/indir/surum.json.sig".
        signatureFile.setPath(versionFile_.path() + QStringLiteral(".sig"));
        QCoro::Task<std::optional<QByteArray>> fetchSignature = fetchSmall(signatureFile, limits);
        const std::optional<QByteArray> signature = co_await std::move(fetchSignature);
        const std::string address = versionFile_.toDisplayString().toStdString();
        if (!signature) {
            options_.log("no signature could be read for " + address + "; nothing is offered");
            co_return std::nullopt;
        }
        if (!signatureHolds(*content, *signature, releaseKey_)) {
            options_.log("the signature of " + address +
                         " does not verify with the release key; nothing is offered");
            co_return std::nullopt;
        }
        std::optional<UpdateInfo> info = UpdateInfo::parse(*content, versionFile_);
        if (!info) {
            options_.log(address + " is signed but not a valid version file; nothing is offered");
            co_return std::nullopt;
        }
        if (!isNewer(info->version)) co_return std::nullopt;
        co_return info;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<DownloadedUpdate> Updater::download(UpdateInfo info, std::function<void(double)> progress) {
    std::filesystem::path file;
    FileCloser out;
    try {
        // The version passed parseVersion, so its trimmed text is digits and dots only.
        file = detail::privateDownloadFolder(options_.dataFolder) /
               ("Quenmoor-" + info.version.trimmed().toStdString() + ".tar.gz");
        auto manager = newManager();
        auto hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
        auto received = std::make_shared<std::int64_t>(0);
        auto writeFailed = std::make_shared<bool>(false);
        bool opened = false;
        const std::int64_t expected = info.size;
        auto get =
            startGet(*manager, info.file, {options_.openLimit, options_.headLimit, {}, options_.stallLimit},
                     [&, hash, received, writeFailed, expected](const QByteArray& piece) {
                         // The file is opened once the server has answered with 200.
                         if (!opened) {
                             opened = true;
                             try {
                                 out.fd = detail::openDownloadForWriting(file);
                             } catch (const std::exception&) {
                                 *writeFailed = true;
                                 return false;
                             }
                         }
                         *received += piece.size();
                         // Bytes beyond the promised size stop the transfer before that piece is
                         // hashed or written. With size 1000, a piece that takes the count to 1200
                         // ends it, and the count mismatch below marks the download corrupt.
                         if (*received > expected) return false;
                         hash->addData(piece);
                         if (!writeAll(out.fd, piece.constData(), static_cast<std::size_t>(piece.size()))) {
                             *writeFailed = true;
                             return false;
                         }
                         if (progress)
                             progress(static_cast<double>(*received) / static_cast<double>(expected));
                         return true;
                     });
        QCoro::Task<> ending = finished(get.get());
        co_await std::move(ending);
        // A status other than 0 or 200 is reported with its number; with 0 the outcome decides.
        if (get->status() != 0 && get->status() != 200)
            throw UpdateFailure("Güncelleme indirilemedi (sunucu " + std::to_string(get->status()) + ").");
        switch (get->outcome()) {
            case detail::HttpGet::Outcome::TimedOut:
                throw UpdateFailure(std::string("Güncelleme indirilemedi: ") + kTimedOut);
            case detail::HttpGet::Outcome::Failed:
                throw UpdateFailure(std::string("Güncelleme indirilemedi: ") + kUnreachable);
            // A transfer that this callback stopped is judged below, by writeFailed or by the size
            // and digest check.
            case detail::HttpGet::Outcome::Stopped:
            case detail::HttpGet::Outcome::Received:
                break;
        }
        if (*writeFailed) throw std::runtime_error("güncelleme dosyası yazılamadı");
        // When no piece arrived, the file was never opened, so it is created here to give fsync
        // and close a descriptor. A count of 0 then fails the size check, since UpdateInfo::parse
        // keeps the size at 1 or more.
        if (!opened) out.fd = detail::openDownloadForWriting(file);
        // fsync runs only after size and digest match; the digest is compared as lowercase hex,
        // the form UpdateInfo::parse requires.
        const bool whole = *received == expected && hash->result().toHex().toStdString() == info.sha256 &&
                           ::fsync(out.fd) == 0;
        ::close(out.fd);
        // Reset so that FileCloser does not close the descriptor a second time.
        out.fd = -1;
        if (!whole) {
            std::error_code ec;
            // A failed removal is ignored through the error code, so the corrupt-download failure
            // is the one thrown.
            std::filesystem::remove(file, ec);
            throw UpdateFailure(detail::kCorruptDownload);
        }
        co_return DownloadedUpdate{file, std::move(info)};
    } catch (const UpdateFailure&) {
        throw;
    } catch (const std::exception& e) {
        throw UpdateFailure("Güncelleme indirilemedi: " + networkFailureText(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<> Updater::install(DownloadedUpdate update) {
    const std::filesystem::path dataFolder = options_.dataFolder;
    const std::int64_t maxBytes = options_.maxUnpackedBytes;
    // The checks and the unpacking read the same open file, off the UI thread.
    QCoro::Task<std::filesystem::path> work = workerTask([update, dataFolder, maxBytes] {
        // O_NOFOLLOW refuses a link at the download path, and a file that cannot be opened counts
        // as a corrupt download.
        FileCloser in{::open(update.file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
        if (in.fd < 0) throw UpdateFailure(detail::kCorruptDownload);
        return detail::installPackage(in.fd, update.info.size, update.info.sha256, dataFolder,
                                      update.info.version.trimmed().toStdString(), maxBytes);
    });
    const std::filesystem::path program = co_await std::move(work);
    // The program is started without arguments. If it cannot start, the throw leaves the running
    // application going; exit(0) comes only after a successful start.
    if (!options_.launch(QString::fromStdString(program.string()), {}))
        throw std::runtime_error("program başlatılamadı");
    options_.exit(0);
}

}  // namespace qv
