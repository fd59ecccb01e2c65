/*
 * Damages a finished ship package on disk in one chosen way, so that a reader's error handling can
 * be tried against each kind of defect. The text files are loaded whole, edited by string search
 * and written back. The binary index and mesh files are patched in place, at byte offsets that
 * follow the layout PackageWriter produces. corruptions() pairs each kind with its name, and each
 * case of corruptPackage edits only one of the four package files.
 */
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "shipgen/ship_model.h"

namespace kv::shipgen {

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that cannot be opened throws instead of giving an
// empty string.
std::string load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates and rewrites the file. The stream state is checked after the write, so both open and
// write failures throw.
void store(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Edits only the first match. A missing target throws, so a package whose text differs from what
// the writer emits is reported instead of being silently left unchanged.
void replace_first(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("corruption target not found: " + from);
    text.replace(at, from.size(), to);
}

// Copies sizeof(T) bytes from byte offset at, in host byte order. Using memcpy lets it read fields
// at unaligned offsets.
template <typename T>
T get(const std::string& data, std::size_t at) {
    T v;
    std::memcpy(&v, data.data() + at, sizeof(T));
    return v;
}
// Overwrites sizeof(T) bytes at offset at. The string keeps its size.
template <typename T>
void set(std::string& data, std::size_t at, T v) {
    std::memcpy(data.data() + at, &v, sizeof(T));
}

}  // namespace

const std::vector<CorruptionInfo>& corruptions() {
    // Built once, on the first call. The returned reference stays valid for the rest of the
    // program.
    static const std::vector<CorruptionInfo> table = {
        {Corruption::ManifestBadJson, "manifest-bad-json"},
        {Corruption::ManifestFormat1, "manifest-format-1"},
        {Corruption::ManifestFormat3, "manifest-format-3"},
        {Corruption::ManifestMissingField, "manifest-missing-field"},
        {Corruption::ManifestDuplicateField, "manifest-duplicate-field"},
        {Corruption::BlankLine, "blank-line"},
        {Corruption::ExtraLineFeed, "extra-line-feed"},
        {Corruption::CountMismatch, "count-mismatch"},
        {Corruption::BadUuid, "bad-uuid"},
        {Corruption::UnknownGeometry, "unknown-geometry"},
        {Corruption::UnknownMeshSource, "unknown-mesh-source"},
        {Corruption::IdxRecordMismatch, "idx-record-mismatch"},
        {Corruption::IdxEndOffset, "idx-end-offset"},
        {Corruption::IdxSize, "idx-size"},
        {Corruption::IdxNotSorted, "idx-not-sorted"},
        {Corruption::IdxNotPermutation, "idx-not-permutation"},
        {Corruption::MeshTruncated, "mesh-truncated"},
        {Corruption::MeshBadMagic, "mesh-bad-magic"},
        {Corruption::MeshOffsetOutOfRange, "mesh-offset-out-of-range"},
        {Corruption::MeshTableTooLong, "mesh-table-too-long"},
        {Corruption::MeshIndexOutOfRange, "mesh-index-out-of-range"},
    };
    return table;
}

void corruptPackage(const fs::path& folder, Corruption kind) {
    const fs::path manifest = folder / "manifest.json";
    const fs::path lines = folder / "objects.jsonl";
    const fs::path idx = folder / "objects.idx";
    const fs::path meshes = folder / "meshes.bin";
    switch (kind) {
    case Corruption::ManifestBadJson: {
        std::string m = load(manifest);
        // Keeping only the first half cuts the JSON document off mid-structure, so it no longer
        // parses.
        m.resize(m.size() / 2);
        store(manifest, m);
        break;
    }
    case Corruption::ManifestFormat1:
    case Corruption::ManifestFormat3: {
        std::string m = load(manifest);
        // The manifest is written with two-space indentation, which puts one space after each
        // colon; the search text relies on that space.
        replace_first(m, "\"format\": 2", kind == Corruption::ManifestFormat1 ? "\"format\": 1" : "\"format\": 3");
        store(manifest, m);
        break;
    }
    case Corruption::ManifestMissingField: {
        std::string m = load(manifest);
        // Renaming the key removes model_id while the document stays valid JSON.
        replace_first(m, "\"model_id\"", "\"model_identity\"");
        store(manifest, m);
        break;
    }
    case Corruption::ManifestDuplicateField: {
        std::string m = load(manifest);
        // The value stays the same, but the key now appears twice in the same object.
        replace_first(m, "\"format\": 2", "\"format\": 2, \"format\": 2");
        store(manifest, m);
        break;
    }
    case Corruption::BlankLine: {
        std::string l = load(lines);
        // Inserts an empty line right after the first record. If the file has no newline, npos + 1
        // wraps to 0 and the blank line goes at the start.
        l.insert(l.find('\n') + 1, 1, '\n');
        store(lines, l);
        break;
    }
    case Corruption::ExtraLineFeed: {
        std::string l = load(lines);
        // The last record already ends in a newline, so the file now ends with an empty line.
        store(lines, l + "\n");
        break;
    }
    case Corruption::CountMismatch: {
        std::string m = load(manifest);
        // The top-level object_count is written before the summary that repeats it, so the first
        // match is the top-level one.
        const auto at = m.find("\"object_count\": ");
        if (at == std::string::npos) throw std::runtime_error("object_count not found");
        const auto start = at + std::strlen("\"object_count\": ");
        const auto end = m.find_first_not_of("0123456789", start);
        // Example: a count of 120 becomes 121, so the manifest claims one object more than the
        // package holds.
        const auto n = std::stoull(m.substr(start, end - start));
        m.replace(start, end - start, std::to_string(n + 1));
        store(manifest, m);
        break;
    }
    case Corruption::BadUuid: {
        std::string l = load(lines);
        // Object lines are dumped without indentation, so there is no space after the colon. The
        // two letters added in front are not hexadecimal digits.
        replace_first(l, "\"object_id\":\"", "\"object_id\":\"zz");
        store(lines, l);
        break;
    }
    case Corruption::UnknownGeometry: {
        std::string l = load(lines);
        replace_first(l, "\"geometry\":\"", "\"geometry\":\"nurbs-");
        store(lines, l);
        break;
    }
    case Corruption::UnknownMeshSource: {
        std::string l = load(lines);
        replace_first(l, "\"source\":\"object\"", "\"source\":\"scan\"");
        store(lines, l);
        break;
    }
    case Corruption::IdxRecordMismatch: {
        std::string d = load(idx);
        // Byte 28 is the flags word of the first record: a 16-byte header, then an 8-byte line
        // offset and a 4-byte layer. Flipping bit 0 inverts its visible flag, so the index
        // disagrees with objects.jsonl.
        d[16 + 12] = static_cast<char>(d[16 + 12] ^ 1);
        store(idx, d);
        break;
    }
    case Corruption::IdxEndOffset: {
        std::string d = load(idx);
        // Offset 8 holds the object count n. After n records of 32 bytes, the u64 at 16 + 32n is
        // the end offset, e.g. 16 + 32*3 = 112 for three objects.
        const std::uint32_t n = get<std::uint32_t>(d, 8);
        const std::size_t at = 16 + 32 * std::size_t{n};
        set<std::uint64_t>(d, at, get<std::uint64_t>(d, at) + 1);
        store(idx, d);
        break;
    }
    case Corruption::IdxSize: {
        std::string d = load(idx);
        // Dropping one byte makes the file length differ from 24 + 36n.
        d.pop_back();
        store(idx, d);
        break;
    }
    case Corruption::IdxNotSorted:
    case Corruption::IdxNotPermutation: {
        std::string d = load(idx);
        const std::uint32_t n = get<std::uint32_t>(d, 8);
        // The table of n u32 order entries follows the 8-byte end offset, so it starts at 24 +
        // 32n.
        const std::size_t sorted = 24 + 32 * std::size_t{n};
        // Both edits below need at least two order entries.
        if (n < 2) throw std::runtime_error("package too small for this corruption");
        if (kind == Corruption::IdxNotSorted) {
            // Swapping the first two entries breaks the ascending id order. The else branch writes
            // n into the last entry; n is outside 0..n-1, so the table is no longer a permutation.
            const auto a = get<std::uint32_t>(d, sorted);
            set(d, sorted, get<std::uint32_t>(d, sorted + 4));
            set(d, sorted + 4, a);
        } else {
            set(d, sorted + 4 * (std::size_t{n} - 1), n);
        }
        store(idx, d);
        break;
    }
    case Corruption::MeshTruncated: {
        std::string d = load(meshes);
        // Cuts the last seven bytes off the final mesh data block.
        d.resize(d.size() - 7);
        store(meshes, d);
        break;
    }
    case Corruption::MeshBadMagic: {
        std::string d = load(meshes);
        // Byte 7 closes the eight-byte magic and is written as 1; setting it to 2 changes the
        // magic.
        d[7] = 2;
        store(meshes, d);
        break;
    }
    case Corruption::MeshOffsetOutOfRange: {
        std::string d = load(meshes);
        // Byte 40 is the first record's data offset: 16 header bytes, then 24 bytes of id, counts,
        // colour, visible byte and padding. The value 8 points inside the header, before the
        // record table ends.
        set<std::uint64_t>(d, 16 + 24, 8);
        store(meshes, d);
        break;
    }
    case Corruption::MeshTableTooLong: {
        std::string d = load(meshes);
        // Offset 8 is the record count. This many 32-byte records would far exceed the file's
        // length.
        set<std::uint32_t>(d, 8, 0x7fffffffu);
        store(meshes, d);
        break;
    }
    case Corruption::MeshIndexOutOfRange: {
        std::string d = load(meshes);
        // A block stores 12 bytes per vertex (three floats) before its indices, so offset + 12 *
        // vertices is the first mesh's first index. Writing vertices there points one past the
        // last valid vertex.
        const auto vertices = get<std::uint32_t>(d, 16 + 4);
        const auto offset = get<std::uint64_t>(d, 16 + 24);
        set<std::uint32_t>(d, static_cast<std::size_t>(offset + 12 * std::uint64_t{vertices}), vertices);
        store(meshes, d);
        break;
    }
    }
}

}  // namespace kv::shipgen
