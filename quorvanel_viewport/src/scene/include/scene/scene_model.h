#pragma once

#include <model_package/model_package.h>

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// An id the viewport knows: a placed model's id base + the object's render id. 0 means no object.
using SceneId = qint64;

// One package placed in a ModelScene. Made by ModelScene::place; shared by the scene and the viewer.
// Its objects have the scene ids idBase() + 1 to idBase() + objectCount(). Emits changed() after its
// shown flag or layer flags change. UI thread.
class SceneModel : public QObject {
    Q_OBJECT

public:
    ~SceneModel() override;

    const std::shared_ptr<ModelPackage>& package() const;
    // The package folder.
    const QString& path() const;
    SceneId idBase() const;
    // The model's origin relative to the scene origin, in metres; sent with the mesh load.
    const Vec3& translation() const;

    // Whether the whole model is shown; initially true.
    bool shown() const;
    void setShown(bool shown);

    // One flag per entry of the package's layers(); initially each layer's own `visible`.
    const std::vector<bool>& layerVisible() const;
    // Sets one flag; a different value recomputes visibleIds(). An index outside the list is ignored.
    void setLayerVisible(int layerIndex, bool visible);
    // Sets every flag at once (entries beyond the list are ignored, missing ones stay); one
    // recomputation of visibleIds() when any flag differs.
    void setLayerFlags(const std::vector<bool>& flags);
    // Rebuilds the flags from the package's current layers (also after a grouping was installed).
    void resetLayers();

    // The scene ids to show while the model is shown, ascending: idBase() + each of the package's
    // visibleRenderIds(layerVisible()).
    const std::vector<SceneId>& visibleIds() const;

    // Whether the scene id falls in this model's block (idBase(), idBase() + objectCount()].
    bool ownsSceneId(SceneId id) const;
    // The object of a scene id in this model's block, else none. Throws PackageError when its
    // record cannot be read.
    std::optional<ModelObject> objectBySceneId(SceneId id) const;

signals:
    void changed();

private:
    friend class ModelScene;
    SceneModel(std::shared_ptr<ModelPackage> package, QString path, SceneId idBase, Vec3 translation);
    void refresh();

    std::shared_ptr<ModelPackage> package_;
    QString path_;
    SceneId idBase_;
    Vec3 translation_;
    bool shown_ = true;
    std::vector<bool> layerVisible_;
    std::vector<SceneId> visibleIds_;
};

}  // namespace qv
