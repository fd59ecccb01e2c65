#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>

#include "main/viewer_layout.h"
#include "main/viewer_screen_state.h"

class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace embedding {
class TextureRegistrar;
}

namespace qv {

class MeasureBar;
class QuorVanelViewport;
class RailButton;
class ImportCard;
class ModelPanel;
class RailScroll;
class SnackBar;
class ViewMenu;

// The regions of the screen that other features fill. Each is an empty container widget (object
// name in brackets) with a QVBoxLayout without margins: add the feature's widget to
// `screen->region(ViewerRegion::x)->layout()`. A region shows only while its rule holds AND it holds
// a widget; the screen places it from its content's size hint at every refresh and resize.
enum class ViewerRegion {
    floorGridLabels,  // [floor-grid-labels-slot] over the whole viewport, pointer-transparent
    notePins,         // [note-pins-slot] over the whole viewport, pointer-transparent
    measureOverlay,   // [measure-overlay-slot] over the whole viewport, pointer-transparent
    orientationCard,  // [orientation-card-slot] bottom-centre, in bow-direction mode
    selectionCard,    // [selection-card-slot] top-centre, a part selected on a wide screen
    importCard,       // [import-card-slot] top-left beside the panel, while an import runs or a status shows
    measureBar,       // [measure-bar-slot] bottom-centre, at least one model placed
    selectionDock,    // [selection-dock-slot] 8 above the measuring bar, a part selected below 900 px
    sectionCard,      // [section-card-slot] in the rail after the section button, while cuts exist
    multiSelectCard,  // [multi-select-card-slot] in the rail after that, in multi-select mode
};

// The items of the view menu after its fixed part, shown only with an active model, in this order;
// each builder appends its items (actions or QWidgetActions with their control keys as object
// names) to the menu every time it opens. Dividers around them come from the screen.
enum class ViewMenuSection {
    savedViews,   // view-save, saved-view-N …
    partName,     // view-part-name
    partTree,     // view-tree
    reference,    // view-reference
    orientation,  // view-orientation
};

// A rail button that exists only once its feature does ("orientation-prompt", "screenshot",
// "notes"): the button shows while the layout's rule for it holds and `run` is set.
struct RailAction {
    std::function<void()> run;
    // A Turkish tool tip replacing the fixed one (e.g. "Notlar (3)"); none keeps the fixed one.
    std::function<std::optional<QString>()> toolTip;
    // The number on the button's badge; 0 hides the badge.
    std::function<int()> badge;
};

// The section drawing and shell expansion entry points, all unset at first; the drawing pages set
// them. The section card, the selection dock and the context menu offer their drawing actions only
// while the matching hook is set.
struct SectionDrawingHooks {
    // Opens the drawing of cut `cutIndex`; a negative depth asks for the parts attached to the plane.
    std::function<QCoro::Task<>(int cutIndex, double depthMm, std::optional<SceneId> sourceId)>
        openSectionDrawing;
    std::function<QCoro::Task<>(std::shared_ptr<SceneModel> model, ModelObject object)> openPartSection;
    std::function<QCoro::Task<>(QSet<SceneId> plates)> openShellExpansion;
};

// The main screen: the viewport stack filling the window (the viewport and its overlays), the cards
// floating over it, the side panel's card, the tool rail with the view menu, the measuring bar with
// the selection dock, the frame-rate text and the snack bar. Children are placed absolutely from the
// window's size; a burst of state changes gives one queued refresh that shows, hides, moves and
// retexts the long-lived children without rebuilding them. The screen is the focus element of the
// viewer's single-key shortcuts. All state lives in its ViewerScreenState. UI thread.
class ViewerScreen : public QWidget {
    Q_OBJECT
public:
    ViewerScreen(std::optional<QString> initialPath, ViewerServices services,
                 embedding::TextureRegistrar* textures, QWidget* parent = nullptr);
    ~ViewerScreen() override;

    ViewerScreenState* state() const { return state_; }
    QuorVanelViewport* viewport() const { return viewport_; }

    // --- Hooks for the features that hang in the layout ---
    // The container of a region (see ViewerRegion).
    QWidget* region(ViewerRegion which) const;
    // The stack of the viewport and its overlays [viewport-stack]: what a screenshot captures.
    QWidget* captureArea() const { return stack_; }
    // The side panel's card [panel-card] (300 wide, left): its QVBoxLayout holds the model panel
    // [model-panel] (whose title row is [viewer-buttons]) and what features add below it.
    QFrame* panelCard() const { return panelCard_; }
    // Adds a widget to the model panel's title row, after its buttons.
    void addPanelHeaderWidget(QWidget* widget);
    // Adds a widget to the panel card below what it holds; with a stretch above 0 it takes the
    // card's free height (a list), else it keeps its preferred height.
    void addPanelWidget(QWidget* widget, int stretch = 0);
    // Installs the action of an optional rail button; an empty `run` removes it.
    void setRailAction(const QString& key, RailAction action);
    // The rail button of a control key, or null.
    RailButton* railButton(const QString& key) const;
    // Sets the builder of a part of the view menu (see ViewMenuSection); empty removes it.
    void setViewMenuItems(ViewMenuSection section, std::function<void(QMenu& menu)> build);
    // The view menu [view-menu-popup].
    QMenu* viewMenu() const;
    // The viewport's context callback (a secondary tap at a global position with the picked id).
    void setViewportContext(std::function<void(QPoint globalPosition, std::int64_t pickedId)> onContext);
    void setSectionDrawingHooks(SectionDrawingHooks hooks);
    const SectionDrawingHooks& sectionDrawingHooks() const { return drawingHooks_; }
    // The side panel and the import card.
    ModelPanel* modelPanel() const { return modelPanel_; }
    ImportCard* importCard() const { return importCard_; }
    // Adds to the facts the layout is drawn from what a feature knows (bow-direction mode, an active
    // measuring tool, open notes); called at every refresh after the screen's own facts.
    void addLayoutFacts(std::function<void(ViewerLayoutFacts& facts)> fill);
    // The facts the layout is drawn from, and the presence they give (for the features' own rules).
    ViewerLayoutFacts layoutFacts() const;
    const ViewerLayoutPresence& presence() const { return presence_; }

