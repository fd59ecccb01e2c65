#pragma once

#include <embedding/encodable_value.h>

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace qv::detail {

// The outcome of one channel call, filled by a reply callback and read by the coroutine awaiting it.
// The callback may come before or after the coroutine suspends.
struct PendingReply {
    bool done = false;
    embedding::EncodableValue value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    void succeed(embedding::EncodableValue reply) {
        value = std::move(reply);
        complete();
    }
    void fail(std::exception_ptr failure) {
        error = std::move(failure);
        complete();
    }

private:
    void complete() {
        done = true;
        if (waiter) std::exchange(waiter, nullptr).resume();
    }
};

struct PendingReplyAwaiter {
    std::shared_ptr<PendingReply> reply;
    bool await_ready() const noexcept { return reply->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { reply->waiter = handle; }
    embedding::EncodableValue await_resume() {
        if (reply->error) std::rethrow_exception(reply->error);
        return std::move(reply->value);
    }
};

}  // namespace qv::detail
