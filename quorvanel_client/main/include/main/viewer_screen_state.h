#pragma once

#include <scene/model_scene.h>
#include <viewport/quorvanel_viewport_controller.h>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

#include "main/viewer_services.h"

namespace qv {

// What the viewer keeps per open model.
struct ModelInfo {
    PackageLoadStats stats;  // the viewport's reply to the model's mesh load
};

// The main screen's state: the open models with their scene, the viewport's channel client, the
// loading state and the messages shown to the user. Every operation of the screen goes through it;
// the screen's widgets only show its fields and forward the user's intents.
//
// Thread: UI thread. Emits changed() after every change of a shown field. Asynchronous operations
// check after each wait whether the state is still alive and not disposed, and stop without touching
// it otherwise. Errors of an operation are caught here and end in loadError or statusMessage as
// Turkish texts (translated when shown); a caller never sees them.
class ViewerScreenState : public QObject {
    Q_OBJECT
public:
    // `initialPath`: a package folder, a model file (.quenmoor, .quorvanel) or an import source
    // (.3dm, .ebmx) to open once the viewport is ready; none opens the sample.
    ViewerScreenState(std::optional<QString> initialPath, ViewerServices services, QObject* parent = nullptr);
    ~ViewerScreenState() override;

    const ViewerServices& services() const { return services_; }

    // --- Fields the screen shows ---
    QuorVanelViewportController* controller() const { return controller_; }
    const ModelScene& openScene() const { return openScene_; }
    std::optional<ModelInfo> modelInfo(const SceneModel* model) const;
    const std::shared_ptr<SceneModel>& activeModel() const { return activeModel_; }
    bool loading() const { return loading_; }
    const std::optional<QString>& loadError() const { return loadError_; }
    const std::optional<QString>& statusMessage() const { return statusMessage_; }
    const std::optional<QString>& importName() const { return importName_; }
    LibraryImport* currentImport() const { return currentImport_.get(); }
    const std::optional<QString>& notesFolder() const { return notesFolder_; }
    const QSet<SceneId>& visibleIds() const { return visibleIds_; }
    const QSet<SceneId>& hiddenIds() const { return hiddenIds_; }
    const std::optional<QSet<SceneId>>& isolatedIds() const { return isolatedIds_; }
    const std::optional<int>& framesPerSecond() const { return framesPerSecond_; }
    bool disposed() const { return disposed_; }

    // --- Life cycle ---
    // The viewport exists: keeps its controller, sets the camera transition, starts the statistics
    // poll and opens the initial path.
    QCoro::Task<> onReady(QuorVanelViewportController* controller);
    // The viewport could not be created.
    void onViewportError(const QString& message);
    // One poll of the frame statistics (the timer calls it every second).
    QCoro::Task<> pollStats();
    // Stops the poll, cancels a running import; every later operation is a no-op. Idempotent.
    void dispose();

    // --- Opening and closing models ---
    // Opens a package folder (none: the sample), replacing the open models or, with `add` and a
    // model already open, beside them.
    QCoro::Task<> openModel(std::optional<QString> path, bool add = false);
    // Imports a 3DM or EBMX file into the library and opens it; true when it is open afterwards.
    QCoro::Task<bool> importFile(QString path, bool add = false, bool clash = true);
    // Extracts a model file into the library and opens it; true when it is open afterwards.
    QCoro::Task<bool> openModelFile(QString file, bool add = false);
    QCoro::Task<> removeModel(std::shared_ptr<SceneModel> model);
    QCoro::Task<> showOpenDialog();
    QCoro::Task<std::shared_ptr<ModelLibrary>> modelLibrary();

    // The open model of a package folder, or null.
    std::shared_ptr<SceneModel> modelAt(const QString& folder) const;
    // Whether two paths name the same folder: their absolute forms, made file URIs and back, equal
    // as texts (case-sensitive).
    static bool samePath(const QString& a, const QString& b);

signals:
    void changed();

private:
    bool alive() const { return !disposed_; }
    QCoro::Task<> openPackage(QString folder, bool adding);
    QCoro::Task<> addPackage(QString folder);
    QCoro::Task<> replaceWithPackage(QString folder);
    void closeAll();
    // Sends the viewport what changed in the shown ids since the last call.
    QCoro::Task<> applyVisibility();
    // Removes every id in 1..count from the viewport; failures are ignored (the viewport may be gone).
    QCoro::Task<> clearViewport(SceneId count);
    QCoro::Task<> openInitialPath();

    ViewerServices services_;
    std::optional<QString> initialPath_;
    bool disposed_ = false;

    QPointer<QuorVanelViewportController> controller_;
    ModelScene openScene_;
    std::map<const SceneModel*, ModelInfo> modelInfo_;
    std::shared_ptr<SceneModel> activeModel_;
    bool loading_ = true;
    std::optional<QString> loadError_;
    // Shared with the running import operation, which keeps it alive until its wait ends.
    std::shared_ptr<LibraryImport> currentImport_;
    std::optional<QString> importName_;
    std::optional<QString> statusMessage_;
    std::shared_ptr<ModelLibrary> library_;
    std::optional<QString> notesFolder_;

    QSet<SceneId> visibleIds_;
    QSet<SceneId> hiddenIds_;
    std::optional<QSet<SceneId>> isolatedIds_;
    // The ids the viewport shows as far as this state told it (or as a load leaves them).
    QSet<SceneId> sentVisible_;

    std::optional<ViewportStats> lastStats_;
    std::optional<int> framesPerSecond_;
    QTimer statsTimer_;
};

// The Turkish one-line text of an error caught by the viewer.
QString viewerErrorText(std::exception_ptr error);

}  // namespace qv
