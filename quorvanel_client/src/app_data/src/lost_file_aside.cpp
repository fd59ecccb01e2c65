#include <app_data/lost_file_aside.h>
#include <app_data/posix_file.h>
#include <app_data/safe_file_write.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <cerrno>
#include <string>
#include <vector>

namespace qv {

namespace {

constexpr int kMostAsideCopies = 100;

// What identifies the file that was read: replaced files get a new inode, rewritten ones a new size
// or modification time.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const Identity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// The identity of the regular file at `path`, not following a final link (a link is replaced, not
// its target); none for anything else.
std::optional<Identity> identityOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return Identity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

std::string nativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Keyed by the absolute, cleaned path, so "a/./b.json" and "a/b.json" are one file.
QString key(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QMutex& marksLock() {
    static QMutex lock;
    return lock;
}

QHash<QString, Identity>& marks() {
    static QHash<QString, Identity> table;
    return table;
}

// Copies the open file `from` into a new file `to`, created exclusively (an existing name is never
// overwritten); EEXIST tells the caller to try the next name.
bool copyInto(int from, const std::string& to, mode_t mode) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    std::vector<char> buffer(std::size_t{1} << 20);
    bool ok = ::lseek(from, 0, SEEK_SET) == 0;
    while (ok) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = writeAll(fd, buffer.data(), static_cast<std::size_t>(got));
    }
    ok = ::fsync(fd) == 0 && ok;
    const int savedErrno = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(to.c_str());
        // A failed copy must not read as "the name is taken".
        errno = savedErrno == EEXIST ? EIO : savedErrno;
    }
    return ok;
}

}  // namespace

LostFileNotices& LostFileNotices::instance() {
    static LostFileNotices* notices = new LostFileNotices;
    return *notices;
}

void markReadWithLoss(const QString& path) {
    if (path.isEmpty()) return;
    const std::optional<Identity> identity = identityOf(nativePath(path));
    if (!identity) return;
    QMutexLocker locker(&marksLock());
    marks().insert(key(path), *identity);
}

std::optional<QString> copyFileAside(const QString& path) {
    const std::string source = nativePath(path);
    const int from = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(from, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(from);
        return std::nullopt;
    }
    std::optional<QString> made;
    for (int n = 1; n <= kMostAsideCopies && !made; ++n) {
        const QString aside = path + QStringLiteral(".eski") + (n > 1 ? QString::number(n) : QString());
        if (copyInto(from, nativePath(aside), info.st_mode & 0777)) {
            made = aside;
        } else if (errno != EEXIST) {
            break;
        }
    }
    ::close(from);
    if (made) syncFolder(QFile::encodeName(QFileInfo(path).absolutePath()).constData());
    return made;
}

bool keepLostFileAside(const QString& path) {
    if (path.isEmpty()) return true;
    std::optional<QString> aside;
    {
        // Held through the copy, so two writers of one file make one copy.
        QMutexLocker locker(&marksLock());
        const auto found = marks().constFind(key(path));
        if (found == marks().constEnd()) return true;
        if (identityOf(nativePath(path)) == *found) {
            aside = copyFileAside(path);
            if (!aside) return false;
        }
        marks().erase(found);
    }
    if (aside) emit LostFileNotices::instance().setAside(path, *aside);
    return true;
}

bool replaceKeepingLost(const QString& path, const QByteArray& content) {
    return keepLostFileAside(path) && writeFileReplacing(path, content);
}

bool removeKeepingLost(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return true;
    return keepLostFileAside(path) && QFile::remove(path);
}

}  // namespace qv
