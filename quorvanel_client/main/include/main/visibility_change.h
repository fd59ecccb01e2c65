#pragma once

#include <scene/scene_model.h>

#include <cstdint>
#include <vector>

namespace qv {

// What the viewport must be told to go from the shown ids to the wanted ones.
struct VisibilityChange {
    std::vector<std::int64_t> show;  // wanted, not shown
    std::vector<std::int64_t> hide;  // shown, not wanted
};

// The difference between the wanted ids and the ids shown now, both ascending and unique (as
// ModelScene::shownIds gives them); both lists come out ascending.
VisibilityChange visibilityChange(const std::vector<SceneId>& wanted, const std::vector<SceneId>& shown);

}  // namespace qv
