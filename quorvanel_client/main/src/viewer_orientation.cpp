// The bow direction and the ship reference of the open models: the bow prompt, the per-model records,
// the reference read from the part names of EBMX models, the reference dialog's entry, and a part's
// location and plate normal in ship terms.
#include <l10n/tr.h>
#include <model_package/model_package.h>
#include <reference_guess/reference_guess.h>
#include <worker/worker_task.h>

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "detached_task.h"
#include "main/viewer_screen_state.h"

namespace qv {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kNamesMessageShown = 8s;
// A dominant face must cover this share of a part's area for the part to count as a plate.
constexpr double kPlateAreaFraction = 0.3;
// Stored and guessed frames this close (mm) mean the stored reference agrees with the names.
constexpr double kFramesAgreeMm = 1.0;

// A part's box taken to the scene and back to world millimetres: each corner through the package's
// scene position plus the model's translation, then origin + metres × 1000; per axis the smaller and
// larger of the two (NaN when either is NaN).
std::optional<BoundsMm> worldBoxOf(const ModelPackage& package, const Vec3& translation,
                                   const Vec3& sceneOrigin, const ModelObject& object) {
    if (!object.boundsMinMm || !object.boundsMaxMm) return std::nullopt;
    const auto world = [&](const Vec3& pointMm) {
        const Vec3 scene = package.toScene(pointMm);
        Vec3 out{};
        for (int i = 0; i < 3; ++i) out[i] = (scene[i] + translation[i]) * 1000.0 + sceneOrigin[i];
        return out;
    };
    const Vec3 a = world(*object.boundsMinMm);
    const Vec3 b = world(*object.boundsMaxMm);
    BoundsMm box;
    for (int i = 0; i < 3; ++i) {
        if (std::isnan(a[i]) || std::isnan(b[i])) {
            box.min[i] = box.max[i] = std::numeric_limits<double>::quiet_NaN();
        } else {
            box.min[i] = std::min(a[i], b[i]);
            box.max[i] = std::max(a[i], b[i]);
        }
    }
    return box;
}

// Runs on a worker with its own package of the folder (the viewer's is not shared across threads):
// the named parts with a mesh and a box, guessed into a reference. Throws when the package cannot be
// read.
std::optional<GuessedReference> guessFromNames(const QString& folder, const Vec3& sceneOrigin,
                                               const Vec3& translation) {
    const std::shared_ptr<ModelPackage> package = ModelPackage::load(folder);
    const QString key = QStringLiteral("subpanel");
    std::vector<GuessPart> parts;
    for (const ModelObject& object : package->objects()) {
        if (!object.hasMesh) continue;
        const std::optional<QString> subpanel = object.userString(key);
        if (!subpanel || subpanel->isEmpty()) continue;
        const std::optional<BoundsMm> box = worldBoxOf(*package, translation, sceneOrigin, object);
        if (!box) continue;
        parts.push_back(GuessPart{*subpanel, box->min, box->max});
    }
    return guessReference(parts);
}

bool framesAgree(const ShipReference& a, const ShipReference& b, int frame) {
    return std::abs(a.frameMm(frame) - b.frameMm(frame)) <= kFramesAgreeMm;  // false for NaN
}

QCoro::Task<> awaitNormal(QCoro::Task<std::optional<Vec3d>> task) {
    co_await std::move(task);
}

}  // namespace

ModelOrientation& ViewerScreenState::orientationRecord(const SceneModel& model) const {
    auto found = orientations_.find(&model);
    if (found == orientations_.end())
        found = orientations_.emplace(&model, ModelOrientation::load(model.path())).first;
    return found->second;
}

const ModelOrientation& ViewerScreenState::orientationOf(const SceneModel& model) const {
    return orientationRecord(model);
}

bool ViewerScreenState::orientationKnown() const {
    if (!activeModel_) return true;
    return orientationOf(*activeModel_).bow().has_value();
}

std::optional<ShipReference> ViewerScreenState::referenceOf(const SceneModel& model) const {
    auto found = references_.find(&model);
    if (found == references_.end())
        found = references_.emplace(&model, ShipReference::load(model.path())).first;
    return found->second;
}

