#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace qv::detail {

// The result of `future` once it has finished; completes on the calling thread's event loop. The wait
// goes through a watcher owned by this coroutine and a queued signal, so the coroutine never resumes
// inside a watcher's own signal.
template <typename T>
QCoro::Task<T> finished(QFuture<T> future) {
    QFutureWatcher<T> watcher;
    // The watcher signals from the event loop, never before this coroutine has suspended.
    watcher.setFuture(future);
    if (!future.isFinished()) {
        auto signal = qCoro(&watcher, &QFutureWatcherBase::finished);
        co_await std::move(signal);
    }
    co_return future.result();
}

// Runs `work` (a callable taking nothing, holding only plain values) on Qt's global thread pool and
// completes with its result on the calling thread's event loop. An exception thrown by `work` is
// rethrown to the awaiting coroutine unchanged (QtConcurrent alone would wrap foreign exceptions).
template <typename Work>
auto runOffThread(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    using Value = std::conditional_t<std::is_void_v<Result>, bool, Result>;
    struct Outcome {
        std::optional<Value> value;
        std::exception_ptr error;
    };
    auto future = QtConcurrent::run([work = std::move(work)]() mutable -> Outcome {
        Outcome outcome;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                outcome.value.emplace(true);
            } else {
                outcome.value.emplace(work());
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    // Named, not temporary: g++ 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<Outcome> waiting = finished(future);
    Outcome outcome = co_await std::move(waiting);
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    if constexpr (!std::is_void_v<Result>) {
        co_return std::move(*outcome.value);
    }
}

}  // namespace qv::detail
