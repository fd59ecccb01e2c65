/*
 * Wires the bow-direction feature into a ViewerScreen: a card in the orientation region that
 * follows the state's choosingBow flag, a rail action that starts the prompt, and two view-menu
 * entries, one for the ship reference and one for the bow. Everything reacts to the state's
 * changed signal. The card and the menu callbacks hand their work to the state as detached tasks,
 * and each first checks a QPointer to the screen so nothing runs once the screen is gone.
 */
#include "main/viewer_orientation_ui.h"

#include <l10n/tr.h>
#include <viewer_cards/orientation_card.h>

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <memory>

#include "detached_task.h"
#include "main/viewer_screen.h"

namespace qv {

namespace {

// Builds the QString from the view's data and its explicit size, because a string_view need not
// end in a null character.
QString axisLabel(BowAxis axis) {
    const std::string_view text = label(axis);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

void installOrientation(ViewerScreen& screen) {
    QPointer<ViewerScreen> self(&screen);

    // The card, while the state asks for the bow; built again when the shown bow changes.
    auto shownBow = std::make_shared<std::optional<std::optional<BowAxis>>>();
    auto card = std::make_shared<QPointer<QWidget>>();
    // The nested optional tells three cases apart: an empty outer value means no card, an outer
    // value holding an empty bow means a card for a model with no bow yet, and a held axis means a
    // card for that bow. shownBow starts empty, so a first call made with no prompt pending
    // returns early.
    const auto update = [self, shownBow, card] {
        if (!self) return;
        ViewerScreenState* state = self->state();
        std::optional<std::optional<BowAxis>> now;
        // now stays empty unless the state is choosing. While choosing with no active model, the
        // conditional yields an empty optional<BowAxis>, so the outer value is set and a card is
        // still shown.
        if (state->choosingBow())
            now = state->activeModel() ? state->orientationOf(*state->activeModel()).bow() : std::nullopt;
        // Comparing against the value already shown keeps the card from being rebuilt on every
        // changed signal. It is rebuilt only when the prompt opens or closes, or when the active
        // model's bow differs.
        if (now == *shownBow) return;
        *shownBow = now;
        QWidget* region = self->region(ViewerRegion::orientationCard);
        // The old card is hidden, removed from the layout and unparented before deleteLater, so it
        // leaves the region at once even though deletion waits for the event loop.
        if (*card) {
            (*card)->hide();
            region->layout()->removeWidget(*card);
            (*card)->setParent(nullptr);
            (*card)->deleteLater();
        }
        *card = nullptr;
        if (now) {
            // The card receives the current bow and two callbacks. A pick runs chooseBow as a
            // detached task, and cancel calls cancelOrientation. Both check the screen pointer
            // first, because the card can outlive the screen until it is deleted.
            auto* made = new OrientationCard(
                *now,
                [self](BowAxis axis) {
                    if (self) detail::runDetached(self->state()->chooseBow(axis));
                },
                [self] {
                    if (self) self->state()->cancelOrientation();
                });
            region->layout()->addWidget(made);
            *card = made;
        }
        // The refresh is requested whether or not a new card was made, so the layout also catches
        // up after a removal.
        self->requestRefresh();
    };
    // The screen is the connection's context, so the slot stops when the screen is destroyed. The
    // direct call that follows shows the card at once if a prompt is already pending.
    QObject::connect(screen.state(), &ViewerScreenState::changed, &screen, update);
    update();

    RailAction prompt;
    // This is registered under the key that buildRail connects and refreshRail checks, so this
    // registration is what makes the orientation-prompt button appear and act.
    prompt.run = [self] {
        if (self) detail::runDetached(self->state()->startOrientation());
    };
    screen.setRailAction(QStringLiteral("orientation-prompt"), prompt);

    // The items are made anew at each opening of the menu; their work is queued, so the dialog opens
    // after the menu has closed.
    screen.setViewMenuItems(ViewMenuSection::reference, [self](QMenu& menu) {
        if (!self) return;
        const ViewerScreenState& state = *self->state();
        const auto& model = state.activeModel();
        // referenceOf loads from the model's path on first use and keeps the result, so building
        // the menu text reads the file only once per model.
        const std::optional<ShipReference> reference = model ? state.referenceOf(*model) : std::nullopt;
        const QString text = reference ? qv::tr(QStringLiteral("Geminin ölçü sistemi (posta ") +
                                                reference->zonesText() + QStringLiteral(")"))
                                       : qv::tr("Geminin ölçü sistemini tanıt (posta, CL, taban)");
        QAction* item = menu.addAction(text);
        item->setObjectName(QStringLiteral("view-reference"));
        QObject::connect(
            item, &QAction::triggered, self,
            [self] {
                if (self) detail::runDetached(self->state()->setupReference());
            },
            Qt::QueuedConnection);
    });
    screen.setViewMenuItems(ViewMenuSection::orientation, [self](QMenu& menu) {
        if (!self) return;
        const ViewerScreenState& state = *self->state();
        const auto& model = state.activeModel();
        const std::optional<BowAxis> bow = model ? state.orientationOf(*model).bow() : std::nullopt;
        const QString text =
            bow ? qv::tr(QStringLiteral("Geminin yönü (baş ") + axisLabel(*bow) +
                         QStringLiteral(", sancak ") + axisLabel(starboard(*bow)) + QStringLiteral(")"))
                : qv::tr("Geminin yönünü belirt");
        QAction* item = menu.addAction(text);
        item->setObjectName(QStringLiteral("view-orientation"));
        QObject::connect(
            item, &QAction::triggered, self,
            [self] {
                if (self) detail::runDetached(self->state()->startOrientation());
            },
            Qt::QueuedConnection);
    });
}

}  // namespace qv
