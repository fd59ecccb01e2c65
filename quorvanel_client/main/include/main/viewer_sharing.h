#pragma once

// Sharing the active model: saving it as a model file where the user chooses, publishing it to the
// company model store, and the company models dialog (download, open, publish). Before a model
// leaves the computer the viewer offers to describe the ship's reference first, because the
// reference travels inside the model file. Lives as a child of the viewer screen [viewer-sharing].
// UI thread.

#include <company_server/remote_model.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QDialog;

namespace qv {

class ViewerScreen;
struct ModelPanelInputs;

class ViewerSharing : public QObject {
    Q_OBJECT
public:
    explicit ViewerSharing(ViewerScreen& screen);

    // The viewer sharing of a screen, or null.
    static ViewerSharing* of(const ViewerScreen& screen);

    // A model file is being written; a second export meanwhile returns false at once.
    bool exporting() const { return exporting_; }

    // Writes the active model's package folder as a model file to `targetPath`, or (without one)
    // after the reference question where the user chooses in the save dialog. Unless `quiet`, the
    // snack bar says where it went; a write failure always shows there. True when the file was
    // written. A failed write leaves an existing file at the path as it was.
    QCoro::Task<bool> exportModel(std::optional<QString> targetPath = std::nullopt, bool quiet = false);
    // True when sharing may go on: no active model, the model has a ship reference, or the user
    // chose to go on without one or described it now [share-reference-dialog].
    QCoro::Task<bool> referenceReadyForSharing();
    // Exports the active model into a private temporary folder and uploads it to the company model
    // store, reporting (bytes sent, bytes in all). Throws ServerUnreachable without a session (before
    // anything is asked or written), ImportFailure when the user stops at the reference question or
    // the file cannot be made, and the company server's errors. The temporary folder never survives.
    QCoro::Task<> publishActiveModel(TransferProgress progress);
    // The company models dialog with the viewer's callbacks; nothing without a session.
    QCoro::Task<> showFirmModelsDialog();

    // Puts the model panel's export and company-models actions into `in` when they apply.
    void addPanelActions(ModelPanelInputs& in);

    // The proposed file name: the source file name without its last extension, then ".quenmoor".
    static QString exportFileName(const QString& sourceFileName);
    // `path` with ".quenmoor" appended unless it ends so (in any case).
    static QString withModelExtension(const QString& path);
    // The publish file's name in its private folder: "yayin-<id>.quenmoor" for a well-formed model
    // id, else "yayin.quenmoor" (an id is text from a package and must never name a path).
    static QString publishFileName(const QString& modelId);

private:
    void setExporting(bool on);

    ViewerScreen& screen_;
    bool exporting_ = false;
};

}  // namespace qv
