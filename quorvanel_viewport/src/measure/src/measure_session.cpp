/*
 * Turns viewport taps into pending input for the selected tool and then into kept measurements.
 * Each public add method runs a step function that returns a Step, which holds an outcome and any
 * completed measurement, and notify turns that Step into the changed signal and the returned
 * pointer. The step functions hand input to one another by tool: distance routes plain points
 * through stepEntity, and other tools send entities back to stepPoint as their point. complete
 * clears all pending input and appends the result only when it is finite. Entity picks push onto
 * pendingPoints_ and pendingEntities_ together, while point tools grow pendingPoints_ alone.
 */
#include <measure/measure_geometry.h>
#include <measure/measure_session.h>
#include <measure/measure_vector.h>

namespace qv {

MeasureSession::MeasureSession(QObject* parent) : QObject(parent) {}

std::optional<MeasureTool> MeasureSession::tool() const {
    return tool_;
}
std::vector<Vec3d> MeasureSession::pendingPointsMm() const {
    return pendingPoints_;
}
std::vector<MeasureEntity> MeasureSession::pendingEntities() const {
    return pendingEntities_;
}
std::vector<MeasurementPtr> MeasureSession::measurements() const {
    return measurements_;
}

// Returns the measurement the step completed, or null while input is still pending; the signal
// fires only for the changed outcome.
MeasurementPtr MeasureSession::notify(const Step& step) {
    if (step.outcome == Outcome::changed) {
        emit changed();
    }
    return step.completed;
}

// Switching tool, even to the same one or to none, drops half-entered input so picks made for one
// tool never mix into another; kept measurements stay.
void MeasureSession::select(std::optional<MeasureTool> tool) {
    tool_ = tool;
    pendingPoints_.clear();
    pendingEntities_.clear();
    emit changed();
}

MeasurementPtr MeasureSession::addPoint(const Vec3d& pointMm) {
    return notify(stepPoint(pointMm));
}

MeasurementPtr MeasureSession::addEntity(const MeasureEntity& entity) {
    return notify(stepEntity(entity));
}

MeasurementPtr MeasureSession::addAngleFace(const MeasureEntity& entity) {
    return notify(stepAngleFace(entity));
}

MeasureSession::Step MeasureSession::complete(Measurement measurement) {
    // The input that made the measurement is used up whether or not the result can be kept; a
    // non-finite result would be written to the model's file as null and lost on the next read.
    pendingPoints_.clear();
    pendingEntities_.clear();
    if (!measurement.isFinite()) {
        // Still reports a change because the pending input has just been cleared, but the caller
        // gets null.
        return {Outcome::changed, nullptr};
    }
    // Held as a shared pointer to const, so the list and the caller share one result that neither
    // can alter.
    auto kept = std::make_shared<const Measurement>(std::move(measurement));
    measurements_.push_back(kept);
    return {Outcome::changed, kept};
}

MeasureSession::Step MeasureSession::stepPoint(const Vec3d& pointMm) {
    // The objects tool takes no taps here, and a non-finite tap is refused without any change.
    // Distance taps become point entities so they can pair with edge or face picks in stepEntity.
    if (!tool_ || *tool_ == MeasureTool::objects || !vec::isFinite(pointMm)) {
        return {};
    }
    if (*tool_ == MeasureTool::distance) {
        return stepEntity(MeasureEntity::atPoint(pointMm));
    }
    pendingPoints_.push_back(pointMm);
    const std::optional<std::size_t> count = measureToolPointCount(*tool_);
    // Tools with a fixed count complete on reaching it, while length has none and waits for
    // finish. Example: an arc with two pending points gets a third tap, size 3 equals the count,
    // and the measurement is built.
    if (count && pendingPoints_.size() == *count) {
        return complete(Measurement(*tool_, pendingPoints_));
    }
    return {Outcome::changed, nullptr};
}

MeasureSession::Step MeasureSession::stepEntity(const MeasureEntity& entity) {
    // For any tool other than distance, including no tool, only the entity's point is used, and
    // stepPoint applies its own checks.
    if (tool_ != MeasureTool::distance) {
        return stepPoint(entity.point());
    }
    if (!entity.isFinite()) {
        return {};
    }
    // The point is pushed with the entity so that undo and the pending-point view stay in step
    // with entity picks.
    pendingPoints_.push_back(entity.point());
    pendingEntities_.push_back(entity);
    if (pendingEntities_.size() < 2) {
        return {Outcome::changed, nullptr};
    }
    const MeasureEntity& e1 = pendingEntities_[0];
    const MeasureEntity& e2 = pendingEntities_[1];
    // between treats a line or plane without a direction as a point. It returns the closest points
    // and, for non-parallel pairs of lines or planes, their angle. The stored kinds are the picked
    // ones, not those effective kinds.
    const EntityDistance result = EntityDistance::between(e1, e2);
    Measurement::Extras extras;
    extras.entityKinds = std::array<EntityKind, 2>{e1.kind(), e2.kind()};
    extras.entityAngleDegrees = result.angleDegrees;
    extras.entities = std::array<MeasureEntity, 2>{e1, e2};
    return complete(Measurement(MeasureTool::distance, {result.first, result.second}, std::move(extras)));
}

MeasureSession::Step MeasureSession::stepAngleFace(const MeasureEntity& entity) {
    // A point entity, or any entity under a tool other than angle, falls back to a plain tap at
    // its point.
    if (tool_ != MeasureTool::angle || entity.kind() == EntityKind::point) {
        return stepPoint(entity.point());
    }
    if (!entity.isFinite()) {
        return {};
    }
    // An edge and a face never pair; points picked in between spoil the entity pairing.
    if ((!pendingEntities_.empty() && pendingEntities_.front().kind() != entity.kind()) ||
        pendingPoints_.size() != pendingEntities_.size()) {
        // Example: an edge followed by a face has differing kinds, so both lists empty and the
        // face becomes the first pick. A plain tap after an edge leaves 2 points against 1 entity,
        // which also restarts.
        pendingPoints_.clear();
        pendingEntities_.clear();
    }
    pendingPoints_.push_back(entity.point());
    pendingEntities_.push_back(entity);
    if (pendingEntities_.size() < 2) {
        return {Outcome::changed, nullptr};
    }
    const MeasureEntity e1 = pendingEntities_[0];
    const MeasureEntity e2 = pendingEntities_[1];
    // The first entity's kind chooses the builder, and the check above makes both kinds match.
    // Either builder returns nothing for a pair that is parallel within kParallelDegrees or that
    // lacks a direction.
    const auto wedge = e1.kind() == EntityKind::plane ? faceWedge(e1, e2) : edgeWedge(e1, e2);
    Measurement::Extras extras;
    extras.entities = std::array<MeasureEntity, 2>{e1, e2};
    // The wedge points are arm end, vertex and arm end, so angleDegrees reads the angle at the
    // middle point.
    if (wedge) {
        return complete(
            Measurement(MeasureTool::angle, {(*wedge)[0], (*wedge)[1], (*wedge)[2]}, std::move(extras)));
    }
    // Parallel within half a degree: the perpendicular distance between the two elements.
    const EntityDistance result = EntityDistance::between(e1, e2);
    // No entity angle is stored here, so the result reads as a plain perpendicular distance with
    // the no-angle note.
    extras.entityKinds = std::array<EntityKind, 2>{e1.kind(), e2.kind()};
    return complete(Measurement(MeasureTool::distance, {result.first, result.second}, std::move(extras)));
}

void MeasureSession::add(MeasurementPtr measurement) {
    // Takes an already-built measurement. Null or non-finite ones are dropped without a signal.
    if (!measurement || !measurement->isFinite()) {
        return;
    }
    measurements_.push_back(std::move(measurement));
    emit changed();
}

MeasurementPtr MeasureSession::finish() {
    // Only tools without a point count finish by hand, and they need at least two points. Example:
    // a length with three taps becomes two segments.
    if (!tool_ || measureToolPointCount(*tool_) || pendingPoints_.size() < 2) {
        return nullptr;
    }
    return notify(complete(Measurement(*tool_, pendingPoints_)));
}

void MeasureSession::undo() {
    // Pending input is undone one tap at a time, before any kept measurement is touched. This pops
    // the last point and the last entity if there is one. When there is nothing to undo, no signal
    // is sent.
    if (!pendingPoints_.empty()) {
        pendingPoints_.pop_back();
        if (!pendingEntities_.empty()) {
            pendingEntities_.pop_back();
        }
    } else if (!measurements_.empty()) {
        measurements_.pop_back();
    } else {
        return;
    }
    emit changed();
}

void MeasureSession::clear() {
    // Pending entities alone need no check, because every pending entity also pushed a pending
    // point.
    const bool hadSomething = !pendingPoints_.empty() || !measurements_.empty();
    pendingPoints_.clear();
    pendingEntities_.clear();
    measurements_.clear();
    if (hadSomething) {
        emit changed();
    }
}

// Replaces everything with the loaded list, skipping null and non-finite entries. It always
// signals, even for an empty list.
void MeasureSession::restore(const std::vector<MeasurementPtr>& measurements) {
    pendingPoints_.clear();
    pendingEntities_.clear();
    measurements_.clear();
    for (const MeasurementPtr& measurement : measurements) {
        if (measurement && measurement->isFinite()) {
            measurements_.push_back(measurement);
        }
    }
    emit changed();
}

}  // namespace qv
