// Selection, visibility, framing, section cuts and the floor-grid box of the viewer screen.
#include <l10n/tr.h>
#include <model_package/model_package.h>
#include <qcoro/qcorotimer.h>

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "detached_task.h"
#include "main/viewer_screen_state.h"
#include "main/visibility_change.h"

namespace qv {

namespace {

using namespace std::chrono_literals;

// Framing a large layer yields to the event loop after this many render ids.
constexpr std::size_t kFrameYieldEvery = 4000;
// Above this many parts a focused layer is framed but not highlighted.
constexpr std::size_t kMaxFocusHighlight = 20000;

// How long the snack bar shows that a picked part could not be read.
constexpr auto kReadFailureShown = 6s;

// A record that cannot be read counts as absent, and the reason goes to the snack bar: no exception
// may leave a viewport callback or a command, yet a model whose files went away (its folder deleted
// while it is open) must not make clicks silently do nothing.
template <typename Read>
std::optional<ModelObject> readOrAbsent(Read&& read, const ViewerServices& services) {
    try {
        return read();
    } catch (...) {
        if (services.showMessage)
            services.showMessage(qv::tr(viewerErrorText(std::current_exception())), kReadFailureShown);
        return std::nullopt;
    }
}

// An object's box, or none when it has none or its centre or diagonal is not finite (corrupt
// bounds near ±1e308 would otherwise send an infinite sphere or pivot).
std::optional<BoundsMm> usableBox(const std::optional<Vec3>& min, const std::optional<Vec3>& max) {
    if (!min || !max) return std::nullopt;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (!std::isfinite(((*min)[axis] + (*max)[axis]) / 2)) return std::nullopt;
    }
    const double diagonal = std::hypot((*max)[0] - (*min)[0], (*max)[1] - (*min)[1], (*max)[2] - (*min)[2]);
    if (!std::isfinite(diagonal)) return std::nullopt;
    return BoundsMm{*min, *max};
}

std::optional<BoundsMm> usableBox(const std::optional<ModelObject>& object) {
    if (!object) return std::nullopt;
    return usableBox(object->boundsMinMm, object->boundsMaxMm);
}

void extend(std::optional<BoundsMm>& into, const BoundsMm& box) {
    if (!into) {
        into = box;
        return;
    }
    for (std::size_t axis = 0; axis < 3; ++axis) {
        into->min[axis] = std::min(into->min[axis], box.min[axis]);
        into->max[axis] = std::max(into->max[axis], box.max[axis]);
    }
}

std::vector<std::int64_t> withBase(SceneId base, const std::vector<int>& renderIds) {
    std::vector<std::int64_t> ids;
    ids.reserve(renderIds.size());
    for (int id : renderIds) ids.push_back(base + id);
    return ids;
}

}  // namespace

VisibilityChange visibilityChange(const std::vector<SceneId>& wanted, const std::vector<SceneId>& shown) {
    VisibilityChange change;
    std::set_difference(wanted.begin(), wanted.end(), shown.begin(), shown.end(),
                        std::back_inserter(change.show));
    std::set_difference(shown.begin(), shown.end(), wanted.begin(), wanted.end(),
                        std::back_inserter(change.hide));
    return change;
}

std::optional<QString> ViewerScreenState::floorGridKey() const {
    if (!floorGrid_) return std::nullopt;
    return floorGrid_->key();
}

std::vector<SceneId> ViewerScreenState::selectedSceneIds() const {
    if (!selectedIds_.empty()) return selectedIds_;
    if (!selectedObject_ || !selectedModel_ || !selectedObject_->hasMesh) return {};
    return {selectedModel_->idBase() + selectedObject_->renderId};
}

std::vector<bool> ViewerScreenState::layerVisible() const {
    return activeModel_ ? activeModel_->layerVisible() : std::vector<bool>();
}

std::optional<PackageLoadStats> ViewerScreenState::loadStats() const {
    if (!activeModel_) return std::nullopt;
    const auto info = modelInfo(activeModel_.get());
    return info ? std::optional<PackageLoadStats>(info->stats) : std::nullopt;
}

