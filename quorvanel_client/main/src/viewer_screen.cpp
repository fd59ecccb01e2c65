/*
 * Builds and lays out the viewer screen. From bottom to top it holds a viewport stack with
 * pointer-transparent overlay regions, hidden slot regions for feature cards, a panel card with
 * its round toggle, a rail, an import card, an FPS label and a snack bar. The constructor wraps
 * the caller's services so that messages also reach the snack bar, creates the ViewerScreenState
 * with this screen as its parent, and then lets the install calls and the notes and sharing
 * objects fill regions, rail actions, menu sections and layout facts. Every state changed() goes
 * to requestRefresh, which coalesces into one queued refresh. That refresh derives a
 * ViewerLayoutPresence from layoutFacts, shows or hides each part, and ends in layoutChildren,
 * which places them through viewer_geometry.
 */
#include "main/viewer_screen.h"
#include "main/viewer_context_menu.h"

#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <model_package/model_package.h>
#include <sign_in_gate/session_scope.h>
#include <viewer_cards/rail_button.h>
#include <viewer_cards/rail_scroll.h>
#include <viewer_cards/snack_bar.h>
#include <viewer_panels/import_card.h>
#include <viewer_panels/model_panel.h>
#include <viewport/quorvanel_viewport.h>

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "detached_task.h"
#include "main/app_theme.h"
#include "main/save_view_dialog.h"
#include "main/selection_properties_slot.h"
#include "main/viewer_notes.h"
#include "main/viewer_sharing.h"
#include "main/viewer_overlays.h"
#include "main/viewer_orientation_ui.h"
#include "main/viewer_section_card.h"
#include "main/viewer_selection_cards.h"
#include "view_menu.h"

namespace qv {

namespace {

// The toggle is a circle: its border radius is half this size, 20 px.
constexpr int kPanelToggleSize = 40;

// HexArgb keeps the alpha in the style sheet colour, as #AARRGGBB.
QString colourCss(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

// Colours for the model panel and the import card. The disabled colour is onSurface at 38% alpha.
PanelColors panelColors() {
    const AppTheme& theme = quorVanelTheme();
    PanelColors colors;
    colors.text = theme.colors.onSurface;
    QColor disabled = theme.colors.onSurface;
    disabled.setAlphaF(0.38f);
    colors.disabled = disabled;
    colors.error = theme.colors.error;
    colors.warning = theme.colors.tertiary;
    // The error card: a pale wash of the error colour over the card, the error colour on it.
    QColor container = theme.colors.error;
    container.setAlpha(40);
    QColor base = theme.colors.surface;
    const double a = container.alphaF();
    // The blend is opaque. With a = 40/255 ≈ 0.157, a surface channel of 1.0 and an error channel
    // of 0.7 give 1.0·0.843 + 0.7·0.157 ≈ 0.953.
    colors.errorContainer = QColor::fromRgbF(float(base.redF() * (1 - a) + container.redF() * a),
                                             float(base.greenF() * (1 - a) + container.greenF() * a),
                                             float(base.blueF() * (1 - a) + container.blueF() * a));
    // darker(140) gives about 71% of the error colour's brightness, which keeps the text readable
    // on the pale wash.
    colors.onErrorContainer = theme.colors.error.darker(140);
    colors.card = theme.colors.card;
    colors.outline = theme.colors.outlineVariant;
    colors.selectedRow = theme.colors.secondaryContainer;
    return colors;
}

}  // namespace

// The order matters. The services are wrapped before they are moved into the state, and the state
// exists before buildStack, whose callbacks capture it. Everything in the install block runs after
// all regions exist.
ViewerScreen::ViewerScreen(std::optional<QString> initialPath, ViewerServices services,
                           embedding::TextureRegistrar* textures, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("viewer-screen"));
    const AppTheme& theme = quorVanelTheme();
    // The snack bar is made first so that the services the state keeps already reach it; a message
    // function given by the caller is still called.
    snackBar_ = new SnackBar(theme.colors.surfaceContainerHighest, theme.colors.onSurface,
                             theme.shapes.overlayCardRadius);
    QPointer<SnackBar> snack(snackBar_);
    // Each wrapper calls the caller's function first and then the snack bar. The QPointer skips
    // the snack bar once it is destroyed.
    services.showMessage = [snack, given = std::move(services.showMessage)](
                               const QString& text, std::chrono::milliseconds duration) {
        if (given) given(text, duration);
        if (snack) snack->showMessage(text, duration);
    };
    services.queueMessage = [snack, given = std::move(services.queueMessage)](
                                const QString& text, std::chrono::milliseconds duration) {
        if (given) given(text, duration);
        if (snack) snack->queueMessage(text, duration);
    };
    // Views are named in the screen's own dialog unless the caller gives another.
    if (!services.askViewName) {
        services.askViewName = [screen = QPointer<QWidget>(this)](QString proposal) {
            return askViewName(screen, std::move(proposal));
        };
    }
    // Long requests show the screen's own progress dialog unless the caller gives another.
    if (!services.showProgress) {
        services.showProgress = [screen = QPointer<QWidget>(this)](const QString& key, const QString& title,
                                                                   std::shared_ptr<ProgressValue> progress) {
            return showProgressDialog(screen, key, title, std::move(progress));
        };
    }
    // Copied out before services is moved into the state.
    QuorVanelViewport::ControllerFactory factory = services.makeController;
    state_ = new ViewerScreenState(std::move(initialPath), std::move(services), this);

