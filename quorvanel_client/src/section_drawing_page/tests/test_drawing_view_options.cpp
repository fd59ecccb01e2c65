// The page state's balloons, view depth, look options and sections taken at a part, without widgets.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <stdexcept>

#include "page_fixtures.h"

namespace qv {
namespace {

using test::drawingOf;
using test::line;

// Counters that the fake callbacks bump, so a test can check how often the page state asked for a
// part's name and for its rule.
struct Calls {
    int names = 0;
    int rules = 0;
};

// Every part named by `names` (none beyond it) with the rule `rule`; the calls are counted.
SectionDrawingCallbacks callbacksOf(std::map<PartId, QString> names, PozMode rule, Calls& calls) {
    SectionDrawingCallbacks c;
    // The map is captured by value, so the lambda keeps its own copy after the call returns;
    // `calls` is captured by reference, so the Calls object must outlive the returned callbacks
    // and any state built from them.
    c.nameOf = [names, &calls](PartId id) -> std::optional<QString> {
        ++calls.names;
        auto it = names.find(id);
        // A part missing from the map gets no name at all, and the placement table expects such a
        // part to get no balloon, like an empty name.
        if (it == names.end()) return std::nullopt;
        return it->second;
    };
    // The info lookup answers an empty list at once, because these tests never open an info card.
    c.infoOf = [](PartId, std::vector<PartId>) -> QCoro::Task<std::vector<DrawingInfoRow>> { co_return {}; };
    // Every part gets the same rule, but each call is still counted, so a test can see how many
    // parts reached the rule check.
    c.pozModeOf = [rule, &calls](PartId) -> std::optional<PozMode> {
        ++calls.rules;
        return rule;
    };
    return c;
}

// A canvas of W × H at 1 px per mm with the drawing point (0, 0) at the canvas' top-left corner, so
// a drawing point (x, −y) is the canvas point (x, y).
void viewAtOrigin(SectionDrawingPageState& state, double W, double H) {
    // Layout comes first, so that scale() and the centre describe the W × H canvas before the zoom
    // and pan below read them.
    state.layout(QSizeF(W, H));
    // Zooming by 1/scale about the canvas centre brings the view to exactly 1 px per mm, whatever
    // scale the first fit chose.
    state.zoomAt({W / 2, H / 2}, 1 / state.scale());
    // Each offset is the distance, in pixels, between the current view centre and the drawing
    // point (W/2, −H/2), which is the canvas centre once the origin sits at the top-left; for a
    // 400 × 300 canvas that point is (200, −150).
    state.panBy({(state.centreX() - W / 2) * state.scale(), (-H / 2 - state.centreY()) * state.scale()});
}

// A 20 mm visible line of `id` centred on canvas point (x, y) (not wide).
DrawingLine partAt(double x, double y, PartId id, double length = 20) {
    // The drawing's y axis points up and the canvas' y axis points down, so y is negated, and the
    // line spans x ± length/2 about the anchor.
    return line(x - length / 2, -y, x + length / 2, -y, id, false);
}

// Each row puts lines and names on a canvas at 1 px per mm under the rule `always`, so only the
// balloon's room on the canvas, overlap with other balloons and the name decide what gets placed.
TEST(DrawingBalloons, PlacementTable) {
    struct Row {
        const char* name;
        std::vector<DrawingLine> lines;
        std::map<PartId, QString> names;
        QSizeF canvas;
        std::vector<PartId> placed;  // by name "P<id>"-less: the ids of the parts that got a balloon
    } rows[] = {
        {"ten characters: 72 px wide, the guard touches the left edge",
         {partAt(37.5, 50, 1)},
         {{1, "ABCDEFGHIJ"}},
         {400, 300},
         {1}},
        {"ten characters 0.1 px further left: the guard leaves the canvas",
         {partAt(37.4, 50, 1)},
         {{1, "ABCDEFGHIJ"}},
         {400, 300},
         {}},
        {"guard 1.5 px above and below a 15 px box: 9 px from the top is enough",
         {partAt(100, 9, 1)},
         {{1, "A"}},
         {400, 300},
         {1}},
        {"8.9 px from the top is not", {partAt(100, 8.9, 1)}, {{1, "A"}}, {400, 300}, {}},
        {"two six-character names 40 px apart: only the longer part",
         {partAt(100, 100, 1, 30), partAt(140, 100, 2, 60)},
         {{1, "ABCDEF"}, {2, "UVWXYZ"}},
         {400, 300},
         {2}},
        {"60 px apart: both",
         {partAt(100, 100, 1, 30), partAt(160, 100, 2, 60)},
         {{1, "ABCDEF"}, {2, "UVWXYZ"}},
         {400, 300},
         {2, 1}},
        {"an anchor off the canvas is skipped",
         {partAt(100, 100, 1), partAt(500, 100, 2, 40)},
         {{1, "A"}, {2, "B"}},
         {400, 300},
         {1}},
        {"a nameless and an empty name get none",
         {partAt(100, 100, 1), partAt(200, 100, 2, 30)},
         {{2, ""}},
         {400, 300},
         {}},
        {"zero-width canvas: none", {partAt(100, 100, 1)}, {{1, "A"}}, {0, 300}, {}},
    };
    // Each row gets a fresh state and fresh counters, so balloons from one row cannot affect the
    // next.
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        Calls calls;
        SectionDrawingPageState state(drawingOf(row.lines), std::nullopt,
                                      callbacksOf(row.names, PozMode::always, calls));
        viewAtOrigin(state, row.canvas.width(), row.canvas.height());
        std::vector<PartId> placed;
        // Balloons are matched back to parts by their text, so the names within a row must differ;
        // `placed` keeps the order of the balloons, which is why the row "60 px apart" expects {2,
        // 1}, with the longer part first.
        for (const DrawingBalloon& b : state.balloons()) {
            for (const auto& [id, name] : row.names)
                if (name == b.text) placed.push_back(id);
            // The half width is 3.1 px per character plus 5: ten characters give 36, so the
            // balloon is 72 px wide, and an anchor at x = 37.5 puts the box edge at 1.5 px,
            // exactly the guard's width from the canvas edge.
            EXPECT_NEAR(b.halfWidth, b.text.size() * 3.1 + 5, 1e-12);
        }
        // The whole vector is compared, so both the set of placed parts and their order are
        // checked.
        EXPECT_EQ(placed, row.placed);
    }
}

TEST(DrawingBalloons, ATenCharacterBalloonIs72By15CentredOnTheAnchor) {
    Calls calls;
    SectionDrawingPageState state(drawingOf({partAt(200, 100, 4)}), std::nullopt,
                                  callbacksOf({{4, "ABCDEFGHIJ"}}, PozMode::always, calls));
    viewAtOrigin(state, 400, 300);
    const std::vector<DrawingBalloon> balloons = state.balloons();
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].text, QStringLiteral("ABCDEFGHIJ"));
    // halfWidth × 2 = (10 × 3.1 + 5) × 2 = 72.
    EXPECT_NEAR(balloons[0].halfWidth * 2, 72, 1e-9);
    EXPECT_NEAR(balloons[0].centre.x(), 200, 1e-9);
    EXPECT_NEAR(balloons[0].centre.y(), 100, 1e-9);
    // Hiding balloons empties the list; turning them back on brings the same balloon back without
    // any other change to the state.
    state.setShowPoz(false);
    EXPECT_TRUE(state.balloons().empty());
    state.setShowPoz(true);
    EXPECT_EQ(state.balloons().size(), 1u);
}

