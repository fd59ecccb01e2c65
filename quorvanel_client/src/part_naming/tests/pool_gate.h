#pragma once

// Holds every thread of Qt's global thread pool until opened, so that background work started
// meanwhile (a grouping) cannot finish before the test has started everything it wants to overlap.

#include <QSemaphore>
#include <QThreadPool>
#include <memory>

namespace qv::testing {

class PoolGate {
public:
    PoolGate() : threads_(QThreadPool::globalInstance()->maxThreadCount()) {
        // Shared with the holding tasks: they may still be leaving the semaphore after the gate is gone.
        std::shared_ptr<State> state = state_;
        for (int i = 0; i < threads_; ++i) {
            QThreadPool::globalInstance()->start([state] {
                state->started.release();
                state->opened.acquire();
            });
        }
        state_->started.acquire(threads_);
    }
    ~PoolGate() { open(); }
    PoolGate(const PoolGate&) = delete;
    PoolGate& operator=(const PoolGate&) = delete;

    void open() {
        if (isOpen_) return;
        isOpen_ = true;
        state_->opened.release(threads_);
    }

private:
    struct State {
        QSemaphore started;
        QSemaphore opened;
    };
    int threads_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    bool isOpen_ = false;
};

}  // namespace qv::testing
