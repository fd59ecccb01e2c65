#pragma once

// A QCoreApplication for the whole test program (made by a global GoogleTest environment, so the
// shared gtest main can be used), and a way to run a coroutine to its end from a plain test body.

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace qv::test {

// Runs `task` in a nested event loop until it completes and returns its result, or rethrows its
// exception. Throws std::runtime_error when it has not completed within `limit` (a hung test fails
// instead of blocking the suite).
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool finished = false;
    QEventLoop loop;
    auto driver = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value.emplace(true);
            } else {
                value.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
        loop.quit();
    };
    auto running = driver();
    if (!finished) {
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!finished) {
        throw std::runtime_error("the coroutine did not complete in time");
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*value);
    }
}

}  // namespace qv::test
