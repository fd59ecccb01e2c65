#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::detail {

// A read-only shared map of a whole open file, read by copying bytes out of it, so that a look-up costs
// no read system call.
//
// Another process may shorten the file while it is mapped; touching a mapped page that no longer has
// file bytes behind it raises SIGBUS. copy() catches exactly that signal for its own reads (a handler
// installed once per process that hands every other SIGBUS to the handler that was there before) and
// reports the failure, so the caller can read the file anew instead of the process ending.
//
// Move-only; unmaps when destroyed. Any thread may copy from its own maps.
class MappedFile {
public:
    MappedFile() = default;
    // Maps the first `size` bytes of the open file `descriptor` (which may be closed afterwards). Empty
    // (isMapped() false) when the file is empty or the map or the signal guard cannot be set up; the
    // caller then reads the file with read calls.
    MappedFile(int descriptor, std::uint64_t size);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool isMapped() const { return data_ != nullptr; }
    std::uint64_t size() const { return size_; }

    // Copies the bytes [start, start + length), which must lie inside size(), to `to`. False when the
    // file no longer holds them (it was shortened after mapping); `to` then holds no useful bytes.
    bool copy(std::uint64_t start, std::size_t length, char* to) const;

private:
    void reset();

    const char* data_ = nullptr;
    std::uint64_t size_ = 0;
    std::size_t mappedLength_ = 0;
};

}  // namespace qv::detail
