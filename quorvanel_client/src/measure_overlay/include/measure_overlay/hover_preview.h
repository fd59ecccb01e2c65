#pragma once

#include <measure/measure_entity.h>
#include <viewport/viewport_types.h>

#include <QObject>
#include <array>
#include <memory>
#include <optional>

namespace qv {

// What the active measuring tool would take under the pointer: a snapped point with its kind, the
// edge it lies on, or the outline of the face under it; all in model millimetres. Immutable once
// made; shared as HoverPreviewPtr and compared by identity. Any thread.
struct HoverPreview {
    std::optional<SnapKind> kind;
    std::optional<Vec3d> pointMm;
    std::optional<std::array<Vec3d, 2>> segmentMm;
    OutlineLoops outlineMm;  // empty when none
    bool outlinePlanar = false;
};

using HoverPreviewPtr = std::shared_ptr<const HoverPreview>;

// The current hover preview, or null. Notifies its listeners only when it is set to another record
// (identity, not content). UI thread.
class HoverPreviewValue : public QObject {
    Q_OBJECT
public:
    explicit HoverPreviewValue(QObject* parent = nullptr) : QObject(parent) {}

    const HoverPreviewPtr& value() const { return value_; }
    // Emits changed() when `preview` is not the record held now.
    void set(HoverPreviewPtr preview);

signals:
    void changed();

private:
    HoverPreviewPtr value_;
};

}  // namespace qv