// At 1 px per mm the parts are 100, 15 and 14 px long; placement goes longest first and stops at
// the 15 px part, so the rule is asked once and the name never, since `never` refuses the first
// part.
TEST(DrawingBalloons, TheFirstShortAnchorEndsThePlacementEvenWhenItsRuleSkipsIt) {
    // Parts of 100, 15 and 14 mm at 1 px per mm: the rule is asked for the first only.
    Calls calls;
    SectionDrawingPageState state(
        drawingOf({partAt(100, 100, 1, 100), partAt(100, 200, 2, 15), partAt(300, 200, 3, 14)}), std::nullopt,
        callbacksOf({{1, "A"}, {2, "B"}, {3, "C"}}, PozMode::never, calls));
    viewAtOrigin(state, 400, 300);
    EXPECT_TRUE(state.balloons().empty());
    EXPECT_EQ(calls.rules, 1);
    // A name is only looked up after the rule allows a balloon.
    EXPECT_EQ(calls.names, 0);
    // Zoomed in twice, the 15 mm part is 30 px long and asked too; the 14 mm one (28 px) as well.
    state.zoomAt({0, 0}, 2);
    // The counters are reset, so only the second placement's calls are counted.
    calls = {};
    EXPECT_TRUE(state.balloons().empty());
    EXPECT_EQ(calls.rules, 3);
}

