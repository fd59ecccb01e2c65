// Legal variations of the package files that the reader must accept.
#include <gtest/gtest.h>

#include <cstring>

#include "kvclash/mesh_file.h"
#include "package_fixture.h"

namespace kv::model {
namespace {

using test::TempFolder;

std::string lines_of(const TempFolder& dir) { return test::read_bytes(dir.path() / "objects.jsonl"); }
// Each edit of objects.jsonl is followed by rebuild_index on the same folder, so tests that change
// line lengths open a package whose index was built from the edited text.
void set_lines(const TempFolder& dir, const std::string& text) {
    test::write_bytes(dir.path() / "objects.jsonl", text);
    test::rebuild_index(dir.path());
}
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // matched again; replacing "\n" with "\r\n" would otherwise find its own "\n" forever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST(PackageVariations, CrlfLineEndings) {
    TempFolder dir;
    test::write_small_package(dir.path(), 3);
    set_lines(dir, replace_all(lines_of(dir), "\n", "\r\n"));
    const Package p = open_package(dir.str());
    ASSERT_EQ(p.objects.size(), 3u);
    EXPECT_EQ(p.objects[2].name, "Kutu 2");
}

TEST(PackageVariations, MinusZeroIsZero) {
    TempFolder dir;
    test::write_small_package(dir.path(), 2);
    std::string text = lines_of(dir);
    // The 13 characters are exactly `"render_id":1`; only the first match, object 0, becomes -0,
    // and the reader must still give render id 0.
    text.replace(text.find("\"render_id\":1"), 13, "\"render_id\":-0");
    set_lines(dir, text);
    EXPECT_EQ(open_package(dir.str()).objects[0].render_id, 0u);
}

TEST(PackageVariations, NoLineFeedAfterLastLine) {
    TempFolder dir;
    test::write_small_package(dir.path(), 3);
    std::string text = lines_of(dir);
    // Drops the single trailing line feed that the writer puts after the third line; the text is
    // never empty here because three objects were written.
    text.pop_back();
    set_lines(dir, text);
    EXPECT_EQ(open_package(dir.str()).objects.size(), 3u);
}

TEST(PackageVariations, ZeroObjects) {
    TempFolder dir;
    test::write_small_package(dir.path(), 0);
    // With no objects the index has only its fixed 24 bytes and the line file is empty, yet the
    // package still opens.
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "objects.idx"), 24u);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "objects.jsonl"), 0u);
    const Package p = open_package(dir.str());
    EXPECT_TRUE(p.objects.empty());
    EXPECT_EQ(p.header.object_count, 0u);
}

TEST(PackageVariations, TwoObjectsWithOneIdInEitherSortedOrder) {
    // Both passes write two objects with the same id; the second pass swaps the 4 bytes at offset
    // 88 with the 4 at 92 before reading, and both orders must give the same map.
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "as written");
        TempFolder dir;
        shipgen::PackageInfo info;
        info.layers = {{"Katman", std::nullopt, {1, 2, 3, 255}, true}};
        shipgen::PackageWriter writer(dir.path(), info);
        const Uuid shared = *parse_uuid("00112233-4455-6677-8899-aabbccddeeff");
        for (int i = 0; i < 2; ++i) {
            auto spec = test::box_object("Kutu", {0, 0, 0}, 10);
            spec.id = shared;
            writer.add(spec);
        }
        writer.finish();
        if (swap) {
            std::string idx = test::read_bytes(dir.path() / "objects.idx");
            std::swap_ranges(idx.begin() + 88, idx.begin() + 92, idx.begin() + 92);
            test::write_bytes(dir.path() / "objects.idx", idx);
        }
        const Package p = open_package(dir.str());
        const auto map = object_index_map(p.objects);
        ASSERT_EQ(map.size(), 1u);
        // The shared id maps to index 1, the later of the two objects, whichever way the index
        // bytes are ordered.
        EXPECT_EQ(map.at(shared), 1u);
    }
}

