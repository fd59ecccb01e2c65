#pragma once

#include <scene/scene_model.h>

#include <QObject>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// A box in world millimetres.
struct BoundsMm {
    Vec3 min{};
    Vec3 max{};

    friend bool operator==(const BoundsMm&, const BoundsMm&) = default;
};

// The packages placed in the viewer's one viewport. Each placed model gets a block of scene ids
// (its id base) and a translation into the shared scene frame, whose origin is the world origin of
// the first model added. Scene point (metres) = (world point (mm) − scene origin) / 1000.
// Id bases only grow while models are placed: removing a model never gives its block back, so scene
// ids stay unique; removing the last model (or clear()) starts again at 0 with no origin.
// Sends nothing to the viewport. Emits changed() after models are added or removed and whenever a
// placed model changes. UI thread.
class ModelScene : public QObject {
    Q_OBJECT

public:
    explicit ModelScene(QObject* parent = nullptr);
    ~ModelScene() override;

    // Makes the model of a package with the next id base and its translation (relative to the scene
    // origin, or (0, 0, 0) while the scene has none). Raises the next id base by the package's
    // object count. Does not add the model: add() does, once its meshes were sent.
    std::shared_ptr<SceneModel> place(std::shared_ptr<ModelPackage> package, const QString& folderPath);
    // Appends the model; the first model added fixes the scene origin (its package's originMm).
    void add(std::shared_ptr<SceneModel> model);
    // Removes the model (nothing when it is not placed); removing the last one clears the scene.
    void remove(const SceneModel* model);
    // No models, no origin, next id base 0.
    void clear();

    bool isEmpty() const;
    // The placed models, in the order added.
    std::vector<std::shared_ptr<SceneModel>> models() const;
    // The scene origin in world millimetres, or none while no model was added.
    const std::optional<Vec3>& origin() const;
    SceneId nextIdBase() const;

    // The first placed model whose block holds the id, or null.
    std::shared_ptr<SceneModel> modelOf(SceneId id) const;
    // The object of a scene id, or none. Throws PackageError when its record cannot be read.
    std::optional<ModelObject> objectBySceneId(SceneId id) const;

    // World millimetres to scene metres and back; the origin counts as (0, 0, 0) while there is none.
    Vec3 toScene(const Vec3& worldMm) const;
    Vec3 toWorldMm(const Vec3& sceneM) const;

    // The scene ids to show, ascending: the visibleIds() of the shown models, intersected with
    // `isolated` when given (an empty set isolates nothing, so nothing shows), minus `hidden`.
    std::vector<SceneId> shownIds(const QSet<SceneId>& hidden,
                                  const std::optional<QSet<SceneId>>& isolated) const;

    // The box over every placed package that has bounds, or none.
    std::optional<BoundsMm> boundsMm() const;

signals:
    void changed();

private:
    std::vector<std::shared_ptr<SceneModel>> models_;
    std::optional<Vec3> origin_;
    SceneId nextIdBase_ = 0;
};

}  // namespace qv
