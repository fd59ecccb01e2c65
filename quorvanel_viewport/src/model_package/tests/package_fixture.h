#pragma once
// Small model package folders made in code, in the package format, for the reader's tests and
// benchmark. The pieces are kept as bytes so that tests can corrupt them before writing.

#include <QString>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::testing {

using Uuid = std::array<std::uint8_t, 16>;

struct FixtureLayer {
    std::string name;
    std::optional<int> parent;
    std::array<int, 4> color{128, 128, 128, 255};
    bool visible = true;
};

struct FixtureObject {
    std::string name;
    std::optional<int> layer;
    bool visible = true;
    bool hasMesh = true;
    std::vector<std::pair<std::string, std::string>> userStrings;
    std::optional<std::string> instanceName;
    std::optional<std::array<double, 6>> boundsMm;  // min xyz, max xyz
    std::optional<Uuid> id;                         // default: derived from the object index
};

struct FixturePackage {
    std::vector<FixtureLayer> layers;
    std::vector<FixtureObject> objects;
    std::array<double, 3> originMm{0, 0, 0};
    std::optional<std::array<double, 6>> boundsMm;
    std::string modelId = "6f1c2a3b-0000-4000-8000-000000000001";
    std::string fileName = "blok.3dm";
};

// The files' contents: manifest.json text, objects.jsonl bytes and objects.idx bytes.
struct PackageFiles {
    nlohmann::ordered_json manifest;
    std::string objects;
    std::string index;
    std::vector<Uuid> ids;  // per object
};

Uuid fixtureUuid(std::uint64_t seed);
std::string uuidText(const Uuid& id);
PackageFiles buildPackageFiles(const FixturePackage& package);
// Writes the three files (and an empty meshes.bin) into `folder`, creating it.
void writePackageFiles(const QString& folder, const PackageFiles& files);

// Little-endian field writers for corrupting an index in place.
void putU32(std::string& bytes, size_t at, std::uint32_t value);
void putU64(std::string& bytes, size_t at, std::uint64_t value);

}  // namespace qv::testing
