// The clash side of the viewer: the report each open model shows, the user's own tests (of one model
// and between two models), selecting a clash in the viewport and the review marks.
#include <model_import/import_failure.h>
#include <model_import/model_id.h>
#include <model_package/model_package.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "detached_task.h"
#include "main/viewer_screen_state.h"

namespace qv {

namespace {

// The user's own test report, saved in the model's folder next to its manifest.
const QString kClashTestFile = QStringLiteral("clash-test.json");
// The manifest whose write time decides whether a saved test is still current.
const QString kManifestFile = QStringLiteral("manifest.json");

QString inFolder(const QString& folder, const QString& name) {
    return QDir(folder).filePath(name);
}

// Whether the user's test in the folder is current: it exists and the manifest was not modified after
// it (the same time counts as current). Any file-system error gives false.
bool hasClashTest(const QString& folder) {
    std::error_code error;
    const std::filesystem::path test = inFolder(folder, kClashTestFile).toStdString();
    const std::filesystem::path manifest = inFolder(folder, kManifestFile).toStdString();
    // A missing test file and an error both count as no test.
    if (!std::filesystem::is_regular_file(test, error) || error) return false;
    const auto testTime = std::filesystem::last_write_time(test, error);
    if (error) return false;
    const auto manifestTime = std::filesystem::last_write_time(manifest, error);
    if (error) return false;
    // Example: a manifest written at time 10 and a test written at time 12 give true. A manifest
    // rewritten at time 15 makes the test stale, so loadClashes falls back to the package's
    // report.
    return manifestTime <= testTime;
}

// Length of the bounding-box diagonal; a box of 3 × 4 × 12 mm gives 13 mm. The caller checks that
// both bounds are present.
double diagonalMm(const ModelObject& object) {
    const Vec3& lo = *object.boundsMinMm;
    const Vec3& hi = *object.boundsMaxMm;
    return std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
}

// Any exception from the lookup becomes nullopt, so one bad record does not stop a clash from
// being selected.
std::optional<ModelObject> objectOf(const SceneModel& model, const QString& id) {
    try {
        return model.package()->objectById(id);
    } catch (...) {
        return std::nullopt;  // a damaged record counts as a missing object
    }
}

}  // namespace

// --- Getters ---

std::optional<ClashReport> ViewerScreenState::clashes() const {
    // clashes and clashError read only the active model's entry; no active model or no entry gives
    // nullopt.
    if (!activeModel_) return std::nullopt;
    auto it = modelInfo_.find(activeModel_.get());
    return it == modelInfo_.end() ? std::nullopt : it->second.clashes;
}

std::optional<QString> ViewerScreenState::clashError() const {
    if (!activeModel_) return std::nullopt;
    auto it = modelInfo_.find(activeModel_.get());
    return it == modelInfo_.end() ? std::nullopt : it->second.clashError;
}

bool ViewerScreenState::customClashTest() const {
    // True when the active model's folder is marked as showing the user's own test, as loadClashes
    // and runModelTest set it.
    return activeModel_ && customClashTests_.contains(activeModel_->path());
}

// Example: with models A, B and C, B active and no choice made, the partner is A; choosing C gives
// C; once C is closed, A again. Fewer than two models give nullptr.
std::shared_ptr<SceneModel> ViewerScreenState::crossClashPartner() const {
    if (!activeModel_) return nullptr;
    std::vector<std::shared_ptr<SceneModel>> others;
    for (const auto& model : openScene_.models())
        if (model != activeModel_) others.push_back(model);
    if (others.empty()) return nullptr;
    if (chosenPartner_ && std::find(others.begin(), others.end(), chosenPartner_) != others.end())
        return chosenPartner_;
    return others.front();
}

// The saved cross report lives in the model's folder under the partner's id; an id that isModelId
// rejects gives no file, so it never becomes part of a path.
std::optional<QString> ViewerScreenState::crossClashFile(const SceneModel& model, const SceneModel& partner) {
    const QString& partnerId = partner.package()->modelId();
    if (!isModelId(partnerId)) return std::nullopt;
    return inFolder(model.path(), QStringLiteral("cross-clashes-") + partnerId + QStringLiteral(".json"));
}

std::optional<std::pair<std::shared_ptr<SceneModel>, QString>> ViewerScreenState::reviewScope() const {
    // Between models, the marks belong to the result's first model under its partner's id, and
    // there are none without a result; otherwise they belong to the active model under the self
    // scope.
    if (clashBetweenModels_) {
        if (!crossClashes_) return std::nullopt;
        return std::make_pair(crossClashes_->model, crossClashes_->partner->package()->modelId());
    }
    if (!activeModel_) return std::nullopt;
    return std::make_pair(activeModel_, ClashReview::selfScope());
}

ClashReview& ViewerScreenState::reviewOf(const std::shared_ptr<SceneModel>& model) {
    // Loaded once per model on first use and cached by raw pointer; the entry is erased when its
    // model is removed, and all entries are cleared when everything closes.
    auto it = reviews_.find(model.get());
    if (it == reviews_.end()) it = reviews_.emplace(model.get(), ClashReview::load(model->path())).first;
    return it->second;
}

QSet<QString> ViewerScreenState::dismissedClashGroups() {
    const auto scope = reviewScope();
    // Without a scope nothing is dismissed.
    if (!scope) return {};
    return reviewOf(scope->first).dismissed(scope->second);
}

void ViewerScreenState::setClashGroupDismissed(const QString& groupKey, bool dismissed) {
    if (!alive()) return;
    const auto scope = reviewScope();
    if (!scope) return;
    // changed is emitted only when setDismissed reports a change, so setting the same mark twice
    // signals once.
    if (reviewOf(scope->first).setDismissed(scope->second, groupKey, dismissed)) emit changed();
}

// --- Opening ---

QCoro::Task<std::pair<std::optional<ClashReport>, std::optional<QString>>> ViewerScreenState::loadClashes(
    QString folder, std::shared_ptr<ModelPackage> package) {
    using Result = std::pair<std::optional<ClashReport>, std::optional<QString>>;
    QPointer<ViewerScreenState> self(this);
    // A current user test is tried first; a damaged or foreign one falls through to the package's
    // report below.
    if (hasClashTest(folder)) {
        std::optional<ClashReport> test;
        try {
            test = co_await ClashReport::loadIfPresent(folder, kClashTestFile);
        } catch (...) {
            // A damaged test file falls back to the package's analysis.
        }
        Result result;
        // The state is gone: an empty result is returned and no member is touched.
        if (!self) co_return result;
        // The test is used only if it belongs to this package's model; the folder is then marked
        // as showing a user test.
        if (test && test->modelId() == package->modelId()) {
            customClashTests_.insert(folder);
            result.first = std::move(test);
            co_return result;
        }
    }
    // Reached when no usable user test exists, so any earlier mark for the folder is dropped.
    customClashTests_.remove(folder);
    // Named values only (see above): the result is built, then returned.
    Result result;
    try {
        result.first = co_await ClashReport::loadIfPresent(folder);
    } catch (...) {
        // A load error becomes the error text shown instead of a report.
        result.second = viewerErrorText(std::current_exception());
    }
    // A report for another model is discarded and replaced by an error message.
    if (result.first && result.first->modelId() != package->modelId()) {
        result.first.reset();
        result.second = QStringLiteral("Çakışma raporu başka bir modele ait.");
    }
    co_return result;
}

// --- Resets ---

void ViewerScreenState::resetClashesOnCloseAll() {
    // Everything tied to open models goes: the review marks, the selection, the mode, the cross
    // result and its error, and the chosen partner.
    reviews_.clear();
    selectedClash_.reset();
    clashBetweenModels_ = false;
    crossClashes_.reset();
    crossClashError_.reset();
    chosenPartner_.reset();
}

// The selected clash comes from the active model's report, so it is cleared only when that model
// goes.
void ViewerScreenState::resetClashesOnRemove(const std::shared_ptr<SceneModel>& model, bool wasActive) {
    reviews_.erase(model.get());
    if (wasActive) selectedClash_.reset();
    // A cross result goes when either of its models is removed, and the selection goes with it
    // while results between models are shown.
    if (crossClashes_ && (crossClashes_->model == model || crossClashes_->partner == model)) {
        crossClashes_.reset();
        if (clashBetweenModels_) selectedClash_.reset();
    }
    if (chosenPartner_ == model) chosenPartner_.reset();
    // With fewer than two models open there is nothing to test between.
    if (openScene_.models().size() < 2) clashBetweenModels_ = false;
}

// Clears the viewport highlight without waiting for it; used where a selection is dropped
// synchronously.
void ViewerScreenState::clearHighlightDetached() {
    if (!controller_) return;
    std::vector<std::int64_t> none;
    detail::runDetached(controller_->highlightOnly(none));
}

// --- Selecting ---

QCoro::Task<> ViewerScreenState::selectClash(std::optional<ClashHandle> clash) {
    if (!alive()) co_return;
    std::shared_ptr<SceneModel> first;
    std::shared_ptr<SceneModel> second;
    // Between models, the clash's two sides come from the result's two models; otherwise both come
    // from the active model.
    if (clashBetweenModels_ && crossClashes_) {
        first = crossClashes_->model;
        second = crossClashes_->partner;
    }
    if (!first) first = activeModel_;
    if (!second) second = activeModel_;
    if (!first || !second || !controller_) co_return;
    // Selecting the selected clash again deselects it.
    if (clash && selectedClash_ && *clash == *selectedClash_) clash.reset();

    // The clash replaces any focused layer and object selection; changed is emitted before the
    // first await so listeners see the new selection at once.
    focusedLayer_.reset();
    selectedClash_ = clash;
    selectedObject_.reset();
    selectedIds_.clear();
    selectedModel_.reset();
    if (clash) panelOpen_ = false;  // a narrow screen closes the side panel to show the parts
    emit changed();

    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    // Deselecting lifts any clash isolation, then clears the highlight and the pivot.
    if (!clash) {
        if (clashIsolate_) {
            isolatedIds_.reset();
            emit changed();
            co_await applyVisibility();
            // Checked after each await, because the state or the controller may be gone, or no
            // longer alive, when the coroutine resumes.
            if (!self || !alive() || !controller) co_return;
        }
        std::vector<std::int64_t> none;
        co_await controller->highlightOnly(none);
        if (!self || !alive() || !controller) co_return;
        std::optional<Vec3d> noPivot;
        co_await controller->setPivot(noPivot);
        co_return;
    }

    const Clash& picked = **clash;
    const std::optional<ModelObject> a = objectOf(*first, picked.first);
    const std::optional<ModelObject> b = objectOf(*second, picked.second);
    // The framing margin starts at 2.5, and each side with bounds lowers it to 0.0015 of its
    // diagonal, but not below 0.4. Example: diagonals of 1000 and 10000 give min(2.5, 1.5, 15) =
    // 1.5; a diagonal of 100 gives 0.4.
    double margin = 2.5;
    std::vector<std::int64_t> ids;
    // Named arrays, not braced lists: GCC 12 destroys braced temporaries inside coroutines twice.
    const std::array<const std::optional<ModelObject>*, 2> objects{&a, &b};
    const std::array<const SceneModel*, 2> owners{first.get(), second.get()};
    for (std::size_t side = 0; side < 2; ++side) {
        const std::optional<ModelObject>& object = *objects[side];
        if (!object) continue;
        if (object->boundsMinMm && object->boundsMaxMm)
            margin = std::min(margin, std::max(0.4, diagonalMm(*object) * 0.0015));
        // Each side's render id is offset by its own model's idBase; a side without a mesh adds no
        // id.
        if (object->hasMesh) ids.push_back(owners[side]->idBase() + object->renderId);
    }
    // With isolation on, only the clash's parts stay visible; no parts means no isolation at all.
    if (clashIsolate_) {
        if (ids.empty()) {
            isolatedIds_.reset();
        } else {
            isolatedIds_ = QSet<SceneId>(ids.begin(), ids.end());
        }
        emit changed();
        co_await applyVisibility();
        // A clash selected meanwhile has the viewport now; this one's highlight would cover it.
        if (!self || !alive() || !controller || selectedClash_ != clash) co_return;
    }

    const Vec3d pivot = openScene_.toScene(picked.centerMm());
    // Example: a 200 mm distance with a margin of 1.5 gives a radius of 200 / 1000 / 2 + 1.5 = 1.6
    // around the clash centre.
    const double radius = picked.distanceMm / 1000.0 / 2.0 + margin;
    // Witness points or a distance at the edge of the double range give no usable camera target:
    // then the parts are only highlighted.
    const bool framable = std::isfinite(radius) &&
                          std::all_of(pivot.begin(), pivot.end(), [](double v) { return std::isfinite(v); });
    // Exactly two parts are highlighted as a pair; zero or one go through highlightOnly.
    QCoro::Task<> highlight =
        ids.size() == 2 ? controller->highlightPair(ids[0], ids[1]) : controller->highlightOnly(ids);
    if (!framable) {
        co_await std::move(highlight);
        co_return;
    }
    QCoro::Task<> frame = controller->frameSphere(pivot, radius);
    std::optional<Vec3d> pivotPoint = pivot;
    QCoro::Task<> setPivot = controller->setPivot(pivotPoint);
    co_await std::move(highlight);
    co_await std::move(frame);
    co_await std::move(setPivot);
}

QCoro::Task<> ViewerScreenState::setClashIsolate(bool on) {
    if (!alive() || on == clashIsolate_) co_return;
    clashIsolate_ = on;
    if (!on && selectedClash_) isolatedIds_.reset();
    emit changed();
    if (!selectedClash_) co_return;
    if (on) {
        // The selection is cleared before reselecting, or selectClash would treat the same clash
        // as a deselect.
        std::optional<ClashHandle> again = selectedClash_;
        selectedClash_.reset();
        co_await selectClash(std::move(again));
    } else {
        // Turning isolation off reapplies visibility without the isolation set cleared above.
        co_await applyVisibility();
    }
}

// --- Mode and partner ---

void ViewerScreenState::setCrossClashPartner(std::shared_ptr<SceneModel> model) {
    // The partner already in use is ignored; otherwise the old result, its error and the selection
    // go, and a saved result for the new pair is looked for.
    if (!alive() || !model || model == crossClashPartner()) return;
    if (selectedClash_) clearHighlightDetached();
    chosenPartner_ = std::move(model);
    crossClashes_.reset();
    crossClashError_.reset();
    selectedClash_.reset();
    emit changed();
    detail::runDetached(restoreCrossClashes());
}

void ViewerScreenState::setClashBetweenModels(bool on) {
    if (!alive() || on == clashBetweenModels_) return;
    // Switching mode drops the selection, which belongs to the other mode's report; turning the
    // mode on looks for a saved cross result.
    if (selectedClash_) clearHighlightDetached();
    clashBetweenModels_ = on;
    selectedClash_.reset();
    emit changed();
    if (on) detail::runDetached(restoreCrossClashes());
}

QCoro::Task<> ViewerScreenState::restoreCrossClashes() {
    if (!alive() || !services_.clashRunner) co_return;
    const std::shared_ptr<SceneModel> active = activeModel_;
    const std::shared_ptr<SceneModel> partner = crossClashPartner();
    // Nothing is restored over an existing result or during a run.
    if (!active || !partner || crossClashes_ || crossClashRunning_) co_return;
    QPointer<ViewerScreenState> self(this);
    std::shared_ptr<ClashRunner> runner = services_.clashRunner;
    const std::array<std::pair<std::shared_ptr<SceneModel>, std::shared_ptr<SceneModel>>, 2> pairs{
        std::pair(active, partner), std::pair(partner, active)};
    // The saved file is tried in both directions, active to partner and then partner to active;
    // the first one that loads with matching model ids decides.
    for (const auto& [first, second] : pairs) {
        const std::optional<QString> path = crossClashFile(*first, *second);
        if (!path) continue;
        QStringList manifests{inFolder(first->path(), kManifestFile),
                              inFolder(second->path(), kManifestFile)};
        std::optional<CrossClashReport> report;
        try {
            // A load failure counts as no saved report.
            report = co_await runner->loadSaved(*path, manifests);
        } catch (...) {
        }
        if (!self || !alive()) co_return;
        if (!report || report->firstModel() != first->package()->modelId() ||
            report->secondModel() != second->package()->modelId())
            continue;
        // A run or a result that came in during the load takes precedence.
        if (crossClashes_ || crossClashRunning_) co_return;
        // The result is kept only when both models are still open.
        if (inScene(first) && inScene(second)) {
            crossClashes_ = CrossClashes{first, second, std::move(*report)};
            emit changed();
        }
        co_return;
    }
}

// --- Running tests ---

QCoro::Task<> ViewerScreenState::setupClashTest() {
    // Only one test runs at a time; the dialog opens with the last spec used in the current mode,
    // and the chosen spec is remembered for next time.
    if (!alive() || !activeModel_ || modelTestRunning_ || crossClashRunning_ || !services_.clashDialogs)
        co_return;
    const std::shared_ptr<SceneModel> active = activeModel_;
    // A partner exists only in between mode; a test of one model passes its package twice.
    const std::shared_ptr<SceneModel> partner = clashBetweenModels_ ? crossClashPartner() : nullptr;
    const bool between = partner != nullptr;
    ClashTestSpec start = between ? crossTestSpec_ : modelTestSpec_;
    QPointer<ViewerScreenState> self(this);
    std::shared_ptr<ClashTestDialogs> dialogs = services_.clashDialogs;
    std::shared_ptr<ModelPackage> firstPackage = active->package();
    std::shared_ptr<ModelPackage> secondPackage = between ? partner->package() : active->package();
    const std::optional<ClashTestSpec> spec = co_await dialogs->show(firstPackage, start, secondPackage);
    if (!spec || !self || !alive()) co_return;
    if (between) {
        crossTestSpec_ = *spec;
        co_await findCrossClashes(*spec);
    } else {
        modelTestSpec_ = *spec;
        co_await runModelTest(*spec);
    }
}

QCoro::Task<> ViewerScreenState::runModelTest(ClashTestSpec spec) {
    // A second run while one is going is ignored.
    if (!alive() || !activeModel_ || modelTestRunning_) co_return;
    // Without the clash tool the run does not start, and the error is shown instead.
    const std::optional<QString> tool =
        services_.clashRunner ? services_.clashRunner->findTool() : std::optional<QString>();
    if (!tool) {
        modelTestError_ = QString::fromUtf8(kClashToolNotFound);
        emit changed();
        co_return;
    }
    // Any selected clash is deselected first, because its report is about to be replaced.
    if (selectedClash_) detail::runDetached(selectClash(std::nullopt));
    modelTestRunning_ = true;
    modelTestError_.reset();
    emit changed();

    QPointer<ViewerScreenState> self(this);
    const std::shared_ptr<SceneModel> model = activeModel_;
    const QString folder = model->path();
    std::shared_ptr<ClashRunner> runner = services_.clashRunner;
    // Saved under the user test name, so loadClashes picks it up as long as the manifest is not
    // newer.
    std::optional<QString> savePath = inFolder(folder, kClashTestFile);
    std::optional<ClashReport> report;
    std::optional<QString> failure;
    try {
        // The runner keeps the report only once it has read it as this model's.
        report = co_await runner->runModelTest(folder, model->package()->modelId(), savePath, spec, *tool,
                                               &clashCancel_);
    } catch (const ImportFailure& f) {
        failure = f.message();
    } catch (...) {
        // Whatever else ends the run ends it the same way: the flag is cleared and the user told.
        failure = viewerErrorText(std::current_exception());
    }
    if (!self || !alive()) co_return;
    modelTestRunning_ = false;
    // The report is applied only if the model still has an entry in modelInfo_ and is in the
    // scene; it is then marked as a user test and any load error is cleared.
    if (report) {
        auto it = modelInfo_.find(model.get());
        if (it != modelInfo_.end() && inScene(model)) {
            customClashTests_.insert(folder);
            it->second.clashes = std::move(report);
            it->second.clashError.reset();
        }
    } else {
        // A run that ends with no report and no exception leaves the error empty.
        modelTestError_ = failure;
    }
    emit changed();
}

QCoro::Task<> ViewerScreenState::resetClashTest() {
    // Deletes the user's test and reloads the package's own report in its place.
    if (!alive() || !activeModel_ || modelTestRunning_) co_return;
    const std::shared_ptr<SceneModel> model = activeModel_;
    const QString folder = model->path();
    QFile::remove(inFolder(folder, kClashTestFile));  // a failure leaves it; it is then simply shown again
    if (selectedClash_) detail::runDetached(selectClash(std::nullopt));
    customClashTests_.remove(folder);
    emit changed();
    QPointer<ViewerScreenState> self(this);
    std::optional<ClashReport> report;
    std::optional<QString> error;
    try {
        report = co_await ClashReport::loadIfPresent(folder);
    } catch (...) {
        error = viewerErrorText(std::current_exception());
    }
    if (!self || !alive()) co_return;
    auto it = modelInfo_.find(model.get());
    // The model closed during the load, so the result is dropped.
    if (it == modelInfo_.end() || !inScene(model)) co_return;
    modelTestError_.reset();
    it->second.clashes = std::move(report);
    it->second.clashError = error;
    emit changed();
}

QCoro::Task<> ViewerScreenState::findCrossClashes(ClashTestSpec spec) {
    if (!alive() || crossClashRunning_) co_return;
    const std::shared_ptr<SceneModel> active = activeModel_;
    const std::shared_ptr<SceneModel> partner = crossClashPartner();
    if (!active || !partner) co_return;
    const std::optional<QString> tool =
        services_.clashRunner ? services_.clashRunner->findTool() : std::optional<QString>();
    if (!tool) {
        crossClashError_ = QString::fromUtf8(kClashToolNotFound);
        emit changed();
        co_return;
    }
    // Any highlight from a selected clash is cleared and the old result is dropped before the run
    // starts.
    if (selectedClash_) clearHighlightDetached();
    crossClashRunning_ = true;
    crossClashError_.reset();
    crossClashes_.reset();
    selectedClash_.reset();
    emit changed();

    QPointer<ViewerScreenState> self(this);
    std::shared_ptr<ClashRunner> runner = services_.clashRunner;
    // Only the default test is saved, and only under a partner id that is a real model id.
    std::optional<QString> savePath = spec.isDefault() ? crossClashFile(*active, *partner) : std::nullopt;
    std::optional<CrossClashReport> report;
    std::optional<QString> failure;
    try {
        report = co_await runner->runCross(active->path(), active->package()->modelId(), savePath,
                                           partner->path(), partner->package()->modelId(), spec, *tool,
                                           &clashCancel_);
    } catch (const ImportFailure& f) {
        failure = f.message();
    } catch (...) {
        failure = viewerErrorText(std::current_exception());
    }
    if (!self || !alive()) co_return;
    crossClashRunning_ = false;
    if (report) {
        // A result is tied to the models it ran on, and dropped when one of them has gone.
        if (inScene(active) && inScene(partner))
            crossClashes_ = CrossClashes{active, partner, std::move(*report)};
    } else {
        // Reached only without a report; a failure text, if any, replaces the cleared error.
        crossClashError_ = failure;
    }
    emit changed();
}

}  // namespace qv
