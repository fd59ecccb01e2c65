/*
 * Turns nlohmann ordered_json records into Header and ManifestObject values, throwing
 * JsonReadError with a message that names the field and the type or value it expected. Record
 * wraps one JSON object and looks keys up in three ways: required throws when the key is absent,
 * optional hides null, and present passes null through so that the converter refuses it. The as_*
 * converters each check the kind and range of one value and throw on the first mismatch, so the
 * order of the reads decides which error is reported. object_from_json is the reader whose results
 * the fast reader in record_fast.cpp must match.
 */
#include "record_fields.h"

#include <limits>
#include <string_view>

#include "record_json.h"

namespace kv::model::detail {

namespace {

using Json = nlohmann::ordered_json;

// Any kind not listed, signed and unsigned numbers among them, is named "integer" in messages.
std::string type_name(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::number_float: return "floating point";
    default: return "integer";
    }
}

// For example, a string under render_id gives "invalid type: string for field `render_id`,
// expected u32".
[[noreturn]] void fail_type(std::string_view key, const Json& v, std::string_view expected) {
    throw JsonReadError("invalid type: " + type_name(v) + " for field `" + std::string(key) + "`, expected " +
                        std::string(expected));
}

// One JSON object read as a record: required, optional and defaulted keys.
class Record {
public:
    // Only a reference is kept, so the JSON must outlive the Record; `what` names the expected
    // struct when the value is not an object.
    Record(const Json& json, std::string_view what) : json_(json) {
        if (!json.is_object()) {
            throw JsonReadError("invalid type: " + type_name(json) + ", expected " + std::string(what));
        }
    }

    // Present and not null.
    const Json* optional(std::string_view key) const {
        const auto it = json_.find(key);
        if (it == json_.end() || it->is_null()) return nullptr;
        return &*it;
    }
    // Unlike optional, a null value is returned, so the caller's converter throws a type error for
    // it instead of treating it as absent.
    const Json* present(std::string_view key) const {
        const auto it = json_.find(key);
        return it == json_.end() ? nullptr : &*it;
    }
    // A null value is returned as is, so the converter reports a type error rather than a missing
    // field.
    const Json& required(std::string_view key) const {
        const auto it = json_.find(key);
        if (it == json_.end()) throw JsonReadError("missing field `" + std::string(key) + "`");
        return *it;
    }

private:
    const Json& json_;
};

// A non-negative integer read by nlohmann is unsigned; a signed integer here is negative or "-0".
// For example, 300 with max 255 and type "u8" gives "invalid value: integer `300` for field `…`,
// expected u8", and a float gives a type error.
std::uint64_t as_unsigned(std::string_view key, const Json& v, std::uint64_t max, std::string_view type) {
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n > max) {
            throw JsonReadError("invalid value: integer `" + std::to_string(n) + "` for field `" +
                                std::string(key) + "`, expected " + std::string(type));
        }
        return n;
    }
    if (v.is_number_integer()) {
        // "-0" reads as a signed zero integer; it is the value 0.
        if (v.get<std::int64_t>() == 0) return 0;
        throw JsonReadError("invalid value: integer `" + std::to_string(v.get<std::int64_t>()) +
                            "` for field `" + std::string(key) + "`, expected " + std::string(type));
    }
    // fail_type never returns, so the function needs no return after it.
    fail_type(key, v, type);
}

