/*
 * Works out which overlays of the viewer are shown and where each one sits in the window.
 * viewerLayoutPresence is a pure function of a ViewerLayoutFacts snapshot. The viewer_geometry
 * functions are pure functions of the window size, a content size and sometimes a floor row, and
 * most are built from inset and placeIn. Their narrow argument is the same flag that
 * viewerLayoutPresence derives from the window width.
 */
#include "main/viewer_layout.h"

#include <algorithm>

namespace qv {

// Every flag is read straight from facts, with three couplings: panelCovers hides the rail and the
// measuring bar, the selection dock needs the measuring bar, and notes follows screenshot.
ViewerLayoutPresence viewerLayoutPresence(const ViewerLayoutFacts& facts) {
    ViewerLayoutPresence shown;
    const int width = facts.window.width();
    // A width exactly equal to kNarrowWidth counts as wide.
    shown.narrow = width < kNarrowWidth;
    const bool wideSelection = width >= kWideSelectionWidth;
    // On a narrow screen the open panel covers the rail and the measuring bar.
    const bool panelCovers = shown.narrow && facts.panelOpen;
    // On a wide window the panel always shows and has no toggle. On a narrow one, panelOpen
    // decides.
    shown.panelShown = !shown.narrow || facts.panelOpen;
    shown.panelToggle = shown.narrow;

    // These overlays need a controller, and the floor-grid labels and note pins make way while the
    // bow is being chosen.
    shown.floorGridLabels = facts.controller && facts.floorGrid && !facts.choosingBow;
    shown.notePins = facts.controller && facts.openNotes && !facts.choosingBow;
    shown.measureOverlay = facts.controller && facts.modelPlaced;

    shown.orientationCard = facts.choosingBow;
    // The card appears only at kWideSelectionWidth or more. Below that, selectionDock takes its
    // place.
    shown.selectionCard = facts.partSelected && wideSelection;
    shown.importCard = facts.importShown;
    shown.measureBar = facts.controller && facts.modelPlaced && !panelCovers;
    // The dock stands in for the selection card on a smaller screen, but gives way to a measuring
    // tool and to a selection of several parts.
    shown.selectionDock = shown.measureBar && facts.partSelected && !wideSelection &&
                          !facts.measuringToolActive && !facts.multiSelect && facts.selectedIdCount < 2;
    shown.fps = facts.controller && facts.framesKnown;

    shown.rail = !panelCovers;
    shown.frameAllEnabled = facts.controller;
    shown.viewMenu = facts.controller;
    // The prompt disappears once the bow is known or while it is being chosen.
    shown.orientationPrompt = facts.controller && facts.activeModel && !facts.bowKnown && !facts.choosingBow;
    shown.screenshot = facts.controller && facts.activeModel;
    shown.notes = shown.screenshot;
    // These two conditions are the exact complement of multiSelectCard's, so the open button and
    // the card are never shown together while a scene's bounds exist.
    shown.multiSelectOpen =
        facts.controller && facts.sceneBounds && !facts.multiSelect && facts.selectedIdCount == 0;
    shown.sectionToggle = facts.controller && facts.sceneBounds;
    shown.showAll = facts.hiddenOrIsolated;
    shown.sectionCard = facts.hasSections;
    shown.multiSelectCard = facts.multiSelect || facts.selectedIdCount > 0;
    return shown;
}

namespace viewer_geometry {

namespace {

// A rectangle of `content` size placed in `area` at a horizontal anchor (0 left, 1 centre) and
// either at the area's top or its bottom, clipped to the area.
QRect placeIn(const QRect& area, QSize content, bool centred, bool bottom) {
    // Content larger than the area is shrunk to fit. For example, an area at left 330 and 500
    // wide, with content 200 wide and centred, gives x = 330 + 150 = 480.
    if (content.isEmpty() || area.width() <= 0 || area.height() <= 0) return {};
    const int width = std::min(content.width(), area.width());
    const int height = std::min(content.height(), area.height());
    const int x = centred ? area.left() + (area.width() - width) / 2 : area.left();
    const int y = bottom ? area.top() + area.height() - height : area.top();
    return {x, y, width, height};
}

// The window less the given distances from its edges.
QRect inset(QSize window, int left, int top, int right, int bottom) {
    // On a small window the width or height can come out negative, and placeIn then returns an
    // empty rectangle.
    return {left, top, window.width() - left - right, window.height() - top - bottom};
}

int measureLeft(bool narrow) {
    return narrow ? 12 : 324;
}

}  // namespace

QRect panelCard(QSize window, bool narrow) {
    const int top = narrow ? 64 : 12;
    // The panel has a fixed width of 300 and a height that never drops below 0. For example, a
    // wide window 800 high gives 800 − 12 − 36 = 752.
    return {12, top, 300, std::max(0, window.height() - top - 36)};
}

QRect panelToggle(QSize window, QSize content) {
    return placeIn(inset(window, 12, 12, 0, 0), content, false, false);
}

QRect rail(QSize window, QSize content) {
    // The rail is anchored 16 pixels from the top-right corner. For example, a 1000×700 window
    // with 48×900 content gives height min(900, 608) = 608 and x = 1000 − 16 − 48 = 936.
    if (content.isEmpty()) return {};
    const int height = std::max(0, std::min(content.height(), railMaxHeight(window)));
    const int width = std::min(content.width(), std::max(0, window.width() - 32));
    return {window.width() - 16 - width, 16, width, height};
}

int railMaxHeight(QSize window) {
    // The cap never falls below 120, even when the window is shorter. A window 150 high still
    // gives 120.
    return std::max(120, window.height() - 92);
}

int sectionCardMaxHeight(QSize window) {
    // A window 600 high gives 224. One 400 high is raised to the floor of 140.
    return std::clamp(window.height() - 376, 140, 2000);
}

QRect orientationCard(QSize window, QSize content, std::optional<int> floor) {
    QRect area = inset(window, 330, 0, 280, 96);
    // QRect's bottom is inclusive, so floor − 9 leaves 8 clear rows. With a floor of 500, the card
    // ends on row 491.
    if (floor) area.setBottom(std::min(area.bottom(), *floor - 8 - 1));
    return placeIn(area, content, true, true);
}

QRect selectionCard(QSize window, QSize content) {
    return placeIn(inset(window, 330, 12, 280, 0), content, true, false);
}

QRect importCard(QSize window, bool narrow, QSize content) {
    QRect area = inset(window, narrow ? 12 : 324, 12, 190, 0);
    // The width is capped at 380 and the left edge stays where it is.
    area.setWidth(std::min(area.width(), 380));
    return placeIn(area, content, false, false);
}

MeasureArea measureArea(QSize window, bool narrow, QSize bar, QSize dock) {
    const QRect area = inset(window, measureLeft(narrow), 0, 12, 34);
    MeasureArea placed;
    placed.bar = placeIn(area, bar, true, true);
    if (!dock.isEmpty()) {
        // Without a bar the dock would sit on the area's bottom itself.
        QRect above = area;
        // The dock's area ends 8 rows above the bar, because the bottom is inclusive.
        if (!placed.bar.isEmpty()) above.setBottom(placed.bar.top() - 8 - 1);
        placed.dock = placeIn(above, dock, true, true);
    }
    return placed;
}

int measureAreaWidth(QSize window, bool narrow) {
    // This is the same area measureArea uses, and its width is clamped to 0 when the insets are
    // wider than the window.
    return std::max(0, inset(window, measureLeft(narrow), 0, 12, 34).width());
}

QRect fps(QSize window, QSize content) {
    return placeIn(inset(window, 16, 0, 0, 10), content, false, true);
}

QRect snackBar(QSize window, QSize content, std::optional<int> floor) {
    QRect area = inset(window, 16, 0, 16, 16);
    if (floor) area.setBottom(std::min(area.bottom(), *floor - 8 - 1));
    // A wider area is narrowed to 560 around its centre. For example, 800 wide becomes left + 120
    // with a width of 560.
    if (area.width() > 560)
        area = QRect(area.left() + (area.width() - 560) / 2, area.top(), 560, area.height());
    return placeIn(area, content, true, true);
}

}  // namespace viewer_geometry

}  // namespace qv
