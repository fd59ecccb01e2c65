/*
 * Defines the measurement value, which is a tool, its ordered points and optional extras, together
 * with the numbers derived from them and its JSON form. The file also holds the tool name and
 * point-count tables and the camera pose JSON. The constructor computes the arc once, for an arc
 * tool with three points; lengthMm, angleDegrees and deltaMm derive their values from points_ on
 * each call. toJson writes only the extras that are set. fromJson rejects a bad tool or point list
 * outright but reads each extra leniently, leaving it empty when it is malformed.
 */
#include <measure/measure_vector.h>
#include <measure/measurement.h>

#include <algorithm>
#include <cmath>

#include "json_reading.h"

namespace qv {

using detail::Json;

namespace {

// This is the search order for measureToolByName, so a tool missing here could be written by
// toJson but never read back.
constexpr MeasureTool kTools[] = {MeasureTool::distance, MeasureTool::angle, MeasureTool::length,
                                  MeasureTool::arc, MeasureTool::objects};

std::optional<std::array<EntityKind, 2>> readKinds(const Json& value) {
    // Both names must be known kinds; one bad name drops the whole pair and leaves entityKinds
    // empty.
    if (!value.is_array() || value.size() != 2 || !value[0].is_string() || !value[1].is_string()) {
        return std::nullopt;
    }
    const auto first = entityKindByName(value[0].get_ref<const std::string&>());
    const auto second = entityKindByName(value[1].get_ref<const std::string&>());
    if (!first || !second) {
        return std::nullopt;
    }
    return std::array<EntityKind, 2>{*first, *second};
}

std::optional<std::array<MeasureEntity, 2>> readEntities(const Json& value) {
    if (!value.is_array() || value.size() != 2) {
        return std::nullopt;
    }
    auto first = MeasureEntity::fromJson(value[0]);
    auto second = MeasureEntity::fromJson(value[1]);
    // If either entity fails to parse, both are dropped.
    if (!first || !second) {
        return std::nullopt;
    }
    return std::array<MeasureEntity, 2>{std::move(*first), std::move(*second)};
}

std::optional<std::array<QString, 2>> readNames(const Json& value) {
    // Any two strings are accepted as object names; only the shape and the types are checked.
    if (!value.is_array() || value.size() != 2 || !value[0].is_string() || !value[1].is_string()) {
        return std::nullopt;
    }
    return std::array<QString, 2>{QString::fromStdString(value[0].get_ref<const std::string&>()),
                                  QString::fromStdString(value[1].get_ref<const std::string&>())};
}

}  // namespace

std::string_view measureToolName(MeasureTool tool) {
    // These strings are the saved tool keys that measureToolByName matches, so changing one stops
    // files holding the old key from loading.
    switch (tool) {
        case MeasureTool::distance:
            return "distance";
        case MeasureTool::angle:
            return "angle";
        case MeasureTool::length:
            return "length";
        case MeasureTool::arc:
            return "arc";
        case MeasureTool::objects:
            return "objects";
    }
    // Reached only for a value outside the enumerators; it falls back to the distance key.
    return "distance";
}

std::optional<MeasureTool> measureToolByName(std::string_view name) {
    for (MeasureTool tool : kTools) {
        if (measureToolName(tool) == name) {
            return tool;
        }
    }
    return std::nullopt;
}

// These are the fixed counts the session completes on and fromJson requires. nullopt means
// open-ended: only length, which ends through finish.
std::optional<std::size_t> measureToolPointCount(MeasureTool tool) {
    switch (tool) {
        case MeasureTool::distance:
            return 2;
        case MeasureTool::angle:
            return 3;
        case MeasureTool::length:
            return std::nullopt;
        case MeasureTool::arc:
            return 3;
        case MeasureTool::objects:
            return 2;
    }
    return std::nullopt;
}

Measurement::Measurement(MeasureTool tool, std::vector<Vec3d> points)
    : Measurement(tool, std::move(points), Extras()) {}

Measurement::Measurement(MeasureTool tool, std::vector<Vec3d> points, Extras extras)
    : tool_(tool), points_(std::move(points)), extras_(std::move(extras)) {
    // The arc stays empty when the three points are collinear or coincide, and label and details
    // then show the collinear text.
    if (tool_ == MeasureTool::arc && points_.size() == 3) {
        arc_ = Arc::through(points_[0], points_[1], points_[2]);
    }
}

// Checks the points, the entity angle and both entities; the remaining extras are a flag and
// names, which hold no numbers.
bool Measurement::isFinite() const {
    for (const Vec3d& point : points_) {
        if (!vec::isFinite(point)) {
            return false;
        }
    }
    if (extras_.entityAngleDegrees && !std::isfinite(*extras_.entityAngleDegrees)) {
        return false;
    }
    if (extras_.entities && (!(*extras_.entities)[0].isFinite() || !(*extras_.entities)[1].isFinite())) {
        return false;
    }
    return true;
}

std::optional<double> Measurement::lengthMm() const {
    switch (tool_) {
        case MeasureTool::distance:
        case MeasureTool::length:
        case MeasureTool::objects: {
            // Polyline length as the sum of segment lengths, so two points give their separation.
            // Example: (0,0,0), (3,4,0), (3,4,12) gives 5 + 12 = 17.
            double total = 0;
            for (std::size_t i = 1; i < points_.size(); ++i) {
                total += vec::norm(vec::sub(points_[i], points_[i - 1]));
            }
            return total;
        }
        case MeasureTool::arc:
            if (arc_) {
                // Radius times sweep in radians; for example, R 10 with a sweep of π/2 gives about
                // 15.71.
                return arc_->radius * arc_->sweep;
            }
            return std::nullopt;
        case MeasureTool::angle:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> Measurement::angleDegrees() const {
    if (tool_ == MeasureTool::angle && points_.size() == 3) {
        // The angle at the middle point between the arms to the outer points, 0 to 180. A
        // zero-length arm from coinciding points gives no angle.
        const Vec3d a = vec::sub(points_[0], points_[1]);
        const Vec3d b = vec::sub(points_[2], points_[1]);
        const double lengths = vec::norm(a) * vec::norm(b);
        if (!(lengths > 0)) {
            return std::nullopt;
        }
        // Clamped because rounding can push the cosine just past ±1, where acos would give NaN.
        return vec::degrees(std::acos(std::clamp(vec::dot(a, b) / lengths, -1.0, 1.0)));
    }
    if (tool_ == MeasureTool::arc && arc_) {
        // The arc's central angle; because sweep lies in (0, 2π], this is in (0, 360].
        return vec::degrees(arc_->sweep);
    }
    return std::nullopt;
}

bool Measurement::isAngleResult() const {
    const std::optional<double> length = lengthMm();
    // A distance between crossing lines, or between elements that meet (length below kTouchingMm),
    // shows its angle instead. Parallel pairs carry no angle, so they never qualify.
    return extras_.entityAngleDegrees.has_value() && length && *length < kTouchingMm;
}

std::optional<Vec3d> Measurement::deltaMm() const {
    // Absolute separation of the first two points per axis, for the two-point tools only.
    if ((tool_ != MeasureTool::distance && tool_ != MeasureTool::objects) || points_.size() < 2) {
        return std::nullopt;
    }
    return Vec3d{std::abs(points_[1][0] - points_[0][0]), std::abs(points_[1][1] - points_[0][1]),
                 std::abs(points_[1][2] - points_[0][2])};
}

Json Measurement::toJson() const {
    // Extras are written only when set, and intersecting only when true, so a plain measurement
    // saves as just tool and points.
    Json json = Json::object();
    json["tool"] = std::string(measureToolName(tool_));
    Json points = Json::array();
    for (const Vec3d& point : points_) {
        points.push_back(detail::pointJson(point));
    }
    json["points"] = std::move(points);
    if (extras_.intersecting) {
        json["intersecting"] = true;
    }
    if (extras_.objectNames) {
        json["objects"] =
            Json::array({(*extras_.objectNames)[0].toStdString(), (*extras_.objectNames)[1].toStdString()});
    }
    if (extras_.entityKinds) {
        json["kinds"] = Json::array({std::string(entityKindName((*extras_.entityKinds)[0])),
                                     std::string(entityKindName((*extras_.entityKinds)[1]))});
    }
    if (extras_.entityAngleDegrees) {
        json["entity_angle"] = *extras_.entityAngleDegrees;
    }
    if (extras_.entities) {
        json["entities"] = Json::array({(*extras_.entities)[0].toJson(), (*extras_.entities)[1].toJson()});
    }
    return json;
}

std::optional<Measurement> Measurement::fromJson(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const Json* toolValue = detail::member(value, "tool");
    const Json* pointsValue = detail::member(value, "points");
    if (!toolValue || !toolValue->is_string() || !pointsValue) {
        return std::nullopt;
    }
    const std::optional<MeasureTool> tool = measureToolByName(toolValue->get_ref<const std::string&>());
    if (!tool) {
        return std::nullopt;
    }
    std::optional<std::vector<Vec3d>> points = detail::readPointList(*pointsValue);
    // Needs at least two points, and exactly the tool's count when it has one. For example, an
    // angle with 4 points is rejected, while a length with 4 is kept.
    if (!points || points->size() < 2) {
        return std::nullopt;
    }
    if (const auto count = measureToolPointCount(*tool); count && points->size() != *count) {
        return std::nullopt;
    }
    Extras extras;
    // A malformed extra becomes empty rather than rejecting the whole measurement.
    if (const Json* kinds = detail::member(value, "kinds")) {
        extras.entityKinds = readKinds(*kinds);
    }
    if (const Json* entities = detail::member(value, "entities")) {
        extras.entities = readEntities(*entities);
    }
    if (const Json* intersecting = detail::member(value, "intersecting")) {
        // A non-boolean value reads as false.
        extras.intersecting = intersecting->is_boolean() && intersecting->get<bool>();
    }
    if (const Json* names = detail::member(value, "objects")) {
        extras.objectNames = readNames(*names);
    }
    if (const Json* angle = detail::member(value, "entity_angle")) {
        // Read through the same finite-number helper as the camera values.
        extras.entityAngleDegrees = detail::finiteNumber(*angle);
    }
    return Measurement(*tool, std::move(*points), std::move(extras));
}

// Writes the target point with the distance, yaw and pitch numbers, under the exact keys that
// cameraPoseFromJson requires.
Json cameraPoseToJson(const CameraPose& pose) {
    Json json = Json::object();
    json["target"] = detail::pointJson(pose.target);
    json["distance"] = pose.distance;
    json["yaw"] = pose.yaw;
    json["pitch"] = pose.pitch;
    return json;
}

std::optional<CameraPose> cameraPoseFromJson(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const Json* target = detail::member(value, "target");
    const Json* distance = detail::member(value, "distance");
    const Json* yaw = detail::member(value, "yaw");
    const Json* pitch = detail::member(value, "pitch");
    if (!target || !distance || !yaw || !pitch) {
        return std::nullopt;
    }
    // Finite values only: a stored infinity ("1e400" decodes to one) must not reach the camera.
    const std::optional<Vec3d> targetPoint = detail::readPoint(*target);
    const std::optional<double> distanceValue = detail::finiteNumber(*distance);
    const std::optional<double> yawValue = detail::finiteNumber(*yaw);
    const std::optional<double> pitchValue = detail::finiteNumber(*pitch);
    // Distance must also be positive. One failing field refuses the whole pose rather than filling
    // in a default.
    if (!targetPoint || !distanceValue || !yawValue || !pitchValue || !(*distanceValue > 0)) {
        return std::nullopt;
    }
    return CameraPose{*targetPoint, *distanceValue, *yawValue, *pitchValue};
}

}  // namespace qv