TEST(DrawingBalloons, LimitsOfTriedAndPlaced) {
    // 200 named parts on a 20 × 10 grid, 50 px apart: 120 balloons.
    std::vector<DrawingLine> lines;
    std::map<PartId, QString> names;
    for (PartId id = 1; id <= 200; ++id) {
        // x = 30 + 50·column and y = 20 + 25·row, so every anchor lies inside 1100 × 300; each
        // length grows by 0.01 mm per id, which orders the parts strictly and makes part 200 the
        // longest.
        lines.push_back(partAt(30 + 50 * ((id - 1) % 20), 20 + 25 * ((id - 1) / 20), id, 20 + id * 0.01));
        names[id] = QStringLiteral("P%1").arg(id);
    }
    Calls calls;
    SectionDrawingPageState many(drawingOf(lines), std::nullopt, callbacksOf(names, PozMode::always, calls));
    viewAtOrigin(many, 1100, 300);
    const std::vector<DrawingBalloon> placed = many.balloons();
    // All 200 anchors fit on the canvas, yet exactly 120 balloons are expected, so the cap on
    // placed balloons is what stops placement.
    ASSERT_EQ(placed.size(), 120u);
    // Longest first: part 200 leads.
    EXPECT_EQ(placed.front().text, QStringLiteral("P200"));

    // 1600 parts with empty names: each counts as tried, and the 1501st ends the placement.
    std::vector<DrawingLine> blank;
    // x = 5 + (id % 40)·10 and y = 5 + (id / 40)·7; id 40 wraps to column 0 of the next row, and
    // every point stays inside 420 × 300.
    for (PartId id = 1; id <= 1600; ++id) blank.push_back(partAt(5 + (id % 40) * 10, 5 + (id / 40) * 7, id));
    Calls blankCalls;
    std::map<PartId, QString> empty;
    for (PartId id = 1; id <= 1600; ++id) empty[id] = QString();
    SectionDrawingPageState nameless(drawingOf(blank), std::nullopt,
                                     callbacksOf(empty, PozMode::always, blankCalls));
    viewAtOrigin(nameless, 420, 300);
    EXPECT_TRUE(nameless.balloons().empty());
    // Each empty name costs one lookup and counts as tried, so the name lookups stop at the tried
    // cap.
    EXPECT_EQ(blankCalls.names, SectionDrawingPageState::kBalloonsTried);
}

