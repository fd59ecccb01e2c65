#pragma once

#include <model_orientation/bow_axis.h>

#include <optional>

namespace qv {

class ViewerScreen;
class ViewerScreenState;

// Puts the drawings over the viewport into their regions: the measure overlay (measurements, the
// input under way and the hover preview) and the floor grid's ship-side words. Both follow the
// screen's state at every change; the words take the active model's bow.
void installViewportOverlays(ViewerScreen& screen);

// The bow direction of the active model, or none when there is no active model or its bow is not
// known yet.
std::optional<BowAxis> activeBowAxis(const ViewerScreenState& state);

}  // namespace qv