    // Runs a pending refresh now (the refresh otherwise follows a burst of changes, queued).
    void refresh();
    // Asks for a refresh after the current events (a feature's own state changed); a burst of asks
    // gives one refresh. The state's changed() does this by itself.
    void requestRefresh();

    // Shows the about box over the screen and completes when it closes.
    QCoro::Task<> showAbout();

    // The one-line status summary of a state, translated (the hidden [viewer-status] line).
    static QString statusText(const ViewerScreenState& state);
    // The view menu's items for the active model's part name and part tree (translated); empty
    // without an active model.
    static QString partNameItemText(const ViewerScreenState& state);
    static QString treeItemText(const ViewerScreenState& state);
    // Puts the part-name and part-tree items into the view menu (viewer_screen_naming.cpp).
    void addNamingMenuItems();

signals:
    // The section drawing hooks were set (the cards offer their drawing actions anew).
    void sectionDrawingHooksChanged();

protected:
    void changeEvent(QEvent* event) override;
    // The screen is the shortcuts' focus element: keys that the focused child leaves unhandled
    // (the viewport's, or Escape and F1 out of a line edit) end here.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A region or the rail whose content changed its preferred size is placed again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildStack(QuorVanelViewport::ControllerFactory factory, embedding::TextureRegistrar* textures);
    void buildPanelCard();
    // Fills the model panel and the import card from the state.
    void refreshPanel();
    void buildRail();
    void buildViewMenu();
    void refreshRail();
    // The measure bar in its region, following the state (viewer_screen_measuring.cpp); the viewport
    // gets the measuring tap and hover callbacks only while a tool is active.
    void installMeasuring();
    // The section drawing page behind the section card's drawing button.
    void installSectionDrawing();
    void refreshMeasuring();
    // The view menu's saved views, the rail's screenshot button and the capture widget
    // (viewer_screen_views.cpp).
    void installSavedViews();
    void refreshViewMenu();
    void fillViewMenuSections();
    void toggleViewMenu();
    // Places every shown child from the window's size.
    void layoutChildren();
    // layoutChildren once the current events are handled; a burst gives one pass.
    void scheduleLayout();
    QWidget* makeRegion(ViewerRegion which, const char* name, QWidget* parent);
    bool regionFilled(ViewerRegion which) const;
    // Wires the viewport's selection callback's focus request and the application-wide handler of
    // keys pressed while no widget holds the focus.
    void installShortcuts();
    // The handler of a key that no widget receives: acts only while nothing has the focus, no modal
    // dialog or popup is open and this screen's window is the active one.
    bool onUnfocusedKey(QObject* receiver, QKeyEvent* event);
    friend class UnfocusedKeyFilter;
    // On a start whose guide is still unseen: opens the guide once the first frame is painted.
    void openGuideAfterFirstFrame();

    ViewerScreenState* state_;
    QWidget* stack_ = nullptr;
    QuorVanelViewport* viewport_ = nullptr;
    std::map<ViewerRegion, QWidget*> regions_;
    QFrame* panelCard_ = nullptr;
    QWidget* panelHeader_ = nullptr;
    QLabel* status_ = nullptr;
    ModelPanel* modelPanel_ = nullptr;
    ImportCard* importCard_ = nullptr;
    QToolButton* panelToggle_ = nullptr;
    bool panelToggleOpenIcon_ = false;
    RailScroll* rail_ = nullptr;
    std::map<QString, RailButton*> railButtons_;
    std::map<QString, RailAction> railActions_;
    ViewMenu* viewMenu_ = nullptr;
    std::map<ViewMenuSection, std::function<void(QMenu&)>> viewMenuSections_;
    QList<QAction*> viewMenuExtra_;
    QLabel* fps_ = nullptr;
    SnackBar* snackBar_ = nullptr;
    std::function<void(QPoint, std::int64_t)> onContext_;
    SectionDrawingHooks drawingHooks_;
    std::vector<std::function<void(ViewerLayoutFacts&)>> factFillers_;
    MeasureBar* measureBar_ = nullptr;
    bool measuring_ = false;
    ViewerLayoutPresence presence_;
    bool refreshPending_ = false;
    bool layoutPending_ = false;
    bool shownOnce_ = false;
};

}  // namespace qv
