/*
 * Holds one placed package's view state: a shown flag, one visibility flag per package layer, and
 * the cached scene ids that those flags leave visible. Each layer-flag change goes through
 * refresh, which asks the package for its visible render ids and offsets them by idBase, and then
 * emits changed(). setShown emits without refreshing, because the ids do not depend on it.
 */
#include <scene/scene_model.h>

namespace qv {

SceneModel::SceneModel(std::shared_ptr<ModelPackage> package, QString path, SceneId idBase, Vec3 translation)
    : package_(std::move(package)), path_(std::move(path)), idBase_(idBase), translation_(translation) {
    // Flags start from each layer's own visible value, in the package's layer order.
    for (const ModelLayer& layer : package_->layers()) {
        layerVisible_.push_back(layer.visible);
    }
    refresh();
}

SceneModel::~SceneModel() = default;

const std::shared_ptr<ModelPackage>& SceneModel::package() const {
    return package_;
}
const QString& SceneModel::path() const {
    return path_;
}
SceneId SceneModel::idBase() const {
    return idBase_;
}
const Vec3& SceneModel::translation() const {
    return translation_;
}
bool SceneModel::shown() const {
    return shown_;
}
const std::vector<bool>& SceneModel::layerVisible() const {
    return layerVisible_;
}
const std::vector<SceneId>& SceneModel::visibleIds() const {
    return visibleIds_;
}

void SceneModel::setShown(bool shown) {
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    emit changed();
}

void SceneModel::setLayerVisible(int layerIndex, bool visible) {
    // Out-of-range indices and unchanged values return before refresh, so neither one emits
    // changed().
    if (layerIndex < 0 || static_cast<size_t>(layerIndex) >= layerVisible_.size() ||
        layerVisible_[static_cast<size_t>(layerIndex)] == visible) {
        return;
    }
    layerVisible_[static_cast<size_t>(layerIndex)] = visible;
    refresh();
    emit changed();
}

void SceneModel::setLayerFlags(const std::vector<bool>& flags) {
    bool differs = false;
    // Only the overlap of the two lists is compared; extra entries are ignored and missing ones
    // keep their current value.
    for (size_t i = 0; i < flags.size() && i < layerVisible_.size(); ++i) {
        if (layerVisible_[i] != flags[i]) {
            layerVisible_[i] = flags[i];
            differs = true;
        }
    }
    if (!differs) {
        return;
    }
    refresh();
    emit changed();
}

void SceneModel::resetLayers() {
    layerVisible_.clear();
    for (const ModelLayer& layer : package_->layers()) {
        layerVisible_.push_back(layer.visible);
    }
    refresh();
    // Emits even when the rebuilt flags equal the old ones.
    emit changed();
}

bool SceneModel::ownsSceneId(SceneId id) const {
    // The block excludes idBase itself: idBase 500 with 1000 objects owns 501 to 1500.
    return id > idBase_ && id <= idBase_ + package_->objectCount();
}

std::optional<ModelObject> SceneModel::objectBySceneId(SceneId id) const {
    if (!ownsSceneId(id)) {
        return std::nullopt;
    }
    // Subtracting idBase turns the scene id back into the package's render id, which starts at 1.
    return package_->objectByRenderId(id - idBase_);
}

void SceneModel::refresh() {
    const std::vector<int> renderIds = package_->visibleRenderIds(layerVisible_);
    visibleIds_.clear();
    visibleIds_.reserve(renderIds.size());
    for (int renderId : renderIds) {
        visibleIds_.push_back(idBase_ + renderId);
    }
}

}  // namespace qv
