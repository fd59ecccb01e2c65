#include "private_file.h"

#include <app_data/posix_file.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "company_server/server_errors.h"

namespace qv::detail {

namespace {

[[noreturn]] void fail(std::string_view what, const std::filesystem::path& path, int error) {
    throw AccountFileError(std::string(what) + " yazılamadı (" + path.string() +
                           "): " + std::strerror(error));
}

// Creates `folder` and its missing parents, each with mode 0700; existing folders are left as they are.
void createMissingFolders(const std::filesystem::path& folder, std::string_view what) {
    std::error_code ec;
    if (folder.empty() || std::filesystem::is_directory(folder, ec)) {
        return;
    }
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        createMissingFolders(folder.parent_path(), what);
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        fail(what, folder, errno);
    }
}

}  // namespace

void ensurePrivateFolder(const std::filesystem::path& folder, std::string_view what) {
    if (folder.empty()) {
        return;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            fail(what, folder, errno);
        }
        createMissingFolders(folder, what);
        return;
    }
    if (!S_ISDIR(info.st_mode)) {
        fail(what, folder, ENOTDIR);
    }
    // Only the folder that holds the files is closed to others, never the folders above it.
    if ((info.st_mode & 077) != 0 && info.st_uid == ::geteuid()) {
        ::chmod(folder.c_str(), info.st_mode & 0700);
    }
}

void replacePrivateFile(const std::filesystem::path& target, std::string_view content,
                        std::string_view what) {
    const std::filesystem::path folder = target.parent_path();
    ensurePrivateFolder(folder, what);

    std::filesystem::path temporary = target;
    temporary += ".yeni";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail(what, temporary, errno);
    }
    // A left-over temporary file may have been made with wider rights.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, content.data(), content.size()) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        fail(what, target, error);
    }
    syncFolder(folder.empty() ? "." : folder.c_str());
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    // Plain system calls: a file stream opens a folder without complaint and then throws
    // std::ios_base::failure from inside its read, which no caller expects. Here every failure
    // (missing, a folder, a read error) is "cannot be read".
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string content;
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

}  // namespace qv::detail
