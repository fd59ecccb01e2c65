/*
 * Streams generated objects into a package folder. add writes each object's JSON line to
 * objects.jsonl at once and its mesh block to a side file, meshes.bin.part, keeping offsets,
 * bounds and mesh records in memory. finish must follow the last add: it writes manifest.json and
 * objects.idx from that state, then builds meshes.bin by placing the record table in front of the
 * copied blocks. The table goes first because its size is known only at the end. Identifiers come
 * from a seeded generator that each id draw advances, so the same seed and the same sequence of
 * calls give the same ids.
 */
#include "shipgen/package_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace kv::shipgen {

namespace {

using Json = nlohmann::ordered_json;

// Appends the raw bytes of value, so each binary field takes exactly sizeof(T) bytes.
template <typename T>
void put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // little-endian host
    out.append(bytes, sizeof(T));
}

void write_file(const std::filesystem::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

Json color_json(const std::array<std::uint8_t, 4>& c) { return Json::array({c[0], c[1], c[2], c[3]}); }

}  // namespace

// Adds a fixed odd increment to the state, then mixes the sum with xor-shifts and multiplications.
// The caller's state advances, so one seed always yields the same sequence.
std::uint64_t next_random(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

PackageWriter::PackageWriter(const std::filesystem::path& folder, PackageInfo info)
    : folder_(folder), info_(std::move(info)), rng_(info_.seed) {
    std::filesystem::create_directories(folder_);
    // When no model id is given, this draw comes first and shifts every later id. So giving a
    // model id changes all object ids for the same seed.
    model_id_ = info_.model_id ? *info_.model_id : next_id();
    lines_.open(folder_ / "objects.jsonl", std::ios::binary | std::ios::trunc);
    // Mesh blocks go to a side file because meshes.bin must begin with a record table whose length
    // depends on how many meshed objects follow.
    mesh_data_.open(folder_ / "meshes.bin.part", std::ios::binary | std::ios::trunc);
    if (!lines_ || !mesh_data_) throw std::runtime_error("cannot write package in " + folder_.string());
}

PackageWriter::~PackageWriter() {
    // A writer dropped before finish leaves no temporary mesh file behind.
    if (!finished_) {
        std::error_code ignored;
        std::filesystem::remove(folder_ / "meshes.bin.part", ignored);
    }
}

Uuid PackageWriter::next_id() {
    Uuid id;
    const std::uint64_t a = next_random(rng_);
    const std::uint64_t b = next_random(rng_);
    // Both draws are copied in host byte order; only the version and variant bits are forced
    // afterwards.
    std::memcpy(id.bytes.data(), &a, 8);
    std::memcpy(id.bytes.data() + 8, &b, 8);
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0f) | 0x40);  // version 4
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    return id;
}

