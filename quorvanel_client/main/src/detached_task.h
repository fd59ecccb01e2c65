#pragma once

#include <qcoro/qcorotask.h>

namespace qv::detail {

// Runs a task nobody awaits to its end; its failure has nowhere to go and is dropped, so only
// operations whose failure changes nothing the user relies on are started this way.
inline QCoro::Task<> runDetached(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

}  // namespace qv::detail
