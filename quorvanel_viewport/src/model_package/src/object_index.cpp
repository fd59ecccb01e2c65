/*
 * Wraps the raw bytes of objects.idx and reads fixed-size little-endian records from them without
 * copying. The constructor checks the total size against the object count, the "KVOI" tag, format
 * number 1 and the stored count, and throws PackageFormatError on any mismatch, so the accessors
 * only need an index in range. Each record gives an object's line start offset, layer, flags and
 * uuid; lineRange pairs consecutive starts, using the stored end offset after the last record.
 */
#include "object_index.h"

#include <model_package/package_error.h>

#include <QtEndian>
#include <limits>

namespace qv::detail {

qint64 ObjectIndex::expectedSize(qint64 objectCount) {
    // The stored count is 32 bits and render ids (index + 1) are ints: beyond that no index fits.
    if (objectCount < 0 || objectCount >= std::numeric_limits<std::int32_t>::max()) {
        return -1;
    }
    // For example, 10 objects need exactly 24 + 360 = 384 bytes.
    return 24 + 36 * objectCount;
}

ObjectIndex::ObjectIndex(QByteArray bytes, qint64 objectCount)
    : bytes_(std::move(bytes)), count_(objectCount) {
    const qint64 expected = expectedSize(objectCount);
    const bool valid =
        expected >= 0 && bytes_.size() == expected && bytes_.startsWith("KVOI") &&
        qFromLittleEndian<std::uint32_t>(data() + 4) == 1u &&
        qFromLittleEndian<std::uint32_t>(data() + 8) == static_cast<std::uint64_t>(objectCount);
    // Any size, tag, version or count mismatch rejects the whole file.
    if (!valid) {
        throw PackageFormatError(QStringLiteral("objects.idx manifest ile uyuşmuyor"));
    }
}

// `i` must lie in [0, count); none of these accessors check it.
std::uint64_t ObjectIndex::lineOffset(qint64 i) const {
    return qFromLittleEndian<std::uint64_t>(data() + kHeaderSize + kRecordSize * i);
}

std::int32_t ObjectIndex::layer(qint64 i) const {
    return qFromLittleEndian<std::int32_t>(data() + kHeaderSize + kRecordSize * i + 8);
}

std::uint32_t ObjectIndex::flags(qint64 i) const {
    return qFromLittleEndian<std::uint32_t>(data() + kHeaderSize + kRecordSize * i + 12);
}

// Points into bytes_, so it lives only as long as this index.
const unsigned char* ObjectIndex::uuid(qint64 i) const {
    return data() + kHeaderSize + kRecordSize * i + 16;
}

std::uint64_t ObjectIndex::endOffset() const {
    return qFromLittleEndian<std::uint64_t>(data() + kHeaderSize + kRecordSize * count_);
}

std::uint32_t ObjectIndex::sortedEntry(qint64 k) const {
    return qFromLittleEndian<std::uint32_t>(data() + 24 + kRecordSize * count_ + 4 * k);
}

std::pair<std::uint64_t, std::uint64_t> ObjectIndex::lineRange(qint64 i) const {
    const std::uint64_t start = lineOffset(i);
    // Object i's line runs to the next object's start, the last one to endOffset; starts 100 and
    // 140 give [100, 140).
    const std::uint64_t end = i + 1 < count_ ? lineOffset(i + 1) : endOffset();
    // Offsets that go backwards throw, naming the object number.
    if (end < start) {
        throw PackageFormatError(
            QStringLiteral("objects.idx bozuk: %1. nesnenin satır aralığı geçersiz").arg(i));
    }
    return {start, end};
}

}  // namespace qv::detail
