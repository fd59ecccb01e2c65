#include <app_data/posix_file.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <stdexcept>

#include "model_file/model_file.h"

namespace qv {

namespace {

// Longest incomplete header kept while waiting for more bytes; a real one is at most 2,383 bytes.
constexpr qsizetype kMaxBufferedHeader = 65536;
constexpr std::size_t kReadChunk = 1 << 20;

}  // namespace

struct ModelFileExtractor::State {
    QString folder;
    int folderFd = -1;
    std::optional<std::uint64_t> expectedLength;
    QByteArray headerBytes;
    std::optional<ModelFileHeader> header;
    std::size_t entry = 0;        // the entry being written, or the entry count when all are complete
    std::uint64_t remaining = 0;  // body bytes the open entry still needs
    int fd = -1;
    bool failed = false;

    ~State() {
        failed = true;  // a destructor reports nothing
        closeOutput();
        if (folderFd >= 0) ::close(folderFd);
    }

    QString entryPath() const { return folder + QLatin1Char('/') + header->entries[entry].first; }

    void closeOutput() {
        if (fd < 0) return;
        const int closing = fd;
        fd = -1;
        if (failed) {
            ::close(closing);
            return;
        }
        // On disk before the library swaps the model in and deletes the one it replaces.
        const bool synced = ::fsync(closing) == 0;
        if (::close(closing) != 0 || !synced) throw FileSystemError::fromErrno(entryPath());
    }

    // Creates the files of the next entries, closing empty ones at once, until one needs bytes or all
    // are complete.
    void openNext() {
        while (entry < header->entries.size()) {
            const QByteArray name = header->entries[entry].first.toUtf8();
            // Exclusive and without following links: the names are a fixed list, and nothing already in
            // the folder is ever written through.
            fd = ::openat(folderFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
            if (fd < 0) throw FileSystemError::fromErrno(entryPath());
            remaining = header->entries[entry].second;
            if (remaining > 0) return;
            closeOutput();
            ++entry;
        }
    }

    void copy(QByteArrayView bytes) {
        while (!bytes.isEmpty()) {
            if (entry >= header->entries.size())
                throw ModelFileFormatError(QStringLiteral("Model dosyası bozuk (fazla veri)"));
            const auto take =
                static_cast<qsizetype>(std::min<std::uint64_t>(remaining, std::uint64_t(bytes.size())));
            if (!writeAll(fd, bytes.data(), static_cast<std::size_t>(take)))
                throw FileSystemError::fromErrno(entryPath());
            remaining -= static_cast<std::uint64_t>(take);
            bytes = bytes.sliced(take);
            if (remaining == 0) {
                closeOutput();
                ++entry;
                openNext();
            }
        }
    }

    void checkLength() const {
        if (!expectedLength) return;
        std::uint64_t needed = header->length;
        bool overflow = false;
        for (const auto& [name, size] : header->entries)
            overflow = overflow || __builtin_add_overflow(needed, size, &needed);
        if (overflow || needed > *expectedLength)
            throw ModelFileFormatError(QStringLiteral("Model dosyası yarım"));
        if (needed < *expectedLength)
            throw ModelFileFormatError(QStringLiteral("Model dosyası bozuk (fazla veri)"));
    }
};

ModelFileExtractor::ModelFileExtractor(const QString& folder, std::optional<std::uint64_t> expectedLength)
    : state_(std::make_unique<State>()) {
    state_->folder = folder;
    state_->expectedLength = expectedLength;
    state_->folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (state_->folderFd < 0) {
        state_->failed = true;
        throw FileSystemError::fromErrno(folder);
    }
}

ModelFileExtractor::~ModelFileExtractor() = default;

void ModelFileExtractor::feed(QByteArrayView chunk) {
    State& s = *state_;
    if (s.failed) throw std::logic_error("model file extraction already failed");
    try {
        if (s.header) {
            s.copy(chunk);
            return;
        }
        s.headerBytes.append(chunk.data(), chunk.size());
        s.header = ModelFile::_parseHeader(s.headerBytes);
        if (!s.header) {
            if (s.headerBytes.size() > kMaxBufferedHeader)
                throw ModelFileFormatError(QStringLiteral("Model dosyası bozuk"));
            return;
        }
        s.checkLength();
        const QByteArray rest = s.headerBytes.sliced(static_cast<qsizetype>(s.header->length));
        s.headerBytes = QByteArray();
        s.openNext();
        s.copy(rest);
    } catch (...) {
        s.failed = true;
        s.closeOutput();
        throw;
    }
}

void ModelFileExtractor::finish() {
    State& s = *state_;
    if (s.failed) throw std::logic_error("model file extraction already failed");
    const bool complete = s.header && s.entry >= s.header->entries.size();
    if (!complete) {
        s.failed = true;
        s.closeOutput();
        throw ModelFileFormatError(QStringLiteral("Model dosyası yarım"));
    }
    // The new files' names too.
    ::fsync(s.folderFd);
}

void ModelFile::extractFileNow(const QString& file, const QString& folder) {
    // Non-blocking open: a pipe in the file's place must not hang the reader before it is refused.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw FileSystemError::fromErrno(file);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw FileSystemError::fromErrno(file);
    if (!S_ISREG(status.st_mode)) {
        throw FileSystemError(file + QStringLiteral(": normal bir dosya değil"));
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    ModelFileExtractor extractor(folder, static_cast<std::uint64_t>(status.st_size));
    QByteArray buffer(kReadChunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), kReadChunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileSystemError::fromErrno(file);
        }
        if (got == 0) break;
        extractor.feed(QByteArrayView(buffer.constData(), got));
    }
    extractor.finish();
}

}  // namespace qv
