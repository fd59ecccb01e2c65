#pragma once

// Small packages for the layer list's tests, written by the ship generator's package writer: layers
// as given, parts as given, each meshed part one small triangle.

#include <model_package/model_package.h>

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::testing {

struct TestLayer {
    std::string name;
    std::optional<std::size_t> parent;
};

struct TestPart {
    TestPart(std::string name, std::optional<std::uint64_t> layer, bool mesh = true,
             std::optional<std::string> instanceName = std::nullopt,
             std::vector<std::pair<std::string, std::string>> userStrings = {})
        : name(std::move(name)),
          layer(layer),
          mesh(mesh),
          instanceName(std::move(instanceName)),
          userStrings(std::move(userStrings)) {}

    std::string name;
    std::optional<std::uint64_t> layer;
    bool mesh = true;
    std::optional<std::string> instanceName;
    std::vector<std::pair<std::string, std::string>> userStrings;
};

// Writes the package into `folder` and opens it.
std::shared_ptr<ModelPackage> writeLayerPackage(const QString& folder, const std::vector<TestLayer>& layers,
                                                const std::vector<TestPart>& parts);

// `count` meshed parts on `layer` named `prefix` + their number from 1.
std::vector<TestPart> partsOn(std::uint64_t layer, int count, const std::string& prefix = "Parça ");

// Overwrites the line of object `index` in objects.jsonl with text of the same length that is not
// JSON, so the lines after it keep their offsets.
void damageLine(const QString& folder, const ModelPackage& package, int index);

}  // namespace qv::testing