std::uint32_t as_u32(std::string_view key, const Json& v) {
    // The cast keeps the value, because as_unsigned has already refused anything above the u32
    // maximum.
    return static_cast<std::uint32_t>(as_unsigned(key, v, std::numeric_limits<std::uint32_t>::max(), "u32"));
}
std::uint64_t as_u64(std::string_view key, const Json& v) {
    return as_unsigned(key, v, std::numeric_limits<std::uint64_t>::max(), "u64");
}
double as_number(std::string_view key, const Json& v) {
    // Integers are accepted too and converted to double.
    if (!v.is_number()) fail_type(key, v, "f64");
    return v.get<double>();
}
bool as_bool(std::string_view key, const Json& v) {
    if (!v.is_boolean()) fail_type(key, v, "a boolean");
    return v.get<bool>();
}
std::string as_string(std::string_view key, const Json& v) {
    if (!v.is_string()) fail_type(key, v, "a string");
    return v.get<std::string>();
}
Uuid as_uuid(std::string_view key, const Json& v) {
    if (!v.is_string()) fail_type(key, v, "a UUID string");
    const auto& text = v.get_ref<const std::string&>();
    const auto id = parse_uuid(text);
    if (!id) throw JsonReadError("invalid UUID `" + text + "` for field `" + std::string(key) + "`");
    return *id;
}
// The length is checked before the elements, so [1, 2] gives "invalid length 2" and no element
// errors; element errors carry the array's own key.
std::array<double, 3> as_vec3(std::string_view key, const Json& v) {
    if (!v.is_array()) fail_type(key, v, "an array of 3 numbers");
    if (v.size() != 3) {
        throw JsonReadError("invalid length " + std::to_string(v.size()) + " for field `" + std::string(key) +
                            "`, expected an array of 3 numbers");
    }
    return {as_number(key, v[0]), as_number(key, v[1]), as_number(key, v[2])};
}
std::array<std::uint8_t, 4> as_color(std::string_view key, const Json& v) {
    if (!v.is_array()) fail_type(key, v, "an array of 4 integers");
    if (v.size() != 4) {
        throw JsonReadError("invalid length " + std::to_string(v.size()) + " for field `" + std::string(key) +
                            "`, expected an array of 4 integers");
    }
    std::array<std::uint8_t, 4> c{};
    // Every element is range-checked against 255, and any error names the colour field.
    for (std::size_t i = 0; i < 4; ++i) c[i] = static_cast<std::uint8_t>(as_unsigned(key, v[i], 255, "u8"));
    return c;
}
// key is unused, but the signature matches what opt passes to read; errors name "min" or "max"
// instead.
Bounds as_bounds(std::string_view key, const Json& v) {
    (void)key;
    Record r(v, "struct Bounds");
    return Bounds{as_vec3("min", r.required("min")), as_vec3("max", r.required("max"))};
}

constexpr std::array<std::string_view, 8> kGeometryNames = {"other", "mesh",    "brep",  "extrusion",
                                                            "subd",  "surface", "curve", "point"};
constexpr std::array<std::string_view, 5> kMeshSourceNames = {"object", "cached_render", "cached_other",
                                                              "subd_control_net", "tessellated"};

// The index found is cast to the enum by callers, so the order of `names` must follow the enum. An
// unknown text such as "foo" under geometry lists every accepted name: "expected one of `other`,
// `mesh`, …".
template <std::size_t N>
std::size_t as_variant(std::string_view key, const Json& v, const std::array<std::string_view, N>& names) {
    const std::string text = as_string(key, v);
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) return i;
    }
    std::string expected;
    for (std::size_t i = 0; i < N; ++i) {
        expected += (i == 0 ? "`" : ", `") + std::string(names[i]) + "`";
    }
    throw JsonReadError("unknown variant `" + text + "` for field `" + std::string(key) + "`, expected one of " +
                        expected);
}

// An absent or null key gives nullopt; any other value must pass `read`, which throws otherwise.
template <typename T, typename F>
std::optional<T> opt(const Record& r, std::string_view key, F&& read) {
    const Json* v = r.optional(key);
    if (!v) return std::nullopt;
    return read(key, *v);
}

// source, complete, vertex_count and triangle_count are required. deflection_mm may be null, while
// coarsened uses present, so a null there is a type error.
ManifestMesh mesh_from_json(const Json& json) {
    Record r(json, "struct ManifestMesh");
    ManifestMesh mesh;
    mesh.source = static_cast<MeshSource>(as_variant("source", r.required("source"), kMeshSourceNames));
    mesh.complete = as_bool("complete", r.required("complete"));
    mesh.vertex_count = as_u32("vertex_count", r.required("vertex_count"));
    mesh.triangle_count = as_u32("triangle_count", r.required("triangle_count"));
    mesh.deflection_mm = opt<double>(r, "deflection_mm", as_number);
    if (const Json* v = r.present("coarsened")) mesh.coarsened = as_bool("coarsened", *v);
    return mesh;
}

// parent is nullopt when it is absent or null; id, name, color and visible are required.
ManifestLayer layer_from_json(const Json& json) {
    Record r(json, "struct ManifestLayer");
    ManifestLayer layer;
    layer.id = as_uuid("id", r.required("id"));
    layer.parent = opt<std::uint64_t>(r, "parent", as_u64);
    layer.name = as_string("name", r.required("name"));
    layer.color = as_color("color", r.required("color"));
    layer.visible = as_bool("visible", r.required("visible"));
    return layer;
}

}  // namespace

// The names are string literals, so data() ends in a null byte and can be used as a C string; the
// enum value is the index.
const char* geometry_kind_name_impl(GeometryKind kind) { return kGeometryNames[static_cast<std::size_t>(kind)].data(); }
const char* mesh_source_name_impl(MeshSource source) { return kMeshSourceNames[static_cast<std::size_t>(source)].data(); }

