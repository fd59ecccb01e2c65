#pragma once

#include <measure/measure_entity.h>
#include <measure/measurement.h>

#include <QObject>
#include <optional>
#include <vector>

namespace qv {

// The viewer's measuring state: the active tool, the input picked so far for the measurement under
// way, and the finished measurements of the open model, oldest first. Turns picked points and
// entities into measurements the moment a tool has what it needs.
//
// Every operation that changes something emits changed() exactly once, synchronously, after the
// change. Getters return copies. Input that is not finite is refused (nothing changes), and a
// measurement whose values come out non-finite is never kept: the operation drops the pending input
// it used and returns null. Operations that complete a measurement return it, else null.
// UI thread only.
class MeasureSession : public QObject {
    Q_OBJECT

public:
    explicit MeasureSession(QObject* parent = nullptr);

    std::optional<MeasureTool> tool() const;
    std::vector<Vec3d> pendingPointsMm() const;
    std::vector<MeasureEntity> pendingEntities() const;
    std::vector<MeasurementPtr> measurements() const;

    // Sets the tool (none turns measuring off) and clears the pending input; always notifies.
    void select(std::optional<MeasureTool> tool);
    // A picked point for the active tool; under distance it is a point entity. Ignored with no tool
    // and with the objects tool.
    MeasurementPtr addPoint(const Vec3d& pointMm);
    // A picked point, line or plane for the distance tool; other tools take its point.
    MeasurementPtr addEntity(const MeasureEntity& entity);
    // A picked edge or face for the angle tool; other tools, and points, take its point.
    MeasurementPtr addAngleFace(const MeasureEntity& entity);
    // Appends a finished measurement (part-to-part distances); a null or non-finite one is ignored.
    void add(MeasurementPtr measurement);
    // Completes the length tool with at least two pending points.
    MeasurementPtr finish();
    // Removes the last pending input, else the last measurement.
    void undo();
    // Removes the pending input and all measurements.
    void clear();
    // Replaces pending input and measurements by a model's stored measurements (null or non-finite
    // ones are left out); keeps the tool.
    void restore(const std::vector<MeasurementPtr>& measurements);

signals:
    void changed();

private:
    enum class Outcome { unchanged, changed };
    struct Step {
        Outcome outcome = Outcome::unchanged;
        MeasurementPtr completed;
    };

    Step stepPoint(const Vec3d& pointMm);
    Step stepEntity(const MeasureEntity& entity);
    Step stepAngleFace(const MeasureEntity& entity);
    // Appends a completed measurement when it is finite and clears the pending input either way.
    Step complete(Measurement measurement);
    MeasurementPtr notify(const Step& step);

    std::optional<MeasureTool> tool_;
    std::vector<Vec3d> pendingPoints_;
    std::vector<MeasureEntity> pendingEntities_;
    std::vector<MeasurementPtr> measurements_;
};

}  // namespace qv