    // Children are stacked in the order they are made: the viewport stack at the bottom, the snack
    // bar on top.
    buildStack(std::move(factory), textures);
    makeRegion(ViewerRegion::orientationCard, "orientation-card-slot", this);
    makeRegion(ViewerRegion::selectionCard, "selection-card-slot", this);
    panelToggle_ = new QToolButton(this);
    panelToggle_->setObjectName(QStringLiteral("panel-toggle"));
    panelToggle_->setFixedSize(kPanelToggleSize, kPanelToggleSize);
    panelToggle_->setIconSize(QSize(22, 22));
    panelToggle_->setFocusPolicy(Qt::NoFocus);
    panelToggle_->setIcon(fontIcon(QStringLiteral("layers"), theme.colors.onSecondaryContainer, 22));
    panelToggle_->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-radius: %2px; }")
            .arg(colourCss(theme.colors.secondaryContainer))
            .arg(kPanelToggleSize / 2));
    connect(panelToggle_, &QToolButton::clicked, this,
            [this] { state_->setPanelOpen(!state_->panelOpen()); });
    buildPanelCard();
    buildRail();
    makeRegion(ViewerRegion::importCard, "import-card-slot", this);
    importCard_ = new ImportCard(panelColors());
    // Adding the card to the region's layout is what makes regionFilled true for it.
    regions_.at(ViewerRegion::importCard)->layout()->addWidget(importCard_);
    makeRegion(ViewerRegion::selectionDock, "selection-dock-slot", this);
    makeRegion(ViewerRegion::measureBar, "measure-bar-slot", this);
    fps_ = new QLabel(this);
    fps_->setObjectName(QStringLiteral("fps"));
    fps_->setAttribute(Qt::WA_TransparentForMouseEvents);
    fps_->setFont(theme.text.bodySmall.font(font()));
    QPalette muted = fps_->palette();
    muted.setColor(QPalette::WindowText, theme.colors.onSurfaceVariant);
    fps_->setPalette(muted);
    // Given its parent only now, the snack bar becomes the last child and so stacks above
    // everything made before it.
    snackBar_->setParent(this);
    snackBar_->hide();
    // Showing or hiding a message changes its size, so the layout is redone at once.
    connect(snackBar_, &SnackBar::shownChanged, this, &ViewerScreen::layoutChildren);
    buildViewMenu();

    installShortcuts();
    installMeasuring();
    installSavedViews();
    installViewportContextMenu(this);
    installSelectionProperties(*this);
    installSelectionCards(*this);
    installViewportOverlays(*this);
    installSectionDrawing();
    installOrientation(*this);
    installSectionCard(*this);
    new ViewerNotes(*this);
    new ViewerSharing(*this);
    // The first refresh runs directly so that the screen starts in its correct arrangement; later
    // changes are queued.
    connect(state_, &ViewerScreenState::changed, this, &ViewerScreen::requestRefresh);
    refresh();
}

ViewerScreen::~ViewerScreen() {
    // This runs before QWidget's destructor deletes the children, state_ among them.
    state_->dispose();
}

