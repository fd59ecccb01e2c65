#pragma once

// Holds every thread of Qt's global thread pool until opened, so that background work started
// meanwhile (a grouping) cannot finish before the test has started everything it wants to overlap.

#include <QSemaphore>
#include <QThreadPool>

namespace qv::testing {

class PoolGate {
public:
    PoolGate() : threads_(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < threads_; ++i) {
            QThreadPool::globalInstance()->start([this] {
                started_.release();
                opened_.acquire();
            });
        }
        started_.acquire(threads_);
    }
    ~PoolGate() { open(); }

    void open() {
        if (isOpen_) return;
        isOpen_ = true;
        opened_.release(threads_);
    }

private:
    int threads_;
    QSemaphore started_;
    QSemaphore opened_;
    bool isOpen_ = false;
};

}  // namespace qv::testing
