#pragma once

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace qv {

// Runs `work` (a callable taking nothing and holding only plain values) on Qt's global thread pool and
// completes with its result on the calling thread's event loop. What `work` throws is rethrown to the
// awaiting coroutine unchanged, whatever its type (QtConcurrent alone would wrap foreign exceptions).
// The wait goes through a watcher's finished signal (awaiting the QFuture itself corrupted memory with
// g++ 12), and the awaited task is named, not a temporary (g++ 12 destroys temporaries of a co_await
// expression twice).
template <typename Work>
auto workerTask(Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
    using Result = std::invoke_result_t<Work&>;
    using Value = std::conditional_t<std::is_void_v<Result>, bool, Result>;
    struct Outcome {
        std::optional<Value> value;
        std::exception_ptr error;
    };
    QFutureWatcher<Outcome> watcher;
    auto future = QtConcurrent::run([work = std::move(work)]() mutable {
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
    watcher.setFuture(future);
    if (!future.isFinished()) {
        auto finished = qCoro(&watcher, &QFutureWatcherBase::finished);
        co_await std::move(finished);
    }
    Outcome outcome = future.result();
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<Result>) co_return std::move(*outcome.value);
}

}  // namespace qv