// The callbacks hold only QPointers, so a viewport event after the state or screen is gone does
// nothing. onReady runs the state's coroutine detached. onContext reads onContext_ at call time,
// so a handler set later through setViewportContext still takes effect.
void ViewerScreen::buildStack(QuorVanelViewport::ControllerFactory factory,
                              embedding::TextureRegistrar* textures) {
    stack_ = new QWidget(this);
    stack_->setObjectName(QStringLiteral("viewport-stack"));

    QuorVanelViewport::Callbacks callbacks;
    QPointer<ViewerScreenState> state(state_);
    callbacks.onReady = [state](QuorVanelViewportController* controller) {
        if (!state) return;
        QCoro::Task<> ready = state->onReady(controller);
        detail::runDetached(std::move(ready));
    };
    callbacks.onError = [state](const QString& error) {
        if (state) state->onViewportError(error);
    };
    callbacks.onSelectionChanged = [state](std::int64_t picked) {
        if (state) state->onSelectionChanged(picked);
    };
    QPointer<ViewerScreen> self(this);
    callbacks.onContext = [self](QPoint global, std::int64_t picked) {
        if (self && self->onContext_) self->onContext_(global, picked);
    };
    viewport_ = new QuorVanelViewport(std::move(factory), textures, callbacks, stack_);
    viewport_->setObjectName(QStringLiteral("viewport"));
    // The overlays lie over the viewport and let the pointer through to it.
    for (auto [which, name] : {std::pair{ViewerRegion::floorGridLabels, "floor-grid-labels-slot"},
                               std::pair{ViewerRegion::notePins, "note-pins-slot"},
                               std::pair{ViewerRegion::measureOverlay, "measure-overlay-slot"}}) {
        QWidget* overlay = makeRegion(which, name, stack_);
        overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// Each region starts empty and hidden, with a zero-margin vertical layout. The event filter makes
// layout requests from its contents schedule a relayout. A second region under the same key
// replaces the first in regions_.
QWidget* ViewerScreen::makeRegion(ViewerRegion which, const char* name, QWidget* parent) {
    auto* region = new QWidget(parent);
    region->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(region);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    region->hide();
    region->installEventFilter(this);
    regions_[which] = region;
    return region;
}

void ViewerScreen::buildPanelCard() {
    const AppTheme& theme = quorVanelTheme();
    panelCard_ = new QFrame(this);
    panelCard_->setObjectName(QStringLiteral("panel-card"));
    panelCard_->setStyleSheet(
        QStringLiteral("#panel-card { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(colourCss(theme.colors.card), theme.colors.outlineVariant.name())
            .arg(theme.shapes.cardRadius));
    auto* column = new QVBoxLayout(panelCard_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    modelPanel_ = new ModelPanel(panelColors());
    // Stretch 1 gives the panel all spare height, above the status line and any widgets added
    // later.
    column->addWidget(modelPanel_, 1);
    panelHeader_ = modelPanel_->headerRow();

    // The one-line status summary (loading, error, the model with its object count). The panel
    // shows these facts in their places; this line is kept, not shown, as the screen's summary that
    // assistive tools and the program's own checks read.
    status_ = new QLabel();
    status_->setObjectName(QStringLiteral("viewer-status"));
    status_->setTextFormat(Qt::PlainText);
    status_->hide();
    column->addWidget(status_);
}

void ViewerScreen::addPanelHeaderWidget(QWidget* widget) {
    modelPanel_->addHeaderWidget(widget);
}

void ViewerScreen::addPanelWidget(QWidget* widget, int stretch) {
    // Relies on the card's layout being the QVBoxLayout made in buildPanelCard; added widgets go
    // below status_.
    auto* column = static_cast<QVBoxLayout*>(panelCard_->layout());
    column->addWidget(widget, stretch);
}

QWidget* ViewerScreen::region(ViewerRegion which) const {
    return regions_.at(which);
}

bool ViewerScreen::regionFilled(ViewerRegion which) const {
    // A region with no layout items never shows, whatever the presence rule says.
    return regions_.at(which)->layout()->count() > 0;
}

void ViewerScreen::setRailAction(const QString& key, RailAction action) {
    // An action without run removes the key, so passing an empty action clears a rail slot.
    if (action.run)
        railActions_[key] = std::move(action);
    else
        railActions_.erase(key);
    requestRefresh();
}

RailButton* ViewerScreen::railButton(const QString& key) const {
    auto it = railButtons_.find(key);
    return it == railButtons_.end() ? nullptr : it->second;
}

void ViewerScreen::setViewMenuItems(ViewMenuSection section, std::function<void(QMenu&)> build) {
    // An empty build function removes the section. Unlike setRailAction, this queues no refresh.
    if (build)
        viewMenuSections_[section] = std::move(build);
    else
        viewMenuSections_.erase(section);
}

QMenu* ViewerScreen::viewMenu() const {
    return viewMenu_;
}

void ViewerScreen::setViewportContext(std::function<void(QPoint, std::int64_t)> onContext) {
    onContext_ = std::move(onContext);
}

namespace {

// Nobody awaits the card's call: a failure shows on the message line. A plain function, so nothing
// it uses lives in the hook's lambda.
QCoro::Task<> openDrawingReported(QPointer<ViewerScreenState> state, int cutIndex, double depthMm,
                                  std::optional<SceneId> sourceId) {
    // The QPointer was taken when the hook was built; the state may be gone by the time the card
    // calls it.
    if (!state) co_return;
    QCoro::Task<> opening = state->openSectionDrawing(cutIndex, depthMm, sourceId);
    QCoro::Task<> reporting = state->reportFailure(std::move(opening));
    co_await std::move(reporting);
}

QCoro::Task<> openPartSectionReported(QPointer<ViewerScreenState> state, std::shared_ptr<SceneModel> model,
                                      ModelObject object) {
    if (!state) co_return;
    QCoro::Task<> opening = state->openPartSection(std::move(model), std::move(object));
    QCoro::Task<> reporting = state->reportFailure(std::move(opening));
    co_await std::move(reporting);
}

// The context menu awaits the expansion and shows what it throws.
QCoro::Task<> openExpansion(QPointer<ViewerScreenState> state, QSet<SceneId> plates) {
    if (!state) co_return;
    QCoro::Task<> opening = state->openShellExpansion(std::move(plates));
    co_await std::move(opening);
}

}  // namespace

void ViewerScreen::installSectionDrawing() {
    // Starts from the current hooks so that any other fields survive, and replaces only the three
    // opening hooks.
    SectionDrawingHooks hooks = drawingHooks_;
    QPointer<ViewerScreenState> state(state_);
    hooks.openSectionDrawing = [state](int cutIndex, double depthMm, std::optional<SceneId> sourceId) {
        return openDrawingReported(state, cutIndex, depthMm, sourceId);
    };
    hooks.openPartSection = [state](std::shared_ptr<SceneModel> model, ModelObject object) {
        return openPartSectionReported(state, std::move(model), std::move(object));
    };
    hooks.openShellExpansion = [state](QSet<SceneId> plates) { return openExpansion(state, std::move(plates)); };
    setSectionDrawingHooks(std::move(hooks));
}

void ViewerScreen::setSectionDrawingHooks(SectionDrawingHooks hooks) {
    drawingHooks_ = std::move(hooks);
    // Listeners learn of new hooks at once; the screen's own refresh is queued.
    emit sectionDrawingHooksChanged();
    requestRefresh();
}

void ViewerScreen::addLayoutFacts(std::function<void(ViewerLayoutFacts&)> fill) {
    // Fillers run in the order added, after the base facts, so a later filler can override an
    // earlier one or the defaults below. An empty fill is not kept but still queues a refresh.
    if (fill) factFillers_.push_back(std::move(fill));
    requestRefresh();
}

ViewerLayoutFacts ViewerScreen::layoutFacts() const {
    const ViewerScreenState& state = *state_;
    ViewerLayoutFacts facts;
    facts.window = size();
    facts.controller = state.controller() != nullptr;
    facts.modelPlaced = !state.openScene().isEmpty();
    facts.sceneBounds = facts.modelPlaced && state.openScene().boundsMm().has_value();
    facts.activeModel = state.activeModel() != nullptr;
    facts.bowKnown = facts.activeModel && state.orientationKnown();
    facts.choosingBow = state.choosingBow();
    // Measuring tools and notes on screen come with their features, which add them through
    // addLayoutFacts.
    facts.panelOpen = state.panelOpen();
    facts.partSelected = state.selectedObject().has_value() && state.selectedModel() != nullptr;
    facts.selectedIdCount = int(state.selectedIds().size());
    facts.multiSelect = state.multiSelect();
    facts.hasSections = !state.sections().empty();
    facts.hiddenOrIsolated = !state.hiddenIds().isEmpty() || state.isolatedIds().has_value();
    // These stay false unless a filler sets them.
    facts.measuringToolActive = false;
    facts.importShown = state.currentImport() != nullptr || state.statusMessage().has_value();
    facts.framesKnown = state.framesPerSecond().has_value();
    facts.floorGrid = state.floorGrid().has_value();
    facts.openNotes = false;
    for (const auto& fill : factFillers_) fill(facts);
    return facts;
}

// The lines come in this order: loading, load error, status message, running import. The model
// line, or the hint when the scene is empty, is added only when neither loading nor a load error
// applies. A package without a file name falls back to the file name of the model's path.
QString ViewerScreen::statusText(const ViewerScreenState& state) {
    // Each line is built whole in Turkish and translated as shown, so the templates match it.
    QStringList lines;
    if (state.loading()) lines << qv::tr("Model yükleniyor…");
    if (state.loadError()) lines << qv::tr(*state.loadError());
    if (state.statusMessage()) lines << qv::tr(*state.statusMessage());
    if (state.currentImport() && state.importName())
        lines << qv::tr(QStringLiteral("İçe aktarılıyor: ") + *state.importName());
    if (!state.loading() && !state.loadError()) {
        if (const auto& model = state.activeModel()) {
            const QString name = model->package()->fileName().isEmpty() ? QFileInfo(model->path()).fileName()
                                                                        : model->package()->fileName();
            lines << name + QStringLiteral(" · ") +
                         qv::tr(QString::number(model->package()->objectCount()) + QStringLiteral(" nesne"));
        } else if (state.openScene().isEmpty()) {
            lines << qv::tr("Açık model yok. Klasör simgesiyle bir model açın.");
        }
    }
    // One line each: an error text never breaks the card into a block.
    for (QString& line : lines) line = line.simplified();
    return lines.join(QLatin1Char('\n'));
}

// Coalesces any number of calls into one queued refresh. A direct refresh() in between clears
// refreshPending_, so the queued call then finds it false and does nothing.
void ViewerScreen::requestRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QPointer<ViewerScreen> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->refreshPending_) self->refresh();
        },
        Qt::QueuedConnection);
}

