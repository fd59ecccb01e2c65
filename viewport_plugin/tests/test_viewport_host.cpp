/*
 * Exercises ViewportHost against a fake renderer API, driving it from test threads and checking
 * frame counts, task order, pick and query answers, and the renderer calls the fake records. Each
 * test starts from fake::Reset(), and most start the host through StartAndSettle, which blocks
 * until the ready callback reports creation and the first frame is counted. The fake's control()
 * switches and the OpenRender gate shape what the render thread sees. fake::Log() keeps the
 * renderer calls in order, so a test can inspect them after Stop().
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "fake_renderer.h"
#include "viewport_host.h"

namespace quorvanel {
namespace {

using namespace std::chrono_literals;

// Sleeps 1 ms between checks up to the limit (2 s by default), then returns one last evaluation,
// so a condition met at the deadline still counts.
template <typename Pred>
bool WaitFor(Pred done, std::chrono::milliseconds limit = 2000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    return done();
}

class ViewportHostTest : public ::testing::Test {
protected:
    // Resetting the fake before each test keeps its counters, log and control switches from
    // leaking into the next test.
    void SetUp() override { fake::Reset(); }

    // Starts the host and waits for its first frame.
    void StartAndSettle(ViewportHost& host) {
        std::promise<bool> ready;
        // The second callback counts frame notifications, which one test compares with
        // FrameStats().frames.
        host.Start([&](bool created) { ready.set_value(created); }, [this] { ++frame_notices; });
        ASSERT_TRUE(ready.get_future().get());
        // After creation the host renders one frame on its own; waiting for it makes every later
        // frame count start at 1.
        ASSERT_TRUE(WaitFor([&] { return host.FrameStats().frames == 1; }));
    }

    std::atomic<int> frame_notices{0};
};

TEST_F(ViewportHostTest, TasksFromTwoThreadsRunInPostingOrder) {
    ViewportHost host(64, 32, &fake::Api());
    StartAndSettle(host);
    std::mutex mutex;
    std::vector<int> ran;
    auto poster = [&](int base) {
        for (int i = 0; i < 200; ++i)
            host.PostTask([&, value = base + i](KvRenderer*) {
                std::lock_guard lock(mutex);
                ran.push_back(value);
            });
    };
    std::thread a(poster, 0), b(poster, 1000);
    a.join();
    b.join();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(mutex);
        return ran.size() == 400;
    }));
    // last_b starts at 999 so that b's first value, 1000, passes the +1 check; interleaving
    // between the threads is allowed, and only each thread's own order is checked.
    int last_a = -1, last_b = 999;
    for (int value : ran) {
        int& last = value < 1000 ? last_a : last_b;
        EXPECT_EQ(value, last + 1) << "each thread's tasks run in the order it posted them";
        last = value;
    }
}

TEST_F(ViewportHostTest, TenQueuedChangesGiveOneFrameAndAnIdleViewportDrawsNothing) {
    ViewportHost host(64, 32, &fake::Api());
    StartAndSettle(host);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(host.FrameStats().frames, 1u) << "an idle viewport renders nothing";

    // Hold the render thread inside a task while ten more are queued.
    std::promise<void> entered, release;
    auto release_future = release.get_future().share();
    // The task blocks the render thread until release is set, and entered signals that it has
    // started, so the ten orbits queue up behind it.
    host.PostTask([&](KvRenderer*) {
        entered.set_value();
        release_future.wait();
    });
    entered.get_future().wait();
    for (int i = 0; i < 10; ++i) host.PostTask([](KvRenderer* r) { fake::Api().orbit(r, 0.1f, 0.f); });
    release.set_value();
    // Frame 1 comes from startup, frame 2 follows the blocking task, and frame 3 is a single pass
    // covering all ten queued orbits.
    ASSERT_TRUE(WaitFor([&] { return host.FrameStats().frames == 3; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(host.FrameStats().frames, 3u) << "the blocking task's pass and one pass for all ten";
    EXPECT_EQ(frame_notices.load(), 3);
}

TEST_F(ViewportHostTest, AnAnimatingCameraKeepsFramesComingUntilItStops) {
    ViewportHost host(64, 32, &fake::Api());
    StartAndSettle(host);
    // The fake reports the camera as animating for five more frames, and the empty task starts a
    // pass, so 1 + 1 + 5 = 7 frames.
    fake::control().animating_frames = 5;
    host.PostTask([](KvRenderer*) {});
    ASSERT_TRUE(WaitFor([&] { return host.FrameStats().frames == 7; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(host.FrameStats().frames, 7u) << "one frame for the task, five while animating, then rest";
}

TEST_F(ViewportHostTest, StopAnswersWaitingPicksWithZeroAndWaitingQueriesEmpty) {
    ViewportHost host(64, 32, &fake::Api());
    StartAndSettle(host);
    // withhold_picks stops the fake from answering, so the pick stays pending until Stop.
    fake::control().withhold_picks = true;
    std::atomic<int> pick_answers{0};
    std::atomic<uint32_t> picked{99};
    host.Pick(3, 4, [&](uint32_t id) {
        picked = id;
        ++pick_answers;
    });
    std::atomic<int> query_answers{0};
    std::atomic<size_t> query_size{99};
    // The query is registered from inside a posted task; Stop must answer it with an empty vector.
    host.PostTask([&](KvRenderer*) {
        host.TrackQuery([&](std::vector<double> values) {
            query_size = values.size();
            ++query_answers;
        });
    });
    // Waiting for the fake's "pick 3 4" line proves the pick reached the renderer before Stop is
    // called.
    ASSERT_TRUE(fake::WaitForLine("pick 3 4"));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(pick_answers.load(), 0);
    // Before returning, Stop has answered the pending pick with 0 and the pending query with an
    // empty vector, and no renderer is left alive.
    host.Stop();
    EXPECT_EQ(pick_answers.load(), 1);
    EXPECT_EQ(picked.load(), 0u);
    EXPECT_EQ(query_answers.load(), 1);
    EXPECT_EQ(query_size.load(), 0u);
    EXPECT_EQ(fake::control().live_renderers.load(), 0);
}

TEST_F(ViewportHostTest, PickAnsweredByTheNextFrameOrAtOnceOutsideTheViewport) {
    ViewportHost host(64, 32, &fake::Api());
    StartAndSettle(host);
    // x=64 lies outside a 64-wide viewport, whose columns run 0..63, so that pick is answered at
    // once with 0; x=10 gets the fake's 42 from the next frame.
    fake::control().pick_answer = 42;
    std::promise<uint32_t> inside, outside;
    host.Pick(10, 10, [&](uint32_t id) { inside.set_value(id); });
    host.Pick(64, 10, [&](uint32_t id) { outside.set_value(id); });
    EXPECT_EQ(inside.get_future().get(), 42u);
    EXPECT_EQ(outside.get_future().get(), 0u);
}

TEST_F(ViewportHostTest, TasksQueuedBeforeStopStillRun) {
    ViewportHost host(64, 32, &fake::Api());
    StartAndSettle(host);
    // With the gate closed, the fake holds the next render, so the task's frame stays stuck inside
    // the renderer while RemoveObjects queues behind it.
    fake::OpenRender(false);
    host.PostTask([](KvRenderer*) {});  // its frame waits inside the renderer
    std::this_thread::sleep_for(20ms);
    // Removes ids 7 and 8; the check below looks for the last of them.
    host.RemoveObjects(7, 2);
    // Reopening the gate 30 ms later, while Stop waits, lets the stuck frame finish, so the queued
    // removal still runs before destroy.
    std::thread opener([] {
        std::this_thread::sleep_for(30ms);
        fake::OpenRender(true);
    });
    host.Stop();
    opener.join();
    auto log = fake::Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "remove_object 8"), log.end());
    EXPECT_EQ(log.back(), "destroy");
}

TEST_F(ViewportHostTest, RemoveObjectsStopsAtTheLargestIdInsteadOfWrapping) {
    ViewportHost host(64, 32, &fake::Api());
    StartAndSettle(host);
    // Starting at 4294967290 with count 10 yields only six ids, ending at 4294967295 rather than
    // wrapping to 0..3; the count-0 call removes nothing.
    host.RemoveObjects(4294967290u, 10);
    host.RemoveObjects(5, 0);
    host.Stop();
    std::vector<std::string> removed;
    for (const auto& line : fake::Log())
        if (line.rfind("remove_object", 0) == 0) removed.push_back(line);
    EXPECT_EQ(removed, (std::vector<std::string>{"remove_object 4294967290", "remove_object 4294967291",
                                                 "remove_object 4294967292", "remove_object 4294967293",
                                                 "remove_object 4294967294", "remove_object 4294967295"}));
}

TEST_F(ViewportHostTest, ResizeChangesTheFrameSizeOnlyWhenTheRendererAccepts) {
    ViewportHost host(64, 32, &fake::Api());
    StartAndSettle(host);
    host.Resize(100, 50);
    ASSERT_TRUE(WaitFor([&] { return host.FrameStats().width == 100; }));
    EXPECT_EQ(host.FrameStats().height, 50u);
    size_t w = 0, h = 0;
    ASSERT_NE(host.LatestFrame(&w, &h), nullptr);
    EXPECT_EQ(w, 100u);
    EXPECT_EQ(h, 50u);
    host.ReleaseFrame();

    // The fake refuses one resize; the refused call still produces a frame, and that frame keeps
    // the old width of 100.
    fake::control().fail_resize = 1;
    const auto frames = host.FrameStats().frames;
    host.Resize(300, 300);
    ASSERT_TRUE(WaitFor([&] { return host.FrameStats().frames == frames + 1; }));
    EXPECT_EQ(host.FrameStats().width, 100u) << "a refused resize keeps the old size";
}

TEST_F(ViewportHostTest, BeforeTheFirstFrameNoPixelsAndTheSemaphoreStaysFree) {
    // Closing the gate before creation keeps the first frame from completing, so there are no
    // pixels yet.
    fake::OpenRender(false);
    ViewportHost host(64, 32, &fake::Api());
    std::promise<bool> ready;
    host.Start([&](bool created) { ready.set_value(created); }, [] {});
    ASSERT_TRUE(ready.get_future().get());
    size_t w = 0, h = 0;
    EXPECT_EQ(host.LatestFrame(&w, &h), nullptr);
    // A second null result shows that a failed LatestFrame does not take the semaphore that
    // ReleaseFrame frees; otherwise this call would block.
    EXPECT_EQ(host.LatestFrame(&w, &h), nullptr) << "a copy without pixels must not hold the semaphore";
    const FrameStats stats = host.FrameStats();
    EXPECT_EQ(stats.frames, 0u);
    EXPECT_EQ(stats.average_frame_ms, 0.0);
    fake::OpenRender(true);
    ASSERT_TRUE(WaitFor([&] { return host.FrameStats().frames == 1; }));
    ASSERT_NE(host.LatestFrame(&w, &h), nullptr);
    host.ReleaseFrame();
}

TEST_F(ViewportHostTest, BothBackendsFailingReportsNotReadyAndKeepsZeroStats) {
    // The mask 0b11 fails both backends; the log then shows only create attempts for backend 0 and
    // backend 1 at 64x32, with no destroy added by Stop.
    fake::control().failing_backends = 0b11;
    ViewportHost host(64, 32, &fake::Api());
    std::promise<bool> ready;
    host.Start([&](bool created) { ready.set_value(created); }, [] {});
    EXPECT_FALSE(ready.get_future().get());
    host.PostTask([](KvRenderer*) {});
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(host.FrameStats().frames, 0u);
    host.Stop();
    EXPECT_EQ(fake::Log(), (std::vector<std::string>{"create 0 64 32", "create 1 64 32"}));
}

}  // namespace
}  // namespace quorvanel
