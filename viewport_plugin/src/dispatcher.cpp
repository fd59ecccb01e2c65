/*
 * Carries tasks from other threads to the UI thread: PostToPlatformThread queues a task under the
 * mutex and posts a Qt event to a receiver object, whose handler then drains the queue on the
 * thread the receiver lives on.
 */
#include "dispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace quorvanel {
namespace {

const QEvent::Type kRunTasksEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

class Dispatcher::Receiver : public QObject {
public:
    explicit Receiver(Dispatcher* dispatcher) : dispatcher_(dispatcher) {}

    bool event(QEvent* event) override {
        if (event->type() != kRunTasksEvent) return QObject::event(event);
        dispatcher_->RunPlatformTasks();
        return true;
    }

private:
    Dispatcher* dispatcher_;
};

Dispatcher::Dispatcher() : receiver_(std::make_unique<Receiver>(this)) {}

// The receiver goes first: Qt discards the events still posted to it, so no task runs from here on.
Dispatcher::~Dispatcher() {
    receiver_.reset();
}

void Dispatcher::PostToPlatformThread(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    // One event is posted per task, but one event may run many tasks; the later events then find
    // the queue empty.
    QCoreApplication::postEvent(receiver_.get(), new QEvent(kRunTasksEvent));
}

void Dispatcher::RunPlatformTasks() {
    std::deque<std::function<void()>> taken;
    {
        std::lock_guard lock(mutex_);
        // Swapping under the lock and running outside it lets a task post further tasks without
        // deadlocking on mutex_.
        taken.swap(tasks_);
    }
    for (auto& task : taken) task();
}

}  // namespace quorvanel
