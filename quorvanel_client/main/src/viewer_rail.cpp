// The viewer's tool rail: its buttons, what each runs, and when each shows.
#include <l10n/tr.h>
#include <viewer_cards/rail_button.h>
#include <viewer_cards/rail_scroll.h>

#include <QLayout>
#include <QMenu>
#include <algorithm>

#include "detached_task.h"
#include "main/app_theme.h"
#include "main/viewer_screen.h"

namespace qv {

namespace {

// Maps theme colour roles onto the rail's roles. The attention pair, tertiary on surface, is what
// the orientation button uses after buildRail sets it to attention.
RailColours railColours() {
    const ThemeColors& c = quorVanelTheme().colors;
    RailColours colours;
    colours.tonal = c.secondaryContainer;
    colours.onTonal = c.onSecondaryContainer;
    colours.filled = c.primary;
    colours.onFilled = c.onPrimary;
    colours.attention = c.tertiary;
    colours.onAttention = c.surface;
    colours.badge = c.error;
    colours.onBadge = c.onPrimary;
    colours.radius = 12;
    return colours;
}

// The show-all button's tool tip: how many parts an isolation shows, else how many are hidden.
QString showAllToolTip(const ViewerScreenState& state) {
    // An isolation takes precedence over the hidden ids. With exactly one isolated part, a fixed
    // word replaces the number.
    if (const auto& isolated = state.isolatedIds()) {
        const QString count =
            isolated->size() == 1 ? QStringLiteral("Tek") : QString::number(isolated->size());
        return count + QStringLiteral(" parça görünüyor · Hepsini göster");
    }
    return QString::number(state.hiddenIds().size()) + QStringLiteral(" parça gizli · Hepsini göster");
}

}  // namespace

// Builds the rail once: four button groups and two card slots. Each button is stored in
// railButtons_ under its key so that refreshRail and the click handlers can find it. Buttons with
// fixed behaviour are connected straight to the state, while the three keys in the final loop
// defer to railActions_, which other install functions fill.
void ViewerScreen::buildRail() {
    rail_ = new RailScroll(this);
    rail_->setObjectName(QStringLiteral("rail"));
    rail_->widget()->installEventFilter(this);
    const RailColours colours = railColours();
    // Places each button right-aligned in its group and records it by key; adding the same key
    // twice would overwrite the earlier map entry.
    const auto add = [&](QWidget* group, const char* key, const char* icon) {
        auto* button = new RailButton(QLatin1String(key), QLatin1String(icon), colours);
        group->layout()->addWidget(button);
        group->layout()->setAlignment(button, Qt::AlignRight);
        railButtons_[QLatin1String(key)] = button;
        return button;
    };
    QWidget* camera = rail_->addGroup(QStringLiteral("rail-group-camera"));
    RailButton* frameAll = add(camera, "frame-all", "fit_screen");
    RailButton* menu = add(camera, "view-menu", "videocam");
    // Directly under the view-menu button; shown only once bow-direction mode exists to run.
    RailButton* orientation = add(camera, "orientation-prompt", "explore");
    orientation->setAttention(true);
    QWidget* capture = rail_->addGroup(QStringLiteral("rail-group-capture"));
    add(capture, "screenshot", "photo_camera");
    add(capture, "notes", "sticky_note_2");
    QWidget* parts = rail_->addGroup(QStringLiteral("rail-group-parts"));
    RailButton* multi = add(parts, "multi-select-open", "library_add");
    RailButton* section = add(parts, "section-toggle", "content_cut");
    // The section card right under the section button, then the multi-select card; show-all comes
    // after both, so a cut's card never sits apart from the button that made it.
    QWidget* sectionCard = makeRegion(ViewerRegion::sectionCard, "section-card-slot", nullptr);
    // The card slots are regions created here and placed between the groups; the ViewerRegion
    // values let other code put cards into them.
    rail_->addCard(sectionCard);
    QWidget* multiCard = makeRegion(ViewerRegion::multiSelectCard, "multi-select-card-slot", nullptr);
    rail_->addCard(multiCard);
    QWidget* visibility = rail_->addGroup(QStringLiteral("rail-group-show-all"));
    RailButton* showAll = add(visibility, "show-all-objects", "visibility");

    // The button does nothing while the state has no controller.
    connect(frameAll, &QToolButton::clicked, this, [this] {
        if (QuorVanelViewportController* controller = state_->controller())
            detail::runDetached(controller->frameAll());
    });
    connect(menu, &QToolButton::clicked, this, &ViewerScreen::toggleViewMenu);
    connect(multi, &QToolButton::clicked, this, [this] { state_->setMultiSelect(true); });
    // The button toggles: if any cut exists it clears all sections, otherwise it adds one.
    connect(section, &QToolButton::clicked, this, [this] {
        if (!state_->sections().empty())
            detail::runDetached(state_->setSections({}));
        else
            detail::runDetached(state_->addSection());
    });
    connect(showAll, &QToolButton::clicked, this, [this] { detail::runDetached(state_->showAllObjects()); });
    // These three buttons look up their action when clicked, not when the rail is built, so an
    // action registered after buildRail, such as installOrientation's prompt, still runs. A
    // missing action, or one with no run callback, makes the click do nothing.
    for (const char* key : {"orientation-prompt", "screenshot", "notes"}) {
        const QString name = QLatin1String(key);
        connect(railButtons_.at(name), &QToolButton::clicked, this, [this, name] {
            auto it = railActions_.find(name);
            if (it != railActions_.end() && it->second.run) it->second.run();
        });
    }
}

// Runs on every refresh. It sets each button's narrow mode, visibility, texts, badge and active
// look from presence_ and the state, then evens out the narrow widths.
void ViewerScreen::refreshRail() {
    const ViewerLayoutPresence& shown = presence_;
    const ViewerScreenState& state = *state_;
    for (auto& [key, button] : railButtons_) button->setNarrow(shown.narrow);
    // setVisible is called only when the visibility would actually change.
    const auto show = [](RailButton* button, bool visible) {
        if (button->isHidden() == visible) button->setVisible(visible);
    };
    // A button of a feature not built yet stays absent whatever its rule says.
    const auto optional = [this](const char* key) -> const RailAction* {
        auto it = railActions_.find(QLatin1String(key));
        return it == railActions_.end() ? nullptr : &it->second;
    };

    RailButton* frameAll = railButtons_.at(QStringLiteral("frame-all"));
    frameAll->setTexts(QStringLiteral("Tümünü göster"), QStringLiteral("Sığdır"));
    frameAll->setEnabled(shown.frameAllEnabled);

    RailButton* menu = railButtons_.at(QStringLiteral("view-menu"));
    show(menu, shown.viewMenu);
    menu->setTexts(state.parallel() ? QStringLiteral("Bakış · paralel") : QStringLiteral("Bakış"),
                   QStringLiteral("Bakış"));

    RailButton* orientation = railButtons_.at(QStringLiteral("orientation-prompt"));
    // The button shows only when presence allows it and an orientation-prompt action has been
    // registered.
    show(orientation, shown.orientationPrompt && optional("orientation-prompt"));
    orientation->setTexts(QStringLiteral("Geminin başı hangi tarafta?"), QStringLiteral("Baş?"));
    orientation->setWideText(QStringLiteral("Geminin başı hangi tarafta?"));

    RailButton* screenshot = railButtons_.at(QStringLiteral("screenshot"));
    show(screenshot, shown.screenshot && optional("screenshot"));
    screenshot->setTexts(QStringLiteral("Görüntü al"), QStringLiteral("Görüntü"));

    RailButton* notes = railButtons_.at(QStringLiteral("notes"));
    const RailAction* notesAction = optional("notes");
    show(notes, shown.notes && notesAction);
    std::optional<QString> notesTip;
    // toolTip and badge are optional callbacks of the action; without them the tip falls back to
    // the default text and the badge is 0.
    if (notesAction && notesAction->toolTip) notesTip = notesAction->toolTip();
    notes->setTexts(notesTip.value_or(QStringLiteral("Notlar")), QStringLiteral("Notlar"));
    notes->setBadge(notesAction && notesAction->badge ? notesAction->badge() : 0);

    RailButton* multi = railButtons_.at(QStringLiteral("multi-select-open"));
    show(multi, shown.multiSelectOpen);
    multi->setTexts(QStringLiteral("Çoklu seçim (Ctrl ile tıklamak da olur)"), QStringLiteral("Çoklu"));

    RailButton* section = railButtons_.at(QStringLiteral("section-toggle"));
    show(section, shown.sectionToggle);
    const bool cuts = !state.sections().empty();
    section->setTexts(cuts ? QStringLiteral("Kesiti kapat") : QStringLiteral("Kesit"),
                      QStringLiteral("Kesit"));
    // The active look uses the same "any cuts" test as the click handler, so the look and the
    // toggle always agree.
    section->setActive(cuts);

    RailButton* showAll = railButtons_.at(QStringLiteral("show-all-objects"));
    show(showAll, shown.showAll);
    // The tip is rebuilt only while the button is shown, because building it reads the state's id
    // sets.
    if (shown.showAll) showAll->setTexts(showAllToolTip(state), QStringLiteral("Hepsi"));

    // On a narrow screen every button takes the width of the widest label, so the column stays even.
    int narrowWidth = 0;
    // Hidden buttons are left out of the maximum, so a wide label on an absent button does not
    // stretch the column. If every button is hidden, the width is 0.
    for (auto& [key, button] : railButtons_)
        if (!button->isHidden()) narrowWidth = std::max(narrowWidth, button->narrowWidthHint());
    // The width is applied to every button, hidden ones included, so a button that appears later
    // already has the shared width.
    for (auto& [key, button] : railButtons_) button->setNarrowWidth(narrowWidth);
    // The groups are updated last, after all the visibility and width changes above.
    rail_->updateGroups();
}

}  // namespace qv
