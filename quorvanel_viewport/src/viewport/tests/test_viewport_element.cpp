// The viewport element at a device pixel ratio of 2 (set before the application starts), so every
// position must be converted from logical to physical pixels.
#include "fake_viewport_channel.h"
#include "viewport/quorvanel_viewport.h"

#include <embedding/texture_registrar.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace qv::testing;

// The responder answers pick with nextPick and everything else with liveViewportReply. The
// callbacks only record what they receive, so tests can check each vector.
class ViewportElementTest : public ::testing::Test {
protected:
    void SetUp() override {
        channel->responder = [this](const std::string& method, const EncodableMap& args) {
            if (method == "pick") return EncodableValue(std::int32_t(nextPick));
            return liveViewportReply(method, args);
        };
    }

    // By default, the factory creates a controller on the fixture's channel at the size the
    // element asks for. The logical size 200 by 100 becomes 400 by 200 physical pixels at ratio 2.
    std::unique_ptr<QuorVanelViewport> makeViewport(QuorVanelViewport::ControllerFactory factory = {}) {
        if (!factory) {
            factory = [this](int w, int h) { return QuorVanelViewportController::create(channel, w, h); };
        }
        QuorVanelViewport::Callbacks callbacks;
        callbacks.onReady = [this](QuorVanelViewportController* c) { ready.push_back(c); };
        callbacks.onSelectionChanged = [this](std::int64_t id) { selections.push_back(id); };
        callbacks.onContext = [this](QPoint, std::int64_t id) { contexts.push_back(id); };
        callbacks.onError = [this](const QString& e) { errors.push_back(e); };
        auto viewport = std::make_unique<QuorVanelViewport>(std::move(factory), &textures, callbacks);
        viewport->resize(200, 100);
        viewport->show();
        return viewport;
    }

