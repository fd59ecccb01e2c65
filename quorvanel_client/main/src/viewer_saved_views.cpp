// Saved views of the active model (camera, projection, layers, hidden and isolated parts by UUID)
// and captioned screenshots of the viewport stack.
#include <l10n/tr.h>
#include <model_files/model_notes.h>
#include <model_package/model_package.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "main/model_library.h"
#include "main/screenshot.h"
#include "main/viewer_screen_state.h"

namespace qv {

namespace {

// Saves the active model's look as a named SavedView, reapplies it later, and captures the
// viewport as a captioned PNG. A view stores the camera pose awaited from the viewport controller,
// the projection flag, the indices of layers switched off, the package's grouping keys, and the
// hidden and isolated parts as UUIDs rather than scene ids, which depend on the model's idBase;
// applyView maps the UUIDs back through the package index. Each change to views_ emits changed()
// and then rewrites the whole list through writeViews. The coroutines hold a QPointer to this and
// check it and alive() again after every await.
constexpr std::chrono::seconds kScreenshotMessageShown{4};

// The package's layer grouping keys, or empty without a grouping; a view stores them, and
// applyView compares them to decide whether the stored layer indices still name the same layers.
std::vector<QString> treeKeysOf(const ModelPackage& package) {
    const LayerGrouping* grouping = package.grouping();
    if (!grouping) return {};
    return std::vector<QString>(grouping->keys.begin(), grouping->keys.end());
}

// The UUIDs of the model's ids in `ids`, by ascending scene id; the ids of other models are left out.
// Read from the object index alone, so a view hiding a whole deck costs no record reads.
std::vector<QString> uuidsOf(const SceneModel& model, const QSet<SceneId>& ids) {
    std::vector<SceneId> own;
    own.reserve(std::size_t(ids.size()));
    for (SceneId id : ids)
        if (model.ownsSceneId(id)) own.push_back(id);
    // Sorting gives a stable stored order: ids {12, 5} are written as the UUIDs of 5 then 12. Ids
    // whose render id has no UUID are dropped.
    std::sort(own.begin(), own.end());
    std::vector<QString> uuids;
    uuids.reserve(own.size());
    // The render id is the scene id less the model's idBase: with idBase 1000, scene id 1005 looks
    // up render id 5.
    for (SceneId id : own)
        if (std::optional<QString> uuid = model.package()->idOfRenderId(id - model.idBase()))
            uuids.push_back(std::move(*uuid));
    return uuids;
}

// The scene ids of the UUIDs the model holds; others (deleted since, malformed) are skipped.
QSet<SceneId> sceneIdsOf(const SceneModel& model, const std::vector<QString>& uuids) {
    QSet<SceneId> ids;
    ids.reserve(qsizetype(uuids.size()));
    for (const QString& uuid : uuids) {
        std::optional<qint64> renderId;
        try {
            // renderIdById may throw PackageError; the catch leaves renderId empty, so only that
            // UUID is lost.
            renderId = model.package()->renderIdById(uuid);
        } catch (const PackageError&) {
            // A corrupt index entry: that part cannot be found, the rest still can.
        }
        // The reverse of uuidsOf: scene id = idBase + render id.
        if (renderId) ids.insert(model.idBase() + *renderId);
    }
    return ids;
}

}  // namespace

// Starts at one past the count and counts up until the translated name is free. With two views,
// one already holding the name for 3, it tries 3 and proposes 4.
QString ViewerScreenState::proposedViewName(const std::vector<SavedView>& views) {
    const auto taken = [&views](const QString& name) {
        return std::any_of(views.begin(), views.end(),
                           [&name](const SavedView& v) { return v.name == name; });
    };
    // In the language shown, as the user will read and most likely keep it.
    const auto nameOf = [](std::size_t n) { return qv::tr(QStringLiteral("Görünüm %1").arg(n)); };
    std::size_t n = views.size() + 1;
    while (taken(nameOf(n))) ++n;
    return nameOf(n);
}

QCoro::Task<> ViewerScreenState::promptSaveView() {
    if (!alive() || !services_.askViewName) co_return;
    QPointer<ViewerScreenState> self(this);
    QCoro::Task<std::optional<QString>> asked = services_.askViewName(proposedViewName(views_));
    const std::optional<QString> name = co_await std::move(asked);
    // A cancelled dialog yields nullopt and saves nothing.
    if (!self || !alive() || !name) co_return;
    co_await saveCurrentView(*name);
}

// Trims the name and returns nullopt for an empty one. A view of the same name is replaced: it is
// erased and the new one appended, so it moves to the end of the list. Returns the stored view.
QCoro::Task<std::optional<SavedView>> ViewerScreenState::saveCurrentView(QString name) {
    if (!alive()) co_return std::nullopt;
    QPointer<ViewerScreenState> self(this);
    // The model and controller are copied before the await, so the checks afterwards concern the
    // model that was active when saving began.
    const std::shared_ptr<SceneModel> model = activeModel_;
    QPointer<QuorVanelViewportController> controller = controller_;
    std::optional<CameraPose> pose;
    if (controller) pose = co_await controller->cameraPose();
    name = name.trimmed();
    // A model closed while the camera answered has no look left to store.
    if (!self || !alive() || !model || !inScene(model) || !pose || name.isEmpty()) co_return std::nullopt;

    SavedView view;
    view.name = name;
    view.camera = *pose;
    view.parallel = parallel_;
    const std::vector<bool>& flags = model->layerVisible();
    // Layer flags [true, false, true] are stored as layersOff [1].
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (!flags[i]) view.layersOff.push_back(int(i));
    view.tree = treeKeysOf(*model->package());
    view.hidden = uuidsOf(*model, hiddenIds_);
    // isolated stays empty when nothing is isolated, which keeps "no isolation" apart from
    // "isolate an empty set".
    if (isolatedIds_) view.isolated = uuidsOf(*model, *isolatedIds_);

    std::erase_if(views_, [&name](const SavedView& v) { return v.name == name; });
    views_.push_back(view);
    emit changed();
    writeViews();
    co_return view;
}

// Does nothing without an active model and a controller. If the grouping keys differ from the
// stored ones, the stored layer indices are ignored and each layer takes its package default,
// visible beyond the package's layer list. Parts apply by UUID, and missing ones are skipped. Then
// visibility, projection and camera follow in that order, each awaited.
QCoro::Task<> ViewerScreenState::applyView(SavedView view) {
    if (!alive() || !activeModel_ || !controller_) co_return;
    QPointer<ViewerScreenState> self(this);
    const std::shared_ptr<SceneModel> model = activeModel_;
    const ModelPackage& package = *model->package();

    const bool treeMatches = view.tree == treeKeysOf(package);
    const std::vector<ModelLayer>& layers = package.layers();
    std::vector<bool> wanted(model->layerVisible().size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (treeMatches)
            wanted[i] =
                std::find(view.layersOff.begin(), view.layersOff.end(), int(i)) == view.layersOff.end();
        else
            wanted[i] = i < layers.size() ? layers[i].visible : true;
    }
    model->setLayerFlags(wanted);
    hiddenIds_ = sceneIdsOf(*model, view.hidden);
    if (view.isolated)
        isolatedIds_ = sceneIdsOf(*model, *view.isolated);
    else
        isolatedIds_.reset();
    clashIsolate_ = false;
    emit changed();

    co_await applyVisibility();
    if (!self || !alive()) co_return;
    co_await setParallelView(view.parallel);
    QPointer<QuorVanelViewportController> controller = controller_;
    if (!self || !alive() || !controller) co_return;
    co_await controller->setCameraPose(view.camera);
}

QCoro::Task<> ViewerScreenState::deleteView(SavedView view) {
    if (!alive()) co_return;
    // Uses SavedView's operator== and removes only the first match; a view not found changes
    // nothing and writes nothing.
    const auto found = std::find(views_.begin(), views_.end(), view);
    if (found == views_.end()) co_return;
    views_.erase(found);
    emit changed();
    writeViews();
}

// Without a folder, views_ becomes empty.
void ViewerScreenState::loadViews(const std::optional<QString>& folder) {
    // Views of a newer format, or ones the reader refuses, are marked by it: the first rewrite keeps
    // a copy of the file.
    views_ = folder ? ModelNotes::loadViews(*folder) : std::vector<SavedView>();
}

void ViewerScreenState::writeViews() {
    // Without a notes folder, views live only in memory.
    if (!notesFolder_) return;
    // The outcome is not reported: the views stay in memory and the next change writes them all.
    ModelNotes::saveViews(*notesFolder_, views_);
}

QDateTime ViewerScreenState::now() const {
    // services_.clock, when given, replaces the system time in captions and suggested file names.
    return services_.clock ? services_.clock() : QDateTime::currentDateTime();
}

// Grabs the captureKey_ widget, captions it with the active model's title and the current time at
// the widget's pixel ratio, and encodes it as PNG. Returns nullopt when there is no widget, the
// grab is null or encoding yields no bytes.
QCoro::Task<std::optional<QByteArray>> ViewerScreenState::captureView() {
    QPointer<QWidget> key = captureKey_;
    if (!alive() || !key) co_return std::nullopt;
    const double ratio = key->devicePixelRatioF();
    const QImage image = key->grab().toImage();
    if (image.isNull()) co_return std::nullopt;
    std::optional<QString> title;
    if (activeModel_) title = ModelLibrary::modelTitle(activeModel_->package()->fileName());
    const QImage canvas = captionedScreenshot(image, screenshotCaption(title, now()), ratio);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!canvas.save(&buffer, "PNG") || bytes.isEmpty()) co_return std::nullopt;
    co_return bytes;
}

