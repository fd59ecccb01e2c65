#pragma once

// Brings work from render threads back to the UI thread: tasks are queued under the mutex and run by a
// posted Qt event on the thread that created the dispatcher. Post from any thread; construct, run and
// destroy on the UI thread. Tasks still queued when the dispatcher is destroyed are dropped unrun.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace quorvanel {

class Dispatcher {
public:
    Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;
    ~Dispatcher();

    // Queues the task and posts one event. Never waits for a task to run.
    void PostToPlatformThread(std::function<void()> task);

    // Runs every task queued when it starts, in posting order, outside the mutex. A task posted while
    // they run waits for its own event.
    void RunPlatformTasks();

private:
    class Receiver;
    std::unique_ptr<Receiver> receiver_;
    std::mutex mutex_;  // guards tasks_ and nothing else
    std::deque<std::function<void()>> tasks_;
};

}  // namespace quorvanel
