// The plug-in's mesh file reader on generated packages: every message of its corruption table, the
// exact boundaries of the size checks, and randomly damaged files.

#include <gtest/gtest.h>
#include <shipgen/ship_model.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>

#include "mesh_file_reader.h"
#include "test_packages.h"

namespace quorvanel {
namespace {

using testpkg::Box;
namespace fs = std::filesystem;

// Two boxes given in millimetres: the first 1000 mm on a side at the origin and visible, the
// second 1000×500×500 mm from x 2000 and hidden. Each becomes a record of 8 vertices and 12
// triangles, and the byte offsets patched in the tables below rely on this layout.
const std::vector<Box> kTwoBoxes = {
    {{0, 0, 0}, {1000, 1000, 1000}, {200, 10, 10, 255}, true},
    {{2000, 0, 0}, {3000, 500, 500}, {10, 200, 10, 255}, false},
};

// Opens the file and reads every record; the first message, or "" when all went well.
std::string OpenAndReadAll(const fs::path& file) {
    MeshFileReader reader;
    std::string message;
    // A failed open must leave the record table empty; this is only an EXPECT, so the open's
    // message is still returned for the row to compare.
    if (!reader.Open(file.string(), &message)) {
        EXPECT_TRUE(reader.Records().empty()) << "a failed open leaves no table";
        return message;
    }
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    // The records are read in order and the loop returns at the first failure, so a file with
    // several faults reports the earliest record's message. The same two vectors are refilled for
    // each record.
    for (size_t i = 0; i < reader.Records().size(); ++i)
        if (!reader.ReadRecord(i, &vertices, &indices, &message)) return message;
    return "";
}

TEST(MeshFileReader, ReadsTheRecordsOfAWrittenPackage) {
    testpkg::TempFolder temp;
    const fs::path file = testpkg::WriteBoxes(temp.path() / "p", kTwoBoxes);
    MeshFileReader reader;
    std::string message;
    ASSERT_TRUE(reader.Open(file.string(), &message)) << message;
    ASSERT_EQ(reader.Records().size(), 2u);
    // Record ids count from 1, so the second box has id 2; its green channel of 200 and its hidden
    // flag come straight from kTwoBoxes.
    const MeshRecord& second = reader.Records()[1];
    EXPECT_EQ(second.id, 2u);
    EXPECT_EQ(second.vertex_count, 8u);
    EXPECT_EQ(second.triangle_count, 12u);
    EXPECT_EQ(second.colour[1], 200);
    EXPECT_FALSE(second.visible);
    EXPECT_TRUE(reader.Records()[0].visible);

    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    ASSERT_TRUE(reader.ReadRecord(1, &vertices, &indices, &message)) << message;
    // 24 floats are 8 vertices of 3 coordinates; 36 indices are 12 triangles of 3 corners.
    ASSERT_EQ(vertices.size(), 24u);
    ASSERT_EQ(indices.size(), 36u);
    // Corner 7 is the maximum corner, stored in metres.
    EXPECT_FLOAT_EQ(vertices[21], 3.0f);
    // Corner 7 starts at float 7×3 = 21. Its 3000, 500 and 500 mm read back as 3.0, 0.5 and 0.5.
    EXPECT_FLOAT_EQ(vertices[22], 0.5f);
    EXPECT_FLOAT_EQ(vertices[23], 0.5f);
    // Index 2 equals the record count, so it is the first index past the table.
    EXPECT_FALSE(reader.ReadRecord(2, &vertices, &indices, &message));
    EXPECT_EQ(message, "mesh record index out of range");
    // The reader stays usable after a failure.
    EXPECT_TRUE(reader.ReadRecord(0, &vertices, &indices, &message));
}

TEST(MeshFileReader, AnEmptyTableOpens) {
    testpkg::TempFolder temp;
    // Writing an empty box list still gives a file that opens, with a table of zero records.
    const fs::path file = testpkg::WriteBoxes(temp.path() / "p", {});
    MeshFileReader reader;
    std::string message;
    ASSERT_TRUE(reader.Open(file.string(), &message)) << message;
    EXPECT_TRUE(reader.Records().empty());
}

TEST(MeshFileReader, AUtf8PathOpens) {
    testpkg::TempFolder temp;
    // The folder name has non-ASCII letters, each taking more than one byte in UTF-8.
    const fs::path file = testpkg::WriteBoxes(temp.path() / u8"gemi_ğüşıöç", kTwoBoxes);
    MeshFileReader reader;
    std::string message;
    const std::u8string utf8 = file.u8string();
    // Open takes the path as a byte string; the u8string bytes are copied into a plain std::string
    // unchanged.
    EXPECT_TRUE(reader.Open(std::string(utf8.begin(), utf8.end()), &message)) << message;
    EXPECT_EQ(reader.Records().size(), 2u);
}

// One table row: damage runs on a freshly written two-box file, and message is the exact text
// OpenAndReadAll must return.
struct CorruptRow {
    const char* name;
    std::function<void(const fs::path& file)> damage;
    const char* message;  // "" = still readable
};

TEST(MeshFileReader, EveryCorruptionGivesItsMessage) {
    using testpkg::Patch;
    using testpkg::RecordOffset;
    // The 64-bit offset of a record's mesh data is stored 24 bytes into its table entry.
    auto data_offset = [](const fs::path& f, size_t r) {
        return testpkg::ReadValue<uint64_t>(f, RecordOffset(r) + 24);
    };
    // The shipgen corruptions take the package folder, so they are handed the file's parent path.
    auto shipgen = [](kv::shipgen::Corruption kind) {
        return [kind](const fs::path& f) { kv::shipgen::corruptPackage(f.parent_path(), kind); };
    };
    // Offsets used by the rows: magic at 0, the 32-bit record count at 8, reserved bytes from 12,
    // and a table of 32-byte entries after a 16-byte header. Each entry holds its id at 0, the
    // vertex count at +4, the triangle count at +8, the flag byte at +16 and the data offset at
    // +24. A count of (size − 16) / 32 + 1 is therefore the smallest whose table no longer fits in
    // the file.
    const std::vector<CorruptRow> rows = {
        {"untouched file reads", [](const fs::path&) {}, ""},
        {"missing file", [](const fs::path& f) { fs::remove(f); }, "mesh file could not be opened"},
        {"a folder in its place",
         [](const fs::path& f) {
             // A folder now sits at the path, so the failure comes from opening it and not from
             // the header check.
             fs::remove(f);
             fs::create_directory(f);
         },
         "mesh file could not be opened"},
        // Opening a pipe that nobody writes would wait for ever.
        {"a named pipe in its place",
         [](const fs::path& f) {
             fs::remove(f);
             // An ASSERT inside this void lambda ends only the lambda, so the row's own check
             // still runs.
             ASSERT_EQ(mkfifo(f.c_str(), 0600), 0);
         },
         "mesh file could not be opened"},
        {"a link to a device",
         [](const fs::path& f) {
             fs::remove(f);
             // /dev/zero is a character device that yields zero bytes without end; it must be
             // refused at open.
             fs::create_symlink("/dev/zero", f);
         },
         "mesh file could not be opened"},
        {"a link to the file reads",
         [](const fs::path& f) {
             // The file is moved to a ".real" name, and a link holding only that file name takes
             // its place. The link resolves in its own folder, and a link to a regular file reads
             // like the file.
             fs::rename(f, fs::path(f).replace_extension(".real"));
             fs::create_symlink(fs::path(f).replace_extension(".real").filename(), f);
         },
         ""},
        {"file of 15 bytes", [](const fs::path& f) { fs::resize_file(f, 15); },
         "not a QuorVanel mesh file (or unsupported version)"},
        {"empty file", [](const fs::path& f) { fs::resize_file(f, 0); },
         "not a QuorVanel mesh file (or unsupported version)"},
        {"version byte 2", shipgen(kv::shipgen::Corruption::MeshBadMagic),
         "not a QuorVanel mesh file (or unsupported version)"},
        {"wrong magic letter", [](const fs::path& f) { Patch<char>(f, 0, 'X'); },
         "not a QuorVanel mesh file (or unsupported version)"},
        {"record count far beyond the file", shipgen(kv::shipgen::Corruption::MeshTableTooLong),
         "corrupt mesh file: record table too long"},
        {"record count one beyond the file",
         [](const fs::path& f) { Patch<uint32_t>(f, 8, uint32_t((fs::file_size(f) - 16) / 32 + 1)); },
         "corrupt mesh file: record table too long"},
        {"largest record count", [](const fs::path& f) { Patch<uint32_t>(f, 8, 0xFFFFFFFFu); },
         "corrupt mesh file: record table too long"},
        {"data offset into the table", shipgen(kv::shipgen::Corruption::MeshOffsetOutOfRange),
         "corrupt mesh file: mesh data outside the file"},
        {"data offset into the header",
         [](const fs::path& f) { Patch<uint64_t>(f, RecordOffset(0) + 24, 4); },
         "corrupt mesh file: mesh data outside the file"},
        {"data offset past the end",
         [](const fs::path& f) { Patch<uint64_t>(f, RecordOffset(1) + 24, fs::file_size(f) + 1); },
         "corrupt mesh file: mesh data outside the file"},
        {"data offset that wraps with the block size",
         [](const fs::path& f) { Patch<uint64_t>(f, RecordOffset(1) + 24, ~uint64_t(0) - 10); },
         "corrupt mesh file: mesh data outside the file"},
        {"last block one byte past the end",
         [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 1); },
         "corrupt mesh file: mesh data outside the file"},
        {"cut in the middle of the last block", shipgen(kv::shipgen::Corruption::MeshTruncated),
         "corrupt mesh file: mesh data outside the file"},
        {"largest vertex count",
         [](const fs::path& f) { Patch<uint32_t>(f, RecordOffset(0) + 4, 0xFFFFFFFFu); },
         "corrupt mesh file: mesh data outside the file"},
        {"record id 0", [](const fs::path& f) { Patch<uint32_t>(f, RecordOffset(1), 0); },
         "corrupt mesh file: empty record"},
        {"no vertices", [](const fs::path& f) { Patch<uint32_t>(f, RecordOffset(0) + 4, 0); },
         "corrupt mesh file: empty record"},
        {"three vertices and no triangles",
         [](const fs::path& f) {
             // Three vertices with zero triangles still fit inside the block that was written, so
             // only the empty-record check can trip.
             Patch<uint32_t>(f, RecordOffset(1) + 4, 3);
             Patch<uint32_t>(f, RecordOffset(1) + 8, 0);
         },
         "corrupt mesh file: empty record"},
        {"index equal to the vertex count", shipgen(kv::shipgen::Corruption::MeshIndexOutOfRange),
         "corrupt mesh file: index out of range"},
        {"largest index",
         [=](const fs::path& f) { Patch<uint32_t>(f, data_offset(f, 1) + 8 * 12 + 4 * 35, 0xFFFFFFFFu); },
         "corrupt mesh file: index out of range"},
        {"infinite coordinate",
         [=](const fs::path& f) {
             // Float 23 of record 1's block is the z of its corner 7.
             Patch<float>(f, data_offset(f, 1) + 4 * 23, std::numeric_limits<float>::infinity());
         },
         "corrupt mesh file: non-finite coordinate"},
        {"NaN coordinate",
         [=](const fs::path& f) {
             // The first float of record 0's block is the x of its corner 0.
             Patch<float>(f, data_offset(f, 0), std::numeric_limits<float>::quiet_NaN());
         },
         "corrupt mesh file: non-finite coordinate"},
        {"bad index and NaN coordinate report the index",
         [=](const fs::path& f) {
             Patch<float>(f, data_offset(f, 0), std::numeric_limits<float>::quiet_NaN());
             // Index 35 is the last index of record 0 and follows 8 × 12 bytes of vertices. The
             // value 8 equals the vertex count, so it is out of range. The expected message shows
             // the index check decides even with the NaN present.
             Patch<uint32_t>(f, data_offset(f, 0) + 8 * 12 + 4 * 35, 8);
         },
         "corrupt mesh file: index out of range"},
        {"reserved bytes hold anything",
         [](const fs::path& f) {
             // The header's reserved word and four bytes from +17 in record 0 are overwritten,
             // then the flag byte. The file must still read, so these bytes do not affect the
             // result.
             Patch<uint32_t>(f, 12, 0xDEADBEEF);
             Patch<uint32_t>(f, RecordOffset(0) + 17, 0xDEADBEEF);
             Patch<uint8_t>(f, RecordOffset(0) + 16, 0xFE);  // bit 0 clear: hidden, other bits unread
         },
         ""},
    };
    // Each row writes its own fresh file in its own temporary folder, so one row's damage never
    // reaches another.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testpkg::TempFolder temp;
        const fs::path file = testpkg::WriteBoxes(temp.path() / "p", kTwoBoxes);
        row.damage(file);
        EXPECT_EQ(OpenAndReadAll(file), row.message);
    }
}

