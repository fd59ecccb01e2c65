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
#include <fstream>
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
    // Reads exactly count bytes at the stream's position.
    bool ReadAt(void* buffer, uint64_t count);

    std::vector<char> buffer_;  // the stream's read-ahead buffer; outlives the stream (declared first)
    std::ifstream file_;
    std::vector<MeshRecord> records_;
};

}  // namespace quorvanel
