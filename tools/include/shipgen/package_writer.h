#pragma once
// Writes model package folders (manifest.json, objects.jsonl, objects.idx, meshes.bin) from objects
// given in model millimetres. Used by the ship generator and by tests that need packages with exact,
// hand-made geometry.
//
// Single thread. Errors (a folder that cannot be written) throw std::runtime_error.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model_manager/uuid.h"

namespace kv::shipgen {

using kv::model::Uuid;

struct LayerSpec {
    std::string name;
    std::optional<std::size_t> parent;  // index of an earlier layer
    std::array<std::uint8_t, 4> color{128, 128, 128, 255};
    bool visible = true;
};

struct ObjectSpec {
    std::string name;
    std::optional<std::string> instance_name;
    std::optional<std::string> instance_path;
    std::optional<std::uint64_t> layer;
    std::array<std::uint8_t, 4> color{160, 160, 160, 255};
    bool visible = true;
    std::string geometry = "brep";
    bool has_mesh = true;             // false: no "mesh" and no record in meshes.bin
    std::string mesh_source = "object";
    bool mesh_complete = true;
    std::vector<double> positions_mm;  // x, y, z per vertex, model millimetres
    std::vector<std::uint32_t> indices;
    bool write_bounds = true;          // "bounds_mm" from the mesh as it reads back
    std::vector<std::pair<std::string, std::string>> user_strings;
    std::optional<Uuid> id;            // default: drawn from the writer's seed
};

struct WrittenObject {
    Uuid id;
    std::string name;
    std::optional<std::uint64_t> layer;
    std::uint32_t render_id = 0;
    bool visible = true;
    bool has_mesh = false;
    std::uint32_t triangle_count = 0;
    // Box of the mesh exactly as a reader converts it back to millimetres (f32 metres relative to the
    // origin, widened, times 1000, plus the origin). All zero without a mesh.
    std::array<double, 3> min_mm{};
    std::array<double, 3> max_mm{};
};

struct PackageInfo {
    std::optional<Uuid> model_id;  // default: drawn from the seed
    std::string source_file_name = "model.3dm";
    std::array<double, 3> origin_mm{0.0, 0.0, 0.0};
    std::vector<LayerSpec> layers;
    std::uint64_t seed = 1;
};

class PackageWriter {
public:
    // Creates the folder (and parents) and starts the files.
    PackageWriter(const std::filesystem::path& folder, PackageInfo info);
    ~PackageWriter();
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    const WrittenObject& add(const ObjectSpec& object);
    // Writes manifest.json, objects.idx and meshes.bin. Call once.
    void finish();

    Uuid model_id() const { return model_id_; }
    const std::vector<WrittenObject>& objects() const { return written_; }
    std::uint64_t triangle_count() const { return triangles_; }
    Uuid next_id();  // a fresh id from the writer's seed

private:
    std::filesystem::path folder_;
    PackageInfo info_;
    Uuid model_id_;
    std::uint64_t rng_;
    std::ofstream lines_;
    std::ofstream mesh_data_;  // data blocks, appended to meshes.bin by finish()
    std::uint64_t line_offset_ = 0;
    std::uint64_t mesh_data_size_ = 0;
    std::uint64_t triangles_ = 0;
    std::uint32_t meshed_ = 0;
    std::vector<WrittenObject> written_;
    std::vector<std::uint64_t> line_offsets_;
    struct Record {
        std::uint32_t id, vertices, triangles;
        std::array<std::uint8_t, 4> color;
        bool visible;
        std::uint64_t data_offset;  // within the data blocks
    };
    std::vector<Record> records_;
    bool finished_ = false;
};

// splitmix64 step; the generator's only source of randomness.
std::uint64_t next_random(std::uint64_t& state);

}  // namespace kv::shipgen
