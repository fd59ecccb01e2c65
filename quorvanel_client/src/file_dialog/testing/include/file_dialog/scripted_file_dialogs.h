#pragma once

// A stand-in for the platform's file dialogs in tests: records what each dialog was asked for and
// answers with the next scripted path (none: cancelled), or keeps the dialog "open" until the test
// answers it.

#include <file_dialog/file_dialogs.h>

#include <coroutine>
#include <deque>
#include <exception>
#include <utility>

namespace qv::testing {

class ScriptedFileDialogs : public FileDialogs {
public:
    struct Request {
        enum class Kind { open, save };
        Kind kind = Kind::open;
        std::vector<FileTypeGroup> typeGroups;
        QString suggestedName;
    };

    QCoro::Task<std::optional<QString>> openFile(std::vector<FileTypeGroup> typeGroups) override {
        return show(Request{Request::Kind::open, std::move(typeGroups), {}});
    }
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName,
                                                 std::vector<FileTypeGroup> typeGroups) override {
        return show(Request{Request::Kind::save, std::move(typeGroups), std::move(suggestedName)});
    }

    // Answers the dialog kept open (see `hold`); false when none is open.
    bool answer(std::optional<QString> path) {
        if (!open_) return false;
        std::shared_ptr<Pending> pending = std::exchange(open_, nullptr);
        pending->path = std::move(path);
        pending->finish();
        return true;
    }
    bool isOpen() const { return open_ != nullptr; }

    std::vector<Request> requests;
    // Answers of the next dialogs in order; without one a dialog is cancelled.
    std::deque<std::optional<QString>> answers;
    // When set, the next dialog throws it instead of answering.
    std::optional<FileDialogError> failure;
    // While set, a dialog stays open until answer() is called.
    bool hold = false;

private:
    struct Pending {
        bool done = false;
        std::optional<QString> path;
        std::coroutine_handle<> waiter;
        void finish() {
            done = true;
            if (waiter) std::exchange(waiter, nullptr).resume();
        }
    };
    struct Awaiter {
        std::shared_ptr<Pending> pending;
        bool await_ready() const noexcept { return pending->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { pending->waiter = handle; }
        std::optional<QString> await_resume() { return std::move(pending->path); }
    };

    QCoro::Task<std::optional<QString>> show(Request request) {
        requests.push_back(std::move(request));
        if (failure) throw *std::exchange(failure, std::nullopt);
        auto pending = std::make_shared<Pending>();
        if (hold) {
            open_ = pending;
        } else {
            if (!answers.empty()) {
                pending->path = std::move(answers.front());
                answers.pop_front();
            }
            pending->done = true;
        }
        Awaiter awaiter{pending};
        co_return co_await awaiter;
    }

    std::shared_ptr<Pending> open_;
};

}  // namespace qv::testing
