#pragma once

#include <model_orientation/bow_axis.h>
#include <qcoro/qcorotask.h>
#include <scene/model_scene.h>
#include <ship_reference/ship_reference.h>

#include <memory>
#include <optional>

class QWidget;

namespace qv {

// The ship reference dialog as the viewer reaches it; tests answer with scripted references.
class ShipReferenceDialogs {
public:
    virtual ~ShipReferenceDialogs() = default;
    // The reference the user saved, or none when the dialog was cancelled. `boundsMm`: the scene's
    // box (none: no fill buttons); `partBoxMm`: the selected part's box (none: no calibration row).
    virtual QCoro::Task<std::optional<ShipReference>> show(std::optional<BoundsMm> boundsMm, BowAxis bow,
                                                           std::optional<ShipReference> reference,
                                                           std::optional<BoundsMm> partBoxMm) = 0;
};

// The real dialog, window-modal over `parent`, in the app's theme. A dialog whose parent goes away
// counts as cancelled.
std::shared_ptr<ShipReferenceDialogs> makeShipReferenceDialogs(QWidget* parent);

}  // namespace qv
