#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/mman.h>

#include "file_input.h"
#include "model_manager/package.h"
#include "record_fast.h"
#include "record_fields.h"
#include "record_json.h"

namespace kv::model {

namespace {

constexpr const char* kManifest = "manifest.json";
constexpr const char* kObjects = "objects.jsonl";
constexpr const char* kIndex = "objects.idx";

constexpr std::uint64_t kIndexHeaderSize = 16;
constexpr std::uint64_t kIndexRecordSize = 32;
// A hostile manifest may claim any object count; the list is reserved up to this many entries and
// grows beyond it only as real lines arrive.
constexpr std::uint64_t kMaxReservedObjects = 1u << 20;
// objects.jsonl is read in blocks of this size; a longer line grows the block.
constexpr std::size_t kLineBlock = std::size_t{128} << 10;

std::string join(const std::string& folder, const char* name) {
    return (std::filesystem::path(folder) / name).string();
}

std::uint32_t load_u32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // little-endian host (x86-64, aarch64 Linux)
}
std::int32_t load_i32(const char* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint64_t load_u64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

PackageError unreadable(const std::system_error& e, const char* file) {
    return PackageError::unreadable(detail::os_error_text(e.code().value()), file);
}

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Room that the memory allocator keeps before a large block in the same mapping.
constexpr std::size_t kBlockHeader = 64;
#ifdef MADV_COLLAPSE
constexpr int kCollapse = MADV_COLLAPSE;
#else
constexpr int kCollapse = 25;  // Linux's value; the C library's headers may predate it
#endif

// Reserves room for `count` elements, asking the kernel to back a large list with huge pages: the
// object list of a big package is tens of megabytes, and filling it page by page costs more than
// parsing the lines. A large list's room is rounded up to a whole number of huge pages with the
// allocator's header, so that the kernel places its mapping on a huge page boundary (Linux does so for
// anonymous mappings of such lengths) and the first page can be a huge one too. Only huge pages that
// `count` elements fill whole are advised: the part of the last one that `count` elements use is
// filled with small pages, so no more memory is taken than the list uses. The advice changes no
// content and may be ignored.
template <class T>
void reserve_on_huge_pages(std::vector<T>& list, std::size_t count) {
    const std::size_t bytes = count * sizeof(T) + kBlockHeader;
    if (bytes < 2 * kHugePage) {
        list.reserve(count);
        return;
    }
    const std::size_t pages = (bytes + kHugePage - 1) / kHugePage;
    list.reserve((pages * kHugePage - kBlockHeader) / sizeof(T));
    const auto at = reinterpret_cast<std::uintptr_t>(list.data());
    // The first huge page counts when only the allocator's header lies before the list in it.
    const std::uintptr_t begin =
        at % kHugePage <= kBlockHeader ? at - at % kHugePage : (at + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (at + count * sizeof(T)) & ~(kHugePage - 1);
    if (end <= begin) return;
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    // The allocator has already written its header, so the first huge page holds a small page and
    // would be filled with small ones; it is made a huge page now (Linux 6.1 and later; older kernels
    // refuse the advice).
    if (begin < at) ::madvise(reinterpret_cast<void*>(begin), kHugePage, kCollapse);
}

struct ObjectLines {
    std::vector<ManifestObject> objects;
    std::vector<std::uint64_t> offsets;  // one per object
    std::uint64_t end_offset = 0;
};

ObjectLines read_object_lines(const std::string& path, std::uint64_t declared_count, UserStrings user_strings) {
    ObjectLines out;
    const auto reserve = static_cast<std::size_t>(std::min(declared_count, kMaxReservedObjects));
    reserve_on_huge_pages(out.objects, reserve);
    out.offsets.reserve(reserve + 1);
    try {
        detail::InputFile file(path);
        // Lines are parsed where they lie in large blocks of the file; the bytes and the line ends are
        // those a line-by-line reader sees.
        kv::json::LineBuffer lines(kLineBlock);
        kv::json::FastParser parser;
        const auto read = [&file](char* into, std::size_t max) { return file.read_some(into, max); };
        std::string_view line;
        std::uint64_t offset = 0;
        while (lines.next(read, &line)) {
            out.offsets.push_back(offset);
            ManifestObject& object = out.objects.emplace_back();
            if (!detail::object_from_fast(parser, line, object, user_strings)) {
                // Whatever the fast reading does not take as it is, the record reader reads again, for
                // its exact error text or its own reading of an odd record.
                try {
                    object = detail::object_from_json(detail::parse_record(line, detail::RecordKind::Object));
                    if (user_strings == UserStrings::CheckOnly) object.user_strings = {};
                } catch (const detail::JsonReadError& e) {
                    throw PackageError::corrupt(std::string(kObjects) + ": " + e.what(), kObjects,
                                                out.objects.size() - 1);
                }
            }
            offset += line.size();
        }
        out.end_offset = offset;
    } catch (const std::system_error& e) {
        throw unreadable(e, kObjects);
    }
    return out;
}

// objects.idx read front to back through a small block: every check needs each byte once, in file
// order, and a buffer of the whole index would be fresh memory as large as the index.
class IndexStream {
public:
    explicit IndexStream(detail::InputFile& file) : file_(file) {}

    // The next `n` bytes (n <= kBlock), or null when the file ends before them.
    const char* next(std::size_t n) {
        if (end_ - begin_ < n) {
            std::memmove(block_, block_ + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            while (end_ < n) {
                const std::size_t got = file_.read_some(block_ + end_, kBlock - end_);
                if (got == 0) return nullptr;
                end_ += got;
            }
        }
        const char* bytes = block_ + begin_;
        begin_ += n;
        return bytes;
    }

    // True when every byte of the file has been taken.
    bool at_end() { return begin_ == end_ && file_.read_some(block_, kBlock) == 0; }

private:
    static constexpr std::size_t kBlock = 64 << 10;
    detail::InputFile& file_;
    char block_[kBlock];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

void check_index(const std::string& path, const ObjectLines& lines) {
    const std::uint64_t n = lines.objects.size();
    const auto bad = [](const char* detail) { return PackageError::corrupt(detail, kIndex); };
    try {
        detail::InputFile file(path);
        // The size test comes first so that a huge or hostile index is never read.
        if (file.size() != kIndexHeaderSize + 8 + (kIndexRecordSize + 4) * n)
            throw bad("objects.idx header or size");
        IndexStream idx(file);
        // A file that is shorter than its size said is reported like a wrong size.
        const auto take = [&idx, &bad](std::size_t bytes) {
            const char* p = idx.next(bytes);
            if (!p) throw bad("objects.idx header or size");
            return p;
        };
        const char* header = take(kIndexHeaderSize);
        if (std::memcmp(header, "KVOI", 4) != 0 || load_u32(header + 4) != 1 || load_u32(header + 8) != n) {
            throw bad("objects.idx header or size");
        }
        for (std::uint64_t i = 0; i < n; ++i) {
            const char* rec = take(kIndexRecordSize);
            const ManifestObject& object = lines.objects[i];
            const std::int32_t layer = load_i32(rec + 8);
            const std::uint32_t flags = load_u32(rec + 12);
            const bool layer_ok =
                layer < 0 ? !object.layer.has_value()
                          : object.layer.has_value() && *object.layer == static_cast<std::uint64_t>(layer);
            const bool ok = load_u64(rec) == lines.offsets[i] && layer_ok &&
                            ((flags & 1u) != 0) == object.visible &&
                            ((flags & 2u) != 0) == object.mesh.has_value() &&
                            std::memcmp(rec + 16, object.object_id.bytes.data(), 16) == 0;
            if (!ok) throw bad("objects.idx record does not match its object");
        }
        if (load_u64(take(8)) != lines.end_offset) throw bad("objects.idx end offset");
        std::vector<bool> seen(static_cast<std::size_t>(n), false);
        std::uint32_t previous = 0;
        for (std::uint64_t k = 0; k < n; ++k) {
            const std::uint32_t entry = load_u32(take(4));
            if (entry >= n || seen[entry]) throw bad("objects.idx sorted section is not a permutation");
            seen[entry] = true;
            if (k > 0 && lines.objects[entry].object_id < lines.objects[previous].object_id) {
                throw bad("objects.idx sorted section is not sorted");
            }
            previous = entry;
        }
        // A file that grew after its size was taken.
        if (!idx.at_end()) throw bad("objects.idx header or size");
    } catch (const std::system_error& e) {
        throw unreadable(e, kIndex);
    }
}

// The lowest index of a layer that is its own ancestor, or none when the parents form a forest. Parent
// indexes outside the table count as none. Every layer is visited once.
std::optional<std::size_t> first_layer_on_parent_cycle(const std::vector<ManifestLayer>& layers) {
    enum : unsigned char { kNew, kOnWalk, kDone };
    std::vector<unsigned char> state(layers.size(), kNew);
    std::vector<std::size_t> walk;
    std::optional<std::size_t> lowest;
    for (std::size_t start = 0; start < layers.size(); ++start) {
        walk.clear();
        std::size_t current = start;
        while (state[current] == kNew) {
            state[current] = kOnWalk;
            walk.push_back(current);
            const auto& parent = layers[current].parent;
            if (!parent || *parent >= layers.size()) break;
            current = static_cast<std::size_t>(*parent);
        }
        if (state[current] == kOnWalk && layers[current].parent && *layers[current].parent < layers.size()) {
            // The walk came back to `current`: it and the layers after it on the walk form the cycle.
            const auto first = std::find(walk.begin(), walk.end(), current);
            const std::size_t smallest = *std::min_element(first, walk.end());
            lowest = lowest ? std::min(*lowest, smallest) : smallest;
        }
        for (const std::size_t l : walk) state[l] = kDone;
    }
    return lowest;
}

}  // namespace

Package read_package_manifest(const std::string& folder, UserStrings user_strings) {
    Package package;
    std::string manifest_text;
    try {
        detail::InputFile file(join(folder, kManifest));
        manifest_text = file.read_all();
    } catch (const std::system_error& e) {
        throw unreadable(e, kManifest);
    }
    try {
        package.header = detail::header_from_json(detail::parse_record(manifest_text, detail::RecordKind::Header));
    } catch (const detail::JsonReadError& e) {
        throw PackageError::corrupt(std::string(kManifest) + ": " + e.what(), kManifest);
    }
    if (package.header.format != 2) throw PackageError::unsupported_format(package.header.format, kManifest);
    // Every layer path and tree walk of the clash plan assumes that parents lead to a root; a cycle
    // would give a layer an endless path.
    if (const auto layer = first_layer_on_parent_cycle(package.header.layers)) {
        throw PackageError::corrupt(std::string(kManifest) + ": layer " + std::to_string(*layer) +
                                        " is its own ancestor",
                                    kManifest);
    }

    ObjectLines lines = read_object_lines(join(folder, kObjects), package.header.object_count, user_strings);
    if (lines.objects.size() != package.header.object_count) {
        throw PackageError::corrupt("object count does not match objects.jsonl", kObjects);
    }
    check_index(join(folder, kIndex), lines);
    package.objects = std::move(lines.objects);
    return package;
}

std::unordered_map<Uuid, std::size_t, UuidHash> object_index_map(const std::vector<ManifestObject>& objects) {
    std::unordered_map<Uuid, std::size_t, UuidHash> map;
    map.reserve(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) map[objects[i].object_id] = i;
    return map;
}

}  // namespace kv::model
