#pragma once

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>
#include <optional>

namespace qv {

// Runs `work` on a worker thread and completes on the calling (UI) thread with its value, or rethrows
// what it threw, whatever the exception's type. The work takes and returns plain values.
// The result is waited for through a QFutureWatcher's finished signal: awaiting the QFuture itself
// corrupted memory with this compiler.
template <typename T>
QCoro::Task<T> runInWorker(std::function<T()> work) {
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
    auto finished = qCoro(&watcher, &QFutureWatcher<Outcome>::finished);
    co_await finished;
    Outcome outcome = future.result();
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

}  // namespace qv
