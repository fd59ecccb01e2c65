/*
 * Writes small model packages for tests through the ship generator's package writer and loads them
 * back, and can break one object record in place. writeLayerPackage turns the test layer and part
 * descriptions into writer specs, finishes the writer and opens the folder as a ModelPackage.
 * damageLine uses that package's object line ranges to find which bytes of objects.jsonl to
 * overwrite.
 */
#include "layer_packages.h"

#include <shipgen/package_writer.h>

#include <QFile>
#include <stdexcept>

namespace qv::testing {

std::shared_ptr<ModelPackage> writeLayerPackage(const QString& folder, const std::vector<TestLayer>& layers,
                                                const std::vector<TestPart>& parts) {
    kv::shipgen::PackageInfo info;
    for (const TestLayer& layer : layers) {
        kv::shipgen::LayerSpec spec;
        spec.name = layer.name;
        spec.parent = layer.parent;
        info.layers.push_back(spec);
    }
    kv::shipgen::PackageWriter writer(folder.toStdString(), info);
    // x advances 200 mm for every part, meshed or not, so triangles never overlap. For example,
    // the first meshed part spans x 0 to 100, the second 200 to 300.
    double x = 0;
    for (const TestPart& part : parts) {
        kv::shipgen::ObjectSpec spec;
        spec.name = part.name;
        spec.instance_name = part.instanceName;
        spec.layer = part.layer;
        spec.has_mesh = part.mesh;
        spec.user_strings = part.userStrings;
        if (part.mesh) {
            spec.positions_mm = {x, 0, 0, x + 100, 0, 0, x, 100, 0};
            spec.indices = {0, 1, 2};
        }
        x += 200;
        writer.add(spec);
    }
    // finish runs before load, and load reads from the same folder the writer filled.
    writer.finish();
    return ModelPackage::load(folder);
}

std::vector<TestPart> partsOn(std::uint64_t layer, int count, const std::string& prefix) {
    std::vector<TestPart> parts;
    for (int i = 1; i <= count; ++i) parts.push_back({prefix + std::to_string(i), layer});
    return parts;
}

void damageLine(const QString& folder, const ModelPackage& package, int index) {
    const auto range = package.objectLineRanges().at(std::size_t(index));
    QFile file(folder + QStringLiteral("/objects.jsonl"));
    if (!file.open(QIODevice::ReadWrite) || !file.seek(qint64(range.start))) {
        throw std::runtime_error("cannot damage objects.jsonl");
    }
    // Keeps the line feed: only the record is broken.
    QByteArray garbage(qsizetype(range.end - range.start - 1), '#');
    garbage[0] = '{';
    // A short write throws, so a test never continues on a file that was only partly damaged.
    if (file.write(garbage) != garbage.size()) throw std::runtime_error("cannot damage objects.jsonl");
}

}  // namespace qv::testing
