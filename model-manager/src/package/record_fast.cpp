#include "record_fast.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace kv::model::detail {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The first and the last sizeof(Word) bytes of two texts of n bytes, sizeof(Word) <= n, compared
// at once; together they cover every byte when n <= 2 * sizeof(Word).
template <class Word>
bool same_ends(const char* x, const char* y, std::size_t n) {
    Word x0, y0, x1, y1;
    std::memcpy(&x0, x, sizeof(Word));
    std::memcpy(&y0, y, sizeof(Word));
    std::memcpy(&x1, x + n - sizeof(Word), sizeof(Word));
    std::memcpy(&y1, y + n - sizeof(Word), sizeof(Word));
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
}

// Equality of two texts; keys and names are short, and comparing them as two overlapping words from
// each end is cheaper than a library call.
bool same_text(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    if (n > 16) return std::memcmp(x, y, n) == 0;
    if (n >= 8) return same_ends<std::uint64_t>(x, y, n);
    if (n >= 4) return same_ends<std::uint32_t>(x, y, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (x[i] != y[i]) return false;
    }
    return true;
}

// Every reader below gives false for a value that the nlohmann reader would refuse or read in
// another way; the line is then read again by it.

bool read_unsigned(element v, std::uint64_t max, std::uint64_t& out) {
    switch (v.type()) {
    case element_type::UINT64: out = v.get_uint64().value_unsafe(); break;
    case element_type::INT64: {
        // Positive integers come as INT64; "-0" is 0, as the nlohmann reader takes it.
        const std::int64_t n = v.get_int64().value_unsafe();
        if (n < 0) return false;
        out = static_cast<std::uint64_t>(n);
        break;
    }
    default: return false;
    }
    return out <= max;
}

bool read_u32(element v, std::uint32_t& out) {
    std::uint64_t n = 0;
    if (!read_unsigned(v, std::numeric_limits<std::uint32_t>::max(), n)) return false;
    out = static_cast<std::uint32_t>(n);
    return true;
}

bool read_number(element v, double& out) {
    switch (v.type()) {
    case element_type::UINT64: out = static_cast<double>(v.get_uint64().value_unsafe()); return true;
    case element_type::INT64: out = static_cast<double>(v.get_int64().value_unsafe()); return true;
    case element_type::DOUBLE: out = v.get_double().value_unsafe(); return true;
    default: return false;
    }
}

bool read_string(element v, std::string_view& out) {
    if (v.type() != element_type::STRING) return false;
    out = v.get_string().value_unsafe();
    return true;
}

bool read_string(element v, std::string& out) {
    std::string_view text;
    if (!read_string(v, text)) return false;
    out.assign(text);
    return true;
}

bool read_optional_string(element v, std::optional<std::string>& out) {
    if (v.is_null()) return true;
    return read_string(v, out.emplace());
}

bool read_uuid(element v, Uuid& out) {
    std::string_view text;
    if (!read_string(v, text)) return false;
    const auto id = parse_uuid(text);
    if (!id) return false;
    out = *id;
    return true;
}

bool read_bool(element v, bool& out) {
    if (v.type() != element_type::BOOL) return false;
    out = v.get_bool().value_unsafe();
    return true;
}

bool read_vec3(element v, std::array<double, 3>& out) {
    if (v.type() != element_type::ARRAY) return false;
    const simdjson::dom::array items = v.get_array().value_unsafe();
    std::size_t i = 0;
    for (const element item : items) {
        if (i == 3 || !read_number(item, out[i])) return false;
        ++i;
    }
    return i == 3;
}

bool read_color(element v, std::array<std::uint8_t, 4>& out) {
    if (v.type() != element_type::ARRAY) return false;
    const simdjson::dom::array items = v.get_array().value_unsafe();
    std::size_t i = 0;
    for (const element item : items) {
        std::uint64_t n = 0;
        if (i == 4 || !read_unsigned(item, 255, n)) return false;
        out[i++] = static_cast<std::uint8_t>(n);
    }
    return i == 4;
}