const WrittenObject& PackageWriter::add(const ObjectSpec& spec) {
    if (finished_) throw std::logic_error("PackageWriter::add after finish");
    WrittenObject w;
    // Each object also uses an extra id draw for source_id below, even when spec.id is given.
    w.id = spec.id ? *spec.id : next_id();
    w.name = spec.name;
    w.layer = spec.layer;
    // Render ids are 1-based positions in write order.
    w.render_id = static_cast<std::uint32_t>(written_.size() + 1);
    w.visible = spec.visible;
    w.has_mesh = spec.has_mesh;

    Json line;
    line["render_id"] = w.render_id;
    line["object_id"] = w.id.to_string();
    line["source_id"] = next_id().to_string();
    if (spec.instance_path) line["instance_path"] = *spec.instance_path;
    line["name"] = spec.name;
    if (spec.instance_name) line["instance_name"] = *spec.instance_name;
    if (spec.layer) line["layer"] = *spec.layer;
    line["color"] = color_json(spec.color);
    line["visible"] = spec.visible;
    line["geometry"] = spec.geometry;

    if (spec.has_mesh) {
        // Both counts round down: a trailing incomplete triple of coordinates or indices is
        // ignored.
        const std::size_t vertices = spec.positions_mm.size() / 3;
        const std::size_t triangles = spec.indices.size() / 3;
        w.triangle_count = static_cast<std::uint32_t>(triangles);
        std::string block;
        block.reserve(12 * (vertices + triangles));
        std::array<double, 3> lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::infinity()};
        std::array<double, 3> hi{-lo[0], -lo[1], -lo[2]};
        for (std::size_t i = 0; i < vertices * 3; ++i) {
            const std::size_t axis = i % 3;
            // Example: with origin x 28000 mm, a vertex at 28350 mm is stored as 0.35f metres.
            const auto metres = static_cast<float>((spec.positions_mm[i] - info_.origin_mm[axis]) / 1000.0);
            put(block, metres);
            // The box is taken from the value exactly as a reader rebuilds it.
            const double back = static_cast<double>(metres) * 1000.0 + info_.origin_mm[axis];
            lo[axis] = std::min(lo[axis], back);
            hi[axis] = std::max(hi[axis], back);
        }
        for (const std::uint32_t index : spec.indices) put(block, index);
        // With no vertices, the infinite box is not copied, so min_mm and max_mm keep the values w
        // was built with.
        if (vertices > 0) {
            w.min_mm = lo;
            w.max_mm = hi;
        }
        // data_offset counts from the first block; finish adds the table size to make it absolute.
        records_.push_back(Record{w.render_id, static_cast<std::uint32_t>(vertices), w.triangle_count, spec.color,
                                  spec.visible, mesh_data_size_});
        mesh_data_.write(block.data(), static_cast<std::streamsize>(block.size()));
        mesh_data_size_ += block.size();
        triangles_ += triangles;
        ++meshed_;

        Json mesh;
        mesh["source"] = spec.mesh_source;
        mesh["complete"] = spec.mesh_complete;
        mesh["vertex_count"] = vertices;
        mesh["triangle_count"] = triangles;
        mesh["deflection_mm"] = 0.5;
        line["mesh"] = std::move(mesh);
        if (spec.write_bounds && vertices > 0) {
            line["bounds_mm"] = Json{{"min", Json::array({lo[0], lo[1], lo[2]})},
                                     {"max", Json::array({hi[0], hi[1], hi[2]})}};
            line["extent_mm"] = Json::array({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        }
    }
    Json strings = Json::object();
    // A repeated key overwrites the earlier value but keeps the earlier position, since
    // ordered_json keeps first-insertion order.
    for (const auto& [key, value] : spec.user_strings) strings[key] = value;
    line["user_strings"] = std::move(strings);

    // Each line is compact JSON plus a newline. The stream is binary, so the offsets count exactly
    // these bytes.
    const std::string text = line.dump() + "\n";
    lines_.write(text.data(), static_cast<std::streamsize>(text.size()));
    // line_offsets_ holds each line's starting byte. line_offset_ ends up as the file size, which
    // is written as the index end offset.
    line_offsets_.push_back(line_offset_);
    line_offset_ += text.size();
    written_.push_back(std::move(w));
    // The reference points into written_ and may dangle after the next add, because push_back can
    // reallocate.
    return written_.back();
}

void PackageWriter::finish() {
    // Repeated calls do nothing. The flag is set first, so any add afterwards throws.
    if (finished_) return;
    finished_ = true;
    // Closing flushes buffered output, so write errors show in the stream state checked next.
    lines_.close();
    mesh_data_.close();
    if (!lines_ || !mesh_data_) throw std::runtime_error("cannot write package in " + folder_.string());
    const std::uint64_t n = written_.size();

    // manifest.json
    Json manifest;
    manifest["format"] = 2;
    manifest["model_id"] = model_id_.to_string();
    manifest["source"] = Json{{"format", "3dm"},
                              {"file_name", info_.source_file_name},
                              {"archive_version", 70},
                              {"meters_per_unit", 0.001},
                              {"absolute_tolerance_mm", 0.01}};
    manifest["origin_mm"] = Json::array({info_.origin_mm[0], info_.origin_mm[1], info_.origin_mm[2]});
    {
        // The manifest box is the union of the meshed objects' boxes. The flag any marks the first
        // one, so the zero initial values never enter the min or max.
        std::array<double, 3> lo{}, hi{};
        bool any = false;
        for (const WrittenObject& w : written_) {
            if (!w.has_mesh) continue;
            for (int a = 0; a < 3; ++a) {
                lo[a] = any ? std::min(lo[a], w.min_mm[a]) : w.min_mm[a];
                hi[a] = any ? std::max(hi[a], w.max_mm[a]) : w.max_mm[a];
            }
            any = true;
        }
        if (any) {
            manifest["bounds_mm"] = Json{{"min", Json::array({lo[0], lo[1], lo[2]})},
                                         {"max", Json::array({hi[0], hi[1], hi[2]})}};
        }
    }
    Json layers = Json::array();
    for (const LayerSpec& l : info_.layers) {
        Json layer;
        // Layer ids are drawn after all objects, so they depend on how many objects were added.
        layer["id"] = next_id().to_string();
        if (l.parent) layer["parent"] = *l.parent;
        layer["name"] = l.name;
        layer["color"] = color_json(l.color);
        layer["visible"] = l.visible;
        layers.push_back(std::move(layer));
    }
    manifest["layers"] = std::move(layers);
    manifest["object_count"] = n;
    manifest["summary"] = Json{{"object_count", n},
                               {"meshed_object_count", meshed_},
                               {"triangle_count", triangles_},
                               {"surfaces_without_mesh", 0},
                               {"incomplete_meshes", 0},
                               {"approximate_subd_meshes", 0},
                               {"unresolved_instances", 0},
                               {"tessellated_object_count", 0},
                               {"tessellation_failed_faces", 0},
                               {"coarsened_meshes", 0},
                               {"synthetic_source_ids", 0}};
    write_file(folder_ / "manifest.json", manifest.dump(2));

    // objects.idx: header, records, end offset, objects sorted by id.
    std::string idx;
    // The header is 16 bytes (magic, version 1, count, reserved zero). Then come n records of 32
    // bytes, an 8-byte end offset and n 4-byte order entries: 24 + 36n bytes.
    idx.reserve(24 + 36 * n);
    idx.append("KVOI");
    put<std::uint32_t>(idx, 1);
    put<std::uint32_t>(idx, static_cast<std::uint32_t>(n));
    put<std::uint32_t>(idx, 0);
    for (std::uint64_t i = 0; i < n; ++i) {
        const WrittenObject& w = written_[i];
        put<std::uint64_t>(idx, line_offsets_[i]);
        // Layer -1 marks an object without a layer. Flags bit 0 means visible; bit 1 means the
        // object has a mesh.
        put<std::int32_t>(idx, w.layer ? static_cast<std::int32_t>(*w.layer) : -1);
        put<std::uint32_t>(idx, (w.visible ? 1u : 0u) | (w.has_mesh ? 2u : 0u));
        idx.append(reinterpret_cast<const char*>(w.id.bytes.data()), 16);
    }
    put<std::uint64_t>(idx, line_offset_);
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    // stable_sort keeps write order among equal ids, so the order table is deterministic.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return written_[a].id < written_[b].id; });
    for (const std::uint32_t i : order) put(idx, i);
    write_file(folder_ / "objects.idx", idx);

    // meshes.bin: header and record table, then the data blocks written so far.
    const std::uint64_t table_end = 16 + 32 * records_.size();
    std::string head;
    head.reserve(table_end);
    // Six letters, a NUL and a byte 1 make an eight-byte magic, followed by the record count and a
    // reserved zero.
    head.append("KVMESH");
    head.push_back('\0');
    head.push_back('\1');
    put<std::uint32_t>(head, static_cast<std::uint32_t>(records_.size()));
    put<std::uint32_t>(head, 0);
    for (const Record& r : records_) {
        put(head, r.id);
        put(head, r.vertices);
        put(head, r.triangles);
        head.append(reinterpret_cast<const char*>(r.color.data()), 4);
        head.push_back(r.visible ? '\1' : '\0');
        // Seven zero bytes pad the record to 32 bytes, ahead of its absolute data offset.
        head.append(7, '\0');
        put<std::uint64_t>(head, table_end + r.data_offset);
    }
    {
        std::ofstream out(folder_ / "meshes.bin", std::ios::binary | std::ios::trunc);
        out.write(head.data(), static_cast<std::streamsize>(head.size()));
        std::ifstream data(folder_ / "meshes.bin.part", std::ios::binary);
        std::vector<char> buffer(1 << 20);
        // The last read usually fills only part of the buffer and sets failbit. gcount still
        // reports those bytes, so they are written before the loop ends.
        while (data) {
            data.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            out.write(buffer.data(), data.gcount());
        }
        if (!out) throw std::runtime_error("cannot write " + (folder_ / "meshes.bin").string());
    }
    // The side file is removed only after meshes.bin has been written and checked.
    std::filesystem::remove(folder_ / "meshes.bin.part");
}

}  // namespace kv::shipgen
