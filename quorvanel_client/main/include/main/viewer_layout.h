#pragma once

#include <QRect>
#include <QSize>
#include <optional>

namespace qv {

// Window widths (logical pixels) at which the viewer's layout changes: below kNarrowWidth the side
// panel opens and closes with a toggle; from kWideSelectionWidth the selected part shows in a card
// at the top instead of a dock above the measuring bar.
inline constexpr int kNarrowWidth = 700;
inline constexpr int kWideSelectionWidth = 900;

// What the viewer's layout depends on, read from the screen's state (and the features that fill
// its regions) at each refresh. Plain values so that the rules are tested without widgets.
struct ViewerLayoutFacts {
    QSize window;              // logical pixels
    bool controller = false;   // the viewport is ready
    bool modelPlaced = false;  // at least one model is placed in the scene
    bool sceneBounds = false;  // the scene has a box
    bool activeModel = false;
    bool bowKnown = false;      // the active model's bow direction was chosen
    bool choosingBow = false;   // bow-direction mode
    bool panelOpen = false;     // the state's panel flag (counts on a narrow screen only)
    bool partSelected = false;  // a selected object together with its model
    int selectedIdCount = 0;    // size of the multi-selection list
    bool multiSelect = false;
    bool hasSections = false;
    bool hiddenOrIsolated = false;  // hidden parts, or an isolation in force
    bool measuringToolActive = false;
    bool importShown = false;  // an import runs or a status message is present
    bool framesKnown = false;
    bool floorGrid = false;  // a floor grid is shown
    bool openNotes = false;  // the open notes are not empty
};

// Which elements the layout shows for a set of facts. An element's region is also hidden while
// nobody has put content into it (the screen checks that separately).
struct ViewerLayoutPresence {
    bool narrow = false;
    bool panelShown = false;
    bool panelToggle = false;
    // Viewport overlays.
    bool floorGridLabels = false;
    bool notePins = false;
    bool measureOverlay = false;
    // Cards and bars.
    bool orientationCard = false;
    bool selectionCard = false;
    bool importCard = false;
    bool measureBar = false;
    bool selectionDock = false;  // above the measuring bar
    bool fps = false;
    // The rail and its buttons and cards.
    bool rail = false;
    bool frameAllEnabled = false;
    bool viewMenu = false;
    bool orientationPrompt = false;
    bool screenshot = false;
    bool notes = false;
    bool multiSelectOpen = false;
    bool sectionToggle = false;
    bool showAll = false;
    bool sectionCard = false;
    bool multiSelectCard = false;

    friend bool operator==(const ViewerLayoutPresence&, const ViewerLayoutPresence&) = default;
};

ViewerLayoutPresence viewerLayoutPresence(const ViewerLayoutFacts& facts);

// Where each region sits in a window of `window` logical pixels. Sizes of content are the regions'
// preferred sizes; every rectangle is clipped to its area so nothing leaves the window.
namespace viewer_geometry {

// The side panel's card: 300 wide, 12 from the left, 64 from the top on a narrow screen (below the
// toggle) or 12, and 36 from the bottom.
QRect panelCard(QSize window, bool narrow);
// The panel toggle at 12, 12.
QRect panelToggle(QSize window, QSize content);
// The rail: 16 from the top and the right, at most railMaxHeight high.
QRect rail(QSize window, QSize content);
// The rail's height limit: the window's height less 92 (16 above it and 76 kept free below), but at
// least 120 however low the window is; a taller column scrolls.
int railMaxHeight(QSize window);
// The section card's height limit: the window's height less 376, kept within 140 … 2000.
int sectionCardMaxHeight(QSize window);
// The orientation card: bottom-centre of the area 330 from the left, 280 from the right, 96 from the
// bottom; when `floor` is given (the top of the measuring bar), at least 8 above that, so the two
// never overlap.
QRect orientationCard(QSize window, QSize content, std::optional<int> floor = std::nullopt);
// The selection card: top-centre of the area 330 from the left, 12 from the top, 280 from the right.
QRect selectionCard(QSize window, QSize content);
// The import card: top-left of the area 12 (narrow) or 324 (wide) from the left, 12 from the top, 190
// from the right, at most 380 wide.
QRect importCard(QSize window, bool narrow, QSize content);
// The measuring bar: centred in the area 12 (narrow) or 324 (wide) from the left, 12 from the right
// and 34 from the bottom; the selection dock (when given a non-empty size) sits 8 above it, centred
// in the same area. Empty content gives an empty rectangle.
struct MeasureArea {
    QRect bar;
    QRect dock;
};
MeasureArea measureArea(QSize window, bool narrow, QSize bar, QSize dock);
// The width of the measuring bar's area.
int measureAreaWidth(QSize window, bool narrow);
// The frame-rate text: 16 from the left, 10 from the bottom.
QRect fps(QSize window, QSize content);
// The snack bar: centred 16 above the bottom, at most 560 wide; when `floor` is given (the top of the
// measuring bar or the dock), 8 above that instead, so it never covers them.
QRect snackBar(QSize window, QSize content, std::optional<int> floor = std::nullopt);

}  // namespace viewer_geometry

}  // namespace qv
