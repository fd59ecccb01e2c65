// Measuring in the viewer: taps and hover over the viewport turned into measurements in model
// millimetres, the measuring options, the face-on view of an angle, and the measurements kept in the
// active model's folder.
#include <app_data/background_writes.h>
#include <l10n/tr.h>
#include <measure/measure_vector.h>
#include <model_files/model_notes.h>
#include <model_package/package_error.h>

#include <QDir>
#include <algorithm>
#include <cmath>

#include "detached_task.h"
#include "main/viewer_screen_state.h"

namespace qv {

namespace {

// Snap radius in physical pixels where the tool looks for corners and edges near the pointer.
constexpr double kSnapRadius = 14;

}  // namespace

// Each point of each loop goes through toMm, and the loops keep their order and their sizes. An
// empty input gives an empty result.
OutlineLoops ViewerScreenState::loopsMm(const std::vector<std::vector<Vec3d>>& loops) const {
    OutlineLoops converted;
    converted.reserve(loops.size());
    for (const auto& loop : loops) {
        std::vector<Vec3d> points;
        points.reserve(loop.size());
        for (const Vec3d& p : loop) points.push_back(toMm(p));
        converted.push_back(std::move(points));
    }
    return converted;
}

void ViewerScreenState::selectMeasureTool(MeasureTool tool) {
    if (!alive()) return;
    // The objects tool's highlight is cleared whenever a first part is held or that tool was
    // active, because the tool that follows does not manage it.
    if ((objectTapFirst_ || measureSession_.tool() == MeasureTool::objects) && controller_) {
        const std::vector<std::int64_t> none;
        detail::runDetached(controller_->highlightOnly(none));
    }
    hoverPreview_.set(nullptr);
    // Taps and hover queries already in flight compare this epoch after their awaits, so their
    // answers are dropped.
    raiseMeasureEpoch();
    lastSnapKind_.reset();
    measureHint_.reset();
    objectTapFirst_.reset();
    highlightedPair_.reset();
    // Choosing the active tool again deselects it, so the tool button works as a toggle.
    if (measureSession_.tool() == tool) {
        measureSession_.select(std::nullopt);
    } else {
        measureSession_.select(tool);
    }
    emit changed();
}

void ViewerScreenState::setPickKind(EntityKind kind) {
    if (!alive()) return;
    // Raising the epoch drops a tap still in flight that was picked with the old kind.
    raiseMeasureEpoch();
    pickKind_ = kind;
    measureHint_.reset();
    emit changed();
}

void ViewerScreenState::setAngleMode(AngleMode mode) {
    if (!alive() || mode == angleMode_) return;
    raiseMeasureEpoch();
    // Selecting the same tool again drops the input picked in the old mode.
    const std::optional<MeasureTool> tool = measureSession_.tool();
    measureSession_.select(std::nullopt);
    measureSession_.select(tool);
    angleMode_ = mode;
    measureHint_.reset();
    emit changed();
}

void ViewerScreenState::setSnapping(bool on) {
    // No epoch is raised here, so hover answers started with the old radius are still shown.
    if (!alive() || snapping_ == on) return;
    snapping_ = on;
    emit changed();
}

void ViewerScreenState::setCircleCentres(bool on) {
    if (!alive() || circleCentres_ == on) return;
    circleCentres_ = on;
    emit changed();
}

QCoro::Task<> ViewerScreenState::onMeasureTap(int x, int y) {
    // A tap does nothing without a controller, an open scene or a selected tool. The objects tool
    // takes its own path through onObjectTap.
    if (!alive() || !controller_ || openScene_.isEmpty()) co_return;
    const std::optional<MeasureTool> tool = measureSession_.tool();
    if (!tool) co_return;
    if (*tool == MeasureTool::objects) {
        co_await onObjectTap(x, y);
        co_return;
    }
    // Each await can outlive this object, the controller, or the current tool, mode or model. The
    // QPointers and the captured epoch are checked through measureCurrent after every await.
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    const std::uint64_t epoch = measureEpoch_;

    if (*tool == MeasureTool::angle && angleMode_ == AngleMode::edges) {
        // In edge mode the snap radius lets a tap near an edge find it. A snap with no edge only
        // shows a hint and adds nothing.
        const std::optional<SnapPoint> snap = co_await controller->snapAt(x, y, kSnapRadius);
        if (!measureCurrent(self, epoch) || !snap) co_return;
        if (!snap->edge) {
            lastSnapKind_.reset();
            measureHint_ = QStringLiteral("Bir kenarın üzerine, köşelerinden uzağa dokunun");
            emit changed();
            co_return;
        }
        const MeasureEntity line =
            MeasureEntity::line(toMm(snap->point), toMm(snap->edge->first), toMm(snap->edge->second));
        lastSnapKind_.reset();
        measureHint_.reset();
        emit changed();
        measureSession_.addAngleFace(line);
        co_return;
    }
    if (*tool == MeasureTool::angle && angleMode_ == AngleMode::faces) {
        // Faces use radius 0, so the plane is taken at the exact surface point under the tap.
        const std::optional<SnapPoint> snap = co_await controller->snapAt(x, y, 0);
        if (!measureCurrent(self, epoch) || !snap) co_return;
        const std::optional<MeasureEntity> plane = co_await planeAt(x, y, *snap);
        if (!measureCurrent(self, epoch) || !plane) co_return;
        lastSnapKind_.reset();
        measureHint_.reset();
        emit changed();
        measureSession_.addAngleFace(*plane);
        co_return;
    }

    // Points for every other tool; the distance tool picks its pick kind.
    const EntityKind kind = *tool == MeasureTool::distance ? pickKind_ : EntityKind::point;
    const double radius = kind == EntityKind::plane  ? 0
                          : kind == EntityKind::line ? kSnapRadius
                          : snapping_                ? kSnapRadius
                                                     : 0;
    const std::optional<SnapPoint> snap = co_await controller->snapAt(x, y, radius);
    if (!measureCurrent(self, epoch) || !snap) co_return;
    std::optional<std::pair<Vec3d, double>> circle;
    // A circle's centre replaces the snapped point only for points, only with snapping and circle
    // centres both on, and only when the snap reports a circle. lastSnapKind_ then becomes center.
    if (kind == EntityKind::point && snapping_ && circleCentres_) circle = snap->circle;
    const Vec3d positionMm = toMm(circle ? circle->first : snap->point);

    std::optional<MeasureEntity> entity;
    if (kind == EntityKind::plane) {
        entity = co_await planeAt(x, y, *snap);
        if (!measureCurrent(self, epoch) || !entity) co_return;
    } else if (kind == EntityKind::line) {
        if (!snap->edge) {
            lastSnapKind_.reset();
            measureHint_ = QStringLiteral("Çizgi için bir kenarın üzerine, köşelerinden uzağa dokunun");
            emit changed();
            co_return;
        }
        entity = MeasureEntity::line(positionMm, toMm(snap->edge->first), toMm(snap->edge->second));
    } else {
        entity = MeasureEntity::atPoint(positionMm);
    }
    lastSnapKind_ = circle ? SnapKind::center : snap->kind;
    measureHint_.reset();
    emit changed();
    measureSession_.addEntity(*entity);
}

// The outline is used only when it belongs to the same object as the snap and has loops. Otherwise
// the plane carries only the point and the normal, with no loops, and is not planar. This function
// does not check the epoch, so its callers do.
QCoro::Task<std::optional<MeasureEntity>> ViewerScreenState::planeAt(int x, int y, SnapPoint snap) {
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    if (!controller) co_return std::nullopt;
    const std::optional<FaceOutline> outline = co_await controller->faceOutlineAt(x, y);
    // self is tested before alive(), because after the await this object may already be destroyed.
    if (!self || !alive()) co_return std::nullopt;
    const bool used = outline && outline->id == snap.id && !outline->loops.empty();
    std::optional<OutlineLoops> loops;
    if (used) loops = loopsMm(outline->loops);
    const bool planar = used && (outline->planar || outline->loops.size() == 1);
    co_return MeasureEntity::plane(toMm(snap.point), snap.normal, std::move(loops), planar);
}

QCoro::Task<> ViewerScreenState::onObjectTap(int x, int y) {
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    const std::uint64_t epoch = measureEpoch_;
    // An id of 0 counts as a miss and leaves the current state unchanged.
    const SceneId id = co_await controller->pick(x, y);
    if (!measureCurrent(self, epoch) || id == 0 || !controller) co_return;

    // Only a second tap on a different part measures. Tapping the first part again goes down the
    // lower path and keeps it as the first part.
    if (objectTapFirst_ && *objectTapFirst_ != id) {
        const SceneId first = *objectTapFirst_;
        const std::optional<ObjectDistance> distance = co_await controller->objectDistance(first, id);
        if (!measureCurrent(self, epoch) || !controller) co_return;
        // Made now, while the scene is the one the answer belongs to.
        MeasurementPtr measurement;
        // When there is no distance, no measurement is made, but the pair is still highlighted and
        // the first part is still released.
        if (distance) {
            const auto nameOf = [this](SceneId sceneId) {
                try {
                    if (const auto object = openScene_.objectBySceneId(sceneId)) return object->displayName();
                } catch (const PackageError&) {
                    // An unreadable record names no part; the distance itself is still right.
                }
                return QStringLiteral("?");
            };
            Measurement::Extras extras;
            extras.intersecting = distance->intersecting;
            extras.objectNames = std::array<QString, 2>{nameOf(first), nameOf(id)};
            std::vector<Vec3d> points{toMm(distance->pointA), toMm(distance->pointB)};
            measurement =
                std::make_shared<const Measurement>(MeasureTool::objects, std::move(points), extras);
        }
        objectTapFirst_.reset();
        emit changed();
        const std::vector<std::int64_t> pair{first, id};
        co_await controller->highlightOnly(pair);
        // The measurement is added only if the epoch survived the highlight await, so switching
        // tools during that await drops it.
        if (!measureCurrent(self, epoch) || !measurement) co_return;
        highlightedPair_ = measurement;
        measureSession_.add(measurement);
        co_return;
    }
    highlightedPair_.reset();  // the new first part's highlight replaces the pair's
    objectTapFirst_ = id;
    emit changed();
    const std::vector<std::int64_t> only{id};
    co_await controller->highlightOnly(only);
}

// The lookup compares by pointer identity, so the highlight ends only once that exact record has
// left the session.
void ViewerScreenState::endPairHighlightWhenGone() {
    if (!highlightedPair_) return;
    const std::vector<MeasurementPtr> kept = measureSession_.measurements();
    if (std::find(kept.begin(), kept.end(), highlightedPair_) != kept.end()) return;
    highlightedPair_.reset();
    // A first part picked since holds its own highlight.
    if (objectTapFirst_ || !controller_) return;
    const std::vector<std::int64_t> none;
    detail::runDetached(controller_->highlightOnly(none));
}

// At most one runHover loop runs at a time. A new position only replaces the pending one, and the
// loop picks it up, so bursts of movement collapse to the latest point. Leaving the viewport
// clears the preview at once.
void ViewerScreenState::onHover(std::optional<QPointF> position) {
    if (!alive()) return;
    hoverInside_ = position.has_value();
    hoverPosition_ = position;
    if (!position) {
        hoverPreview_.set(nullptr);
    } else if (!hoverRunning_) {
        detail::runDetached(runHover());
    }
}

QCoro::Task<> ViewerScreenState::runHover() {
    QPointer<ViewerScreenState> self(this);
    // hoverRunning_ is reset on every way out, exceptions included, but only while this object
    // still exists.
    hoverRunning_ = true;
    try {
        while (self && alive() && hoverPosition_) {
            const QPointF position = *hoverPosition_;
            // The pending position is taken before the await, so a position that arrives during
            // the query starts another round. The loop ends once none is pending.
            hoverPosition_.reset();
            const std::uint64_t epoch = measureEpoch_;
            HoverPreviewPtr preview =
                co_await previewAt(int(std::floor(position.x())), int(std::floor(position.y())));
            if (!self) co_return;
            if (!alive()) break;
            // If the pointer left during the query, a late answer still shows nothing.
            if (!hoverInside_) preview = nullptr;
            // An answer for another tool, mode or model shows nothing.
            if (epoch != measureEpoch_) continue;
            if (preview != hoverPreview_.value()) hoverPreview_.set(std::move(preview));
        }
    } catch (...) {
        if (self) hoverRunning_ = false;
        throw;
    }
    if (self) hoverRunning_ = false;
}

// Face modes preview the outline under the pointer. Edge modes preview the snapped edge or
// nothing. All other tools preview a snapped point, a circle centre, or nothing for a plain face
// hit.
QCoro::Task<HoverPreviewPtr> ViewerScreenState::previewAt(int x, int y) {
    const std::optional<MeasureTool> tool = measureSession_.tool();
    if (!alive() || !controller_ || !tool || *tool == MeasureTool::objects || openScene_.isEmpty())
        co_return HoverPreviewPtr();
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    const bool faceMode = (*tool == MeasureTool::angle && angleMode_ == AngleMode::faces) ||
                          (*tool == MeasureTool::distance && pickKind_ == EntityKind::plane);
    const bool edgeMode = (*tool == MeasureTool::angle && angleMode_ == AngleMode::edges) ||
                          (*tool == MeasureTool::distance && pickKind_ == EntityKind::line);
    if (faceMode) {
        const std::optional<FaceOutline> outline = co_await controller->faceOutlineAt(x, y);
        if (!self || !alive() || !outline || outline->loops.empty()) co_return HoverPreviewPtr();
        auto preview = std::make_shared<HoverPreview>();
        preview->outlineMm = loopsMm(outline->loops);
        preview->outlinePlanar = outline->planar || outline->loops.size() == 1;
        co_return preview;
    }
    const double radius = (edgeMode || snapping_) ? kSnapRadius : 0;
    const std::optional<SnapPoint> snap = co_await controller->snapAt(x, y, radius);
    if (!self || !alive() || !snap) co_return HoverPreviewPtr();
    std::optional<std::array<Vec3d, 2>> segment;
    if (snap->edge) segment = std::array<Vec3d, 2>{toMm(snap->edge->first), toMm(snap->edge->second)};
    auto preview = std::make_shared<HoverPreview>();
    if (edgeMode) {
        if (!segment) co_return HoverPreviewPtr();
        preview->kind = SnapKind::edge;
        preview->pointMm = toMm(snap->point);
        preview->segmentMm = segment;
        co_return preview;
    }
    const std::optional<std::pair<Vec3d, double>> circle =
        (snapping_ && circleCentres_) ? snap->circle : std::nullopt;
    // A bare face hit is not a snap target, so it gets no marker.
    if (!circle && snap->kind == SnapKind::face) co_return HoverPreviewPtr();
    preview->kind = circle ? SnapKind::center : snap->kind;
    preview->pointMm = toMm(circle ? circle->first : snap->point);
    preview->segmentMm = segment;
    co_return preview;
}

QCoro::Task<> ViewerScreenState::viewAngleFaceOn(MeasurementPtr measurement) {
    if (!alive() || !controller_ || !measurement || measurement->tool() != MeasureTool::angle ||
        measurement->points().size() != 3)
        co_return;
    // The vertex is point 1, and the normal of the plane through the three points is flipped so it
    // faces positive z. For example, (10,0,0), (0,0,0) and (0,10,0) give n = (0,0,1), reach 10,
    // framing max(22, 60) / 1000 = 0.06 and coverFar 1.5 × 30 = 45.
    const Vec3d& a = measurement->points()[1];
    const Vec3d u = vec::sub(measurement->points()[0], a);
    const Vec3d w = vec::sub(measurement->points()[2], a);
    Vec3d n = vec::cross(u, w);
    const double length = vec::norm(n);
    // Collinear points give a zero normal, and a NaN fails the length > 0 test, so the view is
    // left unchanged.
    if (!(length > 0) || !std::isfinite(length)) co_return;
    n = vec::scale(n, 1 / length);
    if (n[2] < 0) n = vec::scale(n, -1);
    const double reach = std::max(vec::norm(u), vec::norm(w));
    const Vec3d centre = openScene_.toScene(a);
    const double framing = std::max(2.2 * reach, 60.0) / 1000;
    const double coverFar = 1.5 * std::max(reach, 30.0);

    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    // For n = (0,0,1), the yaw is atan2(0, 0) = 0 and the pitch is asin(1) = π/2, so the view
    // looks straight along z.
    const auto lookAlong = [controller, centre, framing](Vec3d direction) -> QCoro::Task<> {
        const double yaw = std::atan2(direction[1], direction[0]);
        const double pitch = std::asin(std::clamp(direction[2], -1.0, 1.0));
        co_await controller->setView(yaw, pitch);
        if (controller) co_await controller->frameSphere(centre, framing);
    };
    // The turn is instant; the usual transition comes back on every way out, failures included.
    std::exception_ptr failure;
    try {
        co_await controller->setTransition(0);
        if (controller) co_await lookAlong(n);
        std::vector<std::optional<ScreenPoint>> screen;
        if (self && alive() && controller) {
            std::vector<Vec3d> points{centre};
            screen = co_await controller->project(std::move(points));
        }
        // The vertex is projected and the surface under it is hit-tested. If that hit lies more
        // than coverFar millimetres from the vertex, the view turns to look along −n.
        if (self && alive() && controller && !screen.empty() && screen.front()) {
            const std::optional<SnapPoint> hit = co_await controller->snapAt(
                int(std::floor((*screen.front())[0])), int(std::floor((*screen.front())[1])), 0);
            if (self && alive() && controller && hit && vec::norm(vec::sub(toMm(hit->point), a)) > coverFar)
                co_await lookAlong(vec::scale(n, -1));
        }
    } catch (...) {
        // The failure is held back so that the 0.25 transition is restored before it is rethrown.
        // A failure in the restore itself is kept only when nothing failed earlier.
        failure = std::current_exception();
    }
    if (controller) {
        try {
            co_await controller->setTransition(0.25);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

void ViewerScreenState::saveMeasurements() {
    // Without a notes folder, nothing is written and savedMeasurements_ stays as it was.
    if (!alive() || !notesFolder_) return;
    std::vector<MeasurementPtr> list = measureSession_.measurements();
    // Element by element, by identity: a change of pending input only does not write.
    if (list == savedMeasurements_) return;
    savedMeasurements_ = list;
    // On the background writer: a crash-safe replace of a long list (face outlines of hundreds of
    // points each) waits for the disk far longer than a frame. The records are immutable, so the
    // writer encodes them itself; of a burst of changes only the last state is written.
    const QString folder = *notesFolder_;
    writeLatestInBackground(
        QDir(folder).filePath(QString::fromLatin1(kMeasurementsFileName)),
        [folder, list = std::move(list)] { return ModelNotes::saveMeasurements(folder, list); }, this,
        [this](bool written) {
            // A failed write matters only while this object lives.
            if (written || !alive()) return;
            // Not counted as saved, so the next change tries again.
            savedMeasurements_.clear();
            if (services_.showMessage)
                services_.showMessage(qv::tr("Ölçümler kaydedilemedi."), std::chrono::seconds(4));
        });
}

void ViewerScreenState::loadNotes(std::optional<QString> folder) {
    if (!alive()) return;
    // Nothing below writes into any folder: the restored list is not written back.
    notesFolder_.reset();
    raiseMeasureEpoch();
    // The session's changed signal is connected only once, however often notes are loaded.
    if (!measurementsListening_) {
        connect(&measureSession_, &MeasureSession::changed, this, &ViewerScreenState::saveMeasurements);
        measurementsListening_ = true;
    }
    measureSession_.restore(folder ? ModelNotes::loadMeasurements(*folder) : std::vector<MeasurementPtr>());
    // The restored list counts as already saved, so only a later change writes.
    savedMeasurements_ = measureSession_.measurements();
    loadViews(folder);
    notesFolder_ = folder;
    emit changed();
    if (services_.folderFiles) services_.folderFiles->openModelFiles(folder);
    // alive() is checked again after the calls above, before notesLoaded is emitted.
    if (alive()) emit notesLoaded();
}

void ViewerScreenState::resetMeasuringOnCloseAll() {
    // The closed models' last measurements reach their folders before anything else may touch them.
    waitForBackgroundWrites();
    // The epoch is raised before the session is cleared, so answers still in flight for the closed
    // models are dropped.
    raiseMeasureEpoch();
    highlightedPair_.reset();
    measureSession_.select(std::nullopt);
    measureSession_.clear();
    lastSnapKind_.reset();
    measureHint_.reset();
    objectTapFirst_.reset();
    hoverPreview_.set(nullptr);
}

void ViewerScreenState::resetMeasuringOnRemove(const std::shared_ptr<SceneModel>& model) {
    // Later measurements on the remaining models must not land in the leaving model's folder; the
    // ones made there are on disk before the model is gone.
    if (notesFolder_ && samePath(*notesFolder_, model->path())) {
        waitForBackgroundWrites();
        notesFolder_.reset();
    }
    // A first part that belongs to the leaving model is released and its highlight is cleared.
    if (objectTapFirst_ && model->ownsSceneId(*objectTapFirst_)) {
        objectTapFirst_.reset();
        if (controller_) {
            const std::vector<std::int64_t> none;
            detail::runDetached(controller_->highlightOnly(none));
        }
    }
}

}  // namespace qv
