// The viewer layout's rules without widgets: which elements show for a state at the breakpoints, and
// where each region sits in the window.
#include <gtest/gtest.h>

#include "main/viewer_layout.h"

namespace qv {
namespace {

// A ready viewport with one placed, active model whose bow is known.
ViewerLayoutFacts ready(int width, int height = 720) {
    ViewerLayoutFacts facts;
    facts.window = QSize(width, height);
    // Every readiness flag the presence rules look at is set, so each test changes only the facts
    // it studies.
    facts.controller = true;
    facts.modelPlaced = true;
    facts.sceneBounds = true;
    facts.activeModel = true;
    facts.bowKnown = true;
    return facts;
}

// 700 is the narrow breakpoint: below it the panel hides behind a toggle, and opening it hides the
// rail and the measuring bar.
TEST(ViewerLayoutPresence, NarrowBreakpointTogglesThePanelWhichCoversRailAndBar) {
    struct Case {
        const char* name;
        int width;
        bool panelOpen;
        bool toggle, panel, rail, bar;
    };
    // At 700 and above there is no toggle, and the panel shows whatever panelOpen says; at 320 the
    // narrow rules are the same as at 699.
    const Case cases[] = {
        {"699 closed", 699, false, true, false, true, true},
        {"699 open", 699, true, true, true, false, false},
        {"700 closed flag", 700, false, false, true, true, true},
        {"700 open flag", 700, true, false, true, true, true},
        {"320 open", 320, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerLayoutFacts facts = ready(c.width);
        facts.panelOpen = c.panelOpen;
        const ViewerLayoutPresence shown = viewerLayoutPresence(facts);
        // narrow is exactly width < 700, so 699 is narrow and 700 is not.
        EXPECT_EQ(shown.narrow, c.width < 700);
        EXPECT_EQ(shown.panelToggle, c.toggle);
        EXPECT_EQ(shown.panelShown, c.panel);
        EXPECT_EQ(shown.rail, c.rail);
        EXPECT_EQ(shown.measureBar, c.bar);
    }
}

// From 900 wide a selection shows as a card in every listed case; below 900 it shows as a dock,
// unless a measuring tool is active, multi-select is on, or two or more ids are listed.
TEST(ViewerLayoutPresence, SelectionShowsAsCardFrom900AndAsDockBelowUnlessAToolOrSeveralParts) {
    struct Case {
        const char* name;
        int width;
        bool tool;
        bool multiSelect;
        int ids;
        bool card, dock;
    };
    // ids counts the listed parts: 0 and 1 still allow the dock, 2 removes it below 900 but not at
    // 1280.
    const Case cases[] = {
        {"899 one part", 899, false, false, 0, false, true},
        {"900 one part", 900, false, false, 0, true, false},
        {"899 measuring tool", 899, true, false, 0, false, false},
        {"899 multi-select mode", 899, false, true, 0, false, false},
        {"899 two parts", 899, false, false, 2, false, false},
        {"899 one listed part", 899, false, false, 1, false, true},
        {"1280 two parts", 1280, false, false, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerLayoutFacts facts = ready(c.width);
        facts.partSelected = true;
        facts.measuringToolActive = c.tool;
        facts.multiSelect = c.multiSelect;
        facts.selectedIdCount = c.ids;
        const ViewerLayoutPresence shown = viewerLayoutPresence(facts);
        EXPECT_EQ(shown.selectionCard, c.card);
        EXPECT_EQ(shown.selectionDock, c.dock);
    }
    // Without a selection neither shows; without a bar (narrow, panel open) no dock either.
    ViewerLayoutFacts none = ready(899);
    // Without partSelected neither the card nor the dock shows, at any width.
    EXPECT_FALSE(viewerLayoutPresence(none).selectionDock);
    none.partSelected = true;
    none.window = QSize(650, 720);
    none.panelOpen = true;
    // At 650 with the panel open the measuring bar is hidden, and the dock goes with it even with
    // a part selected.
    EXPECT_FALSE(viewerLayoutPresence(none).selectionDock);
}

TEST(ViewerLayoutPresence, WithoutAPlacedModelOnlyFrameAllShowsAndItWaitsForTheViewport) {
    // Only the window size is set: no controller, no model, no bounds.
    ViewerLayoutFacts facts;
    facts.window = QSize(1280, 720);
    ViewerLayoutPresence shown = viewerLayoutPresence(facts);
    // The rail shows even before the viewport is ready, but frame-all stays disabled until a
    // controller exists.
    EXPECT_TRUE(shown.rail);
    EXPECT_FALSE(shown.frameAllEnabled);
    EXPECT_FALSE(shown.viewMenu);
    EXPECT_FALSE(shown.fps);

    // A controller alone turns on frame-all and the view menu; everything that needs a placed
    // model, bounds or an active model stays off.
    facts.controller = true;
    shown = viewerLayoutPresence(facts);
    EXPECT_TRUE(shown.frameAllEnabled);
    EXPECT_TRUE(shown.viewMenu);
    EXPECT_FALSE(shown.measureBar);
    EXPECT_FALSE(shown.measureOverlay);
    EXPECT_FALSE(shown.multiSelectOpen);
    EXPECT_FALSE(shown.sectionToggle);
    EXPECT_FALSE(shown.screenshot);
    EXPECT_FALSE(shown.orientationPrompt);
}

TEST(ViewerLayoutPresence, RailButtonRules) {
    struct Case {
        const char* name;
        // Each case starts from ready(1280), changes it with this callback, and reads one flag of
        // the result with the next one.
        std::function<void(ViewerLayoutFacts&)> change;
        std::function<bool(const ViewerLayoutPresence&)> element;
        bool expected;
    };
    // Cases with an empty change check the default that ready() gives, so each rule is shown both
    // on and off.
    const Case cases[] = {
        {"bow prompt while the bow is unknown", [](ViewerLayoutFacts& f) { f.bowKnown = false; },
         [](auto& p) { return p.orientationPrompt; }, true},
        {"no bow prompt once the bow is known", [](ViewerLayoutFacts&) {},
         [](auto& p) { return p.orientationPrompt; }, false},
        {"no bow prompt in bow-direction mode",
         [](ViewerLayoutFacts& f) {
             f.bowKnown = false;
             f.choosingBow = true;
         },
         [](auto& p) { return p.orientationPrompt; }, false},
        {"no bow prompt without an active model",
         [](ViewerLayoutFacts& f) {
             f.bowKnown = false;
             f.activeModel = false;
         },
         [](auto& p) { return p.orientationPrompt; }, false},
        {"orientation card in bow-direction mode", [](ViewerLayoutFacts& f) { f.choosingBow = true; },
         [](auto& p) { return p.orientationCard; }, true},
        {"multi-select button hides in multi-select mode", [](ViewerLayoutFacts& f) { f.multiSelect = true; },
         [](auto& p) { return p.multiSelectOpen; }, false},
        {"multi-select button hides with listed parts", [](ViewerLayoutFacts& f) { f.selectedIdCount = 1; },
         [](auto& p) { return p.multiSelectOpen; }, false},
        {"multi-select card with listed parts", [](ViewerLayoutFacts& f) { f.selectedIdCount = 1; },
         [](auto& p) { return p.multiSelectCard; }, true},
        {"section button needs scene bounds", [](ViewerLayoutFacts& f) { f.sceneBounds = false; },
         [](auto& p) { return p.sectionToggle; }, false},
        {"section card while cuts exist", [](ViewerLayoutFacts& f) { f.hasSections = true; },
         [](auto& p) { return p.sectionCard; }, true},
        {"show-all with hidden or isolated parts", [](ViewerLayoutFacts& f) { f.hiddenOrIsolated = true; },
         [](auto& p) { return p.showAll; }, true},
        {"no show-all otherwise", [](ViewerLayoutFacts&) {}, [](auto& p) { return p.showAll; }, false},
        {"grid labels with a grid", [](ViewerLayoutFacts& f) { f.floorGrid = true; },
         [](auto& p) { return p.floorGridLabels; }, true},
        {"no grid labels in bow-direction mode",
         [](ViewerLayoutFacts& f) {
             f.floorGrid = true;
             f.choosingBow = true;
         },
         [](auto& p) { return p.floorGridLabels; }, false},
        {"note pins with open notes", [](ViewerLayoutFacts& f) { f.openNotes = true; },
         [](auto& p) { return p.notePins; }, true},
        {"import card while an import shows", [](ViewerLayoutFacts& f) { f.importShown = true; },
         [](auto& p) { return p.importCard; }, true},
        {"frame rate once known", [](ViewerLayoutFacts& f) { f.framesKnown = true; },
         [](auto& p) { return p.fps; }, true},
    };
    // Each case gets a fresh copy of the ready facts, so no change leaks into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerLayoutFacts facts = ready(1280);
        c.change(facts);
        EXPECT_EQ(c.element(viewerLayoutPresence(facts)), c.expected);
    }
}

TEST(ViewerLayoutGeometry, RegionsSitAtTheirOffsets) {
    using namespace viewer_geometry;
    const QSize wide(1280, 720);
    const QSize narrow(640, 720);
    // The wide panel card sits 12 from the top and left, 300 wide, and reaches down to 720 − 48 =
    // 672 high.
    EXPECT_EQ(panelCard(wide, false), QRect(12, 12, 300, 672));
    // Opened on a narrow window the card moves down to 64, below the toggle at 12 with its 40
    // height, and loses that much height: 620 keeps the same bottom edge, 684.
    EXPECT_EQ(panelCard(narrow, true), QRect(12, 64, 300, 620));
    EXPECT_EQ(panelToggle(narrow, QSize(40, 40)), QRect(12, 12, 40, 40));
    // The rail's right edge is 16 from the window's right edge and its top is 16.
    EXPECT_EQ(rail(wide, QSize(44, 200)), QRect(1280 - 16 - 44, 16, 44, 200));
    // A rail taller than the window is held to the window's height less 92 (it scrolls), and a very
    // low window still gives it 120.
    EXPECT_EQ(rail(QSize(800, 300), QSize(44, 900)), QRect(800 - 60, 16, 44, 208));
    EXPECT_EQ(rail(QSize(800, 212), QSize(44, 900)).height(), 120);
    EXPECT_EQ(rail(QSize(800, 213), QSize(44, 900)).height(), 121);
    EXPECT_EQ(rail(QSize(800, 150), QSize(44, 900)).height(), 120);
    EXPECT_EQ(rail(QSize(800, 150), QSize(44, 100)).height(), 100);
    // The selection card is centred in the span from 330 to 1280 − 280 = 1000, 670 wide: x = 330 +
    // (670 − 400) / 2 = 465.
    EXPECT_EQ(selectionCard(wide, QSize(400, 80)), QRect(330 + (1280 - 610 - 400) / 2, 12, 400, 80));
    // The orientation card is centred in the same span and its bottom sits 96 above the window's
    // bottom: y = 720 − 96 − 100 = 524.
    EXPECT_EQ(orientationCard(wide, QSize(300, 100)), QRect(330 + (670 - 300) / 2, 720 - 96 - 100, 300, 100));
    // The import card is at most 380 wide and starts beside the panel on a wide screen.
    EXPECT_EQ(importCard(wide, false, QSize(500, 60)), QRect(324, 12, 380, 60));
    // On a narrow window with the panel behind its toggle the import card goes to the top-left
    // margin, and 200 is under the 380 cap, so it keeps its width.
    EXPECT_EQ(importCard(narrow, true, QSize(200, 60)), QRect(12, 12, 200, 60));
    // The frame rate sits at the bottom left: x 16, y = 720 − 10 − 14 = 696.
    EXPECT_EQ(fps(wide, QSize(50, 14)), QRect(16, 720 - 10 - 14, 50, 14));
}

TEST(ViewerLayoutGeometry, MeasuringBarIsCentredAboveTheBottomWithTheDockEightAbove) {
    using namespace viewer_geometry;
    // Wide, the bar's area runs from 324 to 1280 − 12, 944 wide, so the bar starts at 324 + 272 =
    // 596 with its bottom 34 above the window's; no dock size gives an empty dock.
    const MeasureArea wide = measureArea(QSize(1280, 720), false, QSize(400, 48), QSize());
    EXPECT_EQ(wide.bar, QRect(324 + (944 - 400) / 2, 720 - 34 - 48, 400, 48));
    EXPECT_TRUE(wide.dock.isEmpty());
    // Narrow, the area runs from 12 and is 640 − 24 = 616 wide: the bar is at 12 + 108 = 120, y
    // 638, and the dock is centred the same way with its bottom 8 above the bar, y = 638 − 8 − 60
    // = 570.
    const MeasureArea narrow = measureArea(QSize(640, 720), true, QSize(400, 48), QSize(300, 60));
    EXPECT_EQ(narrow.bar, QRect(12 + (616 - 400) / 2, 638, 400, 48));
    EXPECT_EQ(narrow.dock, QRect(12 + (616 - 300) / 2, 638 - 8 - 60, 300, 60));
    // A bar wider than its area is clipped to it.
    EXPECT_EQ(measureArea(QSize(500, 400), true, QSize(900, 40), QSize()).bar.width(), 500 - 24);
}

TEST(ViewerLayoutGeometry, SnackBarIsCentredAtTheBottomOrAboveTheMeasuringBar) {
    using viewer_geometry::snackBar;
    // Centred: (1280 − 300) / 2 = 490, and its bottom 16 above the window's, y = 660.
    EXPECT_EQ(snackBar(QSize(1280, 720), QSize(300, 44)), QRect(490, 720 - 16 - 44, 300, 44));
    // At most 560 wide, centred.
    EXPECT_EQ(snackBar(QSize(1280, 720), QSize(900, 44)), QRect(360, 660, 560, 44));
    // With a floor (the measuring bar's top) at 600 the bar sits 8 above it: 600 − 8 − 44 = 548.
    EXPECT_EQ(snackBar(QSize(1280, 720), QSize(300, 44), 600), QRect(490, 600 - 8 - 44, 300, 44));
    // A floor lower than the usual place changes nothing.
    EXPECT_EQ(snackBar(QSize(1280, 720), QSize(300, 44), 715), QRect(490, 660, 300, 44));
}

TEST(ViewerLayoutGeometry, SectionCardHeightLimitFollowsTheWindowWithinItsBounds) {
    using viewer_geometry::sectionCardMaxHeight;
    // The values fit clamp(height − 376, 140, 2000): 720 gives 344, 516 is the last height at 140,
    // 517 gives 141, 400 is raised to 140 and 3000 is cut to 2000.
    EXPECT_EQ(sectionCardMaxHeight(QSize(1280, 720)), 344);
    EXPECT_EQ(sectionCardMaxHeight(QSize(1280, 400)), 140);
    EXPECT_EQ(sectionCardMaxHeight(QSize(1280, 516)), 140);
    EXPECT_EQ(sectionCardMaxHeight(QSize(1280, 517)), 141);
    EXPECT_EQ(sectionCardMaxHeight(QSize(1280, 3000)), 2000);
}

}  // namespace
}  // namespace qv