void ViewerScreenState::makeActive(std::shared_ptr<SceneModel> model) {
    if (model == activeModel_) return;
    activeModel_ = std::move(model);
    focusedLayer_.reset();
    selectedClash_.reset();  // a clash is chosen in the active model's report
}

// --- Visibility and the floor grid ---

QCoro::Task<> ViewerScreenState::applyVisibility() {
    if (!alive() || !controller_) co_return;
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    co_await syncGrid();
    if (!self || !alive() || !controller) co_return;

    std::vector<SceneId> wanted = openScene_.shownIds(hiddenIds_, isolatedIds_);
    const VisibilityChange change = visibilityChange(wanted, visibleIds_);
    // Assigned before sending, so a second call computes its difference against the newest state.
    visibleIds_ = std::move(wanted);
    QCoro::Task<> showing = controller->setVisible(change.show, true);
    QCoro::Task<> hiding = controller->setVisible(change.hide, false);
    co_await std::move(showing);
    co_await std::move(hiding);
}

QCoro::Task<> ViewerScreenState::syncGrid() {
    if (!alive() || !controller_) co_return;
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;

    // The grid box is taken only when models are placed or removed, from the parts shown then; hiding,
    // isolating or switching layers later neither moves nor resizes the grid. Without a grid maker
    // there is no grid to place, so the parts' boxes are not read.
    const auto models = openScene_.models();
    bool retake = services_.makeFloorGrid && (!gridModels_ || gridModels_->size() != models.size());
    if (!retake && services_.makeFloorGrid) {
        for (const auto& weak : *gridModels_) {
            if (!inScene(weak.lock())) {
                retake = true;
                break;
            }
        }
    }
    if (retake) {
        gridModels_.emplace(models.begin(), models.end());
        const int take = ++gridTake_;
        std::optional<BoundsMm> box = co_await shownBoundsMm();
        if (!self || !alive() || !controller) co_return;
        // A later take (models placed or removed meanwhile) has the newer box.
        if (take != gridTake_) co_return;
        if (!box) {
            const auto bounds = openScene_.boundsMm();
            box = bounds ? usableBox(bounds->min, bounds->max) : std::nullopt;
        }
        gridBoxMm_ = box;
    }

    std::optional<FloorGrid> grid;
    if (gridVisible_ && gridBoxMm_ && services_.makeFloorGrid) grid = services_.makeFloorGrid(*gridBoxMm_);
    if (grid && gridPxPerMm_ > 0) grid = grid->readableAt(gridPxPerMm_);
    const std::optional<QString> key = grid ? std::optional<QString>(grid->key()) : std::nullopt;
    // The same grid with other line widths is sent again; the words and scale keep following the key.
    if (key == floorGridKey() && (!grid || grid->width == floorGrid_->width)) co_return;
    floorGrid_ = grid;
    emit changed();
    if (!grid) {
        co_await controller->clearGrid();
        co_return;
    }
    // A copy in this frame: a later sync may replace floorGrid_ while this one is sent.
    const FloorGrid sent = *grid;
    const std::int64_t lines = co_await sent.apply(*controller, openScene_);
    if (lines > 0 || !self || !alive() || !controller) co_return;
    // The viewport refused the grid (too many lines, say, for a stray part far away) and kept the
    // one it drew before; that one would lie under the new grid's words and scale. Clear it, and
    // show no grid, unless a later sync has already replaced this one.
    if (floorGridKey() != sent.key()) co_return;
    floorGrid_.reset();
    emit changed();
    co_await controller->clearGrid();
}

