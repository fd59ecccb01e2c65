#pragma once

#include <model_package/import_summary.h>
#include <model_package/model_layer.h>

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "json_fields.h"

namespace qv::detail {

// What the app keeps of manifest.json.
struct Manifest {
    QString modelId;
    QString fileName;
    std::optional<Vec3> boundsMinMm;
    std::optional<Vec3> boundsMaxMm;
    qint64 objectCount = 0;
    std::vector<ModelLayer> layers;
    ImportSummary summary;
    Vec3 originMm{};
};

// Reads the manifest in two steps so that the object index is checked between them, as the order
// of the errors requires. readManifestHead: decode, object check, "format", then "source",
// "bounds_mm" and "object_count"; readManifestRest: "model_id", the file name, "meters_per_unit",
// layers, summary and "origin_mm". Both throw PackageFormatError with the package reader's messages.
Manifest readManifestHead(const QByteArray& text, Json* decoded);
void readManifestRest(const Json& decoded, Manifest* manifest);

}  // namespace qv::detail
