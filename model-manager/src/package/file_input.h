#pragma once
// Plain file input for the package reader: whole small files and a buffered line reader. Failures
// throw std::system_error carrying the operating system's error code.

#include <cstdint>
#include <string>

namespace kv::model::detail {

// The operating system's text for an error number, e.g. "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

class InputFile {
public:
    explicit InputFile(const std::string& path);  // throws std::system_error
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::uint64_t size() const;  // throws std::system_error
    // Reads up to n bytes; 0 at the end of the file. Interrupted reads are repeated.
    std::size_t read_some(char* buffer, std::size_t n);
    // Reads the whole rest of the file.
    std::string read_all();

private:
    int fd_ = -1;
};

}  // namespace kv::model::detail