QCoro::Task<> ViewerScreenState::fitGridToCamera() {
    if (!alive() || !controller_ || !floorGrid_) co_return;
    QPointer<ViewerScreenState> self(this);
    const FloorGrid grid = *floorGrid_;
    const double cx = (grid.min[0] + grid.max[0]) / 2;
    const double cy = (grid.min[1] + grid.max[1]) / 2;
    std::vector<Vec3d> points;
    for (const Vec3d& mm :
         {Vec3d{cx, cy, grid.z}, Vec3d{cx + grid.step, cy, grid.z}, Vec3d{cx, cy + grid.step, grid.z}})
        points.push_back(openScene_.toScene(mm));
    const auto screen = co_await controller_->project(std::move(points));
    if (!self || !alive() || screen.size() != 3 || !screen[0] || !screen[1] || !screen[2]) co_return;
    // The scale of the more foreshortened direction, so lines of both directions stay visible.
    const auto span = [&](const ScreenPoint& p) {
        return std::hypot(p[0] - (*screen[0])[0], p[1] - (*screen[0])[1]) / grid.step;
    };
    const double pxPerMm = std::min(span(*screen[1]), span(*screen[2]));
    if (!(pxPerMm > 0) || !std::isfinite(pxPerMm)) co_return;
    // Small camera moves keep the widths, and re-sending the grid (which itself raises a camera
    // change) measures the same scale again, so this settles.
    if (gridPxPerMm_ > 0 && pxPerMm / gridPxPerMm_ > 0.8 && pxPerMm / gridPxPerMm_ < 1.25) co_return;
    gridPxPerMm_ = pxPerMm;
    co_await syncGrid();
}

QCoro::Task<std::optional<BoundsMm>> ViewerScreenState::shownBoundsMm() {
    QPointer<ViewerScreenState> self(this);
    // The shown ids of each model, taken now: the boxes are read in slices with waits between them.
    std::vector<std::pair<std::shared_ptr<SceneModel>, std::vector<int>>> parts;
    for (const auto& model : openScene_.models()) parts.emplace_back(model, std::vector<int>());
    for (SceneId id : visibleIds_) {
        for (auto& [model, renderIds] : parts) {
            if (model->ownsSceneId(id)) {
                renderIds.push_back(int(id - model->idBase()));
                break;
            }
        }
    }
    std::optional<BoundsMm> bounds;
    for (auto& [model, renderIds] : parts) {
        if (renderIds.empty()) continue;
        std::sort(renderIds.begin(), renderIds.end());
        const std::optional<BoundsMm> box = co_await boundsOfParts(model, std::move(renderIds));
        if (!self || !alive()) co_return std::nullopt;
        if (box) extend(bounds, *box);
    }
    // Boxes that are finite each may still span more than a double holds together.
    if (bounds && !usableBox(bounds->min, bounds->max)) co_return std::nullopt;
    co_return bounds;
}

QCoro::Task<std::optional<BoundsMm>> ViewerScreenState::boundsOfParts(std::shared_ptr<SceneModel> model,
                                                                      std::vector<int> renderIds) {
    QPointer<ViewerScreenState> self(this);
    const std::shared_ptr<ModelPackage> package = model->package();
    std::optional<BoundsMm> bounds;
    for (std::size_t first = 0; first < renderIds.size(); first += kFrameYieldEvery) {
        if (first > 0) {
            // A large layer keeps the screen responsive while its boxes are gathered.
            co_await QCoro::sleepFor(0ms);
            if (!self || !alive() || !inScene(model)) co_return std::nullopt;
        }
        const std::size_t last = std::min(renderIds.size(), first + kFrameYieldEvery);
        std::vector<qint64> indexes;
        indexes.reserve(last - first);
        for (std::size_t i = first; i < last; ++i) indexes.push_back(qint64(renderIds[i]) - 1);
        std::vector<std::optional<ModelPackage::Box>> boxes;
        try {
            boxes = package->boxesAt(indexes);
        } catch (...) {
            continue;  // the objects file cannot be opened: no boxes
        }
        for (const auto& box : boxes) {
            if (!box) continue;
            if (const auto usable = usableBox(box->min, box->max)) extend(bounds, *usable);
        }
    }
    if (bounds && !usableBox(bounds->min, bounds->max)) co_return std::nullopt;
    co_return bounds;
}

// --- Selection commands ---

QCoro::Task<> ViewerScreenState::hideSelected() {
    const std::vector<SceneId> ids = selectedSceneIds();
    if (!alive() || !controller_ || ids.empty()) co_return;
    QPointer<QuorVanelViewportController> controller = controller_;
    hiddenIds_.unite(QSet<SceneId>(ids.begin(), ids.end()));
    selectedObject_.reset();
    selectedIds_.clear();
    selectedModel_.reset();
    emit changed();
    const std::vector<std::int64_t> none;
    QCoro::Task<> unhighlight = controller->highlightOnly(none);
    QCoro::Task<> visibility = applyVisibility();
    co_await std::move(unhighlight);
    co_await std::move(visibility);
}

