#pragma once

#include <QByteArray>
#include <cstdint>
#include <utility>

namespace qv::detail {

// A read-only view over the bytes of objects.idx (little-endian): a 16-byte header ("KVOI", version
// 1, record count, 4 unread bytes), one 32-byte record per object (line offset u64, layer i32, flags
// u32, 16 UUID bytes), the end offset u64, then the record indexes sorted by UUID (u32 each).
class ObjectIndex {
public:
    static constexpr qint64 kHeaderSize = 16;
    static constexpr qint64 kRecordSize = 32;

    ObjectIndex() = default;
    // Takes the bytes after checking the total size (24 + 36 × objectCount), the magic, the version
    // and the stored count against objectCount; throws PackageFormatError("objects.idx manifest ile
    // uyuşmuyor") otherwise.
    ObjectIndex(QByteArray bytes, qint64 objectCount);

    // The exact size of an index for `objectCount` objects, or -1 when no index can have that many.
    static qint64 expectedSize(qint64 objectCount);

    qint64 count() const { return count_; }

    // Record fields of object i, 0 <= i < count() (callers check the range).
    std::uint64_t lineOffset(qint64 i) const;
    std::int32_t layer(qint64 i) const;
    std::uint32_t flags(qint64 i) const;
    bool visible(qint64 i) const { return (flags(i) & 1u) != 0; }
    bool hasMesh(qint64 i) const { return (flags(i) & 2u) != 0; }
    const unsigned char* uuid(qint64 i) const;
    std::uint64_t endOffset() const;
    // The record index at position k of the sorted section, unchecked against count().
    std::uint32_t sortedEntry(qint64 k) const;

    // The byte range [start, end) of object i's line: from its offset to the next record's offset
    // (the end offset for the last object). Throws PackageFormatError when the range runs backwards.
    std::pair<std::uint64_t, std::uint64_t> lineRange(qint64 i) const;

private:
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(bytes_.constData()); }

    QByteArray bytes_;
    qint64 count_ = 0;
};

}  // namespace qv::detail