    // Five rounds give queued continuations and layout events time to run, including those of the
    // asynchronous create and pick.
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    std::vector<std::size_t> callsOf(const std::string& method) const {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < channel->calls.size(); ++i)
            if (channel->calls[i].method == method) found.push_back(i);
        return found;
    }

    void mouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The event is sent synchronously to the widget, with its global position taken from
        // mapToGlobal.
        QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, modifiers);
        QApplication::sendEvent(w, &event);
    }

    // Press, a move to the midpoint, a move to the end, then release. The moves carry NoButton as
    // the event's button and the held button in buttons, as real moves do.
    void drag(QWidget* w, Qt::MouseButton button, QPointF from, QPointF to) {
        mouse(w, QEvent::MouseButtonPress, from, button, button);
        mouse(w, QEvent::MouseMove, from + (to - from) / 2, Qt::NoButton, button);
        mouse(w, QEvent::MouseMove, to, Qt::NoButton, button);
        mouse(w, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
    }

    // Press and release at one point, then settle so the asynchronous pick and its callbacks
    // finish before the test checks them.
    void click(QWidget* w, Qt::MouseButton button, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        mouse(w, QEvent::MouseButtonPress, at, button, button, modifiers);
        mouse(w, QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
        settle();
    }

    embedding::TextureRegistrar textures;
    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    std::int64_t nextPick = 0;
    std::vector<QuorVanelViewportController*> ready;
    std::vector<std::int64_t> selections;
    std::vector<std::int64_t> contexts;
    std::vector<QString> errors;
};

TEST_F(ViewportElementTest, CreatesAtPhysicalSizeAndResizesOnce) {
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    auto viewport = makeViewport();
    settle();
    ASSERT_EQ(ready.size(), 1u);
    ASSERT_EQ(callsOf("create").size(), 1u);
    EXPECT_EQ(channel->argument(0, "width"), EncodableValue(std::int32_t(400)));
    EXPECT_EQ(channel->argument(0, "height"), EncodableValue(std::int32_t(200)));

    // 150 by 80 logical becomes 300 by 160 physical, sent in exactly one resize call.
    viewport->resize(150, 80);
    settle();
    const auto resizes = callsOf("resize");
    ASSERT_EQ(resizes.size(), 1u);
    EXPECT_EQ(channel->argument(resizes[0], "width"), EncodableValue(std::int32_t(300)));
    EXPECT_EQ(channel->argument(resizes[0], "height"), EncodableValue(std::int32_t(160)));
}

TEST_F(ViewportElementTest, ResizeDuringCreationEndsWithOneResizeToTheLatestSize) {
    // With no responder, the create call stays unanswered until channel->answer replies to it.
    channel->responder = nullptr;  // the create reply waits
    auto viewport = makeViewport();
    settle();
    ASSERT_EQ(channel->calls.size(), 1u);
    viewport->resize(120, 60);
    settle();
    viewport->resize(130, 70);
    settle();
    EXPECT_EQ(channel->calls.size(), 1u);  // nothing else while creating

    channel->responder = liveViewportReply;
    // Only the latest size counts: 130 by 70 becomes 260 by 140, sent once after creation ends,
    // while the earlier size 120 by 60 is never sent.
    channel->answer(0, liveViewportReply("create", {}));
    settle();
    ASSERT_EQ(ready.size(), 1u);
    const auto resizes = callsOf("resize");
    ASSERT_EQ(resizes.size(), 1u);
    EXPECT_EQ(channel->argument(resizes[0], "width"), EncodableValue(std::int32_t(260)));
    EXPECT_EQ(channel->argument(resizes[0], "height"), EncodableValue(std::int32_t(140)));
}

TEST_F(ViewportElementTest, ElementRemovedDuringCreationDisposesTheNewViewport) {
    channel->responder = nullptr;
    auto viewport = makeViewport();
    settle();
    // The element is destroyed before the reply arrives. The viewport created later must be
    // disposed and onReady must never run.
    viewport.reset();
    channel->responder = liveViewportReply;
    channel->answer(0, liveViewportReply("create", {}));
    settle();
    EXPECT_TRUE(ready.empty());
    EXPECT_EQ(channel->methods(), (std::vector<std::string>{"create", "dispose"}));
}

TEST_F(ViewportElementTest, TooSmallLayoutCreatesNothing) {
    auto viewport = makeViewport();
    viewport->resize(0, 300);
    settle();
    // The first layout had a real size already; a second element that starts too small waits.
    auto small = std::make_shared<FakeViewportChannel>();
    small->responder = liveViewportReply;
    // tiny has no callbacks. While its width is 0 it sends nothing, and it creates only once it
    // reaches a real size.
    QuorVanelViewport tiny([&](int w, int h) { return QuorVanelViewportController::create(small, w, h); }, &textures, {});
    tiny.resize(0, 300);
    tiny.show();
    settle();
    EXPECT_TRUE(small->calls.empty());
    tiny.resize(50, 50);
    settle();
    EXPECT_EQ(small->methods(), (std::vector<std::string>{"create"}));
}

TEST_F(ViewportElementTest, FailedCreationShowsTheErrorAndNeverRetries) {
    int attempts = 0;
    // co_return makes the lambda a coroutine, so the throw reaches the element through the task
    // rather than from the factory call.
    auto viewport = makeViewport([&](int, int) -> QCoro::Task<std::unique_ptr<QuorVanelViewportController>> {
        ++attempts;
        throw ViewportCallError("renderer_unavailable", "Neither Vulkan nor OpenGL 4.1 could be initialised");
        co_return std::unique_ptr<QuorVanelViewportController>();
    });
    settle();
    ASSERT_EQ(errors.size(), 1u);
    // The shown error is the Turkish text for the plug-in's message. A later resize must not try
    // creation again.
    EXPECT_EQ(viewport->error(), QStringLiteral("Ne Vulkan ne OpenGL 4.1 başlatılabildi"));
    viewport->resize(300, 300);
    settle();
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(viewport->controller(), nullptr);
}

TEST_F(ViewportElementTest, DragsOrbitAndPan) {
    auto viewport = makeViewport();
    settle();
    channel->calls.clear();

    // Orbit arguments may be split across the two moves, so the test sums them. The totals for 20
    // px right and 10 px up are -0.16 and -0.08.
    drag(viewport.get(), Qt::LeftButton, {50, 50}, {70, 40});  // 20 right, 10 up (logical)
    auto orbits = callsOf("orbit");
    ASSERT_FALSE(orbits.empty());
    double dx = 0, dy = 0;
    for (std::size_t i : orbits) {
        dx += std::get<double>(channel->argument(i, "dx"));
        dy += std::get<double>(channel->argument(i, "dy"));
    }
    EXPECT_DOUBLE_EQ(dx, -20 * 0.008);
    EXPECT_DOUBLE_EQ(dy, -10 * 0.008);
    EXPECT_TRUE(callsOf("pick").empty());  // a drag is no tap

    channel->calls.clear();
    drag(viewport.get(), Qt::RightButton, {50, 50}, {70, 40});
    ASSERT_FALSE(callsOf("pan").empty());
    double px = 0, py = 0;
    for (std::size_t i : callsOf("pan")) {
        px += std::get<double>(channel->argument(i, "dx"));
        py += std::get<double>(channel->argument(i, "dy"));
    }
    // The right drag pans by the same move in physical pixels: 20 and -10 logical become 40 and
    // -20.
    EXPECT_DOUBLE_EQ(px, 40);  // physical pixels
    EXPECT_DOUBLE_EQ(py, -20);
    EXPECT_TRUE(contexts.empty());  // a right drag is no context tap
}

TEST_F(ViewportElementTest, WheelZoomsAtTheCursor) {
    auto viewport = makeViewport();
    settle();
    channel->calls.clear();
    const auto wheel = [&](int dy, int dx) {
        // The cursor at (30.5, 20) logical is sent as b = 61 and c = 40 in physical pixels.
        QWheelEvent event(QPointF(30.5, 20), viewport->mapToGlobal(QPointF(30.5, 20)), {}, QPoint(dx, dy),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport.get(), &event);
    };
    wheel(120, 0);   // away from the user: closer
    wheel(-120, 0);  // towards the user: further
    wheel(0, 120);   // horizontal: nothing
    const auto ops = callsOf("cameraOp");
    ASSERT_EQ(ops.size(), 2u);
    // +120 zooms by 1/1.1, -120 by 1.1, and a horizontal-only wheel sends no cameraOp.
    EXPECT_EQ(channel->argument(ops[0], "a"), EncodableValue(1 / 1.1));
    EXPECT_EQ(channel->argument(ops[1], "a"), EncodableValue(1.1));
    EXPECT_EQ(channel->argument(ops[0], "b"), EncodableValue(61.0));
    EXPECT_EQ(channel->argument(ops[0], "c"), EncodableValue(40.0));
}

TEST_F(ViewportElementTest, TapsPickAtPhysicalPixelsAndReportSelectionChanges) {
    auto viewport = makeViewport();
    settle();
    channel->calls.clear();

    nextPick = 5;
    // (10.7, 20.2) scales to (21.4, 40.4) and is sent as the integers 21 and 40.
    click(viewport.get(), Qt::LeftButton, {10.7, 20.2});
    ASSERT_EQ(callsOf("pick").size(), 1u);
    EXPECT_EQ(channel->argument(callsOf("pick")[0], "x"), EncodableValue(std::int32_t(21)));
    EXPECT_EQ(channel->argument(callsOf("pick")[0], "y"), EncodableValue(std::int32_t(40)));
    // onSelectionChanged runs only when the selection changes, which is why the repeated tap adds
    // nothing.
    EXPECT_EQ(selections, (std::vector<std::int64_t>{5}));

    click(viewport.get(), Qt::LeftButton, {10, 20});  // the same object again: no change
    EXPECT_EQ(selections.size(), 1u);

    // With Shift the tap toggles, so tapping the highlighted 5 removes it and reports a change.
    click(viewport.get(), Qt::LeftButton, {10, 20}, Qt::ShiftModifier);  // Shift removes it
    EXPECT_EQ(selections.size(), 2u);
    EXPECT_TRUE(viewport->controller()->highlightedRenderIds().empty());

    // With multi-select on, plain taps add ids instead of replacing the selection.
    viewport->setMultiSelect(true);
    nextPick = 6;
    click(viewport.get(), Qt::LeftButton, {1, 1});
    nextPick = 7;
    click(viewport.get(), Qt::LeftButton, {1, 1});
    EXPECT_EQ(viewport->controller()->highlightedRenderIds(), (std::vector<std::int64_t>{6, 7}));
}

TEST_F(ViewportElementTest, MeasureTapsAndContextTaps) {
    auto viewport = makeViewport();
    settle();
    std::vector<std::pair<int, int>> measured;
    // A measuring tool takes primary taps in physical pixels, (3,4) becoming (6,8), in place of
    // picking.
    viewport->setMeasureTap([&](int x, int y) -> QCoro::Task<> {
        measured.emplace_back(x, y);
        co_return;
    });
    channel->calls.clear();
    click(viewport.get(), Qt::LeftButton, {3, 4});
    EXPECT_EQ(measured, (std::vector<std::pair<int, int>>{{6, 8}}));
    EXPECT_TRUE(callsOf("pick").empty());

    // With a measuring tool, a secondary tap picks without touching the selection, then opens the menu.
    nextPick = 9;
    click(viewport.get(), Qt::RightButton, {3, 4});
    EXPECT_EQ(callsOf("pick").size(), 1u);
    EXPECT_TRUE(callsOf("setHighlighted").empty());
    EXPECT_EQ(contexts, (std::vector<std::int64_t>{9}));

    // Without it, the tapped object becomes the only selection.
    viewport->setMeasureTap({});
    click(viewport.get(), Qt::RightButton, {3, 4});
    EXPECT_EQ(viewport->controller()->highlightedRenderIds(), (std::vector<std::int64_t>{9}));
    EXPECT_EQ(contexts, (std::vector<std::int64_t>{9, 9}));
    EXPECT_EQ(selections, (std::vector<std::int64_t>{9}));
}

// A right tap on an id inside the multi-selection keeps the selection and reports no change. An id
// outside it becomes the only selection and the primary. Empty space clears the selection. The
// menu gets the picked id each time, including 0.
TEST_F(ViewportElementTest, ContextTapKeepsTheMultiSelectionItHits) {
    auto viewport = makeViewport();
    settle();
    awaitTask(viewport->controller()->highlightOnly({4, 9, 12}));
    settle();
    ASSERT_EQ(viewport->controller()->highlightedRenderIds(), (std::vector<std::int64_t>{4, 9, 12}));

    // A part of the selection: the selection stays and the menu gets that part.
    nextPick = 9;
    click(viewport.get(), Qt::RightButton, {3, 4});
    EXPECT_EQ(viewport->controller()->highlightedRenderIds(), (std::vector<std::int64_t>{4, 9, 12}));
    EXPECT_EQ(contexts, (std::vector<std::int64_t>{9}));
    EXPECT_TRUE(selections.empty());

    // A part outside it becomes the only selection.
    nextPick = 7;
    click(viewport.get(), Qt::RightButton, {3, 4});
    EXPECT_EQ(viewport->controller()->highlightedRenderIds(), (std::vector<std::int64_t>{7}));
    EXPECT_EQ(viewport->controller()->primaryId(), 7);
    EXPECT_EQ(selections, (std::vector<std::int64_t>{7}));

    // Empty space clears it.
    nextPick = 0;
    click(viewport.get(), Qt::RightButton, {3, 4});
    EXPECT_TRUE(viewport->controller()->highlightedRenderIds().empty());
    EXPECT_EQ(contexts, (std::vector<std::int64_t>{9, 7, 0}));
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // The scale factor must be set before QApplication is built, so that devicePixelRatio is 2, as
    // the first element test asserts.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
