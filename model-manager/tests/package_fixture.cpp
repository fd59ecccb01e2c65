/*
 * Test helpers that build package folders on disk and run the clash program: a self-removing
 * temporary folder, whole-file byte I/O, box mesh specs and a small box package written through
 * shipgen::PackageWriter, plus writers that lay down objects.idx and meshes.bin byte by byte so
 * tests can edit or forge them. rebuild_index must run after any change to objects.jsonl, because
 * it recomputes every line offset from the file as it now stands.
 */
#include "package_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <numeric>
#include <stdexcept>

#include "model_manager/uuid.h"

namespace kv::model::test {

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kvmm-test-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in the string's own buffer, so afterwards pattern holds
    // the name of the folder it created.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::filesystem::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

shipgen::ObjectSpec box_object(const std::string& name, std::array<double, 3> lo, double size,
                               std::optional<std::uint64_t> layer) {
    shipgen::ObjectSpec spec;
    spec.name = name;
    spec.layer = layer;
    const double x0 = lo[0], y0 = lo[1], z0 = lo[2];
    // Corners 0 to 3 go round the z0 face starting at (x0,y0), and corners 4 to 7 repeat them at
    // z1. For example, lo {100, 0, 0} with size 50 spans x from 100 to 150.
    const double x1 = x0 + size, y1 = y0 + size, z1 = z0 + size;
    spec.positions_mm = {x0, y0, z0, x1, y0, z0, x1, y1, z0, x0, y1, z0,
                         x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1};
    spec.indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                    1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    return spec;
}

void write_small_package(const std::filesystem::path& folder, int count) {
    shipgen::PackageInfo info;
    info.layers = {{"Katman", std::nullopt, {1, 2, 3, 255}, true}};
    shipgen::PackageWriter writer(folder, info);
    for (int i = 0; i < count; ++i) {
        // Box i starts at x = 100·i with edge 50 on layer 0. With count 3 the boxes cover x 0–50,
        // 100–150 and 200–250, leaving 50 mm gaps between them.
        writer.add(box_object("Kutu " + std::to_string(i), {100.0 * i, 0, 0}, 50.0));
    }
    writer.finish();
}

namespace {
template <typename T>
void put(std::string& out, T v) {
    // The value's raw bytes are copied, so each put adds exactly sizeof(T) bytes in the machine's
    // own byte order.
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}
}  // namespace

void rebuild_index(const std::filesystem::path& folder) {
    const std::string text = read_bytes(folder / "objects.jsonl");
    struct Line {
        std::uint64_t offset;
        std::int32_t layer;
        std::uint32_t flags;
        Uuid id;
    };
    std::vector<Line> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const auto json = nlohmann::json::parse(text.substr(at, end - at));
        // The offset is the line's first byte in the file, and the layer stays -1 when the line
        // has no layer or a null one. The flags use bit 1 for a visible object and bit 2 for a
        // non-null mesh. Every line must carry visible and an object_id that parses.
        Line line{at, -1, 0, {}};
        if (json.contains("layer") && !json["layer"].is_null())
            line.layer = json["layer"].get<std::int32_t>();
        if (json["visible"].get<bool>()) line.flags |= 1;
        if (json.contains("mesh") && !json["mesh"].is_null()) line.flags |= 2;
        line.id = *parse_uuid(json["object_id"].get<std::string>());
        lines.push_back(line);
        at = end;
    }
    // The index starts with a 16-byte header (tag, 1, line count, 0). Each line then takes 32
    // bytes: offset 8, layer 4, flags 4 and id 16.
    std::string idx = "KVOI";
    put<std::uint32_t>(idx, 1);
    put<std::uint32_t>(idx, static_cast<std::uint32_t>(lines.size()));
    put<std::uint32_t>(idx, 0);
    for (const Line& l : lines) {
        put(idx, l.offset);
        put(idx, l.layer);
        put(idx, l.flags);
        idx.append(reinterpret_cast<const char*>(l.id.bytes.data()), 16);
    }
    // This is the byte length of objects.jsonl, which is also where its last line ends.
    put<std::uint64_t>(idx, text.size());
    std::vector<std::uint32_t> order(lines.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return lines[a].id < lines[b].id; });
    for (auto i : order) put(idx, i);
    write_bytes(folder / "objects.idx", idx);
}

void write_mesh_file(const std::filesystem::path& folder, const std::vector<RawMeshRecord>& records,
                     const std::string& data_after_table) {
    std::string out = std::string("KVMESH") + '\0' + '\1';
    put<std::uint32_t>(out, static_cast<std::uint32_t>(records.size()));
    put<std::uint32_t>(out, 0xdeadbeef);  // reserved bytes hold anything
    // After the 16-byte header each record takes 32 bytes, so the table ends at 16 + 32·n. With
    // two records, data_after_table starts at byte 80, and absolute data_offset values count from
    // the start of the file.
    for (const RawMeshRecord& r : records) {
        put(out, r.id);
        put(out, r.vertices);
        put(out, r.triangles);
        put<std::uint32_t>(out, 0xff00ff00);
        out.push_back('\xff');  // visible plus free bits
        out.append(7, '\x5a');
        put(out, r.data_offset);
    }
    write_bytes(folder / "meshes.bin", out + data_after_table);
}

std::string quoted(const std::string& text) {
    std::string word("'");  // appended piece by piece: g++ 12 warns falsely on "'" + text
    word += text;
    word += '\'';
    return word;
}

ProgramRun run_kvclash_program(const std::filesystem::path& work, const std::string& args) {
    const char* exe = std::getenv("KVCLASH_EXE");
    const auto out = work / "stdout.txt";
    const auto err = work / "stderr.txt";
    const std::string command =
        quoted(exe) + " " + args + " > " + quoted(out.string()) + " 2> " + quoted(err.string());
    // std::system runs the line through the shell. The shell parses args as shell words and
    // creates both output files in work.
    const int status = std::system(command.c_str());
    // A run ended by a signal has no exit status and reports -1. Both files are read only after
    // the command has returned.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_bytes(out), read_bytes(err)};
}

std::string long_layer_name(std::size_t layer, std::size_t length) {
    std::string name = "Katman ";  // (appended, not "text" + number: g++ 12 warns falsely on that)
    name += std::to_string(layer);
    name += ' ';
    // resize pads with 'x' or cuts the text. Layer 3 with length 12 gives "Katman 3 xxx", while a
    // length shorter than the prefix cuts the number off.
    name.resize(length, 'x');
    return name;
}

}  // namespace kv::model::test