QCoro::Task<> ViewerScreenState::isolateSelected() {
    const std::vector<SceneId> ids = selectedSceneIds();
    if (!alive() || !controller_ || ids.empty()) co_return;
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    isolatedIds_ = QSet<SceneId>(ids.begin(), ids.end());
    hiddenIds_.clear();
    emit changed();
    co_await applyVisibility();
    if (!self || !alive() || !controller) co_return;
    co_await controller->frameAll();
}

QCoro::Task<> ViewerScreenState::showAllObjects() {
    if (!alive()) co_return;
    hiddenIds_.clear();
    isolatedIds_.reset();
    clashIsolate_ = false;
    emit changed();
    co_await applyVisibility();
}

QCoro::Task<> ViewerScreenState::clearSelection() {
    if (!alive()) co_return;
    QPointer<ViewerScreenState> self(this);
    if (selectedClash_) {
        // Deselecting the clash also lifts its "only the two clashing parts" isolation; resetting the
        // field alone would leave every other part hidden with nothing selected.
        co_await selectClash(std::nullopt);
        if (!self || !alive()) co_return;
        selectedClash_.reset();  // without a viewport the deselection above does nothing
    }
    selectedObject_.reset();
    selectedIds_.clear();
    selectedModel_.reset();
    focusedLayer_.reset();
    multiSelect_ = false;
    emit changed();
    QPointer<QuorVanelViewportController> controller = controller_;
    if (!controller) co_return;
    const std::vector<std::int64_t> none;
    co_await controller->highlightOnly(none);
    if (!self || !alive() || !controller) co_return;
    co_await controller->setPivot(std::nullopt);
}

void ViewerScreenState::setMultiSelect(bool on) {
    if (!alive() || multiSelect_ == on) return;
    multiSelect_ = on;
    emit changed();
}

void ViewerScreenState::onSelectionChanged(SceneId picked) {
    if (!alive()) return;
    const std::vector<std::int64_t> highlighted =
        controller_ ? controller_->highlightedRenderIds() : std::vector<std::int64_t>();
    const bool pickedHighlighted =
        std::find(highlighted.begin(), highlighted.end(), picked) != highlighted.end();
    // A tap that removed the picked part from a multi-selection leaves the last remaining one primary.
    const SceneId primary = (pickedHighlighted || highlighted.empty()) ? picked : highlighted.back();
    selectedModel_ = openScene_.modelOf(primary);
    selectedObject_ = selectedModel_
                          ? readOrAbsent([&] { return selectedModel_->objectBySceneId(primary); }, services_)
                          : std::nullopt;
    selectedIds_.clear();
    if (highlighted.size() > 1) selectedIds_.assign(highlighted.begin(), highlighted.end());
    focusedLayer_.reset();
    selectedClash_.reset();
    emit changed();
    pivotTo(selectedObject_);
    emit shortcutFocusRequested();
}

void ViewerScreenState::pivotTo(const std::optional<ModelObject>& object) {
    if (!alive() || !controller_) return;
    std::optional<Vec3d> pivot;
    if (const auto box = usableBox(object)) {
        const Vec3 centre{(box->min[0] + box->max[0]) / 2, (box->min[1] + box->max[1]) / 2,
                          (box->min[2] + box->max[2]) / 2};
        pivot = openScene_.toScene(centre);
    }
    detail::runDetached(controller_->setPivot(pivot));
}

QCoro::Task<> ViewerScreenState::selectPart(int renderId) {
    const std::shared_ptr<SceneModel> model = activeModel_;
    if (!alive() || !model || !controller_) co_return;
    const auto object = readOrAbsent([&] { return model->package()->objectByRenderId(renderId); }, services_);
    if (!object) co_return;
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    selectedModel_ = model;
    selectedObject_ = object;
    selectedIds_.clear();
    focusedLayer_.reset();
    selectedClash_.reset();
    if (object->hasMesh) panelOpen_ = false;  // a narrow screen closes the panel to show the part
    emit changed();
    std::vector<std::int64_t> highlight;
    if (object->hasMesh) highlight.push_back(model->idBase() + renderId);
    co_await controller->highlightOnly(highlight);
    if (!self || !alive()) co_return;
    std::vector<int> framed{renderId};
    co_await frameObjects(model, std::move(framed), true);
}