TEST(PackageVariations, UnknownKeysNullsDefaultsAndFreeBits) {
    TempFolder dir;
    test::write_small_package(dir.path(), 3);
    // Manifest: unknown keys (with repeated keys inside their values), defaults left out.
    std::string manifest = test::read_bytes(dir.path() / "manifest.json");
    // A repeated key inside an unknown member's value must not count as a duplicate of the
    // manifest's own keys.
    manifest = replace_all(manifest, "\"format\": 2,", "\"format\": 2, \"vendor\": {\"a\": 1, \"a\": 2}, \"extra\": [1],");
    // Removing these two members leaves them to their defaults; the check further down expects
    // coarsened_meshes to read as 0.
    manifest = replace_all(manifest, ",\n    \"coarsened_meshes\": 0", "");
    manifest = replace_all(manifest, ",\n    \"synthetic_source_ids\": 0", "");
    test::write_bytes(dir.path() / "manifest.json", manifest);

    std::string text = lines_of(dir);
    // The trailing comma stops render id 10 or more from matching, so only the first line gets the
    // two unknown members, one of them null.
    text = replace_all(text, "\"render_id\":1,", "\"render_id\":1,\"future\":{\"x\":[1,2]},\"future2\":null,");
    // Object 1: "mesh": null, "layer": null, user strings with a repeated key.
    std::size_t second = text.find('\n') + 1;
    std::size_t third = text.find('\n', second) + 1;
    std::string line = text.substr(second, third - second);
    const auto mesh_at = line.find("\"mesh\":{");
    // Takes the first '}' after "mesh":{ as the end of the mesh member, which holds as long as
    // that member contains no nested object.
    const auto mesh_end = line.find('}', mesh_at) + 1;
    line.replace(mesh_at, mesh_end - mesh_at, "\"mesh\":null");
    line = replace_all(line, "\"layer\":0", "\"layer\":null");
    line = replace_all(line, "\"user_strings\":{}", "\"user_strings\":{\"k\":\"a\",\"k\":\"b\"}");
    // Object 2: no "coarsened", upper-case id.
    std::string last = text.substr(third);
    // 13 is the length of `"object_id":"`, so id_at points at the first of the 36 id characters
    // that are upper-cased next.
    const auto id_at = last.find("\"object_id\":\"") + 13;
    for (std::size_t i = id_at; i < id_at + 36; ++i) last[i] = static_cast<char>(std::toupper(last[i]));
    text = text.substr(0, second) + line + last;
    set_lines(dir, text);

    // Free flag bits, reserved header bytes and any negative layer index for an object without layer.
    std::string idx = test::read_bytes(dir.path() / "objects.idx");
    // OR-ing in this mask sets every flag bit except the lowest two and leaves those two
    // unchanged.
    const std::uint32_t junk = 0xfffffffcu;
    const std::uint32_t reserved = 0x12345678u;
    const std::int32_t minus_five = -5;
    // Per the comment above, bytes 12 to 15 of the header are reserved; a nonzero value there must
    // be ignored.
    std::memcpy(idx.data() + 12, &reserved, 4);
    for (int i = 0; i < 3; ++i) {
        std::uint32_t flags;
        // The rows are 32 bytes each and start at byte 16; the flag word sits at byte 12 of each
        // row, so rows 0, 1 and 2 have it at 28, 60 and 92.
        std::memcpy(&flags, idx.data() + 16 + 32 * i + 12, 4);
        flags |= junk;
        std::memcpy(idx.data() + 16 + 32 * i + 12, &flags, 4);
    }
    // 48 + 8 is byte 8 of row 1 (16 + 32 * 1), the row of the object whose layer was set to null,
    // so a negative layer index there must be accepted.
    std::memcpy(idx.data() + 48 + 8, &minus_five, 4);
    test::write_bytes(dir.path() / "objects.idx", idx);

    const Package p = open_package(dir.str());
    ASSERT_EQ(p.objects.size(), 3u);
    EXPECT_EQ(p.header.summary.coarsened_meshes, 0u);
    EXPECT_FALSE(p.objects[1].mesh.has_value());
    EXPECT_FALSE(p.objects[1].layer.has_value());
    ASSERT_EQ(p.objects[1].user_strings.size(), 1u);
    // With the key "k" repeated, the record keeps one entry holding the later value.
    EXPECT_EQ(p.objects[1].user_strings[0].second, "b");
    ASSERT_TRUE(p.objects[2].mesh.has_value());
    EXPECT_FALSE(p.objects[2].mesh->coarsened);
    EXPECT_EQ(p.objects[2].object_id.to_string().size(), 36u);
}

