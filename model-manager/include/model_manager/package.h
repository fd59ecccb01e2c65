#pragma once
// A model package folder as the clash program reads it: manifest.json, objects.jsonl and objects.idx
// (the mesh file meshes.bin is opened by open_package, see kvclash/mesh_file.h).
//
// All lengths are millimetres. Ids are 16-byte UUIDs. A Package is a plain value owned by the caller
// and used on one thread; it is built whole or not at all.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model_manager/errors.h"
#include "model_manager/uuid.h"

namespace kv::model {

enum class GeometryKind : std::uint8_t { Other, Mesh, Brep, Extrusion, Subd, Surface, Curve, Point };
enum class MeshSource : std::uint8_t { Object, CachedRender, CachedOther, SubdControlNet, Tessellated };

// The names used in the files ("other", "mesh", … and "object", "cached_render", …).
const char* geometry_kind_name(GeometryKind kind);
const char* mesh_source_name(MeshSource source);

struct Bounds {
    std::array<double, 3> min{};
    std::array<double, 3> max{};
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct ManifestSource {
    std::string format;
    std::string file_name;
    std::uint32_t archive_version = 0;
    std::optional<std::string> sha256;
    double meters_per_unit = 0.0;
    double absolute_tolerance_mm = 0.0;
};

struct ManifestLayer {
    Uuid id;
    std::optional<std::uint64_t> parent;  // index into the layer table; absent for a root
    std::string name;
    std::array<std::uint8_t, 4> color{};  // red, green, blue, alpha
    bool visible = true;
};

struct Summary {
    std::uint32_t object_count = 0;
    std::uint32_t meshed_object_count = 0;
    std::uint64_t triangle_count = 0;
    std::uint32_t surfaces_without_mesh = 0;
    std::uint32_t incomplete_meshes = 0;
    std::uint32_t approximate_subd_meshes = 0;
    std::uint32_t unresolved_instances = 0;
    std::uint32_t tessellated_object_count = 0;
    std::uint32_t tessellation_failed_faces = 0;
    std::uint32_t coarsened_meshes = 0;
    std::uint32_t synthetic_source_ids = 0;
};

struct ManifestMesh {
    MeshSource source = MeshSource::Object;
    bool complete = true;
    std::uint32_t vertex_count = 0;
    std::uint32_t triangle_count = 0;
    std::optional<double> deflection_mm;
    bool coarsened = false;
    friend bool operator==(const ManifestMesh&, const ManifestMesh&) = default;
};

// One line of objects.jsonl. Values are held as read: layer indexes, bounds and mesh counts are not
// checked against anything here.
struct ManifestObject {
    std::uint32_t render_id = 0;
    Uuid object_id;
    Uuid source_id;
    std::optional<std::string> instance_path;
    std::string name;
    std::optional<std::string> instance_name;
    std::optional<std::uint64_t> layer;
    std::array<std::uint8_t, 4> color{};
    bool visible = true;
    GeometryKind geometry = GeometryKind::Other;
    std::optional<ManifestMesh> mesh;
    std::optional<Bounds> bounds_mm;
    std::optional<std::array<double, 3>> extent_mm;
    std::vector<std::pair<std::string, std::string>> user_strings;  // file order; a repeated key keeps the later value
    friend bool operator==(const ManifestObject&, const ManifestObject&) = default;
};

// The contents of manifest.json.
struct Header {
    std::uint32_t format = 0;
    Uuid model_id;
    ManifestSource source;
    std::array<double, 3> origin_mm{};
    std::optional<Bounds> bounds_mm;
    std::vector<ManifestLayer> layers;
    std::uint64_t object_count = 0;
    Summary summary;
};

class MeshFile;  // kvclash/mesh_file.h

struct Package {
    Header header;
    std::vector<ManifestObject> objects;  // line order of objects.jsonl
    // The open mesh file; null after read_package_manifest, set by open_package. Shared so that
    // Package stays a movable value without knowing the reader's type.
    std::shared_ptr<MeshFile> mesh_file;
};

// What the reader keeps of each record's "user_strings". They are checked either way; a reader that
// never shows them (the clash program) drops them, as they take about half of a record's memory.
enum class UserStrings : std::uint8_t { Keep, CheckOnly };

// Reads and checks manifest.json, objects.jsonl and objects.idx of `folder`. Throws PackageError
// (message without the folder; file() names the file, position() the object index for a bad line).
// Besides the format's own checks, a layer table whose parents form a cycle is corrupt
// ("manifest.json: layer {lowest index on a cycle} is its own ancestor"), and so is a record that nests
// deeper than 256 levels ("…: nesting deeper than 256 levels").
// With UserStrings::CheckOnly every object's user_strings list is empty.
Package read_package_manifest(const std::string& folder, UserStrings user_strings = UserStrings::Keep);

// Object id -> object index. Objects are entered in list order, so a repeated id maps to the later one.
std::unordered_map<Uuid, std::size_t, UuidHash> object_index_map(const std::vector<ManifestObject>& objects);

}  // namespace kv::model