// The fields are read in this order, so the first bad one in this order is the one reported.
// source and summary must be nested objects.
Header header_from_json(const Json& json) {
    Record r(json, "struct Header");
    Header h;
    h.format = as_u32("format", r.required("format"));
    h.model_id = as_uuid("model_id", r.required("model_id"));
    {
        Record s(r.required("source"), "struct ManifestSource");
        h.source.format = as_string("format", s.required("format"));
        h.source.file_name = as_string("file_name", s.required("file_name"));
        h.source.archive_version = as_u32("archive_version", s.required("archive_version"));
        h.source.sha256 = opt<std::string>(s, "sha256", as_string);
        h.source.meters_per_unit = as_number("meters_per_unit", s.required("meters_per_unit"));
        h.source.absolute_tolerance_mm = as_number("absolute_tolerance_mm", s.required("absolute_tolerance_mm"));
    }
    h.origin_mm = as_vec3("origin_mm", r.required("origin_mm"));
    h.bounds_mm = opt<Bounds>(r, "bounds_mm", as_bounds);
    {
        // Each element must itself be a layer object, and the first bad layer stops the read.
        const Json& layers = r.required("layers");
        if (!layers.is_array()) fail_type("layers", layers, "a sequence of layers");
        h.layers.reserve(layers.size());
        for (const Json& l : layers) h.layers.push_back(layer_from_json(l));
    }
    h.object_count = as_u64("object_count", r.required("object_count"));
    {
        Record s(r.required("summary"), "struct Summary");
        Summary& m = h.summary;
        m.object_count = as_u32("object_count", s.required("object_count"));
        m.meshed_object_count = as_u32("meshed_object_count", s.required("meshed_object_count"));
        m.triangle_count = as_u64("triangle_count", s.required("triangle_count"));
        m.surfaces_without_mesh = as_u32("surfaces_without_mesh", s.required("surfaces_without_mesh"));
        m.incomplete_meshes = as_u32("incomplete_meshes", s.required("incomplete_meshes"));
        m.approximate_subd_meshes = as_u32("approximate_subd_meshes", s.required("approximate_subd_meshes"));
        m.unresolved_instances = as_u32("unresolved_instances", s.required("unresolved_instances"));
        m.tessellated_object_count = as_u32("tessellated_object_count", s.required("tessellated_object_count"));
        m.tessellation_failed_faces = as_u32("tessellation_failed_faces", s.required("tessellation_failed_faces"));
        // These two counts may be absent and keep Summary's defaults, but a present null is
        // refused.
        if (const Json* v = s.present("coarsened_meshes")) m.coarsened_meshes = as_u32("coarsened_meshes", *v);
        if (const Json* v = s.present("synthetic_source_ids")) {
            m.synthetic_source_ids = as_u32("synthetic_source_ids", *v);
        }
    }
    return h;
}

// render_id, object_id, source_id, name, color, visible, geometry and user_strings are required. A
// null mesh, bounds_mm or extent_mm leaves the field empty.
ManifestObject object_from_json(const Json& json) {
    Record r(json, "struct ManifestObject");
    ManifestObject o;
    o.render_id = as_u32("render_id", r.required("render_id"));
    o.object_id = as_uuid("object_id", r.required("object_id"));
    o.source_id = as_uuid("source_id", r.required("source_id"));
    o.instance_path = opt<std::string>(r, "instance_path", as_string);
    o.name = as_string("name", r.required("name"));
    o.instance_name = opt<std::string>(r, "instance_name", as_string);
    o.layer = opt<std::uint64_t>(r, "layer", as_u64);
    o.color = as_color("color", r.required("color"));
    o.visible = as_bool("visible", r.required("visible"));
    o.geometry = static_cast<GeometryKind>(as_variant("geometry", r.required("geometry"), kGeometryNames));
    if (const Json* v = r.optional("mesh")) o.mesh = mesh_from_json(*v);
    o.bounds_mm = opt<Bounds>(r, "bounds_mm", as_bounds);
    o.extent_mm = opt<std::array<double, 3>>(r, "extent_mm", as_vec3);
    const Json& strings = r.required("user_strings");
    if (!strings.is_object()) fail_type("user_strings", strings, "a map of strings");
    // The pairs keep the document's order, because ordered_json keeps insertion order. Each value
    // must be a string, and an error names the user key itself.
    o.user_strings.reserve(strings.size());
    for (auto it = strings.begin(); it != strings.end(); ++it) {
        o.user_strings.emplace_back(it.key(), as_string(it.key(), it.value()));
    }
    return o;
}

}  // namespace kv::model::detail

namespace kv::model {
// Public entry points that forward to the detail lookups, which share the name tables with the
// readers.
const char* geometry_kind_name(GeometryKind kind) { return detail::geometry_kind_name_impl(kind); }
const char* mesh_source_name(MeshSource source) { return detail::mesh_source_name_impl(source); }
}  // namespace kv::model