// Recomputes presence from fresh facts on every call; layoutChildren reads presence_, so it must
// be set first.
void ViewerScreen::refresh() {
    refreshPending_ = false;
    const AppTheme& theme = quorVanelTheme();
    presence_ = viewerLayoutPresence(layoutFacts());
    const ViewerLayoutPresence& shown = presence_;

    // The panel card's stand-ins.
    // Kept as the screen's one-line summary, never shown: the panel already shows the title, the
    // count and the error in their places, and the import card the import.
    status_->setText(statusText(*state_));
    // The status takes the error colour while an open has failed.
    const QColor text = state_->loadError() ? theme.colors.error : theme.colors.onSurface;
    // The palette is set only when the colour differs, so a refresh without a colour change leaves
    // it untouched.
    if (status_->palette().color(QPalette::WindowText) != text) {
        QPalette palette = status_->palette();
        palette.setColor(QPalette::WindowText, text);
        status_->setPalette(palette);
    }
    refreshPanel();
    panelCard_->setVisible(shown.panelShown);

    panelToggle_->setVisible(shown.panelToggle);
    panelToggle_->setToolTip(qv::tr("Model ve katmanlar"));
    const bool open = state_->panelOpen();
    // The icon is rebuilt only when the open state flips; panelToggleOpenIcon_ remembers which
    // icon is shown.
    if (open != panelToggleOpenIcon_) {
        panelToggleOpenIcon_ = open;
        panelToggle_->setIcon(fontIcon(open ? QStringLiteral("close") : QStringLiteral("layers"),
                                       theme.colors.onSecondaryContainer, 22));
    }

    viewport_->setMultiSelect(state_->multiSelect());
    // A region shows only when its rule holds and it has content. setVisible is called only when
    // the hidden state actually differs.
    const auto showRegion = [this](ViewerRegion which, bool rule) {
        QWidget* region = regions_.at(which);
        const bool visible = rule && regionFilled(which);
        if (region->isHidden() == visible) region->setVisible(visible);
    };
    showRegion(ViewerRegion::floorGridLabels, shown.floorGridLabels);
    showRegion(ViewerRegion::notePins, shown.notePins);
    showRegion(ViewerRegion::measureOverlay, shown.measureOverlay);
    showRegion(ViewerRegion::orientationCard, shown.orientationCard);
    showRegion(ViewerRegion::selectionCard, shown.selectionCard);
    showRegion(ViewerRegion::importCard, shown.importCard);
    showRegion(ViewerRegion::measureBar, shown.measureBar);
    showRegion(ViewerRegion::selectionDock, shown.selectionDock);
    // The section and multi-select cards show only together with the rail.
    showRegion(ViewerRegion::sectionCard, shown.rail && shown.sectionCard);
    showRegion(ViewerRegion::multiSelectCard, shown.rail && shown.multiSelectCard);

    fps_->setVisible(shown.fps);
    if (shown.fps)
        fps_->setText(qv::tr(QString::number(*state_->framesPerSecond()) + QStringLiteral(" FPS")));

    refreshMeasuring();
    refreshRail();
    refreshViewMenu();
    layoutChildren();
}

