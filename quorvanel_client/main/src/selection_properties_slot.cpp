/*
 * Shows the properties of the viewer's selected object, and rebuilds that display only when what
 * it would show has changed. refresh builds a Shown snapshot of the package, its grouping
 * revision, the object and its location rows, then compares it with the last one. On a difference
 * it deletes the old ObjectPropertiesView and creates a new one whose zoom, hide and isolate
 * actions run the state's selection operations detached. installSelectionProperties puts the slot
 * into the model panel's properties area and connects the state's changed signal to refresh
 * through a queued connection.
 */
#include "main/selection_properties_slot.h"

#include <QVBoxLayout>

#include "detached_task.h"
#include "main/viewer_context_menu.h"
#include "main/viewer_screen.h"
#include "main/viewer_screen_state.h"
#include "viewer_panels/model_panel.h"

namespace qv {

SelectionPropertiesSlot::SelectionPropertiesSlot(ViewerScreen& screen, QWidget* parent)
    : QWidget(parent), screen_(&screen) {
    setObjectName(QStringLiteral("selection-properties"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Run once here so the slot shows the current selection before any change signal arrives.
    refresh();
}

void SelectionPropertiesSlot::refresh() {
    if (!screen_) return;
    ViewerScreenState* state = screen_->state();
    std::optional<Shown> wanted;
    const std::optional<ModelObject>& object = state->selectedObject();
    // The selection's own model; the active one when the selection names none.
    const std::shared_ptr<SceneModel> model =
        state->selectedModel() ? state->selectedModel() : state->activeModel();
    // All three are needed; otherwise wanted stays empty and any existing view is removed.
    if (object && model && model->package()) {
        wanted = Shown{model->package().get(), model->package()->groupingRevision(), *object,
                       locationRowsOf(*screen_, model, *object)};
    }
    // An unchanged snapshot keeps the existing view, so a change elsewhere in the state does not
    // rebuild it.
    if (wanted == shown_) return;
    shown_ = std::move(wanted);
    if (view_) {
        // Later: the view may be inside one of its own buttons' handlers.
        view_->hide();
        view_->deleteLater();
        view_ = nullptr;
    }
    if (!shown_) return;
    // The actions reach the state through a QPointer, so a press after the state is destroyed does
    // nothing.
    QPointer<ViewerScreenState> guard(state);
    ObjectPropertiesView::Actions actions;
    actions.zoom = [guard] {
        if (guard) detail::runDetached(guard->zoomToSelected());
    };
    actions.hide = [guard] {
        if (guard) detail::runDetached(guard->hideSelected());
    };
    actions.isolate = [guard] {
        if (guard) detail::runDetached(guard->isolateSelected());
    };
    view_ = new ObjectPropertiesView(shown_->object, model->package()->layers(), shown_->locationRows,
                                     std::move(actions), this);
    layout()->addWidget(view_);
}

SelectionPropertiesSlot* installSelectionProperties(ViewerScreen& screen) {
    auto* slot = new SelectionPropertiesSlot(screen);
    screen.modelPanel()->propertiesSlot()->layout()->addWidget(slot);
    // Queued: the view is not rebuilt inside its own handlers, whose operations change the state.
    QObject::connect(screen.state(), &ViewerScreenState::changed, slot, &SelectionPropertiesSlot::refresh,
                     Qt::QueuedConnection);
    return slot;
}

}  // namespace qv
