#pragma once

// Strict readers of decoded JSON values shared by the measurement, entity and camera readers. Each
// gives none for a value of another shape and never throws: types are checked before any get<>.

#include <viewport/viewport_types.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace qv::detail {

using Json = nlohmann::ordered_json;

// A number (integer or real) as a double; none for other types and for non-finite values.
std::optional<double> finiteNumber(const Json& value);
// A list of exactly three finite numbers.
std::optional<Vec3d> readPoint(const Json& value);
// A list whose elements are all points (one bad element spoils the list).
std::optional<std::vector<Vec3d>> readPointList(const Json& value);
// The member `key` of an object, or null when absent (the value must be an object).
const Json* member(const Json& object, const char* key);

Json pointJson(const Vec3d& point);

}  // namespace qv::detail
