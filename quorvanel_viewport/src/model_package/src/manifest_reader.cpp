/*
 * Turns the text of manifest.json into a Manifest in the two steps declared in the header, and
 * reports every shape problem as a PackageFormatError. The field readers from json_fields.h throw
 * JsonShapeError; each public step catches it, and failShape prefixes its detail with the manifest
 * message. readLayer and readSummary do the per-record work for the second step.
 */
#include "manifest_reader.h"

#include <json_input/nesting_limit.h>
#include <model_package/package_error.h>

#include <algorithm>
#include <limits>

namespace qv::detail {
namespace {

[[noreturn]] void failShape(const std::exception& error) {
    throw PackageFormatError(QStringLiteral("manifest.json beklenen yapıda değil: ") +
                             QString::fromUtf8(error.what()));
}

ModelLayer readLayer(const Json& layer) {
    if (!layer.is_object()) {
        throw JsonShapeError("\"layers\" içinde nesne olmayan bir katman var");
    }
    ModelLayer result;
    result.name = requireString(layer, "name");
    // Clamped before narrowing so a huge value cannot wrap into a valid index: 5000000000 becomes
    // INT_MAX and -7 becomes -1, and readManifestRest later drops both as outside the list.
    if (const auto parent = optionalInteger(layer, "parent")) {
        result.parent = static_cast<int>(std::clamp<qint64>(*parent, -1, std::numeric_limits<int>::max()));
    }
    const auto colorIt = layer.find("color");
    if (colorIt == layer.end()) {
        throw JsonShapeError("\"color\" eksik");
    }
    const Json* color = &*colorIt;
    if (!color->is_array() || color->size() != 4) {
        throw JsonShapeError("\"color\" dört tamsayılık bir liste değil");
    }
    std::uint32_t channels[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        const Json& channel = (*color)[i];
        if (!channel.is_number_integer() || channel.get<std::int64_t>() < 0 ||
            channel.get<std::int64_t>() > 255) {
            throw JsonShapeError("\"color\" 0 ile 255 arası tamsayılardan oluşmuyor");
        }
        channels[i] = static_cast<std::uint32_t>(channel.get<std::int64_t>());
    }
    // JSON [r, g, b, a] is packed as alpha, red, green, blue from the top byte down: [255, 128, 0,
    // 255] gives 0xFFFF8000.
    result.color = channels[3] << 24 | channels[0] << 16 | channels[1] << 8 | channels[2];
    result.visible = requireBool(layer, "visible");
    return result;
}

ImportSummary readSummary(const Json& summary) {
    ImportSummary result;
    result.objectCount = requireInteger(summary, "object_count");
    // Counts read only for their presence; the value is not kept, but a missing or non-integer one
    // still refuses the manifest.
    requireInteger(summary, "meshed_object_count");
    requireInteger(summary, "triangle_count");
    result.surfacesWithoutMesh = requireInteger(summary, "surfaces_without_mesh");
    result.incompleteMeshes = requireInteger(summary, "incomplete_meshes");
    result.approximateSubdMeshes = requireInteger(summary, "approximate_subd_meshes");
    result.unresolvedInstances = requireInteger(summary, "unresolved_instances");
    requireInteger(summary, "tessellated_object_count");
    result.tessellationFailedFaces = requireInteger(summary, "tessellation_failed_faces");
    // These two may be absent and then count as 0.
    result.coarsenedMeshes = optionalInteger(summary, "coarsened_meshes").value_or(0);
    result.syntheticSourceIds = optionalInteger(summary, "synthetic_source_ids").value_or(0);
    return result;
}

}  // namespace

Manifest readManifestHead(const QByteArray& text, Json* decoded) {
    // Malformed or too deeply nested text is no object either.
    *decoded = kv::json::parse_limited_or_discarded<Json>(
        std::string_view(text.constData(), static_cast<size_t>(text.size())));
    if (decoded->is_discarded() || !decoded->is_object()) {
        throw PackageFormatError(QStringLiteral("manifest.json bir nesne değil"));
    }
    const auto format = decoded->find("format");
    // Only the integer 2 is accepted; 2.0 is a floating number in JSON and is refused too.
    if (format == decoded->end() || !format->is_number_integer() || format->get<std::int64_t>() != 2) {
        // The value as text: a text value itself, without its JSON quotes; others in JSON form.
        const std::string shown = format == decoded->end() ? std::string("null")
                                  : format->is_string()    ? format->get<std::string>()
                                                           : format->dump();
        // For example, a format of "v3" gives the text v3, an absent one gives null, and 3 gives
        // 3.
        throw PackageFormatError(QStringLiteral("Desteklenmeyen paket biçimi: ") +
                                 QString::fromStdString(shown));
    }
    Manifest manifest;
    try {
        // Here only the presence of an object is checked; readManifestRest reads its fields.
        requireObject(*decoded, "source");
        if (const Json* bounds = optionalObject(*decoded, "bounds_mm")) {
            // Bounds are optional as a whole, but once present, both min and max need at least
            // three numbers.
            manifest.boundsMinMm = firstThree(requireNumberList(*bounds, "min", 3));
            manifest.boundsMaxMm = firstThree(requireNumberList(*bounds, "max", 3));
        }
        manifest.objectCount = requireInteger(*decoded, "object_count");
        // A negative count is refused here because load checks the size of objects.idx against it
        // before the second step.
        if (manifest.objectCount < 0) {
            throw JsonShapeError("\"object_count\" eksi olamaz");
        }
    } catch (const JsonShapeError& error) {
        failShape(error);
    }
    return manifest;
}

void readManifestRest(const Json& decoded, Manifest* manifest) {
    try {
        manifest->modelId = requireString(decoded, "model_id");
        const Json& source = requireObject(decoded, "source");
        manifest->fileName = requireString(source, "file_name");
        requireNumber(source, "meters_per_unit");
        const auto layers = decoded.find("layers");
        if (layers == decoded.end() || !layers->is_array()) {
            throw JsonShapeError("\"layers\" bir liste değil");
        }
        manifest->layers.reserve(layers->size());
        for (const Json& layer : *layers) {
            manifest->layers.push_back(readLayer(layer));
        }
        // A parent outside the list (or the layer itself) would send tree walks out of bounds: such a
        // layer is read as a top-level layer.
        for (size_t i = 0; i < manifest->layers.size(); ++i) {
            auto& parent = manifest->layers[i].parent;
            if (parent && (*parent < 0 || *parent >= static_cast<int>(manifest->layers.size()) ||
                           *parent == static_cast<int>(i))) {
                parent.reset();
            }
        }
        manifest->summary = readSummary(requireObject(decoded, "summary"));
        manifest->originMm = firstThree(requireNumberList(decoded, "origin_mm", 3));
    } catch (const JsonShapeError& error) {
        failShape(error);
    } catch (const nlohmann::json::exception& error) {
        failShape(error);
    }
}

}  // namespace qv::detail
