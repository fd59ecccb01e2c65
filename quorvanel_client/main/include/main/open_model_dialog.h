#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace qv {

class ModelLibrary;

// What the open-model dialog is shown with.
struct OpenDialogRequest {
    std::shared_ptr<ModelLibrary> library;  // kept alive while the dialog lists and deletes
    QStringList openFolders;  // folders of the open models
    bool anyOpen = false;
    bool canImport = false;  // the import tool exists
    bool importRunning = false;
};

// The user's choice in the open-model dialog.
struct OpenChoice {
    enum class Kind { sample, folder, importFile, modelFile };
    Kind kind = Kind::folder;
    QString path;       // folder, import source or model file; empty for the sample
    bool add = false;   // beside the open models instead of replacing them
    bool clash = true;  // import only: also run the clash analysis
};

// Shows the open-model dialog. UI thread.
class OpenModelDialog {
public:
    virtual ~OpenModelDialog() = default;
    // The choice, or none when the dialog was cancelled.
    virtual QCoro::Task<std::optional<OpenChoice>> show(OpenDialogRequest request) = 0;
};

}  // namespace qv
