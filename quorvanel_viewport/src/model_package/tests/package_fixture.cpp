/*
 * Builds a model package's files in memory from a fixture description and writes them to a folder.
 * buildPackageFiles renders each object as one JSON line and records where each line starts. It
 * then lays out objects.idx from those offsets, the ids and the flags, and writes a manifest whose
 * counts match the objects. Ids come from fixtureUuid seeds, so the same fixture always gives the
 * same bytes.
 */
#include "package_fixture.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <stdexcept>

namespace qv::testing {
namespace {

// Throws when the file cannot be opened or when fewer bytes than given are written.
void writeFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

}  // namespace

// Writes the least significant byte first; `bytes` must already hold at + 4 bytes, since nothing
// grows it.
void putU32(std::string& bytes, size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void putU64(std::string& bytes, size_t at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Each 8-byte half comes from one mixed 64-bit state and is written least significant byte first;
// the result depends only on the seed.
Uuid fixtureUuid(std::uint64_t seed) {
    Uuid id{};
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 0x1234567ull;
    for (int half = 0; half < 2; ++half) {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        for (int i = 0; i < 8; ++i) {
            id[static_cast<size_t>(half * 8 + i)] = static_cast<std::uint8_t>(z >> (8 * i));
        }
    }
    return id;
}

// Lowercase hex with hyphens before bytes 4, 6, 8 and 10, giving 8-4-4-4-12 groups and 36
// characters.
std::string uuidText(const Uuid& id) {
    std::string text;
    char buffer[3];
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        std::snprintf(buffer, sizeof buffer, "%02x", id[i]);
        text += buffer;
    }
    return text;
}

PackageFiles buildPackageFiles(const FixturePackage& package) {
    PackageFiles files;
    const size_t count = package.objects.size();
    std::vector<std::uint64_t> offsets;
    offsets.reserve(count);
    int meshed = 0;
    for (size_t i = 0; i < count; ++i) {
        const FixtureObject& object = package.objects[i];
        // The seed offsets 1000000 and 2000000 used below keep source and layer seeds apart from
        // default object seeds while there are fewer than a million objects.
        const Uuid id = object.id.value_or(fixtureUuid(i));
        files.ids.push_back(id);
        nlohmann::ordered_json line;
        line["render_id"] = i + 1;
        line["object_id"] = uuidText(id);
        line["source_id"] = uuidText(fixtureUuid(i + 1000000));
        line["name"] = object.name;
        if (object.instanceName) {
            line["instance_name"] = *object.instanceName;
        }
        if (object.layer) {
            line["layer"] = *object.layer;
        }
        line["color"] = {160, 160, 160, 255};
        line["visible"] = object.visible;
        line["geometry"] = "brep";
        if (object.hasMesh) {
            ++meshed;
            line["mesh"] = {
                {"source", "object"}, {"complete", true}, {"vertex_count", 3}, {"triangle_count", 1}};
        }
        if (object.boundsMm) {
            const auto& b = *object.boundsMm;
            line["bounds_mm"] = {{"min", {b[0], b[1], b[2]}}, {"max", {b[3], b[4], b[5]}}};
        }
        nlohmann::ordered_json strings = nlohmann::ordered_json::object();
        for (const auto& [key, value] : object.userStrings) {
            strings[key] = value;
        }
        line["user_strings"] = strings;
        // The offset is taken before the line is appended, so it is the line's first byte, and the
        // line's '\n' falls inside [offset, next offset).
        offsets.push_back(files.objects.size());
        files.objects += line.dump();
        files.objects += '\n';
    }

    auto& manifest = files.manifest;
    manifest["format"] = 2;
    manifest["model_id"] = package.modelId;
    manifest["source"] = {{"format", "3dm"},
                          {"file_name", package.fileName},
                          {"archive_version", 7},
                          {"meters_per_unit", 0.001},
                          {"absolute_tolerance_mm", 0.01}};
    manifest["origin_mm"] = package.originMm;
    if (package.boundsMm) {
        const auto& b = *package.boundsMm;
        manifest["bounds_mm"] = {{"min", {b[0], b[1], b[2]}}, {"max", {b[3], b[4], b[5]}}};
    }
    nlohmann::ordered_json layers = nlohmann::ordered_json::array();
    for (size_t i = 0; i < package.layers.size(); ++i) {
        const FixtureLayer& layer = package.layers[i];
        nlohmann::ordered_json entry;
        entry["id"] = uuidText(fixtureUuid(i + 2000000));
        if (layer.parent) {
            entry["parent"] = *layer.parent;
        }
        entry["name"] = layer.name;
        entry["color"] = layer.color;
        entry["visible"] = layer.visible;
        layers.push_back(entry);
    }
    manifest["layers"] = layers;
    manifest["object_count"] = count;
    // triangle_count equals meshed because each mesh member declares one triangle.
    manifest["summary"] = {
        {"object_count", count},      {"meshed_object_count", meshed}, {"triangle_count", meshed},
        {"surfaces_without_mesh", 0}, {"incomplete_meshes", 0},        {"approximate_subd_meshes", 0},
        {"unresolved_instances", 0},  {"tessellated_object_count", 0}, {"tessellation_failed_faces", 0}};

    std::string& index = files.index;
    // This is 16 header bytes, 32 per record, the 8-byte end offset and 4 per sorted entry. For
    // two objects that is 96 bytes, with the end offset at 80 and sorted entries at 88 and 92.
    // Header bytes 12 to 15 stay zero.
    index.assign(24 + 36 * count, '\0');
    index.replace(0, 4, "KVOI");
    putU32(index, 4, 1);
    putU32(index, 8, static_cast<std::uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const FixtureObject& object = package.objects[i];
        const size_t at = 16 + 32 * i;
        putU64(index, at, offsets[i]);
        // An object without a layer is written as -1, which is 0xFFFFFFFF as a u32.
        putU32(index, at + 8, static_cast<std::uint32_t>(object.layer.value_or(-1)));
        // Bit 0 is visibility and bit 1 the mesh flag, as ObjectIndex::visible and hasMesh read
        // them.
        putU32(index, at + 12, (object.visible ? 1u : 0u) | (object.hasMesh ? 2u : 0u));
        std::copy(files.ids[i].begin(), files.ids[i].end(),
                  index.begin() + static_cast<std::ptrdiff_t>(at + 16));
    }
    // The end offset is the size of objects.jsonl, so the last line's range ends at the end of the
    // file.
    putU64(index, 16 + 32 * count, files.objects.size());
    std::vector<std::uint32_t> sorted(count);
    std::iota(sorted.begin(), sorted.end(), 0u);
    // Orders record indexes by the ids' bytes compared lexicographically; the stable sort keeps
    // fixture order among equal ids.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return files.ids[a] < files.ids[b]; });
    for (size_t k = 0; k < count; ++k) {
        putU32(index, 24 + 32 * count + 4 * k, sorted[k]);
    }
    return files;
}

void writePackageFiles(const QString& folder, const PackageFiles& files) {
    // mkpath also creates any missing parent folders.
    QDir().mkpath(folder);
    writeFile(folder + "/manifest.json", files.manifest.dump(2));
    writeFile(folder + "/objects.jsonl", files.objects);
    writeFile(folder + "/objects.idx", files.index);
    writeFile(folder + "/meshes.bin", std::string());
}

}  // namespace qv::testing
