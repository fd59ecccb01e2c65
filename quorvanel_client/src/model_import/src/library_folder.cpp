/*
 * Keeps the model library on disk: each model lives in a folder named by its model id under a
 * root, described by a manifest.json that readEntry checks. New packages are built in a work
 * folder and swapIntoPlace moves them into place, first copying the user's kept files from the old
 * folder, then exchanging folders atomically with renameat2 where the kernel allows, or with two
 * plain renames otherwise. Folders left named ".incoming-" or ".old-" are swept by
 * removeLeftovers, and adoptFolders moves models from another root. Failures of the POSIX calls
 * surface as FileSystemError built from errno; several callers catch and ignore them where a later
 * sweep can finish the work.
 */
#include "library_folder.h"

#include <app_data/background_writes.h>
#include <app_data/posix_file.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "model_import/import_failure.h"
#include "model_import/model_id.h"

namespace qv::detail {

namespace {

// When set, renameWithFlags fails with EINVAL, so callers take their plain-rename fallback.
std::atomic<bool> exchangeDisabled{false};

// A manifest larger than this is no manifest the import tool writes; reading it is not attempted.
constexpr qint64 kMaxManifestBytes = 64 * 1024 * 1024;

// Paths go to the POSIX calls in the local file name encoding.
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QString join(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

// lstat: the entry itself, a link is never followed. None when nothing is there.
std::optional<struct stat> entryStatus(const QString& path) {
    struct stat status {};
    if (::lstat(native(path).constData(), &status) == 0) return status;
    // ENOTDIR means a part of the path is not a folder, so nothing can be there either; other
    // errors throw.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw FileSystemError::fromErrno(path);
}

// The names of a folder's direct children.
QStringList childNames(const QString& folder) {
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir) throw FileSystemError::fromErrno(folder);
    QStringList names;
    // readdir returns null both at the end and on error, so errno is cleared before each call to
    // tell the two apart.
    errno = 0;
    while (const dirent* child = ::readdir(dir)) {
        const QString name = QFile::decodeName(child->d_name);
        if (name != QLatin1String(".") && name != QLatin1String("..")) names.push_back(name);
        errno = 0;
    }
    // Saved before closedir, which may change errno.
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        errno = error;
        throw FileSystemError::fromErrno(folder);
    }
    return names;
}

QDateTime modificationTime(const struct stat& status) {
    // Whole milliseconds, truncated: 10 s and 999999999 ns give 10999 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 +
                                          status.st_mtim.tv_nsec / 1000000);
}

// renameat2 through the system call: glibc's wrapper is declared only with newer headers.
int renameWithFlags(const QString& from, const QString& to, unsigned flags) {
    // EINVAL is one of the codes unsupported() accepts, so this looks like a kernel without
    // renameat2 flags.
    if (exchangeDisabled.load()) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), flags);
}

// The codes renameat2 gives when the call or the flag is not available; any other error is a real
// failure.
bool unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

void renamePlain(const QString& from, const QString& to) {
    if (std::rename(native(from).constData(), native(to).constData()) != 0)
        throw FileSystemError::fromErrno(to);
}

// Copies one regular file into a new file; false when the source is not a regular file there.
bool copyRegularFile(const QString& from, const QString& to) {
    // O_NOFOLLOW turns a link into ELOOP, and O_NONBLOCK keeps opening a FIFO from blocking before
    // fstat rejects it.
    const int in = ::open(native(from).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        if (errno == ENOENT || errno == ELOOP) return false;
        throw FileSystemError::fromErrno(from);
    }
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } inCloser{in};
    struct stat status {};
    if (::fstat(in, &status) != 0) throw FileSystemError::fromErrno(from);
    // A folder, device or FIFO of that name is skipped, not copied.
    if (!S_ISREG(status.st_mode)) return false;
    // O_EXCL fails if anything already exists at the target, so nothing is overwritten.
    const int out =
        ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) throw FileSystemError::fromErrno(to);
    Closer outCloser{out};
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileSystemError::fromErrno(from);
        }
        if (got == 0) break;
        if (!writeAll(out, buffer, std::size_t(got))) throw FileSystemError::fromErrno(to);
    }
    // The output is closed by hand from here on, so an fsync or close error is reported instead of
    // being lost in the destructor.
    outCloser.fd = -1;
    const bool synced = ::fsync(out) == 0;
    if (::close(out) != 0 || !synced) throw FileSystemError::fromErrno(to);
    return true;
}

// True also when nothing is there; on failure errno holds the error for the caller's retry or
// throw.
bool deleteOnce(const QString& path) {
    const auto status = entryStatus(path);
    if (!status) return true;
    std::error_code error;
    if (S_ISDIR(status->st_mode)) {
        // remove_all removes links inside the folder without following them.
        std::filesystem::remove_all(std::filesystem::path(native(path).toStdString()), error);
    } else if (::unlink(native(path).constData()) != 0) {
        error.assign(errno, std::generic_category());
    }
    if (!error) return true;
    errno = error.value();
    return false;
}

}  // namespace

