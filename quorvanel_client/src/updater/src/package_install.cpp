/*
 * Checks a downloaded package against its expected size and SHA-256, unpacks it as a gzip tar into
 * a release folder, and switches the "current" link to it. It also prepares the private download
 * folder and opens download files. installPackage works in order: it digests the whole file,
 * unpacks into a hidden mkdtemp folder, renames that folder to "releases/<version>", then renames
 * a new link over "current". Faults in the package throw UpdateFailure; local file-system failures
 * throw std::runtime_error. The same descriptor is read twice, so each reader seeks it back to
 * offset 0.
 */
#include "package_install.h"

#include <app_data/posix_file.h>
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "updater/updater.h"

namespace qv::detail {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramName = "quorvanel_client";

// Closes the descriptor on scope exit, so a throw inside the copy loop does not leak it; -1 means
// none is held.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The digest of everything `fd` holds from its start, and its length.
std::pair<std::string, std::int64_t> digestOf(int fd) {
    if (::lseek(fd, 0, SEEK_SET) != 0) throw UpdateFailure(kCorruptDownload);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::array<char, 64 * 1024> buffer{};
    std::int64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried instead of failing the check.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw UpdateFailure(kCorruptDownload);
        if (n == 0) break;
        hash.addData(QByteArrayView(buffer.data(), n));
        total += n;
    }
    // toHex gives lower-case digits, so a plain string comparison with the version file's digest
    // works.
    return {hash.result().toHex().toStdString(), total};
}

// The parts of an entry's name ("." parts and doubled slashes dropped, so "./" is the package's own
// folder and has none), or nothing when the name may not be unpacked: empty, absolute, or with a
// ".." part.
std::optional<std::vector<std::string>> safeParts(const char* name) {
    if (name == nullptr || *name == '\0' || *name == '/') return std::nullopt;
    std::vector<std::string> parts;
    std::string current;
    const std::string text(name);
    // The loop runs one step past the end so the last part is handled like one before a slash:
    // "a//./b" gives {"a","b"}, "a/../b" is refused, and "./" gives no parts.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/') {
            if (current == "..") return std::nullopt;
            if (!current.empty() && current != ".") parts.push_back(current);
            current.clear();
        } else {
            current += text[i];
        }
    }
    return parts;
}

void makeFolders(const fs::path& root, const fs::path& relative) {
    fs::path at = root;
    for (const fs::path& part : relative) {
        at /= part;
        // EEXIST is accepted because earlier entries may have made the same folder; lstat then
        // requires a real folder, not a link or a file.
        if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) throw UpdateFailure(kInvalidPackage);
        struct stat info {};
        // Only folders this unpacking made can be in the way; anything else is refused.
        if (::lstat(at.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) throw UpdateFailure(kInvalidPackage);
    }
}

void unpack(int fd, const fs::path& target, std::int64_t maxBytes) {
    // The deleter frees the reader on every throw below.
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), &archive_read_free);
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (::lseek(fd, 0, SEEK_SET) != 0 || archive_read_open_fd(reader.get(), fd, 64 * 1024) != ARCHIVE_OK)
        throw UpdateFailure(kInvalidPackage);
    std::int64_t total = 0;
    std::array<char, 64 * 1024> buffer{};
    bool sawProgram = false;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) throw UpdateFailure(kInvalidPackage);
        const std::optional<std::vector<std::string>> parts = safeParts(archive_entry_pathname(entry));
        const mode_t type = archive_entry_filetype(entry);
        // Refuses hard links, symbolic links and every type other than regular file or folder, and
        // refuses a nameless entry unless it is the package's own folder.
        if (!parts || archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr ||
            (type != AE_IFREG && type != AE_IFDIR) || (parts->empty() && type != AE_IFDIR))
            throw UpdateFailure(kInvalidPackage);
        fs::path relative;
        for (const std::string& part : *parts) relative /= part;
        if (type == AE_IFDIR) {
            makeFolders(target, relative);
            continue;
        }
        const std::int64_t declared = archive_entry_size(entry);
        // Written as maxBytes - total so the sum cannot overflow: with a limit of 100 and a total
        // of 90, a declared 20 is refused.
        if (declared < 0 || declared > maxBytes - total) throw UpdateFailure(kInvalidPackage);
        // Parents are made here because a package need not list its folders as entries.
        makeFolders(target, relative.parent_path());
        const bool executable = (archive_entry_perm(entry) & 0111) != 0;
        const fs::path file = target / relative;
        // O_EXCL makes a duplicate name fail instead of overwriting it, and O_NOFOLLOW refuses a
        // link at the final name.
        Fd out{::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      executable ? 0755 : 0644)};
        if (out.fd < 0) throw UpdateFailure(kInvalidPackage);
        for (;;) {
            const la_ssize_t n = archive_read_data(reader.get(), buffer.data(), buffer.size());
            if (n < 0) throw UpdateFailure(kInvalidPackage);
            if (n == 0) break;
            total += n;
            // Counts the bytes actually read, since data can differ from the declared size.
            if (total > maxBytes) throw UpdateFailure(kInvalidPackage);
            if (!writeAll(out.fd, buffer.data(), static_cast<std::size_t>(n)))
                throw std::runtime_error("güncelleme dosyaları yazılamadı");
        }
        // The files are on disk before "current" is switched to them.
        if (::fsync(out.fd) != 0) throw std::runtime_error("güncelleme dosyaları yazılamadı");
        // Only an executable file at the top level counts: "./quorvanel_client" does,
        // "bin/quorvanel_client" does not.
        if (relative == fs::path(kProgramName) && executable) sawProgram = true;
    }
    // A package without its program would leave "current" pointing at nothing that can start.
    if (!sawProgram) throw UpdateFailure(kInvalidPackage);
}

}  // namespace