TEST(DrawingBalloons, TheRuleDecidesByTheFaceAndAFailingCallbackMeansNoBalloon) {
    // Part 1: a 200 × 100 outline lying in the plane (wide); part 2: a cut line (not wide).
    std::vector<DrawingLine> lines = test::rectangle(100, -400, 200, 100, 1);
    lines.push_back(line(100, -100, 300, -100, 2));
    // Under `seen`, the wide outline of part 1 gets a balloon and the cut line of part 2 does not.
    std::map<PartId, PozMode> rules{{1, PozMode::seen}, {2, PozMode::seen}};
    SectionDrawingCallbacks c;
    bool throwing = false;
    c.nameOf = [&throwing](PartId id) -> std::optional<QString> {
        if (throwing && id == 2) throw std::runtime_error("objects.jsonl: bad line");
        return QStringLiteral("N%1").arg(id);
    };
    c.infoOf = [](PartId, std::vector<PartId>) -> QCoro::Task<std::vector<DrawingInfoRow>> { co_return {}; };
    // at() reads the live map, so changing `rules` between calls changes the next placement
    // without building a new state.
    c.pozModeOf = [&rules](PartId id) -> std::optional<PozMode> { return rules.at(id); };
    SectionDrawingPageState state(drawingOf(lines), std::nullopt, c);
    viewAtOrigin(state, 400, 500);
    auto texts = [&state] {
        QStringList out;
        for (const DrawingBalloon& b : state.balloons()) out << b.text;
        return out;
    };
    EXPECT_EQ(texts(), QStringList{"N1"});
    rules[2] = PozMode::always;
    // With `always`, the cut line now gets a balloon too, listed after part 1's.
    EXPECT_EQ(texts(), (QStringList{"N1", "N2"}));
    rules[1] = PozMode::never;
    EXPECT_EQ(texts(), QStringList{"N2"});
    throwing = true;
    // The throw from part 2's name lookup does not escape balloons(); part 2 simply gets no
    // balloon, and part 1 is now under `never`, so the list is empty.
    EXPECT_NO_THROW(EXPECT_TRUE(texts().isEmpty()));
    // A rule that throws counts as none, that is seen: the wide plate gets its balloon.
    rules[1] = PozMode::seen;
    // This new state is built from `c` with a rule lookup that always throws; its placement is
    // expected to treat the rule as `seen`.
    c.pozModeOf = [](PartId) -> std::optional<PozMode> { throw std::runtime_error("bad"); };
    SectionDrawingPageState failing(drawingOf(lines), std::nullopt, c);
    viewAtOrigin(failing, 400, 500);
    std::vector<DrawingBalloon> shown;
    EXPECT_NO_THROW(shown = failing.balloons());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("N1"));
}

// Two segments of six coordinates each, for parts 3 and 4, in the plane x = 0 with normal +x; the
// look flags and the depth are passed to the build unchanged.
SharedDrawing built(bool touching, bool farOnly = false, double depth = 300) {
    // A section line of part 3, in scene metres across the plane x = 0.
    LineArrays a;
    a.segments = {0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 2, 1};
    a.ids = {3, 4};
    a.colors = {0x00FF00, 0x00FF00};
    SectionBuildArgs args;
    args.normal = {1, 0, 0};
    args.section = std::make_shared<const LineArrays>(a);
    args.touching = touching;
    args.farOnly = farOnly;
    args.depthMm = depth;
    return std::make_shared<const SectionDrawing>(SectionDrawing::build(args));
}

