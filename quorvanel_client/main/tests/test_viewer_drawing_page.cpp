// Opening the section drawing page from the viewer: a scripted viewport answers the section query,
// a recording navigator shows the page; the operation lasts exactly as long as the page.
#include <qcoro/qcorosignal.h>
#include <section_drawing_page/section_drawing_page.h>

#include <QApplication>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QPointer>

#include "../src/destroyed_awaiter.h"
#include "main/page_stack.h"
#include "package_fixture.h"
#include "recording_navigator.h"
#include "viewer_fixture.h"

namespace qv::testing {
namespace {

// A closed page is deleted later; outside a running event loop that needs asking for.
bool flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Always returns true, so a predicate such as `flushDeletes() && done` delivers the pending
    // deleteLater requests on every poll before it checks its own condition.
    return true;
}

// A single plate 12 mm thick, from x = 994 to 1006 mm, on layer 0. The package bounds equal the
// plate's, so a cut at x = 1000 passes through it.
FixturePackage onePlate() {
    FixtureObject plate;
    plate.name = "Döşek";
    plate.layer = 0;
    plate.boundsMm = {994, 0, 0, 1006, 2000, 3000};
    FixturePackage package;
    package.layers = {{"Tekne", std::nullopt, {1, 2, 3, 255}, true}};
    package.objects = {plate};
    package.boundsMm = plate.boundsMm;
    return package;
}

// The plate's outline in the plane x = 1 m: [total, n, then id, colour, six ends per segment].
std::vector<double> outline() {
    // Four segments of part 1 chain (1,0,0) → (1,2,0) → (1,2,3) → (1,0,3) and back to the start.
    // That is why the page is expected to hold four lines.
    return {4, 4, 1,        0xFFFF00, 1, 0, 0, 1, 2, 0, 1,        0xFFFF00, 1, 2, 0, 1, 2,
            3, 1, 0xFFFF00, 1,        2, 3, 1, 0, 3, 1, 0xFFFF00, 1,        0, 3, 1, 0, 0};
}

class DrawingPageOpening : public ViewerFixture {
protected:
    DrawingPageOpening() {
        // Wraps the fixture's responder, which is captured by value so it outlives the
        // reassignment. Section queries (kind 9) get the outline; every other call goes to the
        // base responder.
        auto base = channel->responder;
        channel->responder = [this, base](const std::string& method, const EncodableMap& arguments) {
            if (method == "query" && *arguments.at(EncodableValue("kind")).IntegerValue() == 9)
                return EncodableValue(outline());
            return base(method, arguments);
        };
        // Routes page navigation to the recording navigator, so tests can find the pages that were
        // shown.
        adjustServices = [this](ViewerServices& services) { services.navigator = navigator; };
    }

    void open() {
        const QString folder = temp.filePath(QStringLiteral("model"));
        writePackageFiles(folder, buildPackageFiles(onePlate()));
        start(folder);
        ASSERT_TRUE(state->activeModel());
        // Installs one cut on axis 0 at 1000 mm through the plate. Every test here draws this cut
        // as section index 0.
        run(state->setSections({SectionCut(0, 1000)}));
    }

    std::shared_ptr<RecordingNavigator> navigator = std::make_shared<RecordingNavigator>();
};

TEST_F(DrawingPageOpening, ThePageShowsTheDrawingAndItsContextLivesAsLongAsThePage) {
    open();
    bool done = false;
    // Sets the flag only once openSectionDrawing returns, which the test expects to happen only
    // after the page is gone.
    auto opening = [](ViewerScreenState* viewer, bool* finished) -> QCoro::Task<> {
        co_await viewer->openSectionDrawing(0, -1, SceneId(1));
        *finished = true;
    };
    // The task is kept in a variable so the running operation isn't dropped while the test waits.
    QCoro::Task<> running = opening(state.get(), &done);
    // The entry must also be non-null, because a recorded page that was already deleted reads as
    // empty.
    ASSERT_TRUE(waitUntil([&] { return navigator->pages.size() == 1 && navigator->pages[0]; }));
    auto* page = qobject_cast<SectionDrawingPage*>(navigator->pages[0].data());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->state()->drawing()->lines().size(), 4u);
    EXPECT_EQ(page->state()->sourceId(), PartId(1));
    EXPECT_EQ(page->state()->sourceLines().size(), 4u);
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("drawing-title"))
                    ->toolTip()
                    .startsWith(QStringLiteral("Kesit çizimi")));
    auto context = state->drawingPageContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->sectionIndex, 0);
    EXPECT_TRUE(context->backStack.empty());
    EXPECT_EQ(context->sourceId, SceneId(1));
    EXPECT_EQ(context->drawing, page->state()->drawing());
    EXPECT_FALSE(done);

    // The test releases its own copy of the context before closing, so only the page's lifetime
    // decides whether the context stays.
    context.reset();
    page->close();
    // Each poll runs the deferred deletes; `done` turns true only after the page is destroyed.
    ASSERT_TRUE(waitUntil([&] { return flushDeletes() && done; }));
    EXPECT_FALSE(state->drawingPageContext());
}

