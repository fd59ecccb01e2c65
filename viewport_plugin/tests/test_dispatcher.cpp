/*
 * Checks the dispatcher that carries tasks from any thread to the Qt event loop:
 * PostToPlatformThread queues a task, and the queue is drained either when processEvents handles
 * the dispatcher's event or by a direct RunPlatformTasks call. The tests show first-in first-out
 * order across threads, that a task posted during a drain waits for the next event, that
 * destruction drops queued tasks unrun and frees what they captured, and that two dispatchers keep
 * separate queues.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>

#include "dispatcher.h"

namespace quorvanel {
namespace {

TEST(Dispatcher, TasksFromTwoThreadsRunInPostingOrderWithinOneTurn) {
    Dispatcher dispatcher;
    std::vector<std::string> ran;
    // Joining each thread before starting the next fixes the posting order a, b, c.
    std::thread first([&] { dispatcher.PostToPlatformThread([&] { ran.push_back("a"); }); });
    first.join();
    std::thread second([&] {
        dispatcher.PostToPlatformThread([&] { ran.push_back("b"); });
        dispatcher.PostToPlatformThread([&] { ran.push_back("c"); });
    });
    second.join();
    EXPECT_TRUE(ran.empty()) << "tasks run only from the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.size(), 3u) << "the later events find the queue empty";
}

TEST(Dispatcher, ATaskPostedByATaskRunsAtTheNextEventNotInTheSameDrain) {
    Dispatcher dispatcher;
    std::vector<int> ran;
    dispatcher.PostToPlatformThread([&] {
        ran.push_back(1);
        dispatcher.PostToPlatformThread([&] { ran.push_back(2); });
    });
    // Drains directly; the task posted from inside the drain is left for the next event.
    dispatcher.RunPlatformTasks();
    EXPECT_EQ(ran, std::vector<int>{1});
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(Dispatcher, TasksStillQueuedAtDestructionAreDroppedUnrun) {
    int ran = 0;
    auto witness = std::make_shared<int>(0);
    {
        Dispatcher dispatcher;
        // The witness is captured by value, so a use count of 1 afterwards shows the dropped task
        // was destroyed.
        dispatcher.PostToPlatformThread([&ran, witness] { ++ran; });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(witness.use_count(), 1) << "the dropped task was destroyed";
}

TEST(Dispatcher, TwoDispatchersWorkIndependently) {
    Dispatcher one, two;
    int a = 0, b = 0;
    one.PostToPlatformThread([&] { ++a; });
    two.PostToPlatformThread([&] { ++b; });
    // Draining two leaves one's queue untouched until the event loop runs.
    two.RunPlatformTasks();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

}  // namespace
}  // namespace quorvanel