std::optional<ShipReference> ViewerScreenState::activeReference() const {
    if (!activeModel_ || !orientationKnown()) return std::nullopt;
    return referenceOf(*activeModel_);
}

void ViewerScreenState::forgetOrientation(const SceneModel* model) {
    orientations_.erase(model);
    references_.erase(model);
    plateNormals_.erase(model);
}

void ViewerScreenState::forgetOrientations() {
    orientations_.clear();
    references_.clear();
    plateNormals_.clear();
    choosingBow_ = false;
}

QCoro::Task<> ViewerScreenState::startOrientation() {
    if (!alive() || !controller_ || !activeModel_) co_return;
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    choosingBow_ = true;
    emit changed();
    co_await controller->frameAll();
    if (!self || !alive() || !controller) co_return;
    // The top view: looking down with +X to the right, so the four arrows of the card match the screen.
    co_await controller->setView(-std::numbers::pi / 2, std::numbers::pi / 2);
}

QCoro::Task<> ViewerScreenState::chooseBow(BowAxis axis) {
    if (!alive() || !activeModel_) co_return;
    orientationRecord(*activeModel_).setBow(axis);
    choosingBow_ = false;
    emit changed();
    co_await setStandardView(StandardView::isometric);
}

void ViewerScreenState::cancelOrientation() {
    if (!alive() || !choosingBow_) return;
    choosingBow_ = false;
    emit changed();
}

void ViewerScreenState::setReference(const std::shared_ptr<SceneModel>& model,
                                     const ShipReference& reference) {
    if (!alive() || !model) return;
    const bool saved = reference.save(model->path());
    references_[model.get()] = reference;
    if (!saved) {
        // Still used in this session; the user should know it will be gone at the next opening.
        statusMessage_ =
            QStringLiteral("Geminin ölçü sistemi kaydedilemedi; yalnız bu oturumda kullanılıyor.");
        statusImportSource_.reset();
    }
    emit changed();
}

QCoro::Task<bool> ViewerScreenState::readReferenceFromNames(std::shared_ptr<SceneModel> model) {
    if (!alive() || !model || !inScene(model)) co_return false;
    const std::shared_ptr<ModelPackage>& package = model->package();
    if (!package->fileName().endsWith(QStringLiteral(".ebmx"), Qt::CaseInsensitive)) co_return false;
    QPointer<ViewerScreenState> self(this);
    const QString folder = package->folderPath();
    const Vec3 origin = openScene_.origin().value_or(Vec3{0, 0, 0});
    const Vec3 translation = model->translation();
    std::optional<GuessedReference> guess;
    try {
        QCoro::Task<std::optional<GuessedReference>> reading =
            workerTask([folder, origin, translation] { return guessFromNames(folder, origin, translation); });
        guess = co_await std::move(reading);
    } catch (...) {
        // A package the worker cannot read gives no guess.
        guess.reset();
    }
    // The model may have been closed (and its address reused) while the worker read.
    if (!guess || !self || !alive() || !inScene(model)) co_return false;

    ModelOrientation& orientation = orientationRecord(*model);
    const std::optional<BowAxis> bow = orientation.bow();
    // The user's choice wins unless the names are sure of the bow.
    if (bow && *bow != guess->bow && !guess->bowConfirmed) co_return false;
    const std::optional<ShipReference> stored = referenceOf(*model);
    if (stored && bow == guess->bow && framesAgree(*stored, guess->reference, guess->firstFrame) &&
        framesAgree(*stored, guess->reference, guess->lastFrame))
        co_return false;

    if (bow != guess->bow) orientation.setBow(guess->bow);
    setReference(model, guess->reference);
    const QString prefix =
        stored ? QStringLiteral("Kayıtlı ölçü sistemi parça adlarıyla uyuşmuyordu; dosyadan düzeltildi: ")
               : QStringLiteral("Ölçü sistemi dosyadan okundu: ");
    const std::string_view axis = label(guess->bow);
    const QString text = prefix + QStringLiteral("baş ") +
                         QString::fromUtf8(axis.data(), qsizetype(axis.size())) +
                         QStringLiteral(", posta aralığı ") + guess->reference.zonesText() +
                         QStringLiteral(" mm (FR ") + QString::number(guess->firstFrame) +
                         QStringLiteral("–") + QString::number(guess->lastFrame) + QStringLiteral(")");
    if (services_.showMessage) services_.showMessage(qv::tr(text), kNamesMessageShown);
    emit changed();
    co_return true;
}

