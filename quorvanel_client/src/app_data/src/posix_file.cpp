/*
 * POSIX helpers for durable writes. writeAll loops until every byte is written, retrying on EINTR
 * and turning a zero-byte write into EIO. syncFolder fsyncs a directory and silently ignores open
 * or fsync failures.
 */
#include <app_data/posix_file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qv {

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void syncFolder(const char* folder) {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace qv
