#pragma once

// Stand-ins for services whose own work is not built yet: the open-model dialog and the files kept
// beside a model. Each does the least that keeps the viewer usable: a plain folder chooser, and no
// per-model files.

#include <QPointer>
#include <QWidget>

#include "main/model_folder_files.h"
#include "main/open_model_dialog.h"
#include "main/viewer_services.h"

namespace qv {

// Not built yet: the open-model dialog with the library's models. Offers a package folder only.
class PlaceholderOpenModelDialog : public OpenModelDialog {
public:
    explicit PlaceholderOpenModelDialog(QWidget* parent) : parent_(parent) {}
    QCoro::Task<std::optional<OpenChoice>> show(OpenDialogRequest request) override;

private:
    QPointer<QWidget> parent_;
};

// Not built yet: part naming, ship reference, notes, measurements and saved views of a model.
class PlaceholderModelFolderFiles : public ModelFolderFiles {
public:
    QCoro::Task<> applyNaming(std::shared_ptr<ModelPackage>) override { co_return; }
    void readReferenceFromNames(std::shared_ptr<SceneModel>) override {}
    void openModelFiles(std::optional<QString>) override {}
};

// Not built yet: the floor grid. Makes no grid; the viewer still keeps the grid box and the switch.
std::optional<FloorGridPlan> placeholderFloorGrid(const BoundsMm& box);

// Not built yet: the bow direction chosen per model. None for every model, so views take the bow
// along +X.
std::optional<BowAxis> placeholderBowAxis(const SceneModel& model);


}  // namespace qv