TEST(DrawingDepth, ARedrawKeepsTheViewAndTheLookChosenMeanwhileAndDropsThePick) {
    test::Gate gate;
    std::vector<std::pair<double, bool>> asked;
    SharedDrawing answer = built(true, true, 600);
    SectionDrawingCallbacks c;
    c.nameOf = [](PartId) { return std::optional<QString>(); };
    c.infoOf = [](PartId, std::vector<PartId>) -> QCoro::Task<std::vector<DrawingInfoRow>> { co_return {}; };
    // The redraw records its arguments and then waits on the gate, so the test can act while the
    // request is still running.
    c.redraw = [&](double depth, bool farOnly) -> QCoro::Task<SharedDrawing> {
        asked.emplace_back(depth, farOnly);
        co_await qCoro(&gate, &test::Gate::opened);
        SharedDrawing copy = answer;  // co_return of an lvalue moves from it
        co_return copy;
    };
    // The first drawing is touching, not far-only, at a depth of 300 mm.
    SectionDrawingPageState state(built(true), std::nullopt, c);
    state.layout(QSizeF(400, 300));
    const DrawingLine& cutLine = state.drawing()->lines().front();
    // Tapping the middle of the first line picks it, so the test can see whether the redraw drops
    // the pick.
    state.tapAt(state.toScreen((cutLine.x1 + cutLine.x2) / 2, (cutLine.y1 + cutLine.y2) / 2));
    ASSERT_TRUE(state.pickedLine());
    state.zoomAt({10, 10}, 2);
    const double scale = state.scale(), cx = state.centreX(), cy = state.centreY();

    QCoro::Task<> first = state.setDepth(600);
    EXPECT_TRUE(state.busy());
    // The second call, made while busy, must not reach the redraw callback; the `asked` check
    // below confirms that.
    QCoro::Task<> second = state.setDepth(100, true);  // busy: nothing
    // A look chosen while the request runs rebuilds at once and is carried over to the answer.
    state.setLook(false);
    EXPECT_FALSE(state.drawing()->touching());
    // Far-only here is false, the shown drawing's value, since the first call passed no far-only.
    ASSERT_EQ(asked, (std::vector<std::pair<double, bool>>{{600, false}}));
    gate.open();
    ASSERT_TRUE(test::runUntil([&] { return !state.busy(); }));
    // The answer was built with touching on, but the look chosen during the request overrides it;
    // the depth and far-only come from the answer, the pick is dropped, and the scale and centre
    // are kept exactly.
    EXPECT_EQ(state.drawing()->depthMm(), 600);
    EXPECT_TRUE(state.drawing()->farOnly());
    EXPECT_FALSE(state.drawing()->touching());
    EXPECT_FALSE(state.pickedLine());
    EXPECT_EQ(state.scale(), scale);
    EXPECT_EQ(state.centreX(), cx);
    EXPECT_EQ(state.centreY(), cy);
    // Far-only defaults to the shown drawing's; an answer of none changes nothing.
    answer.reset();
    const SharedDrawing shown = state.drawing();
    QCoro::Task<> third = state.setDepth(0);
    gate.open();
    ASSERT_TRUE(test::runUntil([&] { return !state.busy(); }));
    // The request carries far-only true, taken from the drawing shown since the first answer.
    EXPECT_EQ(asked.back(), (std::pair<double, bool>{0, true}));
    // The same shared pointer is still shown, so a null answer leaves the drawing untouched.
    EXPECT_EQ(state.drawing(), shown);
}

TEST(DrawingLook, RebuildsAtOnceWithoutARequestOnlyWhenTheDrawingCanBeRebuilt) {
    int redraws = 0;
    SectionDrawingCallbacks c;
    c.nameOf = [](PartId) { return std::optional<QString>(); };
    c.infoOf = [](PartId, std::vector<PartId>) -> QCoro::Task<std::vector<DrawingInfoRow>> { co_return {}; };
    // This callback counts redraws; a look change is expected to rebuild locally without calling
    // it.
    c.redraw = [&](double, bool) -> QCoro::Task<SharedDrawing> {
        ++redraws;
        co_return SharedDrawing();
    };
    SectionDrawingPageState state(built(true), std::nullopt, c);
    state.layout(QSizeF(400, 300));
    state.tapAt(state.toScreen(0, 500));
    const double scale = state.scale();
    const SharedDrawing before = state.drawing();
    // Passing nullopt keeps touching as it is, and the second argument switches single off; the
    // result is a new drawing object, any pick is dropped, the scale is kept, and the state is
    // never busy.
    state.setLook(std::nullopt, false);
    EXPECT_NE(state.drawing(), before);
    EXPECT_TRUE(state.drawing()->touching());
    EXPECT_FALSE(state.drawing()->single());
    EXPECT_FALSE(state.pickedLine());
    EXPECT_EQ(state.scale(), scale);
    EXPECT_FALSE(state.busy());
    EXPECT_EQ(redraws, 0);
    // A drawing made straight from lines has nothing to rebuild from, so a look change leaves the
    // same pointer in place.
    SectionDrawingPageState ready(drawingOf({line(0, 0, 1, 1)}), std::nullopt, c);
    const SharedDrawing fixed = ready.drawing();
    ready.setLook(false);
    EXPECT_EQ(ready.drawing(), fixed);
}

