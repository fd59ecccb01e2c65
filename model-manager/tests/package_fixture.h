#pragma once
// Test fixtures: temporary folders and small packages written in code.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shipgen/package_writer.h"

namespace kv::model::test {

// A fresh private folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

std::string read_bytes(const std::filesystem::path& path);

// A shell word: `text` in single quotes.
std::string quoted(const std::string& text);

// What the clash program (the binary named by KVCLASH_EXE) did: exit code (-1 when it did not exit)
// and its two output streams.
struct ProgramRun {
    int exit_code;
    std::string out, err;
};
// Runs the clash program through the shell with `args` (shell words, quoted where needed); its output
// goes to files in `work`.
ProgramRun run_kvclash_program(const std::filesystem::path& work, const std::string& args);

// A layer name of `length` characters that starts with "Katman " and the layer's number.
std::string long_layer_name(std::size_t layer, std::size_t length);
void write_bytes(const std::filesystem::path& path, const std::string& data);

// A unit box mesh spec at `lo` with edge `size` mm on layer `layer`.
shipgen::ObjectSpec box_object(const std::string& name, std::array<double, 3> lo, double size,
                               std::optional<std::uint64_t> layer = 0);

// Writes a package of `count` boxes on one layer "Katman" (origin 0).
void write_small_package(const std::filesystem::path& folder, int count);

// Rewrites objects.idx from objects.jsonl as it now stands (lines split after each line feed),
// so that tests can edit lines and keep the index consistent.
void rebuild_index(const std::filesystem::path& folder);

// Writes meshes.bin from raw records and a data area placed right after the table.
struct RawMeshRecord {
    std::uint32_t id, vertices, triangles;
    std::uint64_t data_offset;  // absolute
};
void write_mesh_file(const std::filesystem::path& folder, const std::vector<RawMeshRecord>& records,
                     const std::string& data_after_table);

}  // namespace kv::model::test