void ViewerScreen::refreshPanel() {
    ViewerScreenState* state = state_;
    QPointer<ViewerScreenState> guard(state);
    QPointer<ViewerScreen> self(this);
    ModelPanelInputs in;
    // The open action is offered only once a controller exists; without one the panel gets no open
    // callback.
    if (state->controller())
        in.open = [guard] {
            if (guard) detail::runDetached(guard->showOpenDialog());
        };
    in.guide = [guard] {
        if (guard) detail::runDetached(guard->openGuide());
    };
    in.about = [self] {
        if (self) detail::runDetached(self->showAbout());
    };
    in.session = SessionScope::maybeOf(this);
    in.models = state->openScene().models();
    in.active = state->activeModel();
    in.loading = state->loading();
    in.loadError = state->loadError();
    // Every panel callback holds the guard and does nothing once the state is gone.
    in.activate = [guard](std::shared_ptr<SceneModel> model) {
        if (guard) guard->setActiveModel(model);
    };
    in.setModelShown = [guard](std::shared_ptr<SceneModel> model, bool shown) {
        if (guard) detail::runDetached(guard->setModelVisible(std::move(model), shown));
    };
    in.remove = [guard](std::shared_ptr<SceneModel> model) {
        if (guard) detail::runDetached(guard->removeModel(std::move(model)));
    };
    in.clashTabOpen = state->clashTabOpen();
    in.setClashTab = [guard](bool open) {
        if (guard) guard->setClashTabOpen(open);
    };
    if (in.active) {
        // The clash count comes only from the active model's info, and only when that info has
        // clashes.
        if (const auto info = state->modelInfo(in.active.get()); info && info->clashes)
            in.clashCount = int(info->clashes->clashes().size());
    }
    if (state->selectedObject() && state->selectedModel())
        in.selectionName = state->selectedObject()->displayName();
    // Sharing, when installed on this screen, adds its own panel actions before the inputs are
    // handed over.
    if (ViewerSharing* sharing = ViewerSharing::of(*this)) sharing->addPanelActions(in);
    modelPanel_->setInputs(std::move(in));

    ImportCardInputs card;
    card.running = state->currentImport();
    card.sourceName = state->importName().value_or(QString());
    card.message = state->statusMessage();
    card.messageSource = state->statusImportSource();
    card.close = [guard] {
        if (guard) guard->clearStatusMessage();
    };
    importCard_->setInputs(std::move(card));
}

