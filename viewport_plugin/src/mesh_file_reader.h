#pragma once

// Reader of a model package's mesh file (meshes.bin) for a viewport load. The file is untrusted: Open
// checks the header and every record of the table against the file size in 64-bit arithmetic before
// anything is allocated by a count, and ReadRecord checks every index and coordinate. Coordinates stay
// the stored f32 metres relative to the package origin.
//
// Thread: one reader serves one load on one render thread. Errors: each failing call returns false and
// sets its message to a lower-case English text that names no path.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvanel {

// One entry of the record table, addressed by its position in the table.
struct MeshRecord {
    uint32_t id = 0;
    uint32_t vertex_count = 0;
    uint32_t triangle_count = 0;
    uint8_t colour[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    bool visible = false;
    uint64_t data_offset = 0;
};

class MeshFileReader {
public:
    // Opens the file at the UTF-8 path and reads its header and record table. On failure the table
    // is empty and message holds the reason.
    bool Open(const std::string& path, std::string* message);

    // Reads record index: vertices get 3 x V floats, indices 3 x T values. The reader stays usable
    // after a failure.
    bool ReadRecord(size_t index, std::vector<float>* vertices, std::vector<uint32_t>* indices,
                    std::string* message);

    const std::vector<MeshRecord>& Records() const { return records_; }

private:
    // Reads exactly count bytes at the file offset, through the read-ahead buffer; false when the file
    // ends first or cannot be read.
    bool ReadAt(uint64_t offset, void* buffer, uint64_t count);

    // The open file, closed with the reader or the next Open.
    struct File {
        int fd = -1;
        File() = default;
        File(const File&) = delete;
        File& operator=(const File&) = delete;
        ~File();
    };
    std::unique_ptr<File> file_;
    // Read-ahead: the bytes of the file from buffer_start_, buffer_length_ of them. A load reads the
    // blocks of thousands of small records in a row, so most reads are a copy from here.
    std::vector<char> buffer_;
    uint64_t buffer_start_ = 0;
    uint64_t buffer_length_ = 0;
    std::vector<MeshRecord> records_;
};

}  // namespace quorvanel
