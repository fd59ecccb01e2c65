// The viewer's section drawings: the two viewport queries of a cut, the parts looked for around it,
// the build and the reference guides.
#include <l10n/tr.h>
#include <section_drawing_page/section_drawing_page.h>
#include <worker/worker_task.h>

#include <cmath>

#include "main/reference_guides.h"
#include "main/viewer_screen_state.h"

namespace qv {

namespace {

bool finiteBox(const ModelPackage::Box& box) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(box.min[i]) || !std::isfinite(box.max[i])) return false;
    return true;
}

// One pass over the objects file: the render id and box of every part with a mesh and a finite box.
// Runs on a worker; the package's index and objects file are only read.
std::vector<PartBox> readPartBoxes(const std::shared_ptr<ModelPackage>& package) {
    const std::vector<qint64> indexes = package->meshIndexes();
    const std::vector<std::optional<ModelPackage::Box>> boxes = package->boxesAt(indexes);
    std::vector<PartBox> parts;
    parts.reserve(indexes.size());
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (!boxes[i] || !finiteBox(*boxes[i])) continue;
        parts.push_back(PartBox{indexes[i] + 1, boxes[i]->min, boxes[i]->max});
    }
    return parts;
}

}  // namespace

QCoro::Task<> ViewerScreenState::reportFailure(QCoro::Task<> task) {
    QPointer<ViewerScreenState> self(this);
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self || !alive() || !services_.showMessage) co_return;
    services_.showMessage(qv::tr(viewerErrorText(failure)), std::chrono::seconds(4));
}

QCoro::Task<std::shared_ptr<const std::vector<PartBox>>> ViewerScreenState::boxesOf(
    std::shared_ptr<ModelPackage> package) {
    using Boxes = std::shared_ptr<const std::vector<PartBox>>;
    QPointer<ViewerScreenState> self(this);
    for (auto it = partBoxes_.begin(); it != partBoxes_.end();)
        it = it->second.package.expired() ? partBoxes_.erase(it) : std::next(it);
    if (auto found = partBoxes_.find(package.get());
        found != partBoxes_.end() && found->second.package.lock() == package) {
        // A copy: co_return of an lvalue moves from it.
        Boxes kept = found->second.boxes;
        co_return kept;
    }
    std::function<Boxes()> read = [package] {
        return std::make_shared<const std::vector<PartBox>>(readPartBoxes(package));
    };
    Boxes boxes;
    try {
        boxes = co_await workerTask(std::move(read));
    } catch (...) {
        // The objects file cannot be opened: no boxes, asked again next time.
        co_return std::make_shared<const std::vector<PartBox>>();
    }
    if (self && alive()) partBoxes_[package.get()] = PackageBoxes{package, boxes};
    co_return boxes;
}