// Clears layoutPending_, so a layout already queued by scheduleLayout then returns early. The
// three overlays cover the whole stack. The measure area is placed before the orientation card
// because the card is kept above the bar's top.
void ViewerScreen::layoutChildren() {
    layoutPending_ = false;
    const QSize window = size();
    const ViewerLayoutPresence& shown = presence_;
    stack_->setGeometry(rect());
    viewport_->setGeometry(stack_->rect());
    for (ViewerRegion overlay :
         {ViewerRegion::floorGridLabels, ViewerRegion::notePins, ViewerRegion::measureOverlay})
        regions_.at(overlay)->setGeometry(stack_->rect());

    // Hidden widgets are skipped, and an unchanged geometry is not set again, which avoids
    // needless move and resize events.
    const auto place = [](QWidget* widget, const QRect& where) {
        if (!widget->isHidden() && widget->geometry() != where) widget->setGeometry(where);
    };
    const auto hint = [this](ViewerRegion which) {
        QWidget* region = regions_.at(which);
        // A hidden region reports an empty size, which the geometry functions take as absent.
        return region->isHidden() ? QSize() : region->sizeHint();
    };
    place(regions_.at(ViewerRegion::selectionCard),
          viewer_geometry::selectionCard(window, hint(ViewerRegion::selectionCard)));
    place(panelToggle_, viewer_geometry::panelToggle(window, panelToggle_->size()));
    place(panelCard_, viewer_geometry::panelCard(window, shown.narrow));
    regions_.at(ViewerRegion::sectionCard)->setMaximumHeight(viewer_geometry::sectionCardMaxHeight(window));
    rail_->setVisible(shown.rail);
    place(rail_, viewer_geometry::rail(window, rail_->sizeFor(viewer_geometry::railMaxHeight(window))));
    place(regions_.at(ViewerRegion::importCard),
          viewer_geometry::importCard(window, shown.narrow, hint(ViewerRegion::importCard)));
    // The bar's result card wraps its rows: as wide as it likes up to the area's width, and as high
    // as that width needs.
    QSize barHint = hint(ViewerRegion::measureBar);
    if (QWidget* bar = regions_.at(ViewerRegion::measureBar); !barHint.isEmpty() && bar->hasHeightForWidth()) {
        // A hint 900 wide in an area 600 wide becomes 600 wide, with the height that
        // heightForWidth(600) gives.
        barHint.setWidth(std::min(barHint.width(), viewer_geometry::measureAreaWidth(window, shown.narrow)));
        barHint.setHeight(bar->heightForWidth(barHint.width()));
    }
    const viewer_geometry::MeasureArea measure =
        viewer_geometry::measureArea(window, shown.narrow, barHint, hint(ViewerRegion::selectionDock));
    place(regions_.at(ViewerRegion::measureBar), measure.bar);
    place(regions_.at(ViewerRegion::selectionDock), measure.dock);
    place(regions_.at(ViewerRegion::orientationCard),
          viewer_geometry::orientationCard(window, hint(ViewerRegion::orientationCard),
                                           measure.bar.isEmpty() ? std::nullopt
                                                                 : std::optional<int>(measure.bar.top())));
    place(fps_, viewer_geometry::fps(window, fps_->sizeHint()));
    std::optional<int> floor;
    // floor is the higher of the bar's and the dock's tops: bar top 700 and dock top 640 give 640.
    // It stays empty when both are empty, so the snack bar sits above whatever is shown there.
    for (const QRect& taken : {measure.bar, measure.dock})
        if (!taken.isEmpty()) floor = std::min(floor.value_or(taken.top()), taken.top());
    place(snackBar_,
          viewer_geometry::snackBar(window, snackBar_->sizeHint().boundedTo(QSize(560, 200)), floor));
}