template <std::size_t N>
bool read_name(element v, const std::array<std::string_view, N>& names, std::size_t& out) {
    std::string_view text;
    if (!read_string(v, text)) return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (same_text(names[i], text)) {
            out = i;
            return true;
        }
    }
    return false;
}

constexpr std::array<std::string_view, 8> kGeometryNames = {"other", "mesh",    "brep",  "extrusion",
                                                            "subd",  "surface", "curve", "point"};
constexpr std::array<std::string_view, 5> kMeshSourceNames = {"object", "cached_render", "cached_other",
                                                              "subd_control_net", "tessellated"};

// The index of `key` in `keys`, or -1 for a key the record does not know. Writers give the keys of a
// record in one order, so the search starts after the key found last (`last`, -1 at the start of a
// record) and goes round once.
template <std::size_t N>
int key_index(std::string_view key, const std::array<std::string_view, N>& keys, int& last) {
    std::size_t i = static_cast<std::size_t>(last + 1);
    for (std::size_t tried = 0; tried < N; ++tried, ++i) {
        if (i == N) i = 0;
        if (same_text(keys[i], key)) {
            last = static_cast<int>(i);
            return last;
        }
    }
    return -1;
}

// Notes key `k` as seen; false when it was seen before (a repeated known key is an error).
bool first_sight(std::uint32_t& seen, int k) {
    const std::uint32_t bit = std::uint32_t{1} << k;
    if (seen & bit) return false;
    seen |= bit;
    return true;
}

// Reads the members of the object `v` whose keys `keys` knows, each through read(k, value) with k its
// index in `keys`; other members are passed over. The keys found, one bit each; none when `v` is not an
// object, a known key comes twice or `read` gives false.
template <std::size_t N, class Read>
std::optional<std::uint32_t> read_known_members(element v, const std::array<std::string_view, N>& keys,
                                                Read&& read) {
    if (v.type() != element_type::OBJECT) return std::nullopt;
    std::uint32_t seen = 0;
    int last = -1;
    const simdjson::dom::object fields = v.get_object().value_unsafe();
    for (const auto field : fields) {
        const int k = key_index(field.key, keys, last);
        if (k < 0) continue;
        if (!first_sight(seen, k) || !read(k, field.value)) return std::nullopt;
    }
    return seen;
}

bool read_bounds(element v, Bounds& out) {
    static constexpr std::array<std::string_view, 2> kKeys = {"min", "max"};
    const auto seen = read_known_members(
        v, kKeys, [&out](int k, element value) { return read_vec3(value, k == 0 ? out.min : out.max); });
    return seen == 3u;
}

bool read_optional_bounds(element v, std::optional<Bounds>& out) {
    if (v.is_null()) return true;
    return read_bounds(v, out.emplace());
}

bool read_mesh(element v, std::optional<ManifestMesh>& out) {
    if (v.is_null()) return true;
    if (v.type() != element_type::OBJECT) return false;
    static constexpr std::array<std::string_view, 6> kKeys = {"source",         "complete",      "vertex_count",
                                                              "triangle_count", "deflection_mm", "coarsened"};
    ManifestMesh& mesh = out.emplace();
    const auto seen = read_known_members(v, kKeys, [&mesh](int k, element value) {
        bool ok = false;
        switch (k) {
        case 0: {
            std::size_t source = 0;
            ok = read_name(value, kMeshSourceNames, source);
            mesh.source = static_cast<MeshSource>(source);
            break;
        }
        case 1: ok = read_bool(value, mesh.complete); break;
        case 2: ok = read_u32(value, mesh.vertex_count); break;
        case 3: ok = read_u32(value, mesh.triangle_count); break;
        case 4:
            ok = value.is_null() || read_number(value, mesh.deflection_mm.emplace());
            break;
        case 5: ok = read_bool(value, mesh.coarsened); break;  // present means a boolean, null included
        }
        return ok;
    });
    // source, complete, vertex_count and triangle_count are required.
    return seen && (*seen & 0xFu) == 0xFu;
}

