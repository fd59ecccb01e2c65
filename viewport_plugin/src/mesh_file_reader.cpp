#include "mesh_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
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

MeshFileReader::File::~File() {
    if (fd >= 0) ::close(fd);
}

bool MeshFileReader::Open(const std::string& path, std::string* message) {
    records_.clear();
    file_.reset();
    buffer_.resize(kReadAheadBytes);
    buffer_start_ = buffer_length_ = 0;

    // The path is UTF-8; on this platform a file name is those bytes as they are.
    const std::filesystem::path native(std::u8string(path.begin(), path.end()));
    // Only a regular file (or a link to one) is a mesh file. A folder would open and then read as
    // nothing, and a named pipe or a device could block the render thread in the open or the reads.
    std::error_code status_error;
    if (!std::filesystem::is_regular_file(native, status_error))
        return Fail(message, "mesh file could not be opened");
    auto file = std::make_unique<File>();
    do {
        file->fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    } while (file->fd < 0 && errno == EINTR);
    if (file->fd < 0) return Fail(message, "mesh file could not be opened");
    file_ = std::move(file);

    struct stat st {};
    if (::fstat(file_->fd, &st) != 0 || st.st_size < 0)
        return Fail(message, "not a QuorVanel mesh file (or unsupported version)");
    const uint64_t file_size = uint64_t(st.st_size);

    unsigned char header[kHeaderSize];
    if (!ReadAt(0, header, kHeaderSize) || std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return Fail(message, "not a QuorVanel mesh file (or unsupported version)");

    const uint64_t count = U32At(header + 8);
    const uint64_t table_end = kHeaderSize + kRecordSize * count;
    if (table_end > file_size) return Fail(message, "corrupt mesh file: record table too long");

    // The count is bounded by the file size now, so the table may be reserved.
    std::vector<MeshRecord> table;
    table.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        unsigned char bytes[kRecordSize];
        if (!ReadAt(kHeaderSize + kRecordSize * i, bytes, kRecordSize))
            return Fail(message, "corrupt mesh file: truncated table");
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
    // The records' blocks are read from the file as it is then, not from what opening read ahead.
    buffer_start_ = buffer_length_ = 0;
    return true;
}

bool MeshFileReader::ReadRecord(size_t index, std::vector<float>* vertices, std::vector<uint32_t>* indices,
                                std::string* message) {
    if (index >= records_.size()) return Fail(message, "mesh record index out of range");
    const MeshRecord& record = records_[index];
    // Both counts were checked against the file size when the table was read.
    vertices->resize(size_t(record.vertex_count) * 3);
    indices->resize(size_t(record.triangle_count) * 3);

    const uint64_t vertex_bytes = uint64_t(record.vertex_count) * 12;
    if (!ReadAt(record.data_offset, vertices->data(), vertex_bytes) ||
        !ReadAt(record.data_offset + vertex_bytes, indices->data(), uint64_t(record.triangle_count) * 12))
        return Fail(message, "mesh data could not be read");

    // Little-endian on disk and in memory here.
    static_assert(std::endian::native == std::endian::little, "the mesh file is little-endian");
    // Both checks look at every value without stopping early, so that they vectorise; the index
    // check decides first, as the message order requires.
    const uint32_t vertex_count = record.vertex_count;
    uint32_t largest = 0;
    for (const uint32_t value : *indices) largest = std::max(largest, value);
    if (largest >= vertex_count) return Fail(message, "corrupt mesh file: index out of range");
    uint32_t non_finite = 0;
    for (const float value : *vertices) {
        // All exponent bits set: infinite or not a number.
        non_finite |= uint32_t((std::bit_cast<uint32_t>(value) & 0x7f800000u) == 0x7f800000u);
    }
    if (non_finite != 0) return Fail(message, "corrupt mesh file: non-finite coordinate");
    return true;
}

bool MeshFileReader::ReadAt(uint64_t offset, void* buffer, uint64_t count) {
    if (!file_) return false;
    char* out = static_cast<char*>(buffer);
    while (count > 0) {
        if (offset >= buffer_start_ && offset < buffer_start_ + buffer_length_) {
            const uint64_t n = std::min(count, buffer_start_ + buffer_length_ - offset);
            std::memcpy(out, buffer_.data() + (offset - buffer_start_), size_t(n));
            out += n;
            offset += n;
            count -= n;
            continue;
        }
        // Refill the read-ahead from the offset.
        buffer_start_ = offset;
        buffer_length_ = 0;
        for (;;) {
            const ssize_t got = ::pread(file_->fd, buffer_.data(), buffer_.size(), off_t(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            buffer_length_ = uint64_t(got);
            break;
        }
    }
    return true;
}

}  // namespace quorvanel
