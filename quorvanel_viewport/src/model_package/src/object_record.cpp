#include "object_record.h"

#include <json_input/nesting_limit.h>

#include "json_fields.h"
#include "user_strings_reader.h"

namespace qv::detail {
namespace {

struct Bounds {
    Vec3 min;
    Vec3 max;
};

std::optional<Bounds> readBounds(const Json& record) {
    const Json* bounds = optionalObject(record, "bounds_mm");
    if (!bounds) {
        return std::nullopt;
    }
    return Bounds{firstThree(requireNumberList(*bounds, "min", 3)),
                  firstThree(requireNumberList(*bounds, "max", 3))};
}

}  // namespace

ModelObject parseObjectRecord(const QByteArray& line, bool useGroupingLayer, std::optional<int> groupingLayer,
                              const std::optional<QString>& nameAttribute) {
    const auto record =
        kv::json::parse_limited<Json>(std::string_view(line.constData(), static_cast<size_t>(line.size())));
    if (!record.is_object()) {
        throw JsonShapeError("satır bir nesne değil");
    }
    ModelObject object;
    object.userStrings = readUserStrings(record, true);
    object.name = requireString(record, "name");
    object.objectId = requireString(record, "object_id");
    object.sourceId = requireString(record, "source_id");
    object.geometry = requireString(record, "geometry");
    const qint64 renderId = requireInteger(record, "render_id");
    if (renderId < std::numeric_limits<int>::min() || renderId > std::numeric_limits<int>::max()) {
        throw JsonShapeError("\"render_id\" çok büyük");
    }
    object.renderId = static_cast<int>(renderId);
    requireBool(record, "visible");
    object.instanceName = optionalString(record, "instance_name");
    const std::optional<qint64> recordLayer = optionalInteger(record, "layer");
    if (useGroupingLayer) {
        object.layer = groupingLayer;
    } else if (recordLayer) {
        if (*recordLayer > std::numeric_limits<int>::max()) {
            throw JsonShapeError("\"layer\" çok büyük");
        }
        object.layer = static_cast<int>(*recordLayer);
    }
    if (const Json* mesh = optionalObject(record, "mesh")) {
        object.hasMesh = true;
        optionalString(*mesh, "source");
        optionalInteger(*mesh, "triangle_count");
        object.deflectionMm = optionalNumber(*mesh, "deflection_mm");
        object.coarsened = optionalBool(*mesh, "coarsened").value_or(false);
    }
    if (const std::optional<Bounds> bounds = readBounds(record)) {
        object.boundsMinMm = bounds->min;
        object.boundsMaxMm = bounds->max;
        object.sizeMm = Vec3{bounds->max[0] - bounds->min[0], bounds->max[1] - bounds->min[1],
                             bounds->max[2] - bounds->min[2]};
    }
    object.extentMm = optionalNumberList(record, "extent_mm");

    object.label = object.name;
    if (nameAttribute) {
        if (const std::optional<QString> value = object.userString(*nameAttribute)) {
            const QString trimmed = value->trimmed();
            if (!trimmed.isEmpty()) {
                object.label = trimmed;
            }
        }
    }
    return object;
}

}  // namespace qv::detail
