#pragma once

#include <viewport/quorvanel_viewport.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "main/model_folder_files.h"
#include "main/model_library.h"
#include "main/open_model_dialog.h"

namespace qv {

// Everything the viewer screen reaches outside itself, injected so that tests replace each piece.
struct ViewerServices {
    // Creates the viewport's channel client at a size in physical pixels.
    QuorVanelViewport::ControllerFactory makeController;
    // Copies the shipped sample package into the support folder; returns its folder.
    std::function<QCoro::Task<QString>()> extractSample;
    // Makes the model library (adopting an old one first); called once per screen.
    std::function<QCoro::Task<std::shared_ptr<ModelLibrary>>()> makeLibrary;
    // The outside import tool, or none.
    std::function<std::optional<QString>()> findImporter;
    std::shared_ptr<OpenModelDialog> openDialog;
    std::shared_ptr<ModelFolderFiles> folderFiles;
    // Period of the frame-statistics poll.
    std::chrono::milliseconds statsInterval{1000};
};

}  // namespace qv
