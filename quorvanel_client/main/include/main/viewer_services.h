#pragma once

#include <file_dialog/file_dialogs.h>
#include <floor_grid/floor_grid.h>
#include <model_orientation/bow_axis.h>
#include <notes/note_book.h>
#include <scene/model_scene.h>
#include <ship_reference/ship_reference.h>
#include <viewport/quorvanel_viewport.h>

#include <QDateTime>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "main/clash_services.h"
#include "main/model_folder_files.h"
#include "main/model_library.h"
#include "main/naming_services.h"
#include "main/open_model_dialog.h"
#include "main/page_stack.h"
#include "main/progress_dialog.h"
#include "main/ship_reference_dialogs.h"

namespace qv {

// Makes the note book of a model that was opened on its own: its folder (none: nothing is written),
// the notes level, the user name, the model id, the display name, the owner key of the cache and the
// sync sender (none: a book kept on this computer only).
using NoteBookFactory = std::function<std::unique_ptr<NoteBook>(
    std::optional<std::filesystem::path> folder, NoteLevel level, std::string user, std::string model,
    std::string displayName, std::string owner, NoteBook::SyncSender sender)>;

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
    // The platform's file-open and file-save dialogs, the one way every screen lets the user choose a
    // file (the open dialog's model files and imports, screenshots, exports); none: no file is offered.
    std::shared_ptr<FileDialogs> fileDialogs;
    std::shared_ptr<ModelFolderFiles> folderFiles;
    // The floor grid around a box in world millimetres, or none (the app gives FloorGrid::around);
    // unset: no floor grid is laid.
    std::function<std::optional<FloorGrid>(const BoundsMm& box)> makeFloorGrid;
    // The ship reference dialog; without it the reference cannot be entered.
    std::shared_ptr<ShipReferenceDialogs> referenceDialogs;
    // Shows full-window pages (the guide, section drawings) over the viewer; none: pages are not shown.
    std::shared_ptr<ViewerNavigator> navigator;
    // The screen's snack bar: one transient message (already translated) for a while. The viewer
    // screen connects its snack bar here; a function set by the caller is still called as well.
    std::function<void(const QString& text, std::chrono::milliseconds duration)> showMessage;
    // The same bar, but the message waits for the one shown to have its time (news that the next
    // message must not cover); none: showMessage is used.
    std::function<void(const QString& text, std::chrono::milliseconds duration)> queueMessage;
    // The clash program and the clash test dialog; without them clash tests say the tool is missing
    // or open no dialog.
    std::shared_ptr<ClashRunner> clashRunner;
    std::shared_ptr<ClashTestDialogs> clashDialogs;
    // The tree and part-name dialogs; without them choosing a part tree or a part name opens nothing.
    std::shared_ptr<PartNamingDialogs> namingDialogs;
    // The save-view dialog: the name typed over `proposal`, or none when the user cancelled; none:
    // views cannot be saved from the view menu.
    std::function<QCoro::Task<std::optional<QString>>(QString proposal)> askViewName;
    // A modal progress dialog the user cannot dismiss: object name `key`, title `title` (translated),
    // a bar following `progress`; shown without a nested event loop and closed when the returned
    // handle goes. The viewer screen gives its own; unset: no dialog is shown.
    std::function<std::shared_ptr<void>(const QString& key, const QString& title,
                                        std::shared_ptr<ProgressValue> progress)>
        showProgress;
    // The local date and time of screenshot names and captions; none: the system clock.
    std::function<QDateTime()> clock;
    // Makes the note book of an opened model; unset: the real NoteBook with its default timing.
    NoteBookFactory makeNoteBook;
    // Period of the frame-statistics poll.
    std::chrono::milliseconds statsInterval{1000};
};

}  // namespace qv
