/*
 * Connects the viewer state to the layer list widget. layerListInputs reads what the list shows
 * from the active model, layerListActions turns the list's requests into detached state
 * operations, and layerListColors picks its theme colours. LayerListSlot holds at most one
 * LayerList: it builds a new one only when the active package or its grouping revision changes,
 * and otherwise just hands the list fresh inputs. addLayerList places the slot in the model panel
 * and refreshes it, queued, on each state change.
 */
#include "main/layer_list_slot.h"

#include <QVBoxLayout>

#include "detached_task.h"
#include "main/app_theme.h"
#include "main/viewer_screen.h"
#include "main/viewer_screen_state.h"
#include "viewer_panels/model_panel.h"

namespace qv {

// With no active model, all inputs keep their defaults. The selected part is passed only when the
// selection belongs to the active model, so a selection in another open model highlights nothing
// here.
LayerListInputs layerListInputs(const ViewerScreenState& state) {
    LayerListInputs inputs;
    const auto& model = state.activeModel();
    if (!model) return inputs;
    inputs.package = model->package();
    inputs.nameAttribute = inputs.package->nameAttribute();
    inputs.layerShown = model->layerVisible();
    inputs.focusedLayer = state.focusedLayer();
    inputs.packageFolder = model->path();
    if (state.selectedModel() == model && state.selectedObject()) {
        inputs.selectedRenderId = state.selectedObject()->renderId;
    }
    return inputs;
}

LayerListActions layerListActions(ViewerScreenState* state) {
    // Each action checks the guard first, so a list that outlives the state does nothing when
    // clicked. The operations run detached, and their failures are dropped.
    QPointer<ViewerScreenState> guard(state);
    LayerListActions actions;
    actions.setLayerVisible = [guard](int layer, bool shown) {
        if (guard) detail::runDetached(guard->setLayerVisible(layer, shown));
    };
    actions.focusLayer = [guard](int layer) {
        if (guard) detail::runDetached(guard->focusLayer(layer));
    };
    actions.isolateLayer = [guard](int layer) {
        if (guard) detail::runDetached(guard->isolateLayer(layer));
    };
    actions.selectPart = [guard](int renderId) {
        if (guard) detail::runDetached(guard->selectPart(renderId));
    };
    return actions;
}

LayerListColors layerListColors() {
    const AppTheme& theme = quorVanelTheme();
    LayerListColors colors;
    colors.text = theme.colors.onSurface;
    colors.muted = theme.colors.onSurfaceVariant;
    colors.primary = theme.colors.primary;
    colors.onPrimary = theme.colors.onPrimary;
    colors.outline = theme.colors.outline;
    colors.highlight = theme.colors.secondaryContainer;
    return colors;
}

LayerListSlot::LayerListSlot(ViewerScreenState* state, LayerListColors colors, QWidget* parent)
    : QWidget(parent), state_(state), colors_(std::move(colors)) {
    setObjectName(QStringLiteral("layer-list-slot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    refresh();
}

// The key, made of the package pointer and its grouping revision, decides when the list must be
// rebuilt. An equal key keeps the existing list and only updates its inputs. With no active model
// the key is empty and the list is removed. Once the state is gone, refresh does nothing.
void LayerListSlot::refresh() {
    if (!state_) return;
    const auto& model = state_->activeModel();
    const std::optional<Key> key =
        model ? std::optional<Key>(Key{model->package().get(), model->package()->groupingRevision()})
              : std::nullopt;
    if (key != key_) {
        if (list_) {
            // Later: the list may be inside one of its own handlers.
            list_->hide();
            list_->deleteLater();
            list_ = nullptr;
        }
        key_ = key;
        if (key) {
            // The new list is a child of the slot, so it is deleted with the slot.
            list_ = new LayerList(layerListActions(state_), colors_, this);
            layout()->addWidget(list_);
        }
    }
    if (list_) list_->setInputs(layerListInputs(*state_));
}

LayerListSlot* addLayerList(ViewerScreen& screen) {
    // The slot is created without a parent; adding it to the layers slot's layout reparents it.
    auto* slot = new LayerListSlot(screen.state(), layerListColors());
    screen.modelPanel()->layersSlot()->layout()->addWidget(slot);
    // Queued: the list is not rebuilt inside its own handlers, whose operations change the state at
    // once; a burst of changes costs one comparison each.
    QObject::connect(screen.state(), &ViewerScreenState::changed, slot, &LayerListSlot::refresh,
                     Qt::QueuedConnection);
    return slot;
}

}  // namespace qv