TEST(DrawingSections, AtAPartAndBackRestoreTheSourcePart) {
    std::vector<std::pair<PartId, double>> atPart;
    std::vector<double> back;
    SharedDrawing next = drawingOf({line(0, 0, 100, 0, 7), line(0, 50, 100, 50, 8)});
    SectionDrawingCallbacks c;
    c.nameOf = [](PartId) { return std::optional<QString>(); };
    c.infoOf = [](PartId, std::vector<PartId>) -> QCoro::Task<std::vector<DrawingInfoRow>> { co_return {}; };
    // Each request records the part and the depth it was given.
    c.sectionAtPart = [&](PartId id, double depth) -> QCoro::Task<SharedDrawing> {
        atPart.emplace_back(id, depth);
        SharedDrawing copy = next;  // co_return of an lvalue moves from it
        co_return copy;
    };
    c.sectionBack = [&](double depth) -> QCoro::Task<SharedDrawing> {
        back.push_back(depth);
        co_return drawingOf({line(0, 0, 10, 0, 9)});
    };
    // Part 2 is the source of the first drawing, and it is the part the history must eventually
    // return to.
    SectionDrawingPageState state(drawingOf({line(0, 0, 100, 0, 5)}), PartId(2), c);
    state.layout(QSizeF(400, 300));
    // With nothing picked and no way back, the section buttons are hidden.
    EXPECT_FALSE(state.sectionButtonsShown());
    {
        // The task ends with its scope; no way back exists yet, so sectionBack never reaches the
        // callback, as the check of `back` shows.
        QCoro::Task<> nothing = state.sectionBack();  // no way back yet
    }
    EXPECT_TRUE(back.empty());
    // Drawing point (50, 0) lies on part 5's line.
    state.tapAt(state.toScreen(50, 0));
    EXPECT_TRUE(state.sectionButtonsShown());
    QCoro::Task<> one = state.sectionAtPicked();
    ASSERT_TRUE(test::runUntil([&] { return state.backCount() == 1; }));
    EXPECT_EQ(atPart, (std::vector<std::pair<PartId, double>>{{5, 0}}));
    // The picked part becomes the new source, and the pick is cleared.
    EXPECT_EQ(state.sourceId(), PartId(5));
    EXPECT_FALSE(state.pickedLine());
    EXPECT_TRUE(state.sectionButtonsShown());  // the way back, with nothing picked
    // Drawing point (50, 50) lies on the second line of the new drawing, which belongs to part 8.
    state.tapAt(state.toScreen(50, 50));
    ASSERT_EQ(state.pickedLine(), 1);
    QCoro::Task<> two = state.sectionAtPicked();
    ASSERT_TRUE(test::runUntil([&] { return state.backCount() == 2; }));
    EXPECT_EQ(state.sourceId(), PartId(8));
    // The history holds the earlier sources, oldest first; each sectionBack removes the last entry
    // and makes it the source again.
    EXPECT_EQ(state.sourceHistory(), (std::vector<std::optional<PartId>>{PartId(2), PartId(5)}));
    QCoro::Task<> up = state.sectionBack();
    ASSERT_TRUE(test::runUntil([&] { return state.backCount() == 1; }));
    EXPECT_EQ(state.sourceId(), PartId(5));
    QCoro::Task<> upAgain = state.sectionBack();
    ASSERT_TRUE(test::runUntil([&] { return state.backCount() == 0; }));
    EXPECT_EQ(state.sourceId(), PartId(2));
    // A part without a section: the notice, nothing else.
    next.reset();
    // The drawing shown now is sectionBack's answer, which has part 9's line through (5, 0).
    state.tapAt(state.toScreen(5, 0));
    ASSERT_TRUE(state.pickedLine());
    QCoro::Task<> failing = state.sectionAtPicked();
    ASSERT_TRUE(test::runUntil([&] { return !state.busy(); }));
    // A null answer leaves only this notice, and the history stays empty.
    EXPECT_EQ(state.notice(), QStringLiteral("Bu parçadan kesit alınamadı."));
    EXPECT_EQ(state.backCount(), 0);
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // A QCoreApplication exists before any test runs, so the event loop that runUntil drives and
    // the gate's signal can work; no widgets are made in this file.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
