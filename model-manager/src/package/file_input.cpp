#include "file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace kv::model::detail {

std::string os_error_text(int error_number) {
    return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

InputFile::InputFile(const std::string& path) {
    do {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category());
    // A folder opens on Linux but cannot be read; report it the way a read would.
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw std::system_error(EISDIR, std::generic_category());
    }
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::uint64_t InputFile::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw std::system_error(errno, std::generic_category());
    return static_cast<std::uint64_t>(st.st_size);
}

std::size_t InputFile::read_some(char* buffer, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, n);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw std::system_error(errno, std::generic_category());
    }
}

std::string InputFile::read_all() {
    std::string data;
    // The size is only a hint for the first allocation; the loop reads whatever is really there.
    const std::uint64_t hint = size();
    if (hint < (std::uint64_t{1} << 31)) data.reserve(static_cast<std::size_t>(hint));
    char chunk[65536];
    for (;;) {
        const std::size_t got = read_some(chunk, sizeof chunk);
        if (got == 0) return data;
        data.append(chunk, got);
    }
}

}  // namespace kv::model::detail