QCoro::Task<> ViewerScreenState::setupReference() {
    if (!alive() || !activeModel_) co_return;
    if (!orientationKnown()) {
        co_await startOrientation();
        co_return;
    }
    if (!services_.referenceDialogs) co_return;
    const std::shared_ptr<SceneModel> model = activeModel_;
    const BowAxis bow = *orientationOf(*model).bow();
    std::optional<BoundsMm> partBox;
    if (selectedObject_ && selectedModel_ == model) partBox = _worldBox(*model, *selectedObject_);
    QPointer<ViewerScreenState> self(this);
    std::shared_ptr<ShipReferenceDialogs> dialogs = services_.referenceDialogs;
    QCoro::Task<std::optional<ShipReference>> asked =
        dialogs->show(openScene_.boundsMm(), bow, referenceOf(*model), partBox);
    const std::optional<ShipReference> result = co_await std::move(asked);
    // The answer belongs to the model the dialog was opened for; a closed one takes nothing.
    if (!result || !self || !alive() || !inScene(model)) co_return;
    setReference(model, *result);
}

std::optional<BoundsMm> ViewerScreenState::_worldBox(const SceneModel& model,
                                                     const ModelObject& object) const {
    return worldBoxOf(*model.package(), model.translation(), openScene_.origin().value_or(Vec3{0, 0, 0}),
                      object);
}

std::vector<LocationRow> ViewerScreenState::locationOf(const std::shared_ptr<SceneModel>& model,
                                                       const ModelObject& object) {
    if (!alive() || !model || model != activeModel_) return {};
    const std::optional<ShipReference> reference = activeReference();
    if (!reference) return {};
    const std::optional<BoundsMm> box = _worldBox(*model, object);
    if (!box) return {};
    if (!plateNormals_[model.get()].contains(object.renderId))
        detail::runDetached(awaitNormal(plateNormalOf(model, object)));
    std::optional<Vec3d> normal;
    if (auto found = plateNormals_[model.get()].find(object.renderId);
        found != plateNormals_[model.get()].end())
        normal = found->second;
    double thickness = 0;
    if (object.extentMm && !object.extentMm->empty())
        thickness = *std::min_element(object.extentMm->begin(), object.extentMm->end());
    return reference->describe(box->min, box->max, orientationOf(*model).bow().value_or(BowAxis::plusX),
                               normal, thickness);
}

QCoro::Task<std::optional<Vec3d>> ViewerScreenState::plateNormalOf(std::shared_ptr<SceneModel> model,
                                                                   ModelObject object) {
    if (!alive() || !model) co_return std::nullopt;
    std::map<int, std::optional<Vec3d>>& cache = plateNormals_[model.get()];
    if (auto found = cache.find(object.renderId); found != cache.end()) {
        std::optional<Vec3d> kept = found->second;
        co_return kept;
    }
    if (!controller_ || !object.hasMesh) co_return std::nullopt;
    // Marked as asked, so a second call while this one waits does not ask again.
    cache[object.renderId] = std::nullopt;
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    std::optional<ObjectNormal> answer;
    try {
        QCoro::Task<std::optional<ObjectNormal>> asked =
            controller->objectNormal(model->idBase() + object.renderId);
        answer = co_await std::move(asked);
    } catch (...) {
        answer.reset();
    }
    std::optional<Vec3d> normal;
    if (answer && answer->areaFraction >= kPlateAreaFraction) normal = answer->normal;
    // An answer for a model closed meanwhile is dropped.
    if (!self || !alive() || !inScene(model)) co_return normal;
    plateNormals_[model.get()][object.renderId] = normal;
    if (normal) emit changed();
    co_return normal;
}

}  // namespace qv
