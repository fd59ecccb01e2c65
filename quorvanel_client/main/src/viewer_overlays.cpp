/*
 * Adds two widgets above the viewport, the measuring overlay and the floor-grid labels, and fonts
 * and colours both from the app theme. It then keeps their inputs in step with the viewer state.
 * Each time the state emits changed, both widgets are given the controller, the open scene and
 * their other inputs again; the labels are also given the active model's bow axis.
 */
#include "main/viewer_overlays.h"

#include <floor_grid/floor_grid_labels.h>
#include <measure_overlay/measure_overlay.h>

#include <QLayout>
#include <QPointer>

#include "main/app_theme.h"
#include "main/viewer_screen.h"

namespace qv {

// Returns empty when no model is active or when the active model's bow has not been chosen yet.
std::optional<BowAxis> activeBowAxis(const ViewerScreenState& state) {
    const auto& model = state.activeModel();
    if (!model) return std::nullopt;
    return state.orientationOf(*model).bow();
}

void installViewportOverlays(ViewerScreen& screen) {
    const AppTheme& theme = quorVanelTheme();
    measure_overlay::PaintStyle paintStyle;
    paintStyle.largeTitle = theme.text.titleLarge.font(screen.font());
    paintStyle.largeLabel = theme.text.labelLarge.font(screen.font());
    auto* overlay = new MeasureOverlay(std::move(paintStyle));
    screen.region(ViewerRegion::measureOverlay)->layout()->addWidget(overlay);

    auto* labels = new FloorGridLabels({theme.text.labelMedium.font(screen.font()), theme.colors.primary});
    screen.region(ViewerRegion::floorGridLabels)->layout()->addWidget(labels);

    QPointer<ViewerScreen> self(&screen);
    QPointer<MeasureOverlay> guardedOverlay(overlay);
    QPointer<FloorGridLabels> guardedLabels(labels);
    // The QPointers let the lambda skip a widget that has already been deleted. The connection's
    // context is the overlay, so calls stop once the overlay is gone, and the direct call below
    // sets the inputs immediately.
    const auto follow = [self, guardedOverlay, guardedLabels] {
        if (!self) return;
        ViewerScreenState* state = self->state();
        if (guardedOverlay)
            guardedOverlay->setInputs(state->controller(), &state->openScene(), &state->measureSession(),
                                      &state->hoverPreview());
        if (guardedLabels)
            guardedLabels->setInputs(state->controller(), &state->openScene(), state->floorGrid(),
                                     activeBowAxis(*state));
    };
    QObject::connect(screen.state(), &ViewerScreenState::changed, overlay, follow);
    follow();
}

}  // namespace qv
