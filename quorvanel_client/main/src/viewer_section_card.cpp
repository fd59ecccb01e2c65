/*
 * Keeps one SectionCard in the screen's section-card region in step with the state: update runs
 * once at install and again on each state change and each change of the section-drawing hooks.
 * Each run computes the card's inputs, then removes the card, builds it, updates it in place or
 * leaves nothing. The card pointer sits in a shared_ptr so that the connected copies of update and
 * the first call all see the same card. Removing or adding the card requests a refresh of the
 * screen.
 */
#include "main/viewer_section_card.h"

#include <viewer_cards/section_card.h>

#include <QLayout>
#include <QPointer>
#include <memory>

#include "detached_task.h"
#include "main/viewer_screen.h"

namespace qv {

namespace {

// What the card shows, from the screen's state; none while the card has nothing to show.
std::optional<SectionCardInputs> cardInputs(const ViewerScreenState& state) {
    // There is nothing to show, so no card, while the open scene has no bounds or there are no
    // cuts.
    const std::optional<BoundsMm> bounds = state.openScene().boundsMm();
    if (!bounds || state.sections().empty()) return std::nullopt;
    SectionCardInputs inputs;
    // With no active model, bowAxis stays at its default.
    if (const auto& model = state.activeModel()) inputs.bowAxis = state.orientationOf(*model).bow();
    inputs.reference = state.activeReference();
    inputs.boxMinMm = bounds->min;
    inputs.boxMaxMm = bounds->max;
    inputs.cuts = state.sections();
    return inputs;
}

}  // namespace

void installSectionCard(ViewerScreen& screen) {
    auto card = std::make_shared<QPointer<SectionCard>>();
    QPointer<ViewerScreen> self(&screen);
    const auto update = [self, card] {
        if (!self) return;
        ViewerScreenState* state = self->state();
        std::optional<SectionCardInputs> inputs = cardInputs(*state);
        // The card offers drawing buttons only while the screen has an openSectionDrawing hook.
        const bool drawing = static_cast<bool>(self->sectionDrawingHooks().openSectionDrawing);
        QWidget* region = self->region(ViewerRegion::sectionCard);
        // The old card is torn down when there is nothing to show, or when its buttons no longer
        // match the hooks. For example, a hook set after a card was built without buttons leads to
        // a new card that has them.
        if (*card && (!inputs || (*card)->hasDrawingButtons() != drawing)) {
            SectionCard* old = *card;
            old->hide();
            region->layout()->removeWidget(old);
            old->setParent(nullptr);  // gone from the screen's children at once
            old->deleteLater();
            *card = nullptr;
        }
        if (!inputs) {
            // Refreshes even when no card existed, so the layout follows the empty region.
            self->requestRefresh();
            return;
        }
        if (*card) {
            // In place: a slider under the pointer keeps its drag.
            (*card)->setInputs(std::move(*inputs));
            return;
        }
        // The actions may outlive the state; each one checks the guard and shows any failure as a
        // message through reportFailure.
        QPointer<ViewerScreenState> guard(state);
        SectionCardActions actions;
        actions.setSections = [guard](std::vector<SectionCut> cuts) {
            if (guard) detail::runDetached(guard->reportFailure(guard->setSections(std::move(cuts))));
        };
        actions.add = [guard] {
            if (guard) detail::runDetached(guard->reportFailure(guard->addSection()));
        };
        if (drawing) {
            // Reads the hook again on each press, so a hook cleared in the meantime opens nothing.
            actions.openDrawing = [self](int cutIndex) {
                if (!self) return;
                // A negative depth: the parts attached to the plane, from no source part.
                if (const auto& open = self->sectionDrawingHooks().openSectionDrawing)
                    detail::runDetached(self->state()->reportFailure(open(cutIndex, -1.0, std::nullopt)));
            };
        }
        *card = new SectionCard(std::move(*inputs), std::move(actions));
        region->layout()->addWidget(*card);
        self->requestRefresh();
    };
    QObject::connect(screen.state(), &ViewerScreenState::changed, &screen, update);
    QObject::connect(&screen, &ViewerScreen::sectionDrawingHooksChanged, &screen, update);
    // The first call builds the card if the state already has cuts.
    update();
}

}  // namespace qv
