#pragma once

#include <viewport/viewport_types.h>

#include <QString>
#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace qv {

// What a picked measuring element is. Ordered point < line < plane; the names are the JSON names.
enum class EntityKind { point, line, plane };

std::string_view entityKindName(EntityKind kind);
std::optional<EntityKind> entityKindByName(std::string_view name);
// The Turkish word shown in result rows: "nokta", "çizgi", "yüzey".
QString entityKindWord(EntityKind kind);

// The loops of a picked face's outline, each a list of points in model millimetres.
using OutlineLoops = std::vector<std::vector<Vec3d>>;

// Outlines with more points than this in all their loops are not stored in JSON.
inline constexpr std::size_t kStoredOutlinePointLimit = 400;

// One picked geometric element in model millimetres: a point; a line (a point on it and its unit
// direction, usually with the picked edge's end points); or a plane (a point on it and its unit
// normal, possibly with the picked face's outline). An immutable value: nothing changes it after
// construction. Any thread.
class MeasureEntity {
public:
    // Takes the values as given (no normalising); the factories below are what producers use.
    MeasureEntity(EntityKind kind, const Vec3d& point, const std::optional<Vec3d>& direction,
                  const std::optional<std::array<Vec3d, 2>>& segmentMm = std::nullopt,
                  std::optional<OutlineLoops> outlineMm = std::nullopt, bool outlinePlanar = false);

    // The point form: kind point, nothing but the point.
    static MeasureEntity atPoint(const Vec3d& point);
    // A line through the edge a-b: direction (b - a) / |b - a| and segment [a, b]. When that
    // direction is not a finite non-zero vector (coincident or non-finite ends), the point form at
    // `point`.
    static MeasureEntity line(const Vec3d& point, const Vec3d& a, const Vec3d& b);
    // A plane with `normal` scaled to unit length. When the normal is zero or not finite, the point
    // form at `point` (the outline is dropped).
    static MeasureEntity plane(const Vec3d& point, const Vec3d& normal, std::optional<OutlineLoops> outlineMm,
                               bool outlinePlanar);

    EntityKind kind() const { return kind_; }
    const Vec3d& point() const { return point_; }
    const std::optional<Vec3d>& direction() const { return direction_; }
    const std::optional<std::array<Vec3d, 2>>& segmentMm() const { return segmentMm_; }
    const std::optional<OutlineLoops>& outlineMm() const { return outlineMm_; }
    bool outlinePlanar() const { return outlinePlanar_; }

    // Whether every coordinate it holds (point, direction, segment, outline) is finite: JSON cannot
    // store the others.
    bool isFinite() const;

    // {"kind", "point", "direction"?, "segment"?, "outline"?, "planar"?}; the outline and its flag only
    // when the loops hold at most kStoredOutlinePointLimit points in all.
    nlohmann::ordered_json toJson() const;
    // Strict reading of an entity map; anything that breaks a rule gives none. Never throws.
    static std::optional<MeasureEntity> fromJson(const nlohmann::ordered_json& value);

    bool operator==(const MeasureEntity&) const = default;

private:
    EntityKind kind_;
    Vec3d point_;
    std::optional<Vec3d> direction_;
    std::optional<std::array<Vec3d, 2>> segmentMm_;
    std::optional<OutlineLoops> outlineMm_;
    bool outlinePlanar_ = false;
};

}  // namespace qv