TEST(MeshFileReader, ABlockEndingExactlyAtTheEndIsAccepted) {
    testpkg::TempFolder temp;
    const fs::path file = testpkg::WriteBoxes(temp.path() / "p", kTwoBoxes);
    // The last record's block ends at the file's end as written; a block reaching one byte further
    // is refused by the corruption table above.
    const uint64_t offset = testpkg::ReadValue<uint64_t>(file, testpkg::RecordOffset(1) + 24);
    // Record 1's block is 8 vertices × 12 bytes plus 12 triangles × 12 bytes, 96 + 144 = 240 = 12
    // × 20 bytes, and it ends exactly at the file size.
    ASSERT_EQ(offset + 12 * (8 + 12), fs::file_size(file));
    EXPECT_EQ(OpenAndReadAll(file), "");
}

TEST(MeshFileReader, AFileThatShrinksAfterOpeningCannotBeRead) {
    testpkg::TempFolder temp;
    const fs::path file = testpkg::WriteBoxes(temp.path() / "p", kTwoBoxes);
    MeshFileReader reader;
    std::string message;
    ASSERT_TRUE(reader.Open(file.string(), &message));
    // Record 1's block ends at the file's end, so cutting 4 bytes removes its last index. Open had
    // already checked sizes, so the read itself fails.
    fs::resize_file(file, fs::file_size(file) - 4);
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    EXPECT_FALSE(reader.ReadRecord(1, &vertices, &indices, &message));
    EXPECT_EQ(message, "mesh data could not be read");
    EXPECT_TRUE(reader.ReadRecord(0, &vertices, &indices, &message)) << "the next read seeks afresh";
}

