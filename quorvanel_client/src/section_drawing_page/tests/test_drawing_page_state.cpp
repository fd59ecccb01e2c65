// The page state without widgets: view arithmetic, fitting, new drawings, the busy gate, stale
// answers and the texts the page shows.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "page_fixtures.h"

namespace qv {
namespace {

using test::drawingOf;
using test::line;

// Callbacks that name no part and answer every info request at once with no rows; each test starts
// from these and replaces only the member it needs.
SectionDrawingCallbacks plainCallbacks() {
    SectionDrawingCallbacks c;
    c.nameOf = [](PartId) { return std::optional<QString>(); };
    c.infoOf = [](PartId, std::vector<PartId>) -> QCoro::Task<std::vector<DrawingInfoRow>> { co_return {}; };
    return c;
}

// The steps include canvas corners and the large factors 5 and 0.01, so the anchoring is checked
// far from the centre and across big jumps. The factors multiply to 0.06 from the fitted 800 /
// (1000 × 1.12) ≈ 0.714, so the test needs both clamps to lie outside that range.
TEST(DrawingPageState, ZoomAtKeepsThePointUnderThePointerAndClampsTheScale) {
    SectionDrawingPageState state(drawingOf({line(0, 0, 1000, 500)}), std::nullopt, plainCallbacks());
    state.layout(QSizeF(800, 600));
    struct Step {
        QPointF at;
        double factor;
    } steps[] = {{{100, 100}, 1.2}, {{700, 20}, 1 / 1.2}, {{400, 300}, 5}, {{0, 599}, 0.01}, {{799, 0}, 1.2}};
    for (const Step& step : steps) {
        const QPointF before = state.toDrawing(step.at);
        const double scale = state.scale();
        state.zoomAt(step.at, step.factor);
        // The tolerance is relative because the expected scale is the old scale times the factor,
        // which can be small or large.
        EXPECT_NEAR(state.scale(), scale * step.factor, 1e-12 * scale * step.factor);
        const QPointF after = state.toDrawing(step.at);
        // The drawing point under the pointer must not move. The tolerance scales with the
        // coordinate's size but never drops below 1e-9 absolute.
        EXPECT_NEAR(after.x(), before.x(), 1e-9 * std::max(1.0, std::abs(before.x())));
        EXPECT_NEAR(after.y(), before.y(), 1e-9 * std::max(1.0, std::abs(before.y())));
        // Checks that toScreen undoes toDrawing, so a point mapped both ways returns to the same
        // pixel within 1e-6.
        const QPointF back = state.toScreen(after.x(), after.y());
        EXPECT_NEAR(back.x(), step.at.x(), 1e-6);
        EXPECT_NEAR(back.y(), step.at.y(), 1e-6);
    }
    // 1.2^200 overshoots any sane upper bound. EXPECT_EQ needs the clamp to store the constant
    // itself, not a nearby product.
    for (int i = 0; i < 200; ++i) state.zoomAt({10, 10}, 1.2);
    EXPECT_EQ(state.scale(), SectionDrawingPageState::kMaxScale);
    for (int i = 0; i < 400; ++i) state.zoomAt({10, 10}, 1 / 1.2);
    EXPECT_EQ(state.scale(), SectionDrawingPageState::kMinScale);
    // Zooms that hit a clamp must not push the centre to infinity or NaN.
    EXPECT_TRUE(std::isfinite(state.centreX()) && std::isfinite(state.centreY()));
}

// Each expected scale is the smaller of width / (span × 1.12) and height / (span × 1.12). For the
// wide drawing, x gives 800 / 2240 ≈ 0.357 and y gives 600 / 336 ≈ 1.79, so x wins. The centre is
// the middle of the bounds, (500, 150).
TEST(DrawingPageState, FitCentresTheBoundsWithAMarginAndCopesWithAZeroSpan) {
    struct Row {
        const char* name;
        std::vector<DrawingLine> lines;
        double scale;  // expected
        double cx, cy;
    } rows[] = {
        {"wide drawing", {line(-500, 0, 1500, 0), line(0, 100, 0, 300)}, 800 / (2000 * 1.12), 500, 150},
        {"one vertical line: span x taken as 1 mm", {line(40, -100, 40, 900)}, 600 / (1000 * 1.12), 40, 400},
        {"a single point: both spans 1 mm", {line(7, 7, 7, 7)}, 600 / 1.12, 7, 7},
    };
    // For the vertical line, the x span of 0 counts as 1, so 800 / 1.12 loses to y's 600 / 1120.
    // The single point gives min(800, 600) / 1.12.
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        SectionDrawingPageState state(drawingOf(row.lines), std::nullopt, plainCallbacks());
        state.layout(QSizeF(800, 600));
        EXPECT_TRUE(state.fitted());
        EXPECT_TRUE(std::isfinite(state.scale()));
        EXPECT_NEAR(state.scale(), row.scale, 1e-9);
        EXPECT_NEAR(state.centreX(), row.cx, 1e-9);
        EXPECT_NEAR(state.centreY(), row.cy, 1e-9);
    }
}

// A width or height of zero must leave the state unfitted with scale 1, not divide by a zero size.
TEST(DrawingPageState, AZeroSizedCanvasDoesNotFitUntilItHasASize) {
    SectionDrawingPageState state(drawingOf({line(0, 0, 100, 100)}), std::nullopt, plainCallbacks());
    state.layout(QSizeF(0, 500));
    EXPECT_FALSE(state.fitted());
    EXPECT_EQ(state.scale(), 1);
    state.layout(QSizeF(300, 0));
    EXPECT_FALSE(state.fitted());
    state.layout(QSizeF(300, 200));
    EXPECT_TRUE(state.fitted());
    // Bounds are 100 × 100, so the height decides: 200 / 112 ≈ 1.786 against 300 / 112.
    EXPECT_NEAR(state.scale(), 200 / (100 * 1.12), 1e-9);
    // Later layouts keep the view the user made.
    state.zoomAt({10, 10}, 2);
    const double zoomed = state.scale();
    state.layout(QSizeF(400, 300));
    // Once fitted, a new canvas size leaves the user's zoom as it is.
    EXPECT_EQ(state.scale(), zoomed);
}

// The six values form one segment. Its one id and one colour line up with that single segment.
LineArrays oneSegment() {
    // A section line of part 3, in scene metres across the plane x = 0.
    LineArrays a;
    a.segments = {0, 0, 0, 0, 1, 0};
    a.ids = {3};
    a.colors = {0x00FF00};
    return a;
}

// Builds a drawing looking along x, with the touching and single flags as given. These two flags
// are the look that the next test compares.
SharedDrawing built(bool touching, bool single) {
    SectionBuildArgs args;
    args.normal = {1, 0, 0};
    args.section = std::make_shared<const LineArrays>(oneSegment());
    args.touching = touching;
    args.single = single;
    return std::make_shared<const SectionDrawing>(SectionDrawing::build(args));
}

TEST(DrawingPageState, ANewDrawingKeepsTheLookChosenOnThePage) {
    SectionDrawingPageState state(built(false, false), std::nullopt, plainCallbacks());
    state.layout(QSizeF(400, 300));
    // The viewer's next drawing came with the default look: it is rebuilt with the page's.
    const SharedDrawing next = built(true, true);
    // The page keeps its own look (both flags false). A drawing built with other flags is rebuilt
    // into a new object with the same number of lines, so the pointer differs.
    state.show(next);
    EXPECT_NE(state.drawing(), next);
    EXPECT_FALSE(state.drawing()->touching());
    EXPECT_FALSE(state.drawing()->single());
    EXPECT_EQ(state.drawing()->lines().size(), next->lines().size());
    // The same look is taken as it is.
    const SharedDrawing same = built(false, false);
    state.show(same);
    EXPECT_EQ(state.drawing(), same);
    // A drawing of ready lines cannot be rebuilt: taken as it is.
    const SharedDrawing ready = drawingOf({line(0, 0, 1, 1)});
    state.show(ready);
    EXPECT_EQ(state.drawing(), ready);
}

TEST(DrawingPageState, ShowingADrawingDropsLineFieldsAndFitsUnlessTheViewIsKept) {
    SectionDrawingPageState state(drawingOf({line(0, 0, 100, 0), line(0, 10, 100, 10)}), std::nullopt,
                                  plainCallbacks());
    state.layout(QSizeF(400, 300));
    state.tapAt(state.toScreen(50, 10));
    state.setHoverPosition(state.toScreen(50, 0));
    ASSERT_EQ(state.pickedLine(), 1);
    state.setNotice(QStringLiteral("not"));
    state.zoomAt({100, 100}, 3);
    const double scale = state.scale(), cx = state.centreX();
    // With the keep flag the picked line is dropped, but the zoom, centre and notice survive, even
    // though the new drawing lies far away.
    state.show(drawingOf({line(5000, 5000, 5001, 5001)}), true);
    EXPECT_FALSE(state.pickedLine());
    EXPECT_EQ(state.scale(), scale);
    EXPECT_EQ(state.centreX(), cx);
    EXPECT_EQ(state.notice(), QStringLiteral("not"));
    state.show(drawingOf({line(5000, 5000, 5100, 5000)}));
    // Without the flag the view refits, so the centre moves to the middle of 5000…5100.
    EXPECT_NEAR(state.centreX(), 5050, 1e-9);
}

TEST(DrawingPageState, AnInfoAnswerForALineNoLongerPickedIsDropped) {
    test::Gate first, second;
    std::vector<PartId> asked;
    std::vector<std::vector<PartId>> planeParts;
    SectionDrawingCallbacks c = plainCallbacks();
    c.infoOf = [&](PartId id, std::vector<PartId> plane) -> QCoro::Task<std::vector<DrawingInfoRow>> {
        asked.push_back(id);
        planeParts.push_back(plane);
        // The first request waits on the first gate and every later one on the second, so the test
        // controls the order the answers arrive in.
        test::Gate* gate = asked.size() == 1 ? &first : &second;
        co_await qCoro(gate, &test::Gate::opened);
        co_return std::vector<DrawingInfoRow>{{QStringLiteral("Ağırlık"), QStringLiteral("%1 kg").arg(id)}};
    };
    // Part 7's thin line, part 8's line, and a 1000 × 500 loop of part 9 lying in the plane.
    std::vector<DrawingLine> lines{line(0, -100, 100, -100, 7), line(0, -200, 100, -200, 8)};
    // Only part 9 is closed into a loop. The test expects it alone in the plane list sent with
    // part 7's request.
    for (const DrawingLine& l : test::rectangle(0, 0, 1000, 500, 9)) lines.push_back(l);
    SectionDrawingPageState state(drawingOf(lines), std::nullopt, c);
    state.layout(QSizeF(800, 600));
    state.tapAt(state.toScreen(50, -100));
    state.tapAt(state.toScreen(50, -200));
    ASSERT_EQ(asked, (std::vector<PartId>{7, 8}));
    EXPECT_EQ(planeParts[0], std::vector<PartId>{9});
    // Part 7's answer arrives after part 8 has been tapped, so it must be thrown away rather than
    // shown.
    first.open();
    QCoreApplication::processEvents();
    EXPECT_TRUE(state.info().empty());
    EXPECT_FALSE(state.infoLine());
    second.open();
    // runUntil pumps events until the condition holds. Line index 1 is part 8's line.
    ASSERT_TRUE(test::runUntil([&] { return state.infoLine().has_value(); }));
    EXPECT_EQ(state.infoLine(), 1);
    EXPECT_EQ(state.cardRows(),
              (std::vector<DrawingInfoRow>{{QStringLiteral("Ağırlık"), QStringLiteral("8 kg")}}));
    // Tapping empty space unpicks: no rows.
    state.tapAt(state.toScreen(500, 2000));
    // Tapping empty space clears the pick and with it the card rows.
    EXPECT_FALSE(state.pickedLine());
    EXPECT_TRUE(state.cardRows().empty());
}

TEST(DrawingPageState, PartTextNamesThePartAndItsSize) {
    std::vector<DrawingLine> lines{line(0, 0, 250, 0, 17)};
    // A full circle of 36 segments reads as a diameter, and a 90° arc of 9 segments as a radius. A
    // straight line reads as its length.
    for (const DrawingLine& l : test::arcLines(1000, 0, 40, 360, 36, 18)) lines.push_back(l);
    for (const DrawingLine& l : test::arcLines(2000, 0, 40, 90, 9, 19)) lines.push_back(l);
    lines.push_back(line(0, 500, 10, 500, 20));
    SharedDrawing drawing = drawingOf(lines);
    // Both groups of arc segments must be recognised as arcs, or the Ø and R texts below could not
    // appear.
    ASSERT_EQ(drawing->arcs().size(), 2u);
    SectionDrawingCallbacks c = plainCallbacks();
    c.nameOf = [](PartId id) {
        return id == 20 ? std::optional<QString>(QStringLiteral("Posta 12 döşek")) : std::nullopt;
    };
    SectionDrawingPageState state(drawing, std::nullopt, c);
    state.layout(QSizeF(1000, 1000));
    // With nothing picked or hovered there is no text at all.
    EXPECT_FALSE(state.partText());
    struct Row {
        double x, y;
        const char* text;
    } rows[] = {
        {125, 0, "Parça 17 · boy 250.0 mm"},
        {1040, 0.5, "Parça 18 · Ø 80.0 mm"},
        {2000 + 40 * std::cos(0.4), 40 * std::sin(0.4), "Parça 19 · R 40.0 mm"},
        {5, 500, "Posta 12 döşek · boy 10.0 mm"},
    };
    // Zoomed in, so a tap reaches only the line under it.
    state.zoomAt({500, 500}, 50);
    // Each tap picks a new line. A name from nameOf replaces the "Parça N" form, but the size part
    // stays.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        state.tapAt(state.toScreen(row.x, row.y));
        ASSERT_TRUE(state.pickedLine());
        EXPECT_EQ(state.partText(), QString::fromUtf8(row.text));
    }
    // A hovered line speaks while nothing is picked; the picked line wins.
    state.setHoverPosition(state.toScreen(125, 0));
    // The last pick (part 20) still stands, so it wins over the hover on part 17.
    EXPECT_EQ(state.partText(), QStringLiteral("Posta 12 döşek · boy 10.0 mm"));
    // The tap far outside the drawing unpicks, so the hovered line's text shows.
    state.tapAt(state.toScreen(-5000, -5000));
    EXPECT_EQ(state.partText(), QStringLiteral("Parça 17 · boy 250.0 mm"));
}

