/*
 * Implements the measuring entity: kind names for JSON, Turkish words for result rows, and
 * factories that make a direction unit length through unitVector and fall back to the point form
 * when they cannot. It also has a finiteness check, a JSON writer and a strict reader. fromJson
 * sends stored lines and planes back through the same factories or the same unit-vector step. So
 * an entity read from a file keeps the rules of a freshly picked one.
 */
#include <measure/measure_entity.h>

#include "json_reading.h"
#include "unit_vector.h"

namespace qv {

using detail::Json;

std::string_view entityKindName(EntityKind kind) {
    switch (kind) {
        case EntityKind::point:
            return "point";
        case EntityKind::line:
            return "line";
        case EntityKind::plane:
            return "plane";
    }
    // Reached only for a value outside the three enumerators, which the switch covers. It falls
    // back to the point name.
    return "point";
}

std::optional<EntityKind> entityKindByName(std::string_view name) {
    // Finds a kind by comparing against entityKindName, so names and lookup cannot drift apart.
    // The match is exact and case-sensitive, and an unknown name gives none.
    for (EntityKind kind : {EntityKind::point, EntityKind::line, EntityKind::plane}) {
        if (entityKindName(kind) == name) {
            return kind;
        }
    }
    return std::nullopt;
}

QString entityKindWord(EntityKind kind) {
    switch (kind) {
        case EntityKind::point:
            return QStringLiteral("nokta");
        case EntityKind::line:
            return QStringLiteral("çizgi");
        case EntityKind::plane:
            return QStringLiteral("yüzey");
    }
    return QStringLiteral("nokta");
}

MeasureEntity::MeasureEntity(EntityKind kind, const Vec3d& point, const std::optional<Vec3d>& direction,
                             const std::optional<std::array<Vec3d, 2>>& segmentMm,
                             std::optional<OutlineLoops> outlineMm, bool outlinePlanar)
    : kind_(kind),
      point_(point),
      direction_(direction),
      segmentMm_(segmentMm),
      outlineMm_(std::move(outlineMm)),
      outlinePlanar_(outlinePlanar) {}

MeasureEntity MeasureEntity::atPoint(const Vec3d& point) {
    return MeasureEntity(EntityKind::point, point, std::nullopt);
}

MeasureEntity MeasureEntity::line(const Vec3d& point, const Vec3d& a, const Vec3d& b) {
    // Example: a = (0,0,0) and b = (0,0,200) give the direction (0,0,1). If a equals b, or either
    // end is non-finite, unitVector gives none and the entity falls back to the point form.
    const std::optional<Vec3d> direction = detail::unitVector(vec::sub(b, a));
    if (!direction) {
        return atPoint(point);
    }
    // The segment keeps a and b exactly as given. `point` is stored as it is and is not checked
    // against the segment.
    return MeasureEntity(EntityKind::line, point, direction, std::array<Vec3d, 2>{a, b});
}

MeasureEntity MeasureEntity::plane(const Vec3d& point, const Vec3d& normal,
                                   std::optional<OutlineLoops> outlineMm, bool outlinePlanar) {
    const std::optional<Vec3d> unit = detail::unitVector(normal);
    if (!unit) {
        return atPoint(point);
    }
    // A plane stores no segment. The outline and its flag are passed through unchecked.
    return MeasureEntity(EntityKind::plane, point, unit, std::nullopt, std::move(outlineMm), outlinePlanar);
}

bool MeasureEntity::isFinite() const {
    // A missing direction is not a failure. Only a present direction with a non-finite coordinate
    // is.
    if (!vec::isFinite(point_) || (direction_ && !vec::isFinite(*direction_))) {
        return false;
    }
    if (segmentMm_ && (!vec::isFinite((*segmentMm_)[0]) || !vec::isFinite((*segmentMm_)[1]))) {
        return false;
    }
    if (outlineMm_) {
        for (const auto& loop : *outlineMm_) {
            for (const Vec3d& point : loop) {
                if (!vec::isFinite(point)) {
                    return false;
                }
            }
        }
    }
    return true;
}

Json MeasureEntity::toJson() const {
    Json json = Json::object();
    json["kind"] = std::string(entityKindName(kind_));
    json["point"] = detail::pointJson(point_);
    if (direction_) {
        json["direction"] = detail::pointJson(*direction_);
    }
    if (segmentMm_) {
        json["segment"] =
            Json::array({detail::pointJson((*segmentMm_)[0]), detail::pointJson((*segmentMm_)[1])});
    }
    if (outlineMm_) {
        // Counts points across all loops together. Example: loops of 300 and 150 points make 450,
        // which is above 400, so neither the outline nor the planar flag is written. The kind,
        // point and normal are still written.
        std::size_t pointCount = 0;
        for (const auto& loop : *outlineMm_) {
            pointCount += loop.size();
        }
        if (pointCount <= kStoredOutlinePointLimit) {
            Json loops = Json::array();
            for (const auto& loop : *outlineMm_) {
                Json points = Json::array();
                for (const Vec3d& point : loop) {
                    points.push_back(detail::pointJson(point));
                }
                loops.push_back(std::move(points));
            }
            json["outline"] = std::move(loops);
            // The flag is written only alongside the outline, which matches the reader: it ignores
            // "planar" when there is no outline.
            json["planar"] = outlinePlanar_;
        }
    }
    return json;
}

std::optional<MeasureEntity> MeasureEntity::fromJson(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const Json* kindValue = detail::member(value, "kind");
    const Json* pointValue = detail::member(value, "point");
    // A missing or non-string kind, or a missing point, gives none. The shape of the point is
    // checked just below.
    if (!kindValue || !kindValue->is_string() || !pointValue) {
        return std::nullopt;
    }
    const std::optional<Vec3d> point = detail::readPoint(*pointValue);
    if (!point) {
        return std::nullopt;
    }
    std::optional<Vec3d> direction;
    if (const Json* directionValue = detail::member(value, "direction")) {
        // A malformed direction leaves `direction` empty here rather than failing. Point entities
        // ignore it, and lines can still be rebuilt from a segment.
        direction = detail::readPoint(*directionValue);
    }
    const std::string& kind = kindValue->get_ref<const std::string&>();
    if (kind == "point") {
        // A stored point entity drops any direction, segment or outline present in the map.
        return atPoint(*point);
    }
    if (kind == "line") {
        if (const Json* segmentValue = detail::member(value, "segment")) {
            const auto segment = detail::readPointList(*segmentValue);
            // A readable two-point segment takes priority over any stored direction, and line()
            // recomputes the direction from it. Coincident ends therefore give the point form, not
            // none.
            if (segment && segment->size() == 2) {
                return line(*point, (*segment)[0], (*segment)[1]);
            }
        }
        // With no usable segment, a line needs a stored direction.
        if (!direction) {
            return std::nullopt;
        }
        // A stored direction is made unit again: a huge one would otherwise place the line's
        // drawn and measured points at infinity.
        const std::optional<Vec3d> unit = detail::unitVector(*direction);
        if (!unit) {
            return std::nullopt;
        }
        // A line read this way has no segment, so writing it again stores only its point and
        // direction.
        return MeasureEntity(EntityKind::line, *point, unit);
    }
    // A plane without a readable direction gives none. Any unknown kind string also ends here.
    if (kind == "plane" && direction) {
        std::optional<OutlineLoops> outline;
        if (const Json* outlineValue = detail::member(value, "outline");
            outlineValue && outlineValue->is_array()) {
            OutlineLoops loops;
            for (const Json& loopValue : *outlineValue) {
                // Unlike a single list, a bad loop is skipped on its own and the others are kept.
                // An empty array still reads as an empty loop and is kept.
                if (auto loop = detail::readPointList(loopValue)) {
                    loops.push_back(std::move(*loop));
                }
            }
            if (!loops.empty()) {
                outline = std::move(loops);
            }
        }
        const Json* planarValue = detail::member(value, "planar");
        // The flag describes the outline; without one it has no meaning and is not kept.
        const bool planar = outline && planarValue && planarValue->is_boolean() && planarValue->get<bool>();
        // plane() makes the normal unit length. A zero normal gives the point form and drops the
        // outline that was just read.
        return plane(*point, *direction, std::move(outline), planar);
    }
    return std::nullopt;
}

}  // namespace qv