// A given targetPath is used as it is. Otherwise the file dialog suggests a name built from the
// model's file name and the time, and the chosen path gets a .png extension. A message is shown on
// success and on failure. Returns the written path, or nullopt on cancel or error.
QCoro::Task<std::optional<QString>> ViewerScreenState::saveScreenshot(std::optional<QString> targetPath) {
    if (!alive()) co_return std::nullopt;
    QPointer<ViewerScreenState> self(this);
    QCoro::Task<std::optional<QByteArray>> captured = captureView();
    const std::optional<QByteArray> bytes = co_await std::move(captured);
    if (!self || !alive() || !bytes) co_return std::nullopt;

    QString path;
    if (targetPath) {
        path = *targetPath;
    } else {
        const std::shared_ptr<FileDialogs> dialogs = services_.fileDialogs;
        if (!dialogs) co_return std::nullopt;
        std::optional<QString> source;
        // A package without a file name gives no source, so the suggested name rests on the time
        // alone.
        if (activeModel_ && !activeModel_->package()->fileName().isEmpty())
            source = activeModel_->package()->fileName();
        const QString suggested = screenshotFileName(source, now());
        std::vector<FileTypeGroup> types{{qv::tr("PNG görüntüsü"), {QStringLiteral("png")}}};
        QCoro::Task<std::optional<QString>> asked = dialogs->saveFile(suggested, std::move(types));
        const std::optional<QString> chosen = co_await std::move(asked);
        if (!self || !alive() || !chosen) co_return std::nullopt;
        path = withPngExtension(*chosen);
    }

    const std::optional<QString> error = writeScreenshotFile(path, *bytes);
    if (error) {
        if (services_.showMessage)
            services_.showMessage(qv::tr(QStringLiteral("Görüntü kaydedilemedi: ") + *error),
                                  kScreenshotMessageShown);
        co_return std::nullopt;
    }
    if (services_.showMessage)
        services_.showMessage(qv::tr(QStringLiteral("Görüntü kaydedildi: ") + path), kScreenshotMessageShown);
    co_return path;
}

}  // namespace qv
