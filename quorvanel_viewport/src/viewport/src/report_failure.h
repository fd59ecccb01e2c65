#pragma once

#include <QDebug>
#include <qcoro/qcorotask.h>

#include <exception>

namespace qv::detail {

// Runs a task that nobody awaits to its end and reports its failure instead of losing it.
inline QCoro::Task<> reportFailure(QCoro::Task<> task, const char* what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        qWarning().noquote() << what << "failed:" << error.what();
    }
}

}  // namespace qv::detail