bool ViewerScreen::eventFilter(QObject* watched, QEvent* event) {
    // Region layouts report content changes here; the event is passed on, not consumed.
    if (event->type() == QEvent::LayoutRequest) scheduleLayout();
    return QWidget::eventFilter(watched, event);
}

// Coalesces layout requests into one queued layoutChildren, separate from the full refresh.
void ViewerScreen::scheduleLayout() {
    if (layoutPending_) return;
    layoutPending_ = true;
    QPointer<ViewerScreen> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || !self->layoutPending_) return;
            self->layoutPending_ = false;
            self->layoutChildren();
        },
        Qt::QueuedConnection);
}

void ViewerScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Crossing a breakpoint changes what shows, not only where: refresh at once, not queued, so no
    // frame shows the old arrangement at the new size.
    refresh();
}

void ViewerScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The screen holds the keyboard for the viewer's shortcuts from the start.
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window())
        setFocus(Qt::OtherFocusReason);
    // Only the first show opens the guide.
    if (shownOnce_) return;
    shownOnce_ = true;
    openGuideAfterFirstFrame();
}

void ViewerScreen::changeEvent(QEvent* event) {
    // A refresh rebuilds every translated text, such as the tooltip, the status text and the FPS
    // label.
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

}  // namespace qv
