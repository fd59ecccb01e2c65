// Error table of the package reader: every damaged package gives its own message and nothing else.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "kvclash/mesh_file.h"
#include "package_fixture.h"
#include "shipgen/ship_model.h"

namespace kv::model {
namespace {

using shipgen::Corruption;
using test::TempFolder;

// Returns the ModelError text, or "(opened)" when opening succeeds, so each table row compares one
// string either way; any other exception leaves the function and fails the test.
std::string open_error(const std::string& folder) {
    try {
        open_package(folder);
    } catch (const ModelError& e) {
        return e.what();
    }
    return "(opened)";
}

struct CorruptionRow {
    const char* name;
    Corruption kind;
    std::string expected;  // after "{folder}: "; a trailing '*' means "starts with"
};

// A trailing '*' turns the check into a prefix test, e.g. "parse error at line *" accepts whatever
// line and column follow; an empty expected text is compared whole.
bool matches(const std::string& actual, const std::string& expected) {
    if (!expected.empty() && expected.back() == '*') {
        return actual.rfind(expected.substr(0, expected.size() - 1), 0) == 0;
    }
    return actual == expected;
}

// Each corruption is applied to a newly written four-object package; every message starts with the
// folder path and ": ", and the rest is matched against the row.
TEST(PackageReader, EachCorruptionGivesItsMessage) {
    const std::vector<CorruptionRow> rows = {
        {"bad json", Corruption::ManifestBadJson, "paket bozuk: manifest.json: parse error at line *"},
        {"format 1", Corruption::ManifestFormat1, "desteklenmeyen paket biçimi: 1"},
        {"format 3", Corruption::ManifestFormat3, "desteklenmeyen paket biçimi: 3"},
        {"missing field", Corruption::ManifestMissingField, "paket bozuk: manifest.json: missing field `model_id`"},
        {"duplicate field", Corruption::ManifestDuplicateField,
         "paket bozuk: manifest.json: duplicate field `format`"},
        {"blank line", Corruption::BlankLine,
         "paket bozuk: objects.jsonl: parse error at line 2, column 1: syntax error while parsing value - "
         "unexpected end of input; expected '[', '{', or a literal"},
        {"extra line feed", Corruption::ExtraLineFeed, "paket bozuk: objects.jsonl: parse error at line 2, column 1*"},
        {"count mismatch", Corruption::CountMismatch, "paket bozuk: object count does not match objects.jsonl"},
        {"bad uuid", Corruption::BadUuid, "paket bozuk: objects.jsonl: invalid UUID `zz*"},
        {"unknown geometry", Corruption::UnknownGeometry,
         "paket bozuk: objects.jsonl: unknown variant `nurbs-brep` for field `geometry`*"},
        {"unknown mesh source", Corruption::UnknownMeshSource,
         "paket bozuk: objects.jsonl: unknown variant `scan` for field `source`*"},
        {"idx record", Corruption::IdxRecordMismatch, "paket bozuk: objects.idx record does not match its object"},
        {"idx end offset", Corruption::IdxEndOffset, "paket bozuk: objects.idx end offset"},
        {"idx size", Corruption::IdxSize, "paket bozuk: objects.idx header or size"},
        {"idx not sorted", Corruption::IdxNotSorted, "paket bozuk: objects.idx sorted section is not sorted"},
        {"idx not permutation", Corruption::IdxNotPermutation,
         "paket bozuk: objects.idx sorted section is not a permutation"},
    };
    for (const CorruptionRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder dir;
        test::write_small_package(dir.path(), 4);
        shipgen::corruptPackage(dir.path(), row.kind);
        const std::string error = open_error(dir.str());
        const std::string prefix = dir.str() + ": ";
        // ASSERT rather than EXPECT, because the remainder taken below only means something once
        // the prefix is there.
        ASSERT_EQ(error.rfind(prefix, 0), 0u) << error;
        EXPECT_TRUE(matches(error.substr(prefix.size()), row.expected)) << error;
    }
}

// Mesh file errors start with the meshes.bin path instead of the folder and are compared whole; a
// truncated file and an offset into the table give the same text.
TEST(PackageReader, MeshFileCorruptionsNameTheMeshFile) {
    const std::vector<CorruptionRow> rows = {
        {"truncated", Corruption::MeshTruncated, "corrupt mesh file: mesh data lies outside the file"},
        {"bad magic", Corruption::MeshBadMagic, "not a QuorVanel mesh file (or unsupported version)"},
        {"offset into table", Corruption::MeshOffsetOutOfRange, "corrupt mesh file: mesh data lies outside the file"},
        {"table too long", Corruption::MeshTableTooLong,
         "corrupt mesh file: record table extends past end of file"},
    };
    for (const CorruptionRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder dir;
        test::write_small_package(dir.path(), 3);
        shipgen::corruptPackage(dir.path(), row.kind);
        EXPECT_EQ(open_error(dir.str()), (dir.path() / "meshes.bin").string() + ": " + row.expected);
    }
}

// Triangle indices are not checked at open, only when read_object_mesh reads that object; the
// error is a MeshFileError, and afterwards object 1 still reads with 36 indices, the 12 triangles
// of a box.
TEST(PackageReader, TriangleIndexIsCheckedWhenTheMeshIsRead) {
    TempFolder dir;
    test::write_small_package(dir.path(), 2);
    shipgen::corruptPackage(dir.path(), Corruption::MeshIndexOutOfRange);
    Package package = open_package(dir.str());
    try {
        read_object_mesh(package, 0);
        FAIL() << "read succeeded";
    } catch (const MeshFileError& e) {
        EXPECT_STREQ(e.what(), "corrupt mesh file: triangle index out of range");
    }
    // The package stays usable.
    EXPECT_EQ(read_object_mesh(package, 1).indices.size(), 36u);
}

// With objects.jsonl removed, the format message still appears, so the manifest's format is
// checked before the object list is opened.
TEST(PackageReader, FormatIsCheckedBeforeObjectsAreOpened) {
    TempFolder dir;
    test::write_small_package(dir.path(), 2);
    shipgen::corruptPackage(dir.path(), Corruption::ManifestFormat3);
    std::filesystem::remove(dir.path() / "objects.jsonl");
    EXPECT_EQ(open_error(dir.str()), dir.str() + ": desteklenmeyen paket biçimi: 3");
}

// Edits made in code to a valid package of three boxes; the index is rebuilt after line edits.
struct EditRow {
    const char* name;
    std::function<void(const std::filesystem::path&)> edit;
    std::string expected;  // after "{folder}: "
};

// Skips `line` line feeds to reach that zero-based line and replaces the first `from` found from
// there on; with rebuild the index is rewritten for the new lines, so only the intended fault is
// reported.
void edit_line(const std::filesystem::path& dir, std::size_t line, const std::string& from, const std::string& to,
               bool rebuild = true) {
    std::string text = test::read_bytes(dir / "objects.jsonl");
    std::size_t at = 0;
    for (std::size_t i = 0; i < line; ++i) at = text.find('\n', at) + 1;
    const std::size_t pos = text.find(from, at);
    // A pattern that is not found fails the test and returns before anything is written.
    ASSERT_NE(pos, std::string::npos) << from;
    text.replace(pos, from.size(), to);
    test::write_bytes(dir / "objects.jsonl", text);
    if (rebuild) test::rebuild_index(dir);
}

// Writes four bytes at the offset in host byte order, as memcpy copies them.
void patch_idx_u32(const std::filesystem::path& dir, std::size_t offset, std::uint32_t value) {
    std::string idx = test::read_bytes(dir / "objects.idx");
    std::memcpy(idx.data() + offset, &value, 4);
    test::write_bytes(dir / "objects.idx", idx);
}

// Each row damages a newly written three-box package in one way: removed files give the OS error,
// JSON fields are checked for type, range and duplicates, and u32 patches hit the index header, a
// record or the sorted section.
TEST(PackageReader, EditedPackagesGiveTheirMessage) {
    // Three objects: records at 16, 48, 80; end offset at 112; sorted section at 120.
    const std::vector<EditRow> rows = {
        {"missing manifest", [](const auto& d) { std::filesystem::remove(d / "manifest.json"); },
         "paket okunamadı: No such file or directory (os error 2)"},
        {"missing objects", [](const auto& d) { std::filesystem::remove(d / "objects.jsonl"); },
         "paket okunamadı: No such file or directory (os error 2)"},
        {"missing index", [](const auto& d) { std::filesystem::remove(d / "objects.idx"); },
         "paket okunamadı: No such file or directory (os error 2)"},
        {"negative u32", [](const auto& d) { edit_line(d, 1, "\"render_id\":2", "\"render_id\":-2"); },
         "paket bozuk: objects.jsonl: invalid value: integer `-2` for field `render_id`, expected u32"},
        {"fractional u32", [](const auto& d) { edit_line(d, 1, "\"render_id\":2", "\"render_id\":2.5"); },
         "paket bozuk: objects.jsonl: invalid type: floating point for field `render_id`, expected u32"},
        {"u32 too wide", [](const auto& d) { edit_line(d, 1, "\"render_id\":2", "\"render_id\":4294967296"); },
         "paket bozuk: objects.jsonl: invalid value: integer `4294967296` for field `render_id`, expected u32"},
        {"missing name", [](const auto& d) { edit_line(d, 2, "\"name\":\"Kutu 2\",", ""); },
         "paket bozuk: objects.jsonl: missing field `name`"},
        {"duplicate visible", [](const auto& d) { edit_line(d, 0, "\"visible\":true", "\"visible\":true,\"visible\":true"); },
         "paket bozuk: objects.jsonl: duplicate field `visible`"},
        {"colour out of range", [](const auto& d) { edit_line(d, 0, "\"color\":[160,", "\"color\":[256,"); },
         "paket bozuk: objects.jsonl: invalid value: integer `256` for field `color`, expected u8"},
        {"text after the value", [](const auto& d) { edit_line(d, 0, "}\n", "} x\n", false); },
         "paket bozuk: objects.jsonl: parse error at line 1*"},
        {"byte-order mark",
         [](const auto& d) {
             test::write_bytes(d / "manifest.json", "\xEF\xBB\xBF" + test::read_bytes(d / "manifest.json"));
         },
         "paket bozuk: manifest.json: expected value at line 1 column 1"},
        {"layer 0 but index -1", [](const auto& d) { patch_idx_u32(d, 16 + 8, 0xffffffffu); },
         "paket bozuk: objects.idx record does not match its object"},
        {"wrong line offset", [](const auto& d) { patch_idx_u32(d, 48, 1); },
         "paket bozuk: objects.idx record does not match its object"},
        {"wrong magic", [](const auto& d) { patch_idx_u32(d, 0, 0x4f49564c); },
         "paket bozuk: objects.idx header or size"},
        {"wrong version", [](const auto& d) { patch_idx_u32(d, 4, 2); }, "paket bozuk: objects.idx header or size"},
        {"wrong count", [](const auto& d) { patch_idx_u32(d, 8, 2); }, "paket bozuk: objects.idx header or size"},
        {"repeat out of order reports permutation",
         [](const auto& d) {
             // Copies the first sorted entry over the third; this repeat, though also out of
             // order, is reported as not a permutation.
             std::string idx = test::read_bytes(d / "objects.idx");
             std::uint32_t first;
             std::memcpy(&first, idx.data() + 120, 4);
             patch_idx_u32(d, 128, first);
         },
         "paket bozuk: objects.idx sorted section is not a permutation"},
        {"order fault before a bad entry",
         [](const auto& d) {
             // Swaps the first two sorted entries and puts 7, out of range for three objects, in
             // the third; the order fault in the first pair is the one reported.
             std::string idx = test::read_bytes(d / "objects.idx");
             std::uint32_t a, b;
             std::memcpy(&a, idx.data() + 120, 4);
             std::memcpy(&b, idx.data() + 124, 4);
             patch_idx_u32(d, 120, b);
             patch_idx_u32(d, 124, a);
             patch_idx_u32(d, 128, 7);
         },
         "paket bozuk: objects.idx sorted section is not sorted"},
    };
    // Each row starts from its own freshly written package, so edits never add up.
    for (const EditRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder dir;
        test::write_small_package(dir.path(), 3);
        row.edit(dir.path());
        const std::string error = open_error(dir.str());
        const std::string prefix = dir.str() + ": ";
        ASSERT_EQ(error.rfind(prefix, 0), 0u) << error;
        EXPECT_TRUE(matches(error.substr(prefix.size()), row.expected)) << error;
    }
}

// The same missing-name edit, checked through PackageError's accessors: kind Corrupt, the bare
// file name, and position 2.
TEST(PackageReader, ErrorsCarryFileAndPosition) {
    TempFolder dir;
    test::write_small_package(dir.path(), 3);
    edit_line(dir.path(), 2, "\"name\":\"Kutu 2\",", "");
    try {
        open_package(dir.str());
        FAIL();
    } catch (const PackageError& e) {
        EXPECT_EQ(e.kind(), PackageError::Kind::Corrupt);
        EXPECT_EQ(e.file(), "objects.jsonl");
        EXPECT_EQ(e.position(), std::optional<std::uint64_t>(2));
    }
}

// Without meshes.bin, opening fails with that file's path; a valid file with no records does open,
// and the missing record only shows when object index 1 is read, where the message names it as
// object 2.
TEST(PackageReader, MissingMeshFileAndMissingRecord) {
    TempFolder dir;
    test::write_small_package(dir.path(), 2);
    std::filesystem::remove(dir.path() / "meshes.bin");
    EXPECT_EQ(open_error(dir.str()),
              (dir.path() / "meshes.bin").string() + ": No such file or directory (os error 2)");

    test::write_mesh_file(dir.path(), {}, "");  // a valid file without records
    Package package = open_package(dir.str());
    try {
        read_object_mesh(package, 1);
        FAIL();
    } catch (const MeshFileError& e) {
        EXPECT_STREQ(e.what(), "meshes.bin'de 2 numaralı nesne yok");
    }
}

// A 15-byte file is refused as not a mesh file rather than reported as truncated.
TEST(PackageReader, ShortMeshFileIsNotAMeshFile) {
    TempFolder dir;
    test::write_small_package(dir.path(), 1);
    test::write_bytes(dir.path() / "meshes.bin", std::string("KVMESH\0\1\0\0\0\0\0\0\0", 15));
    EXPECT_EQ(open_error(dir.str()),
              (dir.path() / "meshes.bin").string() + ": not a QuorVanel mesh file (or unsupported version)");
}

// A count of 2^64 − 1 must end in the count mismatch, not in an allocation sized by it; 17 is the
// length of "\"object_count\": 2", the text replaced.
TEST(PackageReader, HugeObjectCountDoesNotReserveMemory) {
    TempFolder dir;
    test::write_small_package(dir.path(), 2);
    std::string manifest = test::read_bytes(dir.path() / "manifest.json");
    const auto at = manifest.find("\"object_count\": 2");
    ASSERT_NE(at, std::string::npos);
    manifest.replace(at, 17, "\"object_count\": 18446744073709551615");
    test::write_bytes(dir.path() / "manifest.json", manifest);
    EXPECT_EQ(open_error(dir.str()), dir.str() + ": paket bozuk: object count does not match objects.jsonl");
}

// A package large enough that objects.idx spans many read blocks and the object list many huge pages:
// every object is read in its place, and damage at the far end of each index section is found.
TEST(PackageReader, LargePackageIsCheckedToTheEndOfItsIndex) {
    constexpr std::uint32_t kCount = 13000;  // objects.idx about 470 kB, the object list above 4 MB
    TempFolder dir;
    test::write_small_package(dir.path(), static_cast<int>(kCount));
    {
        // The first, middle and last objects are read in their places; each box's min x must lie
        // within 0.5 mm of 100 mm times its index.
        const Package package = read_package_manifest(dir.str());
        ASSERT_EQ(package.objects.size(), kCount);
        for (const std::uint32_t i : {0u, 6500u, kCount - 1}) {
            EXPECT_EQ(package.objects[i].name, "Kutu " + std::to_string(i));
            ASSERT_TRUE(package.objects[i].bounds_mm.has_value());
            EXPECT_NEAR(package.objects[i].bounds_mm->min[0], 100.0 * i, 0.5);  // meshes are stored as floats
        }
    }
    const std::string original = test::read_bytes(dir.path() / "objects.idx");
    // u32_at reads from the untouched copy, so the swap row needs no temporary.
    const auto u32_at = [&original](std::size_t offset) {
        std::uint32_t v;
        std::memcpy(&v, original.data() + offset, 4);
        return v;
    };
    // Offsets follow the layout: a 16-byte header and 32-byte records put the end offset at 16 +
    // 32 × 13000 = 416016, the sorted section 8 bytes later at 416024, and its last u32 at 416024
    // + 4 × 12999 = 468020.
    const std::size_t records = 16;
    const std::size_t tail = records + 32 * std::size_t{kCount};
    const std::size_t sorted = tail + 8;
    const std::size_t last_sorted = sorted + 4 * (std::size_t{kCount} - 1);
    // The flags row flips bit 0 of the u32 12 bytes into the last record, and the last row appends
    // one zero byte.
    const std::vector<EditRow> rows = {
        {"last record's flags",
         [&](const auto& d) { patch_idx_u32(d, tail - 32 + 12, u32_at(tail - 32 + 12) ^ 1u); },
         "paket bozuk: objects.idx record does not match its object"},
        {"end offset", [&](const auto& d) { patch_idx_u32(d, tail, u32_at(tail) + 1); },
         "paket bozuk: objects.idx end offset"},
        {"last sorted entry out of range", [&](const auto& d) { patch_idx_u32(d, last_sorted, kCount); },
         "paket bozuk: objects.idx sorted section is not a permutation"},
        {"last two sorted entries swapped",
         [&](const auto& d) {
             // Both values come from the original bytes, so the second write still sees the old
             // entry.
             patch_idx_u32(d, last_sorted - 4, u32_at(last_sorted));
             patch_idx_u32(d, last_sorted, u32_at(last_sorted - 4));
         },
         "paket bozuk: objects.idx sorted section is not sorted"},
        {"one byte more", [&](const auto& d) { test::write_bytes(d / "objects.idx", original + '\0'); },
         "paket bozuk: objects.idx header or size"},
    };
    for (const EditRow& row : rows) {
        SCOPED_TRACE(row.name);
        row.edit(dir.path());
        EXPECT_EQ(open_error(dir.str()), dir.str() + ": " + row.expected);
        // The original index is written back after each row, so each row sees only its own fault.
        test::write_bytes(dir.path() / "objects.idx", original);
    }
    // After the last restore the package must open again.
    EXPECT_NO_THROW(read_package_manifest(dir.str()));
}

}  // namespace
}  // namespace kv::model