QCoro::Task<std::shared_ptr<const SectionDrawing>> ViewerScreenState::sectionDrawing(int cutIndex,
                                                                                     double depthMm,
                                                                                     bool farOnly) {
    using Drawing = std::shared_ptr<const SectionDrawing>;
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    const std::optional<Vec3> origin = openScene_.origin();
    if (!alive() || !controller || !origin || cutIndex < 0 || std::size_t(cutIndex) >= sections_.size())
        co_return Drawing();
    const SectionCut cut = sections_[std::size_t(cutIndex)];
    const std::array<double, 4> plane = cut.plane(*origin);

    QCoro::Task<std::optional<SectionLines>> asking = controller->sectionLines(plane);
    const std::optional<SectionLines> section = co_await std::move(asking);
    if (!self || !alive() || !section) co_return Drawing();

    // The parts looked for around the plane need every part's box, and their rules apply only to an
    // untilted cut with a view depth or in the attached mode. The rules run over some 100,000 boxes of
    // a whole ship: on a worker, like the reading of the boxes.
    SectionPlan plan;
    if (!cut.oblique() && depthMm != 0) {
        std::vector<std::pair<std::shared_ptr<const std::vector<PartBox>>, SceneId>> placed;
        // Named values only across the waits: g++ 12 destroys temporaries of a co_await expression
        // (and a range-for's temporary range) twice.
        const std::vector<std::shared_ptr<SceneModel>> models = openScene_.models();
        for (const std::shared_ptr<SceneModel>& model : models) {
            const SceneId idBase = model->idBase();
            std::shared_ptr<ModelPackage> package = model->package();
            QCoro::Task<std::shared_ptr<const std::vector<PartBox>>> reading = boxesOf(std::move(package));
            std::shared_ptr<const std::vector<PartBox>> boxes = co_await std::move(reading);
            if (!self || !alive()) co_return Drawing();
            placed.emplace_back(std::move(boxes), idBase);
        }
        std::function<SectionPlan()> rules = [placed, cut, depthMm, shown = visibleIds_] {
            std::vector<PartBox> all;
            std::size_t count = 0;
            for (const auto& entry : placed) count += entry.first->size();
            all.reserve(count);
            for (const auto& [boxes, idBase] : placed)
                for (PartBox box : *boxes) {
                    box.id += idBase;
                    all.push_back(box);
                }
            return planSection(cut, depthMm, all, shown);
        };
        plan = co_await workerTask(std::move(rules));
        if (!self || !alive()) co_return Drawing();
    } else {
        plan = planSection(cut, depthMm, {}, {});
    }

    std::optional<SectionLines> sight;
    if (plan.sight()) {
        if (!controller) co_return Drawing();
        const std::array<double, 4> bands = plan.bandsM(farOnly);
        std::vector<std::int64_t> listed(plan.listed.begin(), plan.listed.end());
        QCoro::Task<std::optional<SectionLines>> sightAsked =
            controller->sightLines(plane, std::move(listed), bands[0], bands[1], bands[2], bands[3]);
        sight = co_await std::move(sightAsked);
        if (!self || !alive()) co_return Drawing();
    }

    const std::shared_ptr<SceneModel> model = activeModel_;
    const std::optional<BowAxis> bowAxis = model ? orientationOf(*model).bow() : std::nullopt;
    const std::optional<ShipReference> reference = activeReference();
    std::optional<QString> planeLabel;
    if (reference && model && !cut.oblique())
        planeLabel = reference->planeLabel(cut.axis(), bowAxis.value_or(BowAxis::plusX), cut.positionMm());

    SectionBuildArgs args;
    args.bowAxis = bowAxis;
    args.section = toLineArrays(*section);
    args.normal = cut.normal();
    args.originMm = *origin;
    args.pointMm = cut.pointMm();
    args.title = sectionTitle(cut, planeLabel);
    args.total = replyTotal(*section);
    if (sight) {
        *args.total += replyTotal(*sight) - std::int64_t(sight->ids.size());
        args.sightLines = toLineArrays(*sight);
    }
    args.depthMm = plan.depthMm;
    args.farOnly = farOnly;
    args.centreMm = reference ? reference->centreMm : 0;
    args.flangeIds = std::set<PartId>(plan.listed.begin(), plan.listed.end());
    args.reachMm = plan.reachMm;
    args.attached = plan.attached;

    // Chaining, filtering and the analysis of a whole ship section take a while: off the UI thread.
    std::optional<ShipReference> guideReference = model ? reference : std::nullopt;
    const BowAxis guideBow = bowAxis.value_or(BowAxis::plusX);
    const std::array<double, 3> point = cut.pointMm();
    std::function<Drawing()> build = [args = std::move(args), guideReference, guideBow, point]() mutable {
        auto drawing = std::make_shared<SectionDrawing>(SectionDrawing::build(std::move(args)));
        if (guideReference)
            drawing->setGuides(referenceGuides(drawing->frame(), drawing->bounds(), *guideReference,
                                               angle(guideBow), point));
        return Drawing(std::move(drawing));
    };
    Drawing drawing = co_await workerTask(std::move(build));
    if (!self || !alive()) co_return Drawing();
    co_return drawing;
}

QCoro::Task<> ViewerScreenState::openSectionDrawing(int cutIndex, double depthMm,
                                                    std::optional<SceneId> sourceId) {
    QPointer<ViewerScreenState> self(this);
    QCoro::Task<std::shared_ptr<const SectionDrawing>> making = sectionDrawing(cutIndex, depthMm);
    std::shared_ptr<const SectionDrawing> drawing = co_await std::move(making);
    if (!self || !alive() || !drawing || !services_.navigator) co_return;

    auto context = std::make_shared<DrawingPageContext>();
    context->sectionIndex = cutIndex;
    context->sourceId = sourceId;
    context->drawing = drawing;
    drawingPage_ = context;

    // Plane steps, local sections, sections at a part, going back, redraws and part information.
    SectionDrawingCallbacks callbacks = drawingPageCallbacks(context);
    callbacks.nameOf = [self](PartId id) -> std::optional<QString> {
        if (!self) return std::nullopt;
        return self->drawingNameOf(SceneId(id));
    };
    callbacks.pozModeOf = [self](PartId id) -> std::optional<PozMode> {
        if (!self) return std::nullopt;
        return self->pozModeOf(SceneId(id));
    };
    callbacks.pozKinds = [self] {
        return self ? self->pozKinds() : std::vector<std::pair<QString, PozMode>>();
    };
    callbacks.setPozKind = [self](const QString& layer, PozMode mode) {
        if (self) self->setPozKind(layer, mode);
    };
    std::optional<PartId> source;
    if (sourceId) source = PartId(*sourceId);
    auto page = std::make_unique<SectionDrawingPage>(drawing, source, std::move(callbacks));
    context->page = page->state();
    std::shared_ptr<ViewerNavigator> navigator = services_.navigator;
    QCoro::Task<> showing = navigator->showPage(std::move(page));
    co_await std::move(showing);
    // The page is closed: its context goes with this frame.
}

}  // namespace qv
