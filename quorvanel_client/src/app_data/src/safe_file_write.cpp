#include <app_data/posix_file.h>
#include <app_data/safe_file_write.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qv {

namespace {

detail::BeforeReplaceHook beforeReplaceHook = nullptr;

constexpr char kTemporarySuffix[] = ".yeni";

// The process umask, read without changing it (umask(2) can only be read by setting it, which would
// race with other threads creating files).
mode_t currentUmask() {
    // /proc files report size 0, so read to the end rather than testing atEnd().
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const unsigned value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) {
                    return static_cast<mode_t>(value);
                }
            }
        }
    }
    return 022;
}

}  // namespace

namespace detail {
void setBeforeReplaceHookForTests(BeforeReplaceHook hook) {
    beforeReplaceHook = hook;
}
}  // namespace detail

bool writeFileReplacing(const QString& path, const QByteArray& content) {
    if (path.isEmpty()) {
        return false;
    }
    const std::string target = QFile::encodeName(path).toStdString();
    const std::string folder = QFile::encodeName(QFileInfo(path).absolutePath()).toStdString();

    // mkostemps opens with O_CREAT | O_EXCL: a fresh name each time, never an existing file or link.
    std::string temporary = target + ".XXXXXX" + kTemporarySuffix;
    const int fd = ::mkostemps(temporary.data(), static_cast<int>(sizeof(kTemporarySuffix) - 1), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const auto fail = [&](bool closeFirst) {
        if (closeFirst) {
            ::close(fd);
        }
        ::unlink(temporary.c_str());
        return false;
    };

    struct stat existing {};
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                            ? (existing.st_mode & 0777)
                            : (0666 & ~currentUmask());
    if (::fchmod(fd, mode) != 0 ||
        !writeAll(fd, content.constData(), static_cast<std::size_t>(content.size())) || ::fsync(fd) != 0) {
        return fail(true);
    }
    if (::close(fd) != 0) {
        return fail(false);
    }
    if (beforeReplaceHook) {
        beforeReplaceHook(QFile::decodeName(temporary.c_str()));
    }
    // rename(2) replaces the target in one step; QFile::rename refuses to overwrite.
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        return fail(false);
    }
    syncFolder(folder.c_str());
    return true;
}

}  // namespace qv
