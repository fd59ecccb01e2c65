// What the viewer does for an open drawing page: steps its plane, names it, takes local sections and
// sections at a picked part, goes back to the previous section, redraws, and lists a part's
// information; and the section through a part that the context menu and the selection dock open.
//
// The requests are plain coroutine functions taking their arguments by value: a lambda's captures
// live in the page's callback list, which goes away with the page while a request may still wait.
#include <l10n/tr.h>

#include <algorithm>

#include "main/drawing_services.h"
#include "main/viewer_screen_state.h"

namespace qv {

namespace {

using Context = ViewerScreenState::DrawingPageContext;
using Cuts = std::vector<SectionCut>;

BowAxis bowOf(const ViewerScreenState& viewer, const SceneModel& model) {
    // With no bow given by the model's orientation, plusX is assumed.
    return viewer.orientationOf(model).bow().value_or(BowAxis::plusX);
}

// The cut the page shows, while the viewer has an active model with a ship reference.
struct StepPlace {
    ShipReference reference;
    SectionCut cut;
    BowAxis bow;
};
// nullopt without an active model or reference, or when sectionIndex is outside the cuts, for
// example -1, or 3 with three cuts.
std::optional<StepPlace> stepPlace(const ViewerScreenState& viewer, const Context& context) {
    const std::shared_ptr<SceneModel>& model = viewer.activeModel();
    const std::optional<ShipReference> reference = viewer.activeReference();
    const Cuts& cuts = viewer.sections();
    if (!model || !reference || context.sectionIndex < 0 || std::size_t(context.sectionIndex) >= cuts.size())
        return std::nullopt;
    return StepPlace{*reference, cuts[std::size_t(context.sectionIndex)], bowOf(viewer, *model)};
}

// Runs a request of the page; a failure of the viewport ends it with the error on the page's status
// line instead of reaching the page as nothing at all. A later answered request clears that text.
QCoro::Task<SharedDrawing> reported(std::shared_ptr<Context> context, QCoro::Task<SharedDrawing> request) {
    // Guarded because the page can close while the request waits.
    QPointer<SectionDrawingPageState> page = context->page;
    SharedDrawing drawing;
    std::exception_ptr failure;
    try {
        drawing = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = viewerErrorText(failure);
        if (page) page->setNotice(text);
        // The text is remembered so that a later success can clear exactly this notice.
        context->failure = text;
        co_return SharedDrawing();
    }
    // A request that produced no drawing leaves the page's drawing and any failure notice
    // unchanged.
    if (drawing) {
        context->drawing = drawing;
        // The notice is cleared only if it still shows this failure; a notice set by something
        // else stays.
        if (page && context->failure && page->notice() == context->failure) page->setNotice(std::nullopt);
        context->failure.reset();
    }
    co_return drawing;
}

QCoro::Task<SharedDrawing> drawingAt(QPointer<ViewerScreenState> viewer, int index, double depthMm,
                                     bool farOnly) {
    // No drawing once the viewer is gone.
    if (!viewer) co_return SharedDrawing();
    QCoro::Task<SharedDrawing> making = viewer->sectionDrawing(index, depthMm, farOnly);
    SharedDrawing drawing = co_await std::move(making);
    co_return drawing;
}

// The drawing of cut `index` of the cuts just installed; when none results (or the viewport fails),
// `before` is installed again, so the 3-D view keeps showing the plane of the page's drawing.
QCoro::Task<SharedDrawing> drawOrRestore(QPointer<ViewerScreenState> viewer, Cuts before, int index,
                                         double depthMm, bool farOnly) {
    SharedDrawing drawing;
    std::exception_ptr failure;
    try {
        QCoro::Task<SharedDrawing> making = drawingAt(viewer, index, depthMm, farOnly);
        drawing = co_await std::move(making);
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing to restore when a drawing came back; nothing can be restored once the viewer is
    // gone.
    if (drawing || !viewer) co_return drawing;
    QCoro::Task<> restoring = viewer->setSections(std::move(before));
    co_await std::move(restoring);
    // The error is rethrown after the old cuts are back, so reported still shows it on the page.
    if (failure) std::rethrow_exception(failure);
    co_return SharedDrawing();
}

QCoro::Task<SharedDrawing> stepPlaneRequest(QPointer<ViewerScreenState> viewer,
                                            std::shared_ptr<Context> context, int direction, double depthMm,
                                            bool farOnly) {
    if (!viewer) co_return SharedDrawing();
    const std::optional<StepPlace> place = stepPlace(*viewer, *context);
    if (!place) co_return SharedDrawing();
    // With no position to step to, the request yields nothing and the cuts stay untouched.
    const std::optional<double> position =
        steppedPlanePosition(place->reference, place->cut, place->bow, direction);
    if (!position) co_return SharedDrawing();
    const Cuts before = viewer->sections();
    Cuts cuts = before;
    const int index = context->sectionIndex;
    // Only the position of the page's cut changes; the other cuts are copied unchanged.
    cuts[std::size_t(index)] = place->cut.copyWith({.positionMm = *position});
    QCoro::Task<> installing = viewer->setSections(std::move(cuts));
    co_await std::move(installing);
    QCoro::Task<SharedDrawing> making = drawOrRestore(viewer, before, index, depthMm, farOnly);
    SharedDrawing drawing = co_await std::move(making);
    co_return drawing;
}

// Draws cut 0 of the cuts just installed; with a drawing the cuts from before go on the back stack
// and cut 0 becomes the page's plane, without one (or on a failure) the cuts from before come back.
QCoro::Task<SharedDrawing> drawNewSection(QPointer<ViewerScreenState> viewer,
                                          std::shared_ptr<Context> context, std::pair<Cuts, int> before,
                                          double depthMm) {
    // A depth of 0 is passed on as -1.
    QCoro::Task<SharedDrawing> making =
        drawOrRestore(viewer, before.first, 0, depthMm == 0 ? -1 : depthMm, false);
    SharedDrawing drawing = co_await std::move(making);
    if (!drawing) co_return SharedDrawing();
    // The entry is pushed only on success, so sectionBack returns to the cuts and index shown
    // before this section.
    context->backStack.push_back(std::move(before));
    context->sectionIndex = 0;
    co_return drawing;
}

QCoro::Task<SharedDrawing> localSectionRequest(QPointer<ViewerScreenState> viewer,
                                               std::shared_ptr<Context> context, SectionCut::Vec3 start,
                                               SectionCut::Vec3 end, SectionCut::Vec3 normal,
                                               double depthMm) {
    if (!viewer || !viewer->activeModel()) co_return SharedDrawing();
    const std::optional<Cuts> cuts =
        localSection(start, end, normal, bowOf(*viewer, *viewer->activeModel()), std::max(depthMm, 500.0));
    if (!cuts) co_return SharedDrawing();
    // Captured before the new cuts are installed, so the back stack and any restore see the old
    // ones.
    std::pair<Cuts, int> before{viewer->sections(), context->sectionIndex};
    QCoro::Task<> installing = viewer->setSections(*cuts);
    co_await std::move(installing);
    QCoro::Task<SharedDrawing> drawing = drawNewSection(viewer, context, std::move(before), depthMm);
    SharedDrawing drawn = co_await std::move(drawing);
    co_return drawn;
}

QCoro::Task<SharedDrawing> sectionAtPartRequest(QPointer<ViewerScreenState> viewer,
                                                std::shared_ptr<Context> context, PartId id, double depthMm) {
    if (!viewer) co_return SharedDrawing();
    std::shared_ptr<SceneModel> model = viewer->openScene().modelOf(SceneId(id));
    const std::optional<ModelObject> object = model ? model->objectBySceneId(SceneId(id)) : std::nullopt;
    if (!object) co_return SharedDrawing();
    std::pair<Cuts, int> before{viewer->sections(), context->sectionIndex};
    // sectionAtPart installs the single cut itself, so drawNewSection draws cut 0.
    QCoro::Task<std::optional<SectionCut>> placing = viewer->sectionAtPart(std::move(model), *object);
    const std::optional<SectionCut> cut = co_await std::move(placing);
    if (!cut || !viewer) co_return SharedDrawing();
    QCoro::Task<SharedDrawing> drawing = drawNewSection(viewer, context, std::move(before), depthMm);
    SharedDrawing drawn = co_await std::move(drawing);
    co_return drawn;
}

QCoro::Task<SharedDrawing> sectionBackRequest(QPointer<ViewerScreenState> viewer,
                                              std::shared_ptr<Context> context, double depthMm) {
    if (!viewer || context->backStack.empty()) co_return SharedDrawing();
    // Copied rather than referenced, since the stack can change while the request waits.
    const std::pair<Cuts, int> entry = context->backStack.back();
    // The cuts shown now are put back if the earlier section yields no drawing.
    const Cuts before = viewer->sections();
    QCoro::Task<> installing = viewer->setSections(entry.first);
    co_await std::move(installing);
    QCoro::Task<SharedDrawing> making = drawOrRestore(viewer, before, entry.second, depthMm, false);
    SharedDrawing drawing = co_await std::move(making);
    // Only a drawing that came back leaves the entry: otherwise the page still shows this section.
    if (!drawing) co_return SharedDrawing();
    context->backStack.pop_back();
    context->sectionIndex = entry.second;
    co_return drawing;
}

QCoro::Task<std::vector<DrawingInfoRow>> infoRequest(QPointer<ViewerScreenState> viewer,
                                                     std::shared_ptr<Context> context, PartId id,
                                                     std::vector<PartId> planeParts) {
    if (!viewer) co_return std::vector<DrawingInfoRow>();
    std::optional<SectionCut> cut;
    // Without a valid index no cut is passed, and the info omits the across-plate row.
    const Cuts& cuts = viewer->sections();
    if (context->sectionIndex >= 0 && std::size_t(context->sectionIndex) < cuts.size())
        cut = cuts[std::size_t(context->sectionIndex)];
    std::vector<SceneId> inPlane(planeParts.begin(), planeParts.end());
    QCoro::Task<std::vector<DrawingInfoRow>> asking =
        viewer->drawingInfoOf(SceneId(id), cut, std::move(inPlane));
    std::vector<DrawingInfoRow> rows = co_await std::move(asking);
    co_return rows;
}

// An already finished empty task, returned once the page's context is gone.
QCoro::Task<SharedDrawing> nothing() {
    co_return SharedDrawing();
}

QCoro::Task<std::vector<DrawingInfoRow>> noRows() {
    co_return std::vector<DrawingInfoRow>();
}

}  // namespace

// Builds the page's callbacks. Each drawing callback locks the page context and starts its request
// function; reported wraps the request so failures reach the page's status line.
SectionDrawingCallbacks ViewerScreenState::drawingPageCallbacks(std::shared_ptr<DrawingPageContext> context) {
    // Guarded so requests made after the state is destroyed yield nothing.
    QPointer<ViewerScreenState> self(this);
    // Weak: the opening operation owns the context for exactly as long as the page is shown.
    std::weak_ptr<DrawingPageContext> weak = context;
    SectionDrawingCallbacks callbacks;
    callbacks.infoOf = [self, weak](PartId id, std::vector<PartId> planeParts) {
        std::shared_ptr<DrawingPageContext> held = weak.lock();
        if (!held) return noRows();
        return infoRequest(self, std::move(held), id, std::move(planeParts));
    };
    callbacks.planeLabel = [self, weak]() -> std::optional<QString> {
        const std::shared_ptr<DrawingPageContext> held = weak.lock();
        if (!self || !held) return std::nullopt;
        const std::optional<StepPlace> place = stepPlace(*self, *held);
        if (!place) return std::nullopt;
        return planeLabelOf(place->reference, place->cut, place->bow);
    };
    // Every drawing request: nothing once the page's context is gone.
    auto request = [weak](auto makeRequest) -> QCoro::Task<SharedDrawing> {
        std::shared_ptr<DrawingPageContext> held = weak.lock();
        if (!held) return nothing();
        QCoro::Task<SharedDrawing> asking = makeRequest(held);
        // held moves into reported, keeping the context alive until the request finishes, even if
        // the page closes meanwhile.
        return reported(std::move(held), std::move(asking));
    };
    callbacks.stepPlane = [self, request](int direction, double depthMm, bool farOnly) {
        return request([&](std::shared_ptr<DrawingPageContext> held) {
            return stepPlaneRequest(self, std::move(held), direction, depthMm, farOnly);
        });
    };
    callbacks.localSection = [self, request](SectionCut::Vec3 start, SectionCut::Vec3 end,
                                             SectionCut::Vec3 normal, double depthMm) {
        return request([&](std::shared_ptr<DrawingPageContext> held) {
            return localSectionRequest(self, std::move(held), start, end, normal, depthMm);
        });
    };
    callbacks.sectionAtPart = [self, request](PartId id, double depthMm) {
        return request([&](std::shared_ptr<DrawingPageContext> held) {
            return sectionAtPartRequest(self, std::move(held), id, depthMm);
        });
    };
    callbacks.sectionBack = [self, request](double depthMm) {
        return request([&](std::shared_ptr<DrawingPageContext> held) {
            return sectionBackRequest(self, std::move(held), depthMm);
        });
    };
    callbacks.redraw = [self, request](double depthMm, bool farOnly) {
        return request([&](std::shared_ptr<DrawingPageContext> held) {
            // The index is read when the redraw is asked for, so an earlier step or back is
            // already reflected.
            const int index = held->sectionIndex;
            return drawingAt(self, index, depthMm, farOnly);
        });
    };
    return callbacks;
}

QCoro::Task<std::vector<DrawingInfoRow>> ViewerScreenState::drawingInfoOf(SceneId id,
                                                                          std::optional<SectionCut> cut,
                                                                          std::vector<SceneId> inPlane) {
    using Rows = std::vector<DrawingInfoRow>;
    // Checked again after every wait: the state, its liveness and the model's presence in the
    // scene.
    if (!alive()) co_return Rows();
    QPointer<ViewerScreenState> self(this);
    std::shared_ptr<SceneModel> model = openScene_.modelOf(id);
    const std::optional<ModelObject> object = model ? model->objectBySceneId(id) : std::nullopt;
    if (!object) co_return Rows();
    // The location rows name a sloped plate by its normal: know it first.
    QCoro::Task<std::optional<Vec3d>> asking = plateNormalOf(model, *object);
    // Only the wait matters here; the normal's value is not used directly.
    co_await std::move(asking);
    if (!self || !alive() || !inScene(model)) co_return Rows();

    Rows rows;
    for (const LocationRow& row : locationOf(model, *object)) rows.push_back({row.label, row.text});
    // The across-plate row is added only when the page has a cut.
    if (cut)
        if (std::optional<DrawingInfoRow> side = acrossPlate(id, inPlane, *cut)) rows.push_back(*side);
    // A part with non-empty extents gets the "Ölçü" label and a thickness row; otherwise the size
    // is labelled "Kutu ölçüsü".
    const bool extents = object->extentMm && !object->extentMm->empty();
    if (const std::optional<QString> size = object->dimensionsLabel())
        rows.push_back({extents ? QStringLiteral("Ölçü") : QStringLiteral("Kutu ölçüsü"), *size});
    if (extents)
        if (const std::optional<QString> thickness = thicknessText(*object->extentMm))
            rows.push_back({QStringLiteral("Kalınlık"), *thickness});
    const std::vector<ModelLayer>& layers = model->package()->layers();
    // The layer index is range checked; for example, layer 4 with three layers gives no row.
    if (object->layer && *object->layer >= 0 && std::size_t(*object->layer) < layers.size())
        rows.push_back({QStringLiteral("Katman"), layers[std::size_t(*object->layer)].name});
    co_return rows;
}

std::optional<DrawingInfoRow> ViewerScreenState::acrossPlate(SceneId id, const std::vector<SceneId>& inPlane,
                                                             const SectionCut& cut) const {
    // A part that lies in the plane itself gets no across-plate row.
    if (std::find(inPlane.begin(), inPlane.end(), id) != inPlane.end()) return std::nullopt;
    const auto worldBox = [this](SceneId sceneId) -> std::optional<BoundsMm> {
        const std::shared_ptr<SceneModel> model = openScene_.modelOf(sceneId);
        const std::optional<ModelObject> object = model ? model->objectBySceneId(sceneId) : std::nullopt;
        if (!object) return std::nullopt;
        return _worldBox(*model, *object);
    };
    const std::optional<BoundsMm> part = worldBox(id);
    if (!part) return std::nullopt;
    std::vector<BoundsMm> plates;
    // Plates whose world box cannot be found are skipped rather than ending the lookup.
    for (const SceneId plate : inPlane)
        if (const std::optional<BoundsMm> box = worldBox(plate)) plates.push_back(*box);
    std::optional<BowAxis> bow;
    // The bow is passed only when the orientation is known; otherwise nullopt is passed.
    if (activeModel_ && orientationKnown()) bow = orientationOf(*activeModel_).bow();
    const std::optional<PlateSide> side = qv::acrossPlate(*part, plates, cut, bow);
    if (!side) return std::nullopt;
    // Only the text is translated; the label is kept as given.
    return DrawingInfoRow{side->label, qv::tr(side->text)};
}

QCoro::Task<std::optional<SectionCut>> ViewerScreenState::sectionAtPart(std::shared_ptr<SceneModel> model,
                                                                        ModelObject object) {
    if (!alive() || !model || !controller_ || !inScene(model)) co_return std::nullopt;
    const std::optional<BoundsMm> box = _worldBox(*model, object);
    if (!box) co_return std::nullopt;
    QPointer<ViewerScreenState> self(this);
    std::optional<Vec3d> normal;
    // Only parts with a mesh have a plate normal asked for.
    if (object.hasMesh) {
        QCoro::Task<std::optional<Vec3d>> asking = plateNormalOf(model, object);
        normal = co_await std::move(asking);
        if (!self || !alive() || !inScene(model)) co_return std::nullopt;
    }
    std::optional<ShipReference> reference;
    // A ship reference applies only when the part belongs to the active model.
    if (model == activeModel_) reference = activeReference();
    const SectionCut cut =
        partSectionCut(*box, normal, reference ? &*reference : nullptr, bowOf(*this, *model));
    // All current cuts are replaced by this single cut.
    QCoro::Task<> installing = setSections({cut});
    co_await std::move(installing);
    // Another request may have installed other cuts during the wait, so the result counts only if
    // this cut is still the only one.
    if (!self || !alive() || sections_.size() != 1 || !(sections_[0] == cut)) co_return std::nullopt;
    co_return cut;
}

QCoro::Task<> ViewerScreenState::openPartSection(std::shared_ptr<SceneModel> model, ModelObject object) {
    if (!model) co_return;
    QPointer<ViewerScreenState> self(this);
    // Computed before model and object are moved into sectionAtPart.
    const SceneId source = model->idBase() + object.renderId;
    QCoro::Task<std::optional<SectionCut>> placing = sectionAtPart(std::move(model), std::move(object));
    const std::optional<SectionCut> cut = co_await std::move(placing);
    if (!cut || !self || !alive()) co_return;
    // Opens the drawing of cut 0, the one sectionAtPart installed, with a depth of -1 and the
    // part's scene id.
    QCoro::Task<> opening = openSectionDrawing(0, -1, source);
    co_await std::move(opening);
}

}  // namespace qv