bool read_user_strings(element v, UserStrings keep, std::vector<std::pair<std::string, std::string>>& out) {
    if (v.type() != element_type::OBJECT) return false;
    const simdjson::dom::object strings = v.get_object().value_unsafe();
    if (keep == UserStrings::CheckOnly) {
        // Only the values' type is checked: a repeated key is valid, it merely replaces a value.
        std::string_view text;
        for (const auto field : strings) {
            if (!read_string(field.value, text)) return false;
        }
        return true;
    }
    out.reserve(strings.size());
    for (const auto field : strings) {
        std::string_view text;
        if (!read_string(field.value, text)) return false;
        // A repeated key keeps its first place with the later value; that rare case is left to the
        // nlohmann reader.
        for (const auto& [key, value] : out) {
            if (same_text(key, field.key)) return false;
        }
        out.emplace_back(field.key, text);
    }
    return true;
}

enum ObjectKey {
    kRenderId, kObjectId, kSourceId, kInstancePath, kName, kInstanceName, kLayer,
    kColor, kVisible, kGeometry, kMesh, kBoundsMm, kExtentMm, kUserStrings, kObjectKeyCount
};
constexpr std::array<std::string_view, kObjectKeyCount> kObjectKeys = {
    "render_id", "object_id", "source_id", "instance_path", "name",      "instance_name", "layer",
    "color",     "visible",   "geometry",  "mesh",          "bounds_mm", "extent_mm",     "user_strings"};
constexpr std::uint32_t kRequiredObjectKeys = (1u << kRenderId) | (1u << kObjectId) | (1u << kSourceId) |
                                              (1u << kName) | (1u << kColor) | (1u << kVisible) |
                                              (1u << kGeometry) | (1u << kUserStrings);

bool read_object(element v, UserStrings user_strings, ManifestObject& o) {
    const auto seen = read_known_members(v, kObjectKeys, [&o, user_strings](int k, element value) {
        bool ok = false;
        switch (static_cast<ObjectKey>(k)) {
        case kRenderId: ok = read_u32(value, o.render_id); break;
        case kObjectId: ok = read_uuid(value, o.object_id); break;
        case kSourceId: ok = read_uuid(value, o.source_id); break;
        case kInstancePath: ok = read_optional_string(value, o.instance_path); break;
        case kName: ok = read_string(value, o.name); break;
        case kInstanceName: ok = read_optional_string(value, o.instance_name); break;
        case kLayer: {
            std::uint64_t layer = 0;
            ok = value.is_null() || read_unsigned(value, std::numeric_limits<std::uint64_t>::max(), layer);
            if (ok && !value.is_null()) o.layer = layer;
            break;
        }
        case kColor: ok = read_color(value, o.color); break;
        case kVisible: ok = read_bool(value, o.visible); break;
        case kGeometry: {
            std::size_t geometry = 0;
            ok = read_name(value, kGeometryNames, geometry);
            o.geometry = static_cast<GeometryKind>(geometry);
            break;
        }
        case kMesh: ok = read_mesh(value, o.mesh); break;
        case kBoundsMm: ok = read_optional_bounds(value, o.bounds_mm); break;
        case kExtentMm: ok = value.is_null() || read_vec3(value, o.extent_mm.emplace()); break;
        case kUserStrings: ok = read_user_strings(value, user_strings, o.user_strings); break;
        case kObjectKeyCount: break;
        }
        return ok;
    });
    return seen && (*seen & kRequiredObjectKeys) == kRequiredObjectKeys;
}

}  // namespace

bool object_from_fast(kv::json::FastParser& parser, std::string_view line, ManifestObject& out,
                      UserStrings user_strings) {
    // parse_record refuses a byte-order mark with its own text.
    if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) return false;
    element root;
    if (!parser.parse(line, &root)) return false;
    out = ManifestObject{};
    return read_object(root, user_strings, out);
}

}  // namespace kv::model::detail
