#pragma once
// Typed reading of the manifest and object records from their JSON DOM. Throws JsonReadError with
// the key concerned ("missing field `name`", "unknown variant `x` for field `geometry`", …).

#include <nlohmann/json.hpp>

#include "model_manager/package.h"

namespace kv::model::detail {

Header header_from_json(const nlohmann::ordered_json& json);
ManifestObject object_from_json(const nlohmann::ordered_json& json);

}  // namespace kv::model::detail
