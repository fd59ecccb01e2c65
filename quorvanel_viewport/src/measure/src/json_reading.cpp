/*
 * Strict readers for decoded JSON values. Each one checks the value's type before any get<>, so a
 * value of the wrong shape gives none instead of throwing. They build on each other: readPointList
 * uses readPoint, and readPoint uses finiteNumber. As a result, one non-finite or non-numeric
 * coordinate spoils a whole point, and one bad point spoils a whole list.
 */
#include "json_reading.h"

#include <cmath>

namespace qv::detail {

std::optional<double> finiteNumber(const Json& value) {
    if (!value.is_number()) {
        return std::nullopt;
    }
    // get<double> also converts integer JSON numbers, so [1, 2, 3] reads as three doubles.
    const double number = value.get<double>();
    if (!std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

std::optional<Vec3d> readPoint(const Json& value) {
    // Rejects two- and four-element arrays before any element is indexed.
    if (!value.is_array() || value.size() != 3) {
        return std::nullopt;
    }
    Vec3d point{};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::optional<double> number = finiteNumber(value[k]);
        if (!number) {
            return std::nullopt;
        }
        point[k] = *number;
    }
    return point;
}

std::optional<std::vector<Vec3d>> readPointList(const Json& value) {
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<Vec3d> points;
    points.reserve(value.size());
    for (const Json& element : value) {
        const std::optional<Vec3d> point = readPoint(element);
        if (!point) {
            return std::nullopt;
        }
        points.push_back(*point);
    }
    return points;
}

const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

Json pointJson(const Vec3d& point) {
    return Json::array({point[0], point[1], point[2]});
}

}  // namespace qv::detail
