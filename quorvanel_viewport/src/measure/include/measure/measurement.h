#pragma once

#include <measure/measure_entity.h>
#include <measure/measure_geometry.h>
#include <viewport/viewport_types.h>

#include <QString>
#include <array>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {

// The measuring tools in their declared order; the names are the JSON names.
enum class MeasureTool { distance, angle, length, arc, objects };

std::string_view measureToolName(MeasureTool tool);
std::optional<MeasureTool> measureToolByName(std::string_view name);
// The number of points that completes a measurement of the tool: 2 for distance and objects, 3 for
// angle and arc, none for length (finished by hand).
std::optional<std::size_t> measureToolPointCount(MeasureTool tool);

// Below this length (mm) two entities with an angle between them are taken to meet, so the result is
// shown as that angle rather than a distance.
inline constexpr double kTouchingMm = 0.05;

// One row of a measurement's result details: a title and a value, both Turkish (translated where shown).
struct DetailRow {
    QString title;
    QString value;
    bool operator==(const DetailRow&) const = default;
};

// A finished measurement in model millimetres. An immutable value; the session, the overlay and the
// per-model file share it as MeasurementPtr and compare those by identity. Any thread.
class Measurement {
public:
    // The optional parts, named at construction.
    struct Extras {
        bool intersecting = false;                          // the two parts of `objects` intersect
        std::optional<std::array<QString, 2>> objectNames;  // the two parts of `objects`
        std::optional<std::array<EntityKind, 2>> entityKinds;
        std::optional<double> entityAngleDegrees;  // 0 to 90, where the two entities are not parallel
        std::optional<std::array<MeasureEntity, 2>> entities;
        bool operator==(const Extras&) const = default;
    };

    // `points` as measured: distance and objects the two points; angle arm end, vertex, arm end; length
    // the polyline; arc the three picked points. The arc is derived here.
    Measurement(MeasureTool tool, std::vector<Vec3d> points);
    Measurement(MeasureTool tool, std::vector<Vec3d> points, Extras extras);

    MeasureTool tool() const { return tool_; }
    const std::vector<Vec3d>& points() const { return points_; }
    bool intersecting() const { return extras_.intersecting; }
    const std::optional<std::array<QString, 2>>& objectNames() const { return extras_.objectNames; }
    const std::optional<std::array<EntityKind, 2>>& entityKinds() const { return extras_.entityKinds; }
    const std::optional<double>& entityAngleDegrees() const { return extras_.entityAngleDegrees; }
    const std::optional<std::array<MeasureEntity, 2>>& entities() const { return extras_.entities; }
    // For the arc tool with three points, the arc through them (none when they are collinear).
    const std::optional<Arc>& arc() const { return arc_; }

    // Whether every point, the entity angle and the entities are finite (JSON cannot hold the rest).
    bool isFinite() const;

    // Derived values shown on screen (texts in Turkish).
    std::optional<double> lengthMm() const;
    std::optional<double> angleDegrees() const;
    // The two entities meet (their distance is below kTouchingMm and they have an angle): the
    // result is the angle.
    bool isAngleResult() const;
    // |second - first| per axis for distance and objects.
    std::optional<Vec3d> deltaMm() const;
    std::optional<QString> entityNote() const;
    // The short text drawn in the 3D view.
    QString label() const;
    std::vector<DetailRow> details() const;

    // {"tool", "points", "intersecting"?, "objects"?, "kinds"?, "entity_angle"?, "entities"?}.
    nlohmann::ordered_json toJson() const;
    // Strict reading of a stored measurement; none when a required part breaks a rule, while an
    // invalid optional part is dropped alone. Never throws.
    static std::optional<Measurement> fromJson(const nlohmann::ordered_json& value);

    bool operator==(const Measurement&) const = default;

private:
    MeasureTool tool_;
    std::vector<Vec3d> points_;
    Extras extras_;
    std::optional<Arc> arc_;
};

using MeasurementPtr = std::shared_ptr<const Measurement>;

// The stored camera of a saved view: {"target", "distance", "yaw", "pitch"}.
nlohmann::ordered_json cameraPoseToJson(const CameraPose& pose);
// None unless the value is a map with a target of three finite numbers, a finite distance above 0
// and a finite yaw and pitch. Never throws.
std::optional<CameraPose> cameraPoseFromJson(const nlohmann::ordered_json& value);

}  // namespace qv
