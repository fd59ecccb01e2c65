#pragma once

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>
#include <optional>

namespace qv::detail {

// Runs `work` on a worker thread and completes on the calling thread with its value, or rethrows
// what it threw. The work takes and returns plain values. Waited for through the watcher's finished
// signal: awaiting the QFuture itself is not safe with this compiler.
template <typename T>
QCoro::Task<T> onWorker(std::function<T()> work) {
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    QFutureWatcher<Outcome> watcher;
    auto future = QtConcurrent::run([work = std::move(work)]() {
        Outcome outcome;
        try {
            outcome.value.emplace(work());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    watcher.setFuture(future);
    co_await qCoro(&watcher, &QFutureWatcher<Outcome>::finished);
    Outcome outcome = future.result();
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

}  // namespace qv::detail
