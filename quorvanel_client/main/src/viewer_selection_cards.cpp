/*
 * Builds the viewer screen's selection card, selection dock and multi-select card from the screen
 * state, and rebuilds them whenever the state or the section drawing hooks signal a change. Each
 * updater reduces the state to a small comparable key and skips the rebuild when the key equals
 * the last one. The key and the current widgets live in shared pointers owned by the connected
 * lambdas. Every button closure starts a state coroutine detached, behind a QPointer guard on the
 * screen.
 */
#include "main/viewer_selection_cards.h"

#include <model_package/model_package.h>
#include <scene/scene_model.h>
#include <viewer_cards/selection_cards.h>

#include <QLayout>
#include <QPointer>
#include <memory>

#include "detached_task.h"
#include "main/viewer_context_menu.h"
#include "main/viewer_notes.h"
#include "main/viewer_screen.h"

namespace qv {

namespace {

// What the cards show; a new card is built only when it differs.
struct CardKey {
    // Compared by address only: the same part in another model gives a different key, and nothing
    // here keeps the model alive.
    const SceneModel* model = nullptr;
    int renderId = 0;
    QString name;
    QString caption;
    bool hasMesh = false;
    std::optional<QString> showAll;
    bool section = false;  // the part section page exists
    // The defaulted equality means any field change rebuilds both cards, even a change in the
    // hidden count inside showAll.
    bool operator==(const CardKey&) const = default;
};

// Swaps this feature's card in a region for a new one (or none); other content stays.
void replaceCard(QWidget* region, QPointer<QWidget>& current, QWidget* card) {
    // current is a QPointer, so a card already deleted elsewhere reads as null and is skipped.
    if (current) {
        current->hide();
        region->layout()->removeWidget(current);
        current->setParent(nullptr);  // gone from the screen's children at once
        current->deleteLater();
    }
    current = card;
    // A null card leaves the region empty of this feature's card; the region must have a layout,
    // because it is dereferenced without a check.
    if (card) region->layout()->addWidget(card);
}

}  // namespace

void installSelectionCards(ViewerScreen& screen) {
    // Shared so the copies of update, connected twice and called once below, see one last key and
    // one pair of widgets.
    auto last = std::make_shared<std::optional<CardKey>>();
    auto cards = std::make_shared<std::pair<QPointer<QWidget>, QPointer<QWidget>>>();
    QPointer<ViewerScreen> self(&screen);
    const auto update = [self, last, cards] {
        if (!self) return;
        ViewerScreenState* state = self->state();
        std::optional<CardKey> key;
        SelectedPart part;
        std::shared_ptr<SceneModel> model;
        if (const auto& object = state->selectedObject()) {
            // Falls back to the active model; model can still be null, and then no layers,
            // properties or section are offered.
            model = state->selectedModel() ? state->selectedModel() : state->activeModel();
            const std::vector<ModelLayer>* layers = model ? &model->package()->layers() : nullptr;
            part = SelectedPart::of(*object, layers);
            key = CardKey{model.get(), object->renderId, part.displayName, part.caption, part.hasMesh, {}};
            // The section flag is part of the key, so a hook change alone rebuilds the dock; this
            // is why update is also connected to sectionDrawingHooksChanged.
            key->section = model && static_cast<bool>(self->sectionDrawingHooks().openPartSection);
            // Isolation takes precedence over hiding; with no isolation and 3 hidden parts the
            // label ends in "(3 gizli)".
            if (state->isolatedIds())
                key->showAll = QStringLiteral("Hepsini göster");
            else if (!state->hiddenIds().isEmpty())
                key->showAll = QStringLiteral("Hepsini göster (") +
                               QString::number(state->hiddenIds().size()) + QStringLiteral(" gizli)");
        }
        // Two empty keys compare equal, so a changed signal with nothing selected does not rebuild
        // the cards again.
        if (key == *last) return;
        *last = key;
        QWidget* cardRegion = self->region(ViewerRegion::selectionCard);
        QWidget* dockRegion = self->region(ViewerRegion::selectionDock);
        if (!key) {
            replaceCard(cardRegion, cards->first, nullptr);
            replaceCard(dockRegion, cards->second, nullptr);
            self->requestRefresh();
            return;
        }
        // Wraps a no-argument state coroutine into a callback that starts it detached and does not
        // wait for it.
        const auto run = [self](QCoro::Task<> (ViewerScreenState::*op)()) {
            return [self, op] {
                if (self) detail::runDetached((self->state()->*op)());
            };
        };
        SelectionCard::Actions card;
        card.zoom = run(&ViewerScreenState::zoomToSelected);
        card.hide = run(&ViewerScreenState::hideSelected);
        card.isolate = run(&ViewerScreenState::isolateSelected);
        card.clear = run(&ViewerScreenState::clearSelection);
        replaceCard(cardRegion, cards->first, new SelectionCard(part, card));

        SelectionDock::Actions dock;
        dock.showAllLabel = key->showAll;
        dock.showAll = run(&ViewerScreenState::showAllObjects);
        dock.zoom = card.zoom;
        dock.hide = card.hide;
        dock.isolate = card.isolate;
        dock.clear = card.clear;
        if (model) {
            // Copied, so the button acts on the part shown when the dock was built, even if the
            // selection moves before the click.
            const ModelObject object = *state->selectedObject();
            dock.properties = [self, model, object] {
                if (self) detail::runDetached(showProperties(self, object, model->package()));
            };
            // A section through the part, while the part section page exists; the dock offers it
            // only for a part with a mesh.
            if (key->section)
                dock.section = [self, model, object] {
                    if (!self) return;
                    // The hook is read again at click time, because it may have been cleared since
                    // the dock was built.
                    if (const auto& open = self->sectionDrawingHooks().openPartSection)
                        detail::runDetached(self->state()->reportFailure(open(model, object)));
                };
        }
        // A note on the part, through the viewer's notes (nothing without a note book).
        dock.note = [self, noted = *state->selectedObject()] {
            if (!self) return;
            if (ViewerNotes* notes = ViewerNotes::of(*self))
                detail::runDetached(self->state()->reportFailure(notes->addNote(noted)));
        };
        replaceCard(dockRegion, cards->second, new SelectionDock(part, dock));
        self->requestRefresh();
    };
    QObject::connect(screen.state(), &ViewerScreenState::changed, &screen, update);
    QObject::connect(&screen, &ViewerScreen::sectionDrawingHooksChanged, &screen, update);
    update();

    // The multi-select card: rebuilt when the count or the mode changes.
    auto lastMulti = std::make_shared<std::optional<std::pair<int, bool>>>();
    auto multiCard = std::make_shared<QPointer<QWidget>>();
    const auto updateMulti = [self, lastMulti, multiCard] {
        if (!self) return;
        ViewerScreenState* state = self->state();
        // Example: three highlighted parts give 3; one selected part without a multi-selection
        // gives 1; nothing selected gives 0.
        const int count = !state->selectedIds().empty() ? int(state->selectedIds().size())
                                                        : (state->selectedObject() ? 1 : 0);
        const std::pair<int, bool> now{count, state->multiSelect()};
        if (*lastMulti == now) return;
        *lastMulti = now;
        const auto run = [self](QCoro::Task<> (ViewerScreenState::*op)()) {
            return [self, op] {
                if (self) detail::runDetached((self->state()->*op)());
            };
        };
        MultiSelectCard::Actions actions;
        actions.setMode = [self](bool on) {
            if (self) self->state()->setMultiSelect(on);
        };
        actions.zoom = run(&ViewerScreenState::zoomToSelected);
        actions.hide = run(&ViewerScreenState::hideSelected);
        actions.isolate = run(&ViewerScreenState::isolateSelected);
        actions.clear = run(&ViewerScreenState::clearSelection);
        // A card is built for every new count and mode, including a count of 0.
        replaceCard(self->region(ViewerRegion::multiSelectCard), *multiCard,
                    new MultiSelectCard(now.first, now.second, actions));
        self->requestRefresh();
    };
    QObject::connect(screen.state(), &ViewerScreenState::changed, &screen, updateMulti);
    updateMulti();
}

}  // namespace qv