TEST_F(DrawingPageOpening, NoPageForACutOutsideTheListOrWithoutAViewport) {
    open();
    run(state->openSectionDrawing(1));
    // Both indices lie outside the single installed cut.
    run(state->openSectionDrawing(-1));
    EXPECT_TRUE(navigator->pages.empty());
    ViewerServices services;
    services.navigator = navigator;
    // A viewer built with std::nullopt and only a navigator: per the test's name it has no
    // viewport, so no page may open.
    ViewerScreenState bare(std::nullopt, services);
    run(bare.openSectionDrawing(0));
    EXPECT_TRUE(navigator->pages.empty());
}

TEST_F(DrawingPageOpening, EachPageStartsWithItsOwnContext) {
    open();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QCoro::Task<> running = state->openSectionDrawing(0);
        ASSERT_TRUE(waitUntil([&] { return navigator->pages.size() == std::size_t(round + 1); }));
        {
            const auto context = state->drawingPageContext();
            ASSERT_TRUE(context);
            EXPECT_TRUE(context->backStack.empty());
            // openSectionDrawing(0) was called without a source part, so a fresh context carries
            // no sourceId.
            EXPECT_FALSE(context->sourceId);
        }
        navigator->pages.back()->close();
        // The next round starts only after the previous context has cleared, proving each page
        // gets its own.
        ASSERT_TRUE(waitUntil([&] { return flushDeletes() && !state->drawingPageContext(); }));
    }
}

TEST_F(DrawingPageOpening, TheDepthMenuDrawsTheSameCutAgainAndThePageNamesItsParts) {
    open();
    QCoro::Task<> running = state->openSectionDrawing(0);
    ASSERT_TRUE(waitUntil([&] { return navigator->pages.size() == 1 && navigator->pages[0]; }));
    auto* page = qobject_cast<SectionDrawingPage*>(navigator->pages[0].data());
    ASSERT_NE(page, nullptr);
    SectionDrawingPageState& pageState = *page->state();
    // The part's label names it on the page and in its balloons.
    EXPECT_EQ(pageState.callbacks().nameOf(1), QStringLiteral("Döşek"));
    EXPECT_EQ(pageState.callbacks().pozModeOf(1), PozMode::seen);
    EXPECT_EQ(pageState.callbacks().pozKinds(), (std::vector<std::pair<QString, PozMode>>{{"Tekne", PozMode::seen}}));
    // The query count is taken before the redraw, so the later comparison shows that the depth
    // change asked the viewport again.
    const std::size_t queries = callsOf("query").size();
    ASSERT_TRUE(pageState.callbacks().redraw);
    QMenu* menu = page->findChild<QMenu*>(QStringLiteral("drawing-depth-menu"));
    ASSERT_TRUE(menu);
    // Emitting aboutToShow makes the menu go through its opening path before the test looks up its
    // actions.
    emit menu->aboutToShow();
    QAction* sectionOnly = menu->findChild<QAction*>(QStringLiteral("drawing-depth-0"));
    ASSERT_TRUE(sectionOnly);
    const SharedDrawing before = pageState.drawing();
    sectionOnly->trigger();
    // The wait is for a different drawing object, not just for the page to stop being busy.
    ASSERT_TRUE(waitUntil([&] { return !pageState.busy() && pageState.drawing() != before; }));
    EXPECT_EQ(pageState.drawing()->depthMm(), 0);
    EXPECT_FALSE(pageState.drawing()->attached());
    EXPECT_GT(callsOf("query").size(), queries);
    // The viewer's context follows the redrawn drawing.
    EXPECT_EQ(state->drawingPageContext()->drawing, pageState.drawing());
    EXPECT_EQ(page->findChild<QToolButton*>(QStringLiteral("drawing-depth"))->text(), QStringLiteral("Yalnızca kesit"));
    page->close();
    ASSERT_TRUE(waitUntil([&] { return flushDeletes() && !state->drawingPageContext(); }));
}

}  // namespace
}  // namespace qv::testing

int main(int argc, char** argv) {
    // A QApplication must exist before any widget is created in the tests.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
