#include <app_data/background_writes.h>
#include <app_data/posix_file.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <worker/worker_task.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>

#include "model_file/model_file.h"
#include "model_import/import_failure.h"

namespace qv {

namespace {

constexpr std::size_t kCopyBlock = 1 << 20;

detail::BeforeBodiesHook beforeBodiesHook = nullptr;

struct Source {
    QString name;
    QString path;
    std::uint64_t size = 0;
};

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting the failure (a delayed write error shows here on some file systems).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

void appendLittleEndian(QByteArray& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

[[noreturn]] void changed(const Source& source) {
    throw FileSystemError(source.path + QStringLiteral(": dosya okunurken değişti"));
}

// Exactly `source.size` bytes of the source file onto the end of `out`. A source that is shorter than
// its recorded size, or has another size once copied, changed during the export.
void copyBody(const Source& source, int out, const QString& outPath) {
    Fd in(::open(QFile::encodeName(source.path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0) throw FileSystemError::fromErrno(source.path);
    struct stat status {};
    if (::fstat(in.get(), &status) != 0) throw FileSystemError::fromErrno(source.path);
    if (!S_ISREG(status.st_mode) || std::uint64_t(status.st_size) != source.size) changed(source);
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    std::uint64_t left = source.size;
    bool kernelCopy = true;
    std::vector<char> buffer;
    while (left > 0) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(left, kCopyBlock * 8));
        if (kernelCopy) {
            const ssize_t copied = ::copy_file_range(in.get(), nullptr, out, nullptr, want, 0);
            if (copied > 0) {
                left -= std::uint64_t(copied);
                continue;
            }
            if (copied == 0) changed(source);
            if (errno == EINTR) continue;
            // Not offered between these files (another file system, an old kernel): copy by hand.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                throw FileSystemError::fromErrno(outPath);
            kernelCopy = false;
            buffer.resize(kCopyBlock);
        }
        const ssize_t got = ::read(in.get(), buffer.data(), std::min<std::uint64_t>(left, kCopyBlock));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileSystemError::fromErrno(source.path);
        }
        if (got == 0) changed(source);
        if (!writeAll(out, buffer.data(), std::size_t(got))) throw FileSystemError::fromErrno(outPath);
        left -= std::uint64_t(got);
    }
    if (::fstat(in.get(), &status) != 0) throw FileSystemError::fromErrno(source.path);
    if (std::uint64_t(status.st_size) != source.size) changed(source);
}

// A new file beside `target` under a name nobody else uses, created exclusively.
int createTemporary(const QString& target, QString& path) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        path = target + QStringLiteral(".%1.yeni")
                            .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0) throw FileSystemError::fromErrno(target);
            return fd;
        }
    }
    throw FileSystemError::fromErrno(target);
}

void writeContainer(const QString& packageFolder, const QString& target) {
    std::vector<Source> sources;
    const auto take = [&](const QString& name, bool required) {
        const QString path = packageFolder + QLatin1Char('/') + name;
        // Only a file counts: a folder (or a link to nothing) under a listed name is as if the file
        // were missing, which skips an optional entry and names a required one.
        struct stat status {};
        const bool present = ::stat(QFile::encodeName(path).constData(), &status) == 0;
        if (!present && errno != ENOENT && errno != ENOTDIR) throw FileSystemError::fromErrno(path);
        if (!present || !S_ISREG(status.st_mode)) {
            if (required)
                throw ImportFailure(QStringLiteral("Model paketi eksik: ") + name + QStringLiteral(" yok."),
                                    false);
            return;
        }
        sources.push_back({name, path, std::uint64_t(status.st_size)});
    };
    for (const QString& name : ModelFile::requiredEntries()) take(name, true);
    for (const QString& name : ModelFile::optionalEntries()) take(name, false);

    QByteArray header("QUORVANEL", 10);
    header.append('\1');
    appendLittleEndian(header, sources.size(), 4);
    for (const Source& source : sources) {
        const QByteArray name = source.name.toUtf8();
        appendLittleEndian(header, std::uint64_t(name.size()), 2);
        header.append(name);
        appendLittleEndian(header, source.size, 8);
    }

    if (beforeBodiesHook) beforeBodiesHook(packageFolder);
    // The file is written under a temporary name beside the target, but a failure names the target:
    // that is the file the user chose.
    QString temporary;
    Fd out(createTemporary(target, temporary));
    try {
        if (!writeAll(out.get(), header.constData(), std::size_t(header.size())))
            throw FileSystemError::fromErrno(target);
        for (const Source& source : sources) copyBody(source, out.get(), target);
        if (::fsync(out.get()) != 0) throw FileSystemError::fromErrno(target);
        if (!out.close()) throw FileSystemError::fromErrno(target);
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
            throw FileSystemError::fromErrno(target);
    } catch (...) {
        ::unlink(QFile::encodeName(temporary).constData());
        throw;
    }
    syncFolder(QFile::encodeName(QFileInfo(target).absolutePath()).constData());
}

}  // namespace

namespace detail {
void setBeforeBodiesHookForTests(BeforeBodiesHook hook) {
    beforeBodiesHook = hook;
}
}  // namespace detail

void ModelFile::writeNow(const QString& packageFolder, const QString& target) {
    // The folder's own files that the viewer rewrites in the background (measurements, part naming)
    // are packed as they stand after the last change.
    waitForBackgroundWrites();
    try {
        writeContainer(packageFolder, target);
    } catch (const FileSystemError& error) {
        throw ImportFailure(QStringLiteral("Model dosyası yazılamadı: ") + error.message(), false);
    }
}

QCoro::Task<> ModelFile::write(QString packageFolder, QString target) {
    QCoro::Task<> writing = workerTask([packageFolder, target] { writeNow(packageFolder, target); });
    co_await std::move(writing);
}

}  // namespace qv
