#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

namespace qv {

class ModelPackage;
class SceneModel;

// What the viewer does with the files kept beside a model's package when it opens one: part naming
// applied to the package and the model's notes,
// measurements and saved views. UI thread.
class ModelFolderFiles {
public:
    virtual ~ModelFolderFiles() = default;
    // Applies the model's part naming to the package before it is placed.
    virtual QCoro::Task<> applyNaming(std::shared_ptr<ModelPackage> package) = 0;
    // Opens the notes, measurements and saved views of a model that replaced the open ones;
    // none for the sample, which keeps none of them.
    virtual void openModelFiles(std::optional<QString> folder) = 0;
};

}  // namespace qv
