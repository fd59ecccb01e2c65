#pragma once

#include <scene/scene_model.h>

#include <QSet>
#include <cstdint>
#include <vector>

namespace qv {

// What the viewport must be told to go from the shown ids to the wanted ones.
struct VisibilityChange {
    std::vector<std::int64_t> show;  // wanted, not shown; in the order of `wanted`
    std::vector<std::int64_t> hide;  // shown, not wanted; ascending
};

// The difference between the wanted ids (ascending, unique, as ModelScene::shownIds gives them)
// and the ids shown now.
VisibilityChange visibilityChange(const std::vector<SceneId>& wanted, const QSet<SceneId>& shown);

}  // namespace qv