QCoro::Task<> ViewerScreenState::zoomToSelected() {
    if (!alive() || !selectedModel_ || !selectedObject_) co_return;
    const std::shared_ptr<SceneModel> model = selectedModel_;
    std::vector<int> renderIds;
    // Parts of a multi-selection in other models do not count.
    for (SceneId id : selectedIds_)
        if (model->ownsSceneId(id)) renderIds.push_back(int(id - model->idBase()));
    if (renderIds.empty()) renderIds.push_back(selectedObject_->renderId);
    co_await frameObjects(model, std::move(renderIds), true);
}

// --- Models and layers ---

QCoro::Task<> ViewerScreenState::setModelVisible(std::shared_ptr<SceneModel> model, bool visible) {
    if (!alive() || !inScene(model) || model->shown() == visible) co_return;
    model->setShown(visible);
    emit changed();
    co_await applyVisibility();
}

void ViewerScreenState::setActiveModel(const std::shared_ptr<SceneModel>& model) {
    if (!alive() || !inScene(model) || model == activeModel_) return;
    if (selectedClash_) clearHighlightDetached();
    makeActive(model);
    emit changed();
}

QCoro::Task<> ViewerScreenState::setLayerVisible(int layerIndex, bool visible) {
    if (!alive() || !activeModel_ || !controller_) co_return;
    const auto& flags = activeModel_->layerVisible();
    if (layerIndex < 0 || std::size_t(layerIndex) >= flags.size() ||
        flags[std::size_t(layerIndex)] == visible)
        co_return;
    activeModel_->setLayerVisible(layerIndex, visible);
    emit changed();
    co_await applyVisibility();
}

QSet<int> ViewerScreenState::layerSubtree(int layerIndex) const {
    QSet<int> subtree;
    if (!activeModel_) return subtree;
    const auto& layers = activeModel_->package()->layers();
    const int count = int(layers.size());
    if (layerIndex < 0 || layerIndex >= count) return subtree;
    for (int start = 0; start < count; ++start) {
        std::optional<int> at = start;
        for (int step = 0; at && step <= count; ++step) {
            if (*at == layerIndex) {
                subtree.insert(start);
                break;
            }
            const auto& parent = layers[std::size_t(*at)].parent;
            at = (parent && *parent >= 0 && *parent < count) ? parent : std::nullopt;
        }
    }
    return subtree;
}

QCoro::Task<> ViewerScreenState::isolateLayer(int layerIndex) {
    const std::shared_ptr<SceneModel> model = activeModel_;
    if (!alive() || !model || !controller_) co_return;
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    const QSet<int> subtree = layerSubtree(layerIndex);
    const std::vector<int> renderIds = model->package()->renderIdsInLayers(subtree);
    if (renderIds.empty()) co_return;

    for (int layer : subtree)
        if (!model->layerVisible()[std::size_t(layer)]) model->setLayerVisible(layer, true);
    // The layer's ancestors too, or its parts would stay hidden under a switched-off parent.
    const auto& layers = model->package()->layers();
    std::optional<int> at = layerIndex;
    for (std::size_t step = 0; at && step <= layers.size(); ++step) {
        if (!model->layerVisible()[std::size_t(*at)]) model->setLayerVisible(*at, true);
        const auto& parent = layers[std::size_t(*at)].parent;
        at = (parent && *parent >= 0 && std::size_t(*parent) < layers.size()) ? parent : std::nullopt;
    }
    const std::vector<std::int64_t> ids = withBase(model->idBase(), renderIds);
    isolatedIds_ = QSet<SceneId>(ids.begin(), ids.end());
    hiddenIds_.clear();
    clashIsolate_ = false;
    focusedLayer_.reset();
    panelOpen_ = false;
    emit changed();

    const std::vector<std::int64_t> none;
    co_await controller->highlightOnly(none);
    if (!self || !alive()) co_return;
    co_await applyVisibility();
    if (!self || !alive()) co_return;
    co_await frameObjects(model, renderIds);
}

