/*
 * Keeps the ordered list of placed models for one viewport scene, gives each a block of scene ids,
 * and converts between world millimetres and scene metres around a shared origin. place builds a
 * SceneModel with its block and translation but does not add it. add fixes the origin from the
 * first model added and forwards each model's changed() to the scene's own; remove and clear undo
 * that forwarding. When the last model goes, the origin and the id counter reset, so the next
 * model starts again at block 0.
 */
#include <scene/model_scene.h>

#include <algorithm>

namespace qv {

ModelScene::ModelScene(QObject* parent) : QObject(parent) {}

ModelScene::~ModelScene() = default;

std::shared_ptr<SceneModel> ModelScene::place(std::shared_ptr<ModelPackage> package,
                                              const QString& folderPath) {
    // The translation is measured against the scene origin as it stands at placing. With no model
    // added yet, that origin is the package's own, which gives (0, 0, 0). Example: origin (1000,
    // 2000, 3000) mm and package origin (4500, 2000, -1000) mm give (3.5, 0, -4) m.
    const Vec3& packageOrigin = package->originMm();
    const Vec3& origin = origin_ ? *origin_ : packageOrigin;
    const Vec3 translation{(packageOrigin[0] - origin[0]) / 1000.0, (packageOrigin[1] - origin[1]) / 1000.0,
                           (packageOrigin[2] - origin[2]) / 1000.0};
    const SceneId idBase = nextIdBase_;
    // The block is reserved here, not in add, so a model that is placed but never added still uses
    // up its ids. Only clear sets the counter back.
    nextIdBase_ += package->objectCount();
    return std::shared_ptr<SceneModel>(new SceneModel(std::move(package), folderPath, idBase, translation));
}

void ModelScene::add(std::shared_ptr<SceneModel> model) {
    if (!model) {
        return;
    }
    // Only the first model added sets the origin, and removing that model later keeps its origin
    // for the models that remain.
    if (!origin_) {
        origin_ = model->package()->originMm();
    }
    connect(model.get(), &SceneModel::changed, this, &ModelScene::changed);
    models_.push_back(std::move(model));
    emit changed();
}

void ModelScene::remove(const SceneModel* model) {
    const auto found =
        std::find_if(models_.begin(), models_.end(),
                     [model](const std::shared_ptr<SceneModel>& placed) { return placed.get() == model; });
    if (found == models_.end()) {
        return;
    }
    // Undoes the connection made in add, so a removed model's later changes no longer reach the
    // scene.
    disconnect(found->get(), nullptr, this, nullptr);
    models_.erase(found);
    // Clearing on the last removal resets the origin and the id counter and emits the single
    // notice, hence the early return.
    if (models_.empty()) {
        clear();
        return;
    }
    emit changed();
}

void ModelScene::clear() {
    for (const auto& model : models_) {
        disconnect(model.get(), nullptr, this, nullptr);
    }
    models_.clear();
    origin_.reset();
    nextIdBase_ = 0;
    emit changed();
}

bool ModelScene::isEmpty() const {
    return models_.empty();
}
// Returns the list of shared pointers by value, so the caller's vector does not follow later add
// or remove calls.
std::vector<std::shared_ptr<SceneModel>> ModelScene::models() const {
    return models_;
}
const std::optional<Vec3>& ModelScene::origin() const {
    return origin_;
}
SceneId ModelScene::nextIdBase() const {
    return nextIdBase_;
}

// Linear search. Blocks do not overlap, so at most one model owns an id. Id 0, negative ids and
// ids past every block give null.
std::shared_ptr<SceneModel> ModelScene::modelOf(SceneId id) const {
    for (const auto& model : models_) {
        if (model->ownsSceneId(id)) {
            return model;
        }
    }
    return nullptr;
}

std::optional<ModelObject> ModelScene::objectBySceneId(SceneId id) const {
    const std::shared_ptr<SceneModel> model = modelOf(id);
    return model ? model->objectBySceneId(id) : std::nullopt;
}

Vec3 ModelScene::toScene(const Vec3& worldMm) const {
    // With no model the origin is (0, 0, 0), so 1500 mm maps to 1.5 m.
    const Vec3 origin = origin_.value_or(Vec3{0, 0, 0});
    return {(worldMm[0] - origin[0]) / 1000.0, (worldMm[1] - origin[1]) / 1000.0,
            (worldMm[2] - origin[2]) / 1000.0};
}

Vec3 ModelScene::toWorldMm(const Vec3& sceneM) const {
    const Vec3 origin = origin_.value_or(Vec3{0, 0, 0});
    return {sceneM[0] * 1000.0 + origin[0], sceneM[1] * 1000.0 + origin[1], sceneM[2] * 1000.0 + origin[2]};
}

std::vector<SceneId> ModelScene::shownIds(const QSet<SceneId>& hidden,
                                          const std::optional<QSet<SceneId>>& isolated) const {
    std::vector<SceneId> ids;
    for (const auto& model : models_) {
        if (!model->shown()) {
            continue;
        }
        for (SceneId id : model->visibleIds()) {
            // A nullopt isolation lets every id through and an empty one lets none through; a
            // hidden id is dropped even when it is isolated.
            if ((!isolated || isolated->contains(id)) && !hidden.contains(id)) {
                ids.push_back(id);
            }
        }
    }
    // Blocks of different models never overlap, but models are kept in the order added, which need
    // not be the order of their blocks.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::optional<BoundsMm> ModelScene::boundsMm() const {
    std::optional<BoundsMm> bounds;
    for (const auto& model : models_) {
        const auto& min = model->package()->boundsMinMm();
        const auto& max = model->package()->boundsMaxMm();
        // A package lacking either corner is skipped, and with no package having bounds the result
        // stays empty.
        if (!min || !max) {
            continue;
        }
        if (!bounds) {
            bounds = BoundsMm{*min, *max};
            continue;
        }
        // Takes the union per axis: (0, -5, 2)-(10, 5, 8) and (-3, 0, 4)-(6, 9, 20) give (-3, -5,
        // 2)-(10, 9, 20).
        for (size_t axis = 0; axis < 3; ++axis) {
            bounds->min[axis] = std::min(bounds->min[axis], (*min)[axis]);
            bounds->max[axis] = std::max(bounds->max[axis], (*max)[axis]);
        }
    }
    return bounds;
}

}  // namespace qv