// Built once, on first use; the list holds ModelFile's optional entries without "clashes.json" and
// with "notes-cache.json".
const QStringList& keptUserFiles() {
    // The user's files that a model file carries (not the package's own clash report), and the notes
    // cache, which stays on this computer.
    static const QStringList names = [] {
        QStringList kept = ModelFile::optionalEntries();
        kept.removeAll(QStringLiteral("clashes.json"));
        kept.append(QStringLiteral("notes-cache.json"));
        return kept;
    }();
    return names;
}

QString newStamp() {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // The process id plus microseconds since the epoch, as "<pid>-<micros>", so stamps from two
    // processes or two calls differ.
    return QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') + QString::number(micros);
}

std::optional<LibraryEntry> readEntry(const QString& folder) {
    const QString manifestPath = folder + QStringLiteral("/manifest.json");
    QFile manifest(manifestPath);
    const QFileInfo info(manifestPath);
    // A missing or oversized manifest or one that cannot be opened is no entry, never an error.
    if (!info.isFile() || info.size() > kMaxManifestBytes || !manifest.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = manifest.readAll();
    const nlohmann::json value =
        nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;

    const auto modelId = value.find("model_id");
    const auto source = value.find("source");
    const auto summary = value.find("summary");
    // Every field read below must be there with the right type; any mismatch makes the folder no
    // entry.
    if (modelId == value.end() || !modelId->is_string() || source == value.end() || !source->is_object() ||
        summary == value.end() || !summary->is_object())
        return std::nullopt;
    const QString id = QString::fromStdString(modelId->get<std::string>());
    if (!isModelId(id)) return std::nullopt;
    const auto fileName = source->find("file_name");
    const auto objectCount = summary->find("object_count");
    const auto triangleCount = summary->find("triangle_count");
    if (fileName == source->end() || !fileName->is_string() || objectCount == summary->end() ||
        !objectCount->is_number_integer() || triangleCount == summary->end() ||
        !triangleCount->is_number_integer())
        return std::nullopt;
    // An object count that does not fit into int64 is refused instead of being converted.
    if (objectCount->is_number_unsigned() && objectCount->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        return std::nullopt;

    LibraryEntry entry;
    entry.path = folder;
    entry.modelId = id;
    entry.fileName = QString::fromStdString(fileName->get<std::string>());
    entry.objectCount = objectCount->get<std::int64_t>();
    // The time comes from manifest.json, not from the folder, and is the key listFolder sorts by.
    entry.modified = info.lastModified();
    return entry;
}

std::vector<LibraryEntry> listFolder(const QString& root) {
    // A root that is no folder (a plain file, a link to nothing) is no library: nothing to list.
    struct stat rootStatus {};
    // stat follows links, so a link to a folder is accepted as the root.
    if (::stat(native(root).constData(), &rootStatus) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        throw FileSystemError::fromErrno(root);
    }
    if (!S_ISDIR(rootStatus.st_mode)) return {};
    std::vector<LibraryEntry> entries;
    for (const QString& name : childNames(root)) {
        const QString folder = join(root, name);
        // Names that are no model id, including the ".incoming-" and ".old-" leftovers, are
        // skipped before any status call.
        if (!isModelId(name)) continue;
        const auto status = entryStatus(folder);
        // lstat here: a link named like a model id is not listed.
        if (!status || !S_ISDIR(status->st_mode)) continue;
        if (auto entry = readEntry(folder)) entries.push_back(std::move(*entry));
    }
    // Newest manifest first; stable, so entries of equal time keep the order readdir gave.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LibraryEntry& a, const LibraryEntry& b) { return a.modified > b.modified; });
    return entries;
}

void deleteFolder(const QString& path) {
    // Five tries 200 ms apart, at most 800 ms of waiting, then the last errno is thrown.
    for (int attempt = 1;; ++attempt) {
        if (deleteOnce(path)) return;
        if (attempt == 5) throw FileSystemError::fromErrno(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

void removeLeftovers(const QString& root, const QDateTime& cutoff) {
    QStringList names;
    // An unreadable root means nothing to sweep; each entry's errors are also swallowed so one bad
    // entry does not stop the rest.
    try {
        names = childNames(root);
    } catch (const FileSystemError&) {
        return;
    }
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1String(".incoming-")) && !name.startsWith(QLatin1String(".old-")))
            continue;
        const QString path = join(root, name);
        try {
            const auto status = entryStatus(path);
            // A link of such a name is removed itself; what it points to is never looked at.
            if (!status || !(S_ISDIR(status->st_mode) || S_ISLNK(status->st_mode))) continue;
            // Only leftovers older than the cutoff go, so a swap still running in another process
            // keeps its folders.
            if (modificationTime(*status) < cutoff) deleteFolder(path);
        } catch (const FileSystemError&) {
        }
    }
}

void keepUserFiles(const QString& oldFolder, const QString& newFolder) {
    // Files the viewer is still rewriting in the background are copied in their last state.
    waitForBackgroundWrites();
    for (const QString& name : keptUserFiles()) {
        // The new package's own file wins; anything of that name there is left alone.
        if (entryStatus(join(newFolder, name))) continue;
        copyRegularFile(join(oldFolder, name), join(newFolder, name));
    }
}

LibraryEntry swapIntoPlace(const QString& root, const QString& workFolder, const QString& target,
                           const QString& replacedOld) {
    const auto targetStatus = entryStatus(target);
    // The user's files are copied into the new package before any rename, so they are in place
    // when it appears.
    if (targetStatus && S_ISDIR(targetStatus->st_mode)) keepUserFiles(target, workFolder);
    // syncFolder runs on the work folder before it is renamed and on the root after the renames.
    syncFolder(native(workFolder).constData());

    bool movedAside = false;
    if (targetStatus) {
        // RENAME_EXCHANGE swaps the two folders in one step; the target is never missing.
        if (renameWithFlags(workFolder, target, RENAME_EXCHANGE) == 0) {
            // The old model now sits at the work folder's name: one step, no moment without a model.
            movedAside = true;
            if (std::rename(native(workFolder).constData(), native(replacedOld).constData()) != 0) {
                // Still named ".incoming-": deleted below or by a later sweep all the same.
                try {
                    deleteFolder(workFolder);
                } catch (const FileSystemError&) {
                }
                movedAside = false;
            }
        } else if (unsupported(errno)) {
            renamePlain(target, replacedOld);
            try {
                renamePlain(workFolder, target);
            } catch (const FileSystemError&) {
                // The old folder is put back so the target keeps a model; its error is not checked
                // since the first error is rethrown.
                std::rename(native(replacedOld).constData(), native(target).constData());
                throw;
            }
            movedAside = true;
        } else {
            throw FileSystemError::fromErrno(target);
        }
    } else if (renameWithFlags(workFolder, target, RENAME_NOREPLACE) != 0) {
        if (!unsupported(errno)) throw FileSystemError::fromErrno(target);
        renamePlain(workFolder, target);
    }
    syncFolder(native(root).constData());
    if (movedAside) {
        // The new model is in place; an old folder that resists deletion is left to the sweep.
        try {
            deleteFolder(replacedOld);
        } catch (const FileSystemError&) {
        }
    }
    // The manifest is read back from the target, so a package without a valid manifest fails the
    // import even though it is in place.
    auto entry = readEntry(target);
    if (!entry) throw ImportFailure(QStringLiteral("İçe aktarma bitti ama üretilen paket okunamadı."), false);
    return *entry;
}

// Moves each model-id folder from oldFolder into root, skipping links, non-folders and names
// already taken under root. Returns how many moved; any FileSystemError ends the loop and returns
// the count so far.
int adoptFolders(const QString& oldFolder, const QString& root) {
    int moved = 0;
    try {
        const auto oldStatus = entryStatus(oldFolder);
        if (!oldStatus || !S_ISDIR(oldStatus->st_mode)) return 0;
        const auto absolute = [](const QString& path) {
            return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        };
        // The same folder under two spellings is compared after making both absolute and clean, so
        // a root is never adopted into itself.
        if (absolute(oldFolder) == absolute(root)) return 0;
        createFolderWithParents(root);
        for (const QString& name : childNames(oldFolder)) {
            if (!isModelId(name)) continue;
            const QString from = join(oldFolder, name);
            const QString to = join(root, name);
            const auto status = entryStatus(from);
            if (!status || !S_ISDIR(status->st_mode) || entryStatus(to)) continue;
            // NOREPLACE keeps a folder created under root after the check from being overwritten.
            int result = renameWithFlags(from, to, RENAME_NOREPLACE);
            if (result != 0 && unsupported(errno))
                result = std::rename(native(from).constData(), native(to).constData());
            if (result == 0) ++moved;
        }
    } catch (const FileSystemError&) {
    }
    return moved;
}

void createFolderWithParents(const QString& path) {
    std::error_code error;
    // Existing folders are not an error; only a failure to create one throws.
    std::filesystem::create_directories(std::filesystem::path(native(path).toStdString()), error);
    if (error) {
        errno = error.value();
        throw FileSystemError::fromErrno(path);
    }
}

// Makes renameWithFlags fail as if unsupported, so the plain-rename paths can be exercised.
void setExchangeDisabledForTests(bool disabled) {
    exchangeDisabled = disabled;
}

}  // namespace qv::detail