// 400 rounds of random damage; each result must be one of the reader's known messages.
TEST(MeshFileReader, RandomlyDamagedFilesGiveOnlyKnownMessages) {
    testpkg::TempFolder temp;
    const fs::path original = testpkg::WriteBoxes(temp.path() / "p", kTwoBoxes);
    std::ifstream in(original, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    const std::set<std::string> known = {"",
                                         "not a QuorVanel mesh file (or unsupported version)",
                                         "corrupt mesh file: record table too long",
                                         "corrupt mesh file: mesh data outside the file",
                                         "corrupt mesh file: empty record",
                                         "corrupt mesh file: index out of range",
                                         "corrupt mesh file: non-finite coordinate"};
    // The fixed seed gives the same 400 files on every run.
    std::mt19937 random(7);
    const fs::path file = temp.path() / "mutated.bin";
    for (int round = 0; round < 400; ++round) {
        std::vector<char> mutated = bytes;
        // Each round sets 1 to 4 bytes at random positions to random values; positions may repeat.
        const int changes = 1 + int(random() % 4);
        for (int c = 0; c < changes; ++c) mutated[random() % mutated.size()] = char(random());
        // random() % size is at most size − 1, so every fifth file is cut short, possibly down to
        // nothing.
        if (round % 5 == 0) mutated.resize(random() % mutated.size());
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(mutated.data(), std::streamsize(mutated.size()));
        const std::string message = OpenAndReadAll(file);
        // Success is among the known results too: the test only checks that no other message
        // appears.
        EXPECT_TRUE(known.count(message)) << "round " << round << ": " << message;
    }
}

}  // namespace
}  // namespace quorvanel