// The clash program reads packages without keeping user strings. The lines are checked as before:
// the same errors, and the same objects apart from their empty user-string lists, also for a line
// that only the record reader takes (a repeated key).
TEST(PackageVariations, UserStringsCheckedWithoutBeingKept) {
    struct Row {
        const char* name;
        std::string user_strings;  // the member's value on the second line
    };
    const std::vector<Row> rows = {
        {"plain", R"({"Blok":"B12","Posta":"FR40"})"},
        {"repeated key", R"({"k":"a","k":"b"})"},
        {"empty", "{}"},
        {"number value", R"({"Blok":12})"},
        {"null value", R"({"Blok":null})"},
        {"not a map", R"(["B12"])"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder dir;
        test::write_small_package(dir.path(), 3);
        std::string text = lines_of(dir);
        const std::size_t second = text.find('\n') + 1;
        const std::size_t at = text.find("\"user_strings\":{}", second);
        // 17 is the length of `"user_strings":{}`; the search starts at the second line, so only
        // object 1's empty map is replaced.
        text.replace(at, 17, "\"user_strings\":" + row.user_strings);
        set_lines(dir, text);

        std::optional<Package> kept;
        std::optional<Package> checked;
        std::string kept_error;
        std::string checked_error;
        try {
            // Each read catches PackageError on its own, so a row that fails in both modes yields
            // two messages to compare instead of ending the test.
            kept = read_package_manifest(dir.str());
        } catch (const PackageError& e) {
            kept_error = e.what();
        }
        try {
            checked = read_package_manifest(dir.str(), UserStrings::CheckOnly);
        } catch (const PackageError& e) {
            checked_error = e.what();
        }
        EXPECT_EQ(checked_error, kept_error);
        ASSERT_EQ(checked.has_value(), kept.has_value());
        // When both reads failed, the equal messages are the whole check for that row.
        if (!kept) continue;
        ASSERT_EQ(checked->objects.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_TRUE(checked->objects[k].user_strings.empty());
            // Copies the fully kept record and clears only its user strings, so every other member
            // must match the checked read exactly.
            ManifestObject expected = kept->objects[k];
            expected.user_strings.clear();
            EXPECT_TRUE(checked->objects[k] == expected) << k;
        }
    }
}

// One mesh block of meshes.bin: three vertices (the first 0.5 m along x), then one triangle.
std::string one_triangle_block() {
    std::string data;
    // Nine floats are three vertices of three coordinates; with the three uint32 indices the block
    // is 36 + 12 = 48 bytes, and the indices start at byte 36.
    const float a[9] = {0.5f, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint32_t tri[3] = {0, 1, 2};
    data.append(reinterpret_cast<const char*>(a), sizeof a);
    data.append(reinterpret_cast<const char*>(tri), sizeof tri);
    return data;
}

TEST(PackageVariations, MeshRecordRules) {
    // Object render ids 1 and 2.
    TempFolder dir;
    test::write_small_package(dir.path(), 2);
    const std::string data = one_triangle_block();
    // A 16-byte start plus four 32-byte records gives 144, and the block ends at 144 + 48 = 192,
    // where the first record points with zero length.
    const std::uint64_t table_end = 16 + 32 * 4;
    const std::uint64_t file_end = table_end + data.size();
    test::write_mesh_file(dir.path(),
                          {
                              {1, 0, 0, file_end},               // empty mesh at the very end
                              {2, 0, 1, table_end + 36},         // no vertices but a triangle
                              {2, 3, 1, table_end},              // later record with the same id wins
                              {9, 3, 1, table_end},              // blocks may overlap
                          },
                          data);
    Package p = open_package(dir.str());
    // render id 1's record is empty and sits at the file's end, so object 0 reads with no
    // positions.
    EXPECT_TRUE(read_object_mesh(p, 0).positions.empty());
    const ObjectMesh m = read_object_mesh(p, 1);
    ASSERT_EQ(m.positions.size(), 9u);
    // The stored metres come back scaled by 1000, so 0.5 becomes 500.
    EXPECT_EQ(m.positions[0], 500.0);  // 0.5 m from origin 0
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2}));
}

// Records may come in any order; of one id the later record still counts.
TEST(PackageVariations, MeshRecordsInAnyOrder) {
    TempFolder dir;
    test::write_small_package(dir.path(), 2);
    const std::string data = one_triangle_block();
    // Five records this time: 16 + 32 * 5 = 176 bytes before the block.
    const std::uint64_t table_end = 16 + 32 * 5;
    test::write_mesh_file(dir.path(),
                          {
                              {9, 3, 1, table_end},
                              {2, 0, 1, table_end + 36},  // replaced by the last record
                              {1, 3, 1, table_end},       // replaced by the next one
                              {1, 0, 0, table_end},
                              {2, 3, 1, table_end},
                          },
                          data);
    Package p = open_package(dir.str());
    EXPECT_TRUE(read_object_mesh(p, 0).positions.empty());
    const ObjectMesh m = read_object_mesh(p, 1);
    ASSERT_EQ(m.positions.size(), 9u);
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    // No record carries render id 3, so the read fails; the record for id 9 matches no object in
    // either test.
    p.objects[1].render_id = 3;
    EXPECT_THROW(read_object_mesh(p, 1), MeshFileError);
}

TEST(PackageVariations, VerticesWithoutTriangleVerticesFailOnRead) {
    TempFolder dir;
    test::write_small_package(dir.path(), 1);
    const std::uint32_t tri[3] = {0, 0, 0};
    // One record ends the table at 16 + 32 = 48; with zero vertices, the index 0 in its one
    // triangle has no vertex to refer to.
    test::write_mesh_file(dir.path(), {{1, 0, 1, 48}}, std::string(reinterpret_cast<const char*>(tri), 12));
    Package p = open_package(dir.str());
    EXPECT_THROW(
        {
            try {
                read_object_mesh(p, 0);
            } catch (const MeshFileError& e) {
                EXPECT_STREQ(e.what(), "corrupt mesh file: triangle index out of range");
                throw;
            }
        },
        MeshFileError);
}

TEST(PackageVariations, BlockEndingOneBytePastTheFileIsRefused) {
    TempFolder dir;
    test::write_small_package(dir.path(), 1);
    // One vertex is 12 bytes, so the file is 60 bytes long; a block at offset 49 would end at 61,
    // one byte past the end, while offset 48 ends exactly at 60 and opens.
    test::write_mesh_file(dir.path(), {{1, 1, 0, 48 + 1}}, std::string(12, '\0'));
    EXPECT_THROW(open_package(dir.str()), MeshFileError);
    test::write_mesh_file(dir.path(), {{1, 1, 0, 48}}, std::string(12, '\0'));
    EXPECT_NO_THROW(open_package(dir.str()));
}

}  // namespace
}  // namespace kv::model
