// Opening package folders, imports and model files in the viewer, removing models and closing all.
#include <embedding/timing_trace.h>
#include <model_import/import_failure.h>
#include <model_package/model_package.h>
#include <worker/worker_task.h>

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

#include "detached_task.h"
#include "main/viewer_screen_state.h"

namespace qv {

namespace {

QCoro::Task<std::shared_ptr<ModelPackage>> loadPackageOffThread(QString folder) {
    std::function<std::shared_ptr<ModelPackage>()> work = [folder] { return ModelPackage::load(folder); };
    co_return co_await workerTask(std::move(work));
}

// The scene ids the plug-in shows right after loading a model's meshes: it hides only the records
// without the visible flag, whatever the layers say.
// Ascending.
std::vector<SceneId> idsShownAfterLoad(const SceneModel& model) {
    const std::vector<bool> allLayers(model.package()->layers().size(), true);
    std::vector<SceneId> ids;
    for (int renderId : model.package()->visibleRenderIds(allLayers))
        ids.push_back(model.idBase() + renderId);
    return ids;
}

}  // namespace

bool ViewerScreenState::samePath(const QString& a, const QString& b) {
    const auto normal = [](const QString& path) {
        return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toLocalFile();
    };
    return normal(a) == normal(b);
}

std::shared_ptr<SceneModel> ViewerScreenState::modelAt(const QString& folder) const {
    for (const auto& model : openScene_.models())
        if (samePath(model->path(), folder)) return model;
    return nullptr;
}

QCoro::Task<> ViewerScreenState::openModel(std::optional<QString> path, bool add) {
    if (!alive()) co_return;
    embedding::TraceTiming("open-start");
    QPointer<ViewerScreenState> self(this);
    const bool adding = add && !openScene_.isEmpty();
    std::exception_ptr failure;
    try {
        QString folder;
        if (path) {
            folder = *path;
        } else {
            folder = co_await services_.extractSample();
        }
        if (!self || !alive()) co_return;
        co_await openPackage(folder, adding);
        if (!adding && self && alive()) loadNotes(path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !alive()) co_return;
    if (failure) {
        const QString text = viewerErrorText(failure);
        if (adding) {
            statusMessage_ = QStringLiteral("Model eklenemedi: ") + text;
            statusImportSource_.reset();
        } else {
            closeAll();
            loadError_ = text;
        }
    }
    loading_ = false;
    emit changed();
    embedding::TraceTiming("open-end", failure ? "failed" : "ok");
    // A failed replacing open leaves an empty viewer: the floor grid goes too.
    if (failure && !adding) {
        try {
            co_await syncGrid();
        } catch (...) {
            // The viewport is gone or refused; the viewer is empty either way.
        }
    }
}

QCoro::Task<> ViewerScreenState::openPackage(QString folder, bool adding) {
    if (adding) {
        co_await addPackage(std::move(folder));
    } else {
        co_await replaceWithPackage(std::move(folder));
    }
}

QCoro::Task<> ViewerScreenState::addPackage(QString folder) {
    if (auto open = modelAt(folder)) {
        makeActive(open);
        emit changed();
        co_return;
    }
    if (!controller_) throw std::runtime_error("Görüntüleyici hazır değil");
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    std::shared_ptr<ModelPackage> package = co_await loadPackageOffThread(folder);
    if (!self || !alive()) co_return;
    if (services_.folderFiles) co_await services_.folderFiles->applyNaming(package);
    if (!self || !alive() || !controller) co_return;

    std::shared_ptr<SceneModel> model = openScene_.place(package, folder);
    LoadMeshesOptions options;
    options.append = true;
    options.idBase = model->idBase();
    options.translation = model->translation();
    std::exception_ptr failure;
    PackageLoadStats stats;
    const QString meshFile = package->meshFilePath();
    try {
        stats = co_await controller->loadMeshes(meshFile, options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A load that failed part-way may have drawn some of the model: take its id block out again so
        // nothing is shown that the scene does not hold.
        if (self && alive() && controller && package->objectCount() > 0) {
            try {
                co_await controller->removeObjects(model->idBase() + 1, package->objectCount());
            } catch (...) {
            }
        }
        std::rethrow_exception(failure);
    }
    if (!self || !alive()) co_return;
    auto [clashes, clashError] = co_await loadClashes(folder, package);
    if (!self || !alive()) co_return;

    openScene_.add(model);
    modelInfo_[model.get()] = ModelInfo{stats, std::move(clashes), std::move(clashError)};
    makeActive(model);
    const std::vector<SceneId> loaded = idsShownAfterLoad(*model);
    const auto middle = visibleIds_.insert(visibleIds_.end(), loaded.begin(), loaded.end());
    std::inplace_merge(visibleIds_.begin(), middle, visibleIds_.end());
    visibleIds_.erase(std::unique(visibleIds_.begin(), visibleIds_.end()), visibleIds_.end());
    selectedClash_.reset();
    emit changed();
    co_await applyVisibility();
    if (!self || !alive()) co_return;
    co_await readReferenceFromNames(model);
}

QCoro::Task<> ViewerScreenState::replaceWithPackage(QString folder) {
    if (!controller_) throw std::runtime_error("Görüntüleyici hazır değil");
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    // Everything up to the last id ever placed may be drawn now.
    const SceneId oldIdRange = openScene_.nextIdBase();
    closeAll();
    loading_ = true;
    emit changed();
    std::vector<std::vector<double>> noPlanes;
    QCoro::Task<> clearPlanes = controller->setSectionPlanes(noPlanes);
    detail::runDetached(std::move(clearPlanes));

    // The package is read before its meshes are sent: when it cannot be read, nothing new reaches the
    // viewport, and when the mesh load fails the package says how far to clear.
    std::shared_ptr<ModelPackage> package;
    PackageLoadStats stats;
    std::exception_ptr failure;
    try {
        package = co_await loadPackageOffThread(folder);
        embedding::TraceTiming("package-read");
        if (self && alive() && controller) {
            LoadMeshesOptions options;  // replacing, id base 0, no translation
            const QString meshFile = package->meshFilePath();
            stats = co_await controller->loadMeshes(meshFile, options);
        }
        if (self && alive() && services_.folderFiles) co_await services_.folderFiles->applyNaming(package);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The viewer ends empty, so the viewport must too: drop the old models' meshes and anything a
        // failed load left behind.
        const SceneId range = std::max<SceneId>(oldIdRange, package ? package->objectCount() : 0);
        if (self && alive() && controller) co_await clearViewport(range);
        std::rethrow_exception(failure);
    }
    if (!self || !alive()) co_return;
    auto [clashes, clashError] = co_await loadClashes(folder, package);
    if (!self || !alive()) co_return;

    openScene_.clear();
    modelInfo_.clear();
    std::shared_ptr<SceneModel> model = openScene_.place(package, folder);
    openScene_.add(model);
    modelInfo_[model.get()] = ModelInfo{stats, std::move(clashes), std::move(clashError)};
    makeActive(model);
    selectedClash_.reset();
    loadError_.reset();
    visibleIds_ = idsShownAfterLoad(*model);
    emit changed();
    // Layers hidden in the manifest are not known to the plug-in; this also lays the floor grid.
    co_await applyVisibility();
    if (!self || !alive()) co_return;
    // After the grid, so the model shows while its part names are read.
    co_await readReferenceFromNames(model);
}

QCoro::Task<> ViewerScreenState::clearViewport(SceneId count) {
    if (count <= 0 || !controller_) co_return;
    try {
        co_await controller_->removeObjects(1, count);
    } catch (...) {
    }
    visibleIds_.clear();
}

QCoro::Task<> ViewerScreenState::removeModel(std::shared_ptr<SceneModel> model) {
    if (!alive() || !controller_ || !model) co_return;
    if (!inScene(model)) co_return;
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;

    openScene_.remove(model.get());
    modelInfo_.erase(model.get());
    forgetOrientation(model.get());
    const bool wasActive = activeModel_ == model;
    if (wasActive) choosingBow_ = false;
    if (wasActive) {
        const auto left = openScene_.models();
        makeActive(left.empty() ? nullptr : left.back());
    }
    resetClashesOnRemove(model, wasActive);
    const auto inModel = [&](SceneId id) { return model->ownsSceneId(id); };
    if (selectedModel_ == model) {
        selectedObject_.reset();
        selectedIds_.clear();
        selectedModel_.reset();
    }
    // A multi-selection over several models loses this model's parts; one part left is no longer a
    // multi-selection.
    std::erase_if(selectedIds_, inModel);
    if (selectedIds_.size() == 1) selectedIds_.clear();
    hiddenIds_.removeIf(inModel);
    std::erase_if(visibleIds_, inModel);
    if (isolatedIds_) {
        isolatedIds_->removeIf(inModel);
        if (isolatedIds_->isEmpty()) isolatedIds_.reset();
    }
    resetMeasuringOnRemove(model);
    emit changed();

    co_await controller->removeObjects(model->idBase() + 1, model->package()->objectCount());
    if (!self || !alive() || !controller) co_return;
    if (!openScene_.isEmpty()) {
        co_await applyVisibility();
    } else {
        closeAll();
        emit changed();
        std::vector<std::vector<double>> noPlanes;
        co_await controller->setSectionPlanes(noPlanes);
        if (!self || !alive()) co_return;
        // No models: the floor grid goes with them.
        co_await syncGrid();
    }
}

void ViewerScreenState::closeAll() {
    notesFolder_.reset();
    resetMeasuringOnCloseAll();
    openScene_.clear();
    modelInfo_.clear();
    forgetOrientations();
    activeModel_.reset();
    loadError_.reset();
    resetClashesOnCloseAll();
    isolatedIds_.reset();
    hiddenIds_.clear();
    visibleIds_.clear();
    selectedObject_.reset();
    selectedModel_.reset();
    selectedIds_.clear();
    sections_.clear();
    emit changed();
}

QCoro::Task<std::shared_ptr<ModelLibrary>> ViewerScreenState::modelLibrary() {
    // Copies, never the member itself: this compiler moves from a member named in co_return.
    if (library_) {
        std::shared_ptr<ModelLibrary> stored = library_;
        co_return stored;
    }
    QPointer<ViewerScreenState> self(this);
    std::shared_ptr<ModelLibrary> made = co_await services_.makeLibrary();
    if (self && !library_) library_ = made;
    std::shared_ptr<ModelLibrary> result = self ? library_ : made;
    co_return result;
}

QCoro::Task<bool> ViewerScreenState::importFile(QString path, bool add, bool clash) {
    if (!alive() || currentImport_) co_return false;
    QPointer<ViewerScreenState> self(this);
    const std::optional<QString> tool = services_.findImporter ? services_.findImporter() : std::nullopt;
    if (!tool) {
        statusMessage_ = QStringLiteral("Bu cihazda 3DM dosyası içe aktarılamıyor.");
        statusImportSource_ = QFileInfo(path).fileName();
        emit changed();
        co_return false;
    }
    std::unique_ptr<LibraryImport> started;
    try {
        std::shared_ptr<ModelLibrary> library = co_await modelLibrary();
        if (!self) co_return false;
        started = library->startImport(clash, *tool, path);
    } catch (const ImportFailure& failure) {
        if (self && alive()) {
            statusMessage_ = failure.message();
            statusImportSource_ = QFileInfo(path).fileName();
            emit changed();
        }
        co_return false;
    } catch (...) {
        // Whatever keeps the library from starting the import (an unusable support or library
        // folder, a failing disk) is the library being unusable.
        const QString text = viewerErrorText(std::current_exception());
        if (self && alive()) {
            statusMessage_ = QStringLiteral("Model kitaplığı kullanılamıyor: ") + text;
            statusImportSource_ = QFileInfo(path).fileName();
            emit changed();
        }
        co_return false;
    }
    if (!self || !alive()) {
        started->cancel();
        co_return false;
    }
    currentImport_ = std::move(started);
    importName_ = QFileInfo(path).fileName();
    statusMessage_.reset();
    statusImportSource_ = QFileInfo(path).fileName();
    emit changed();

    // The library calls back before it replaces an open model's folder (a re-import of that model).
    auto replacedPath = std::make_shared<std::optional<QString>>();
    OnReplace onReplace = [self, replacedPath](QString folder) -> QCoro::Task<> {
        if (!self) co_return;
        if (auto open = self->modelAt(folder)) {
            *replacedPath = open->path();
            co_await self->removeModel(open);
        }
    };
    QString installed;
    std::optional<ImportFailure> failure;
    try {
        std::shared_ptr<LibraryImport> running = currentImport_;
        installed = co_await running->finish(std::move(onReplace));
    } catch (const ImportFailure& f) {
        failure = f;
    } catch (...) {
        // Any other failure ends the import too: left running, it would block every later import.
        failure = ImportFailure(viewerErrorText(std::current_exception()), false);
    }
    if (!self || !alive()) co_return false;
    currentImport_.reset();
    if (failure) {
        if (failure->cancelled()) {
            statusMessage_.reset();
            statusImportSource_ = QFileInfo(path).fileName();
        } else {
            statusMessage_ = failure->message();
            statusImportSource_ = QFileInfo(path).fileName();
        }
        emit changed();
        if (*replacedPath && !modelAt(**replacedPath)) {
            std::optional<QString> reopen = *replacedPath;
            co_await openModel(std::move(reopen), true);
        }
        co_return false;
    }
    emit changed();
    std::optional<QString> folder = installed;
    co_await openModel(std::move(folder), add);
    if (!self || !alive()) co_return false;
    const std::shared_ptr<SceneModel> opened = modelAt(installed);
    // A new model whose bow its part names did not give: ask for it.
    if (opened && opened == activeModel_ && !orientationKnown()) co_await startOrientation();
    co_return opened != nullptr;
}

QCoro::Task<bool> ViewerScreenState::openModelFile(QString file, bool add) {
    if (!alive()) co_return false;
    QPointer<ViewerScreenState> self(this);
    OnReplace onReplace = [self](QString folder) -> QCoro::Task<> {
        if (!self) co_return;
        if (auto open = self->modelAt(folder)) co_await self->removeModel(open);
    };
    QString installed;
    try {
        std::shared_ptr<ModelLibrary> library = co_await modelLibrary();
        if (!self) co_return false;
        installed = co_await library->importModelFile(file, std::move(onReplace));
    } catch (const ImportFailure& failure) {
        if (self && alive()) {
            statusMessage_ = failure.message();
            statusImportSource_.reset();
            emit changed();
        }
        co_return false;
    } catch (...) {
        // Any other failure of the library step (an unusable support or library folder, a failing
        // disk) ends here too, so the caller can go on, e.g. to the sample at start-up.
        const QString text = viewerErrorText(std::current_exception());
        if (self && alive()) {
            statusMessage_ = QStringLiteral("Model dosyası açılamadı: ") + text;
            statusImportSource_.reset();
            emit changed();
        }
        co_return false;
    }
    if (!self || !alive()) co_return false;
    std::optional<QString> folder = installed;
    co_await openModel(std::move(folder), add);
    if (!self || !alive()) co_return false;
    co_return modelAt(installed) != nullptr;
}

QCoro::Task<> ViewerScreenState::showOpenDialog() {
    if (!alive() || !services_.openDialog) co_return;
    QPointer<ViewerScreenState> self(this);
    std::shared_ptr<ModelLibrary> library;
    try {
        library = co_await modelLibrary();
    } catch (...) {
        // Without a library the dialog cannot list anything; say why instead of doing nothing.
        const QString text = viewerErrorText(std::current_exception());
        if (self && alive()) {
            statusMessage_ = QStringLiteral("Model kitaplığı kullanılamıyor: ") + text;
            statusImportSource_.reset();
            emit changed();
        }
        co_return;
    }
    if (!self || !alive()) co_return;
    OpenDialogRequest request;
    request.library = library;
    for (const auto& model : openScene_.models()) request.openFolders.push_back(model->path());
    request.anyOpen = !openScene_.isEmpty();
    request.canImport = services_.findImporter && services_.findImporter().has_value();
    request.importRunning = currentImport_ != nullptr;
    std::shared_ptr<OpenModelDialog> dialog = services_.openDialog;
    const std::optional<OpenChoice> choice = co_await dialog->show(std::move(request));
    if (!choice || !self || !alive()) co_return;
    std::optional<QString> folder;
    if (choice->kind == OpenChoice::Kind::folder) folder = choice->path;
    switch (choice->kind) {
        case OpenChoice::Kind::sample:
        case OpenChoice::Kind::folder:
            co_await openModel(std::move(folder), choice->add);
            break;
        case OpenChoice::Kind::importFile:
            co_await importFile(choice->path, choice->add, choice->clash);
            break;
        case OpenChoice::Kind::modelFile:
            co_await openModelFile(choice->path, choice->add);
            break;
    }
}

}  // namespace qv
