#include "mesh_file_reader.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace quorvanel {
namespace {

constexpr char kMagic[8] = {'K', 'V', 'M', 'E', 'S', 'H', 0x00, 0x01};
constexpr uint64_t kHeaderSize = 16;
constexpr uint64_t kRecordSize = 32;
constexpr size_t kReadAheadBytes = 1 << 20;

uint32_t U32At(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint64_t U64At(const unsigned char* bytes) {
    return uint64_t(U32At(bytes)) | uint64_t(U32At(bytes + 4)) << 32;
}

bool Fail(std::string* message, const char* text) {
    if (message) *message = text;
    return false;
}

}  // namespace

bool MeshFileReader::Open(const std::string& path, std::string* message) {
    records_.clear();
    file_ = std::ifstream();
    // A large read-ahead buffer: a load reads the blocks of thousands of small records in a row.
    buffer_.resize(kReadAheadBytes);
    file_.rdbuf()->pubsetbuf(buffer_.data(), std::streamsize(buffer_.size()));

    // The path is UTF-8; on this platform a file name is those bytes as they are.
    const std::filesystem::path native(std::u8string(path.begin(), path.end()));
    // Only a regular file (or a link to one) is a mesh file. A folder would open and then read as
    // nothing, and a named pipe or a device could block the render thread in the open or the reads.
    std::error_code status_error;
    if (!std::filesystem::is_regular_file(native, status_error))
        return Fail(message, "mesh file could not be opened");
    file_.open(native, std::ios::binary | std::ios::ate);
    if (!file_.is_open()) return Fail(message, "mesh file could not be opened");

    const std::streamoff end = file_.tellg();
    file_.seekg(0);
    if (end < 0 || !file_ || file_.tellg() != 0)
        return Fail(message, "not a QuorVanel mesh file (or unsupported version)");
    const uint64_t file_size = uint64_t(end);

    unsigned char header[kHeaderSize];
    if (!ReadAt(header, kHeaderSize) || std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return Fail(message, "not a QuorVanel mesh file (or unsupported version)");

    const uint64_t count = U32At(header + 8);
    const uint64_t table_end = kHeaderSize + kRecordSize * count;
    if (table_end > file_size) return Fail(message, "corrupt mesh file: record table too long");

    // The count is bounded by the file size now, so the table may be reserved.
    std::vector<MeshRecord> table;
    table.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        unsigned char bytes[kRecordSize];
        if (!ReadAt(bytes, kRecordSize)) return Fail(message, "corrupt mesh file: truncated table");
        MeshRecord record;
        record.id = U32At(bytes);
        record.vertex_count = U32At(bytes + 4);
        record.triangle_count = U32At(bytes + 8);
        std::memcpy(record.colour, bytes + 12, 4);
        record.visible = (bytes[16] & 1) != 0;
        record.data_offset = U64At(bytes + 24);
        // At most 12 x (2^33 - 2) bytes: no wrap in 64 bits.
        const uint64_t block_size = 12 * (uint64_t(record.vertex_count) + record.triangle_count);
        if (record.data_offset < table_end || record.data_offset > file_size ||
            block_size > file_size - record.data_offset)
            return Fail(message, "corrupt mesh file: mesh data outside the file");
        if (record.id == 0 || record.vertex_count == 0 || record.triangle_count == 0)
            return Fail(message, "corrupt mesh file: empty record");
        table.push_back(record);
    }
    records_ = std::move(table);
    return true;
}

bool MeshFileReader::ReadRecord(size_t index, std::vector<float>* vertices, std::vector<uint32_t>* indices,
                                std::string* message) {
    if (index >= records_.size()) return Fail(message, "mesh record index out of range");
    const MeshRecord& record = records_[index];
    // Both counts were checked against the file size when the table was read.
    vertices->resize(size_t(record.vertex_count) * 3);
    indices->resize(size_t(record.triangle_count) * 3);

    file_.clear();
    // Blocks usually follow one another in table order: a seek to where the stream already stands
    // would only throw away the read-ahead buffer, so it is skipped.
    if (file_.tellg() != std::streamoff(record.data_offset)) file_.seekg(std::streamoff(record.data_offset));
    if (!ReadAt(vertices->data(), uint64_t(record.vertex_count) * 12) ||
        !ReadAt(indices->data(), uint64_t(record.triangle_count) * 12))
        return Fail(message, "mesh data could not be read");

    // Little-endian on disk and in memory here.
    static_assert(std::endian::native == std::endian::little, "the mesh file is little-endian");
    const uint32_t vertex_count = record.vertex_count;
    for (uint32_t value : *indices)
        if (value >= vertex_count) return Fail(message, "corrupt mesh file: index out of range");
    for (float value : *vertices)
        if (!std::isfinite(value)) return Fail(message, "corrupt mesh file: non-finite coordinate");
    return true;
}

bool MeshFileReader::ReadAt(void* buffer, uint64_t count) {
    if (file_.tellg() < 0) return false;
    file_.read(static_cast<char*>(buffer), std::streamsize(count));
    return !file_.fail();
}

}  // namespace quorvanel
