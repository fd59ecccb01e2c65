#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <coroutine>

namespace qv::detail {

// `co_await DestroyedAwaiter(object)` waits until the object is destroyed (at once when it already
// is). The wait resumes from the event loop, not from inside the object's destructor, so the
// awaiting code never runs while the object or its parent is half torn down. UI thread.
class DestroyedAwaiter {
public:
    explicit DestroyedAwaiter(QObject* object) : object_(object) {}

    bool await_ready() const noexcept { return object_.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting) {
        QObject::connect(object_, &QObject::destroyed, QCoreApplication::instance(), [waiting] {
            QTimer::singleShot(0, QCoreApplication::instance(), [waiting] { waiting.resume(); });
        });
    }

    void await_resume() const noexcept {}

private:
    QPointer<QObject> object_;
};

}  // namespace qv::detail