TEST(DrawingPageState, SizeNoticeCarriesTotalThenShown) {
    // The extra arguments reach the notice as the total count, then the shown count. With equal
    // counts there is no notice.
    SectionDrawingPageState big(drawingOf({line(0, 0, 1, 1)}, 900, 400), std::nullopt, plainCallbacks());
    EXPECT_EQ(big.sizeNotice(), QStringLiteral("Çizim çok büyük: 900 parçanın ilk 400 tanesi gösteriliyor."));
    SectionDrawingPageState whole(drawingOf({line(0, 0, 1, 1)}, 400, 400), std::nullopt, plainCallbacks());
    EXPECT_FALSE(whole.sizeNotice());
}

TEST(DrawingPageState, StepsOneAtATimeKeepingTheViewAndDropsAnswersAfterClosing) {
    test::Gate gate;
    int calls = 0;
    std::vector<std::pair<int, double>> args;
    SharedDrawing answer = drawingOf({line(900, 900, 1000, 1000)});
    SectionDrawingCallbacks c = plainCallbacks();
    // A plane label is needed before stepping is allowed.
    c.planeLabel = [] { return std::optional<QString>(QStringLiteral("Posta 12")); };
    c.stepPlane = [&](int direction, double depth, bool) -> QCoro::Task<SharedDrawing> {
        ++calls;
        args.emplace_back(direction, depth);
        co_await qCoro(&gate, &test::Gate::opened);
        // A copy: g++ 12 moves from a named lvalue in co_return.
        SharedDrawing given = answer;
        // The result is read from the captured variable when the gate opens, so reassigning it
        // later changes what an unfinished step would return.
        co_return given;
    };
    SectionDrawingPageState state(drawingOf({line(0, 0, 100, 100)}), std::nullopt, c);
    state.layout(QSizeF(400, 300));
    state.zoomAt({0, 0}, 2);
    const double scale = state.scale(), cx = state.centreX();
    QCoro::Task<> first = state.stepPlane(+1);
    // Issued while the first step is still waiting, so it must be turned away. The call count
    // stays at 1.
    QCoro::Task<> second = state.stepPlane(-1);
    EXPECT_TRUE(state.busy());
    EXPECT_EQ(calls, 1);
    gate.open();
    ASSERT_TRUE(test::runUntil([&] { return !state.busy(); }));
    EXPECT_EQ(state.drawing(), answer);
    // Stepping keeps the user's zoom and centre instead of refitting to the new drawing.
    EXPECT_EQ(state.scale(), scale);
    EXPECT_EQ(state.centreX(), cx);
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0].first, 1);
    EXPECT_EQ(args[0].second, 0);  // a drawing of ready lines is not attached; its depth is 0

    // Closed while the answer is on its way: the answer changes nothing.
    QCoro::Task<> third = state.stepPlane(-1);
    // Closing before the gate opens means the answer set just below must never be shown.
    state.close();
    answer = drawingOf({line(-5, -5, 5, 5)});
    const SharedDrawing shown = state.drawing();
    gate.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(state.drawing(), shown);
    // Without a plane label nothing steps.
    c.planeLabel = [] { return std::optional<QString>(); };
    SectionDrawingPageState unnamed(drawingOf({line(0, 0, 1, 1)}), std::nullopt, c);
    // Only the earlier two steps reached the callback. Without a label, no call is made and the
    // state never goes busy.
    QCoro::Task<> none = unnamed.stepPlane(1);
    EXPECT_FALSE(unnamed.busy());
    EXPECT_EQ(calls, 2);
}

TEST(DrawingPageState, SourceLinesFollowTheDrawingAndTheSource) {
    // The source part is 5, so the lines carrying part 5 (indices 0 and 2) are the source lines.
    SectionDrawingPageState state(drawingOf({line(0, 0, 1, 0, 5), line(0, 1, 1, 1, 6), line(0, 2, 1, 2, 5)}),
                                  5, plainCallbacks());
    EXPECT_EQ(state.sourceLines(), (std::vector<int>{0, 2}));
    // The list is worked out again for each shown drawing: here only index 1 carries part 5.
    state.show(drawingOf({line(0, 0, 1, 0, 6), line(0, 1, 1, 1, 5)}));
    EXPECT_EQ(state.sourceLines(), (std::vector<int>{1}));
    SectionDrawingPageState none(drawingOf({line(0, 0, 1, 0, 5)}), std::nullopt, plainCallbacks());
    EXPECT_TRUE(none.sourceLines().empty());
}

}  // namespace
}  // namespace qv

// Processing events and waiting on gates need a Qt application object to exist before any test
// runs.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
