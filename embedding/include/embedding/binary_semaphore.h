#pragma once

// A binary semaphore over a mutex and a condition variable, for the frame hand-over between a render
// thread and the UI thread. It stands in for std::binary_semaphore, whose implementation in the GCC 12
// library can miss a wake-up: a render thread waiting for the UI thread to give back the front buffer
// then sleeps for ever although the buffer was given back. Acquire and release may happen on different
// threads (the copy callback takes it, the release callback gives it back).

#include <condition_variable>
#include <mutex>

namespace embedding {

class BinarySemaphore {
public:
    explicit BinarySemaphore(bool available = true) : available_(available) {}
    BinarySemaphore(const BinarySemaphore&) = delete;
    BinarySemaphore& operator=(const BinarySemaphore&) = delete;

    // Waits until the semaphore is free and takes it.
    void acquire() {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [this] { return available_; });
        available_ = false;
    }

    // Gives the semaphore back and wakes one waiting thread.
    void release() {
        {
            std::lock_guard lock(mutex_);
            available_ = true;
        }
        freed_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    bool available_;
};

}  // namespace embedding