fs::path privateDownloadFolder(const fs::path& dataFolder) {
    const fs::path folder = dataFolder / "guncelleme-indirilen";
    std::error_code ec;
    // The error is ignored; a missing parent makes the mkdir below fail.
    fs::create_directories(dataFolder, ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("indirme klasörü oluşturulamadı");
    struct stat info {};
    // lstat refuses a link in the folder's place, and the folder must belong to the current user.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        throw std::runtime_error("indirme klasörü kullanılamıyor");
    // Any group or other bits are dropped, so 0755 becomes 0700.
    if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        throw std::runtime_error("indirme klasörü kullanılamıyor");
    return folder;
}

int openDownloadForWriting(const fs::path& file) {
    // O_TRUNC discards an earlier partial download; the caller owns and closes the descriptor.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("güncelleme dosyası yazılamadı");
    return fd;
}

fs::path installPackage(int fd, std::int64_t size, const std::string& sha256, const fs::path& dataFolder,
                        const std::string& version, std::int64_t maxUnpackedBytes) {
    // Checked again right before unpacking, since the file may have changed after the download.
    const auto [digest, length] = digestOf(fd);
    if (length != size || digest != sha256) throw UpdateFailure(kCorruptDownload);

    const fs::path releases = dataFolder / "releases";
    std::error_code ec;
    fs::create_directories(releases, ec);
    if (ec) throw std::runtime_error("sürüm klasörü oluşturulamadı");
    // Unpacked under a fresh name first, so "releases/<version>" only ever holds a whole release.
    std::string pattern = (releases / ("." + version + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("sürüm klasörü oluşturulamadı");
    const fs::path staging = pattern;
    try {
        ::chmod(staging.c_str(), 0755);
        unpack(fd, staging, maxUnpackedBytes);
    } catch (...) {
        fs::remove_all(staging, ec);
        throw;
    }
    const fs::path release = releases / version;
    // A folder for the same version is removed first, since rename cannot replace a non-empty
    // folder.
    fs::remove_all(release, ec);
    if (::rename(staging.c_str(), release.c_str()) != 0) {
        fs::remove_all(staging, ec);
        throw std::runtime_error("sürüm klasörü oluşturulamadı");
    }

    // A new link renamed over the old one: "current" always names a whole release.
    const fs::path current = dataFolder / "current";
    const fs::path fresh = dataFolder / "current.yeni";
    // Clears a leftover from an earlier failed switch, which would make symlink fail with EEXIST.
    fs::remove(fresh, ec);
    // The target is relative, so it resolves inside dataFolder; rename replaces "current" in one
    // step.
    if (::symlink((fs::path("releases") / version).c_str(), fresh.c_str()) != 0 ||
        ::rename(fresh.c_str(), current.c_str()) != 0) {
        fs::remove(fresh, ec);
        throw std::runtime_error("yeni sürüme geçilemedi");
    }
    // The path goes through the link, so it names the new release's program.
    return current / kProgramName;
}

}  // namespace qv::detail
