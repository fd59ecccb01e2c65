// The frame rate the viewer shows, from the viewport's frame statistics polled once a second.
#include "viewer_fixture.h"

namespace qv::testing {
namespace {

using Stats = ViewerFixture;

TEST_F(Stats, FrameRateFollowsBusySecondsAndKeepsTheLastBusyRate) {
    struct Poll {
        std::int32_t frames;
        double lastFrameMs;
        std::optional<int> shown;
    };
    struct Row {
        const char* name;
        std::vector<Poll> polls;
    };
    // Frame counts are cumulative. The change since the previous poll counts as busy from 20
    // frames up: 33 − 3 = 30 shows 30, and 70 − 50 = 20 shows 20. A smaller change keeps the
    // previous rate, or falls back to 1000 / lastFrameMs, capped at 60, when no busy rate exists
    // yet; 40 ms gives 25. With neither available, nothing is shown.
    const Row rows[] = {
        {"nothing drawn yet", {{0, 0, std::nullopt}, {5, 0, std::nullopt}}},
        {"first figure from the last frame time", {{3, 40, 25}, {6, 10, 25}}},
        {"fast last frame is capped at 60", {{3, 4, 60}}},
        {"a busy second replaces the estimate", {{3, 40, 25}, {33, 20, 30}, {35, 20, 30}}},
        {"a quiet second keeps the busy rate",
         {{0, 0, std::nullopt}, {45, 16, 45}, {50, 16, 45}, {70, 16, 20}}},
        {"nineteen frames is not busy", {{0, 0, std::nullopt}, {19, 0, std::nullopt}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::size_t next = 0;
        // `next` is captured by reference, so each stats call answers with the current poll, and
        // .at() throws if the viewer polls more often than the row lists.
        channel->responder = [&](const std::string& method, const EncodableMap& arguments) -> EncodableValue {
            if (method == "stats") {
                const Poll& poll = row.polls.at(next);
                return EncodableMap{{EncodableValue("frames"), EncodableValue(poll.frames)},
                                    {EncodableValue("lastFrameMs"), EncodableValue(poll.lastFrameMs)},
                                    {EncodableValue("averageFrameMs"), EncodableValue(poll.lastFrameMs)},
                                    {EncodableValue("width"), EncodableValue(std::int32_t(640))},
                                    {EncodableValue("height"), EncodableValue(std::int32_t(480))}};
            }
            if (method == "loadPackage") return loadPackageReply(1, 1, 1.0);
            return liveViewportReply(method, arguments);
        };
        start();
        for (next = 0; next < row.polls.size(); ++next) {
            SCOPED_TRACE(next);
            run(state->pollStats());
            // The shown rate is optional, so an empty expectation requires no figure at all.
            EXPECT_EQ(state->framesPerSecond(), row.polls[next].shown);
        }
        // Resetting both lets the next row's start() build a fresh viewer with no earlier rate.
        state.reset();
        controller.reset();
    }
}

TEST_F(Stats, TheTimerPollsOnceTheViewportIsReady) {
    int polls = 0;
    channel->responder = [&](const std::string& method, const EncodableMap& arguments) -> EncodableValue {
        if (method == "stats") {
            ++polls;
            // Every poll adds 30 frames, a busy second, so 30 is shown rather than the 10 ms frame
            // time's capped 60.
            return EncodableMap{{EncodableValue("frames"), EncodableValue(std::int32_t(30 * polls))},
                                {EncodableValue("lastFrameMs"), EncodableValue(10.0)},
                                {EncodableValue("averageFrameMs"), EncodableValue(10.0)},
                                {EncodableValue("width"), EncodableValue(std::int32_t(640))},
                                {EncodableValue("height"), EncodableValue(std::int32_t(480))}};
        }
        if (method == "loadPackage") return loadPackageReply(1, 1, 1.0);
        return liveViewportReply(method, arguments);
    };
    ViewerServices services;
    services.extractSample = [this]() -> QCoro::Task<QString> {
        QString folder = sampleFolder;
        co_return folder;
    };
    // A short interval lets three polls happen well within waitUntil's limit.
    services.statsInterval = std::chrono::milliseconds(20);
    controller = awaitTask(QuorVanelViewportController::create(channel, 64, 48));
    state = std::make_unique<ViewerScreenState>(std::nullopt, std::move(services));
    // With a condition that is always true, this only runs the event loop once, giving a timer the
    // chance to fire before onReady.
    EXPECT_TRUE(waitUntil([&] { return true; }));
    EXPECT_EQ(polls, 0);  // no viewport, no poll
    // Polling starts only once the viewport controller is handed over here.
    awaitTask(state->onReady(controller.get()));
    ASSERT_TRUE(waitUntil([&] { return polls >= 3; }));
    EXPECT_EQ(state->framesPerSecond(), 30);
    state->dispose();
    const int afterDispose = polls;
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_LE(polls, afterDispose + 1);  // at most one poll already under way
}

}  // namespace
}  // namespace qv::testing