QCoro::Task<> ViewerScreenState::focusLayer(int layerIndex) {
    const std::shared_ptr<SceneModel> model = activeModel_;
    if (!alive() || !model || !controller_) co_return;
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    const std::vector<std::int64_t> none;
    if (focusedLayer_ == layerIndex) {
        focusedLayer_.reset();
        emit changed();
        co_await controller->highlightOnly(none);
        if (!self || !alive() || !controller) co_return;
        co_await controller->setPivot(std::nullopt);
        co_return;
    }
    std::vector<int> renderIds = model->package()->renderIdsInLayers(layerSubtree(layerIndex));
    focusedLayer_ = layerIndex;
    selectedClash_.reset();
    selectedObject_.reset();
    selectedIds_.clear();
    selectedModel_.reset();
    if (!renderIds.empty()) panelOpen_ = false;
    emit changed();
    // Hidden parts of the layer stay hidden but count for the framing box.
    const std::vector<std::int64_t> highlight =
        renderIds.size() <= kMaxFocusHighlight ? withBase(model->idBase(), renderIds) : none;
    co_await controller->highlightOnly(highlight);
    if (!self || !alive()) co_return;
    co_await frameObjects(model, std::move(renderIds));
}

// --- Framing ---

QCoro::Task<bool> ViewerScreenState::frameObjects(std::shared_ptr<SceneModel> model,
                                                  std::vector<int> renderIds, bool clear) {
    if (!alive() || !controller_ || !model) co_return false;
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    const std::optional<BoundsMm> bounds = co_await boundsOfParts(model, renderIds);
    if (!self || !alive() || !controller || !bounds || !inScene(model)) co_return false;

    const Vec3 centre{(bounds->min[0] + bounds->max[0]) / 2, (bounds->min[1] + bounds->max[1]) / 2,
                      (bounds->min[2] + bounds->max[2]) / 2};
    const double length = std::hypot(bounds->max[0] - bounds->min[0], bounds->max[1] - bounds->min[1],
                                     bounds->max[2] - bounds->min[2]);
    const double r = length > 0 ? 0.0005 * length : 0;  // half the diagonal, in metres
    const Vec3 pivot = openScene_.toScene(centre);
    double radius;
    if (clear) {
        radius = std::max(0.15, 0.9 * r);
        const std::optional<CameraPose> pose = co_await controller->cameraPose();
        if (!self || !alive() || !controller) co_return false;
        if (pose) {
            std::vector<std::int64_t> ids = withBase(model->idBase(), renderIds);
            const std::optional<ClearView> view =
                co_await controller->clearView(std::move(ids), pose->yaw, pose->pitch, radius);
            if (!self || !alive() || !controller) co_return false;
            if (view && (view->yaw != pose->yaw || view->pitch != pose->pitch)) {
                co_await controller->setView(view->yaw, view->pitch);
                if (!self || !alive() || !controller) co_return false;
            }
        }
    } else {
        radius = r < 0.25 ? 0.25 : 1.1 * r;
    }
    co_await controller->frameSphere(pivot, radius);
    if (!self || !alive() || !controller) co_return false;
    co_await controller->setPivot(pivot);
    co_return true;
}

// --- Section cuts ---

QCoro::Task<> ViewerScreenState::setSections(std::vector<SectionCut> cuts) {
    if (!alive() || !controller_ || !openScene_.origin() || cuts.size() > kMaxSections) co_return;
    QPointer<QuorVanelViewportController> controller = controller_;
    const Vec3 origin = *openScene_.origin();
    sections_ = std::move(cuts);
    emit changed();
    std::vector<std::vector<double>> planes;
    for (const SectionCut& cut : sections_) {
        const auto plane = cut.plane(origin);
        planes.emplace_back(plane.begin(), plane.end());
    }
    co_await controller->setSectionPlanes(planes);
}

QCoro::Task<> ViewerScreenState::addSection() {
    const std::optional<BoundsMm> bounds = openScene_.boundsMm();
    if (!alive() || !bounds || sections_.size() >= kMaxSections) co_return;
    std::vector<SectionCut> cuts = sections_;
    cuts.push_back(SectionCut::next(sections_, bounds->min, bounds->max));
    co_await setSections(std::move(cuts));
}

}  // namespace qv
