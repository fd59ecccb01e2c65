#include "close_on_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cerrno>
#include <csignal>

namespace quorvanel_host {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
// How often a close waits for a dialog's or a menu's own loop to end.
constexpr int kNestedLoopRetryMs = 20;

// The pipe's ends; the handler only writes to the second.
int signal_pipe[2] = {-1, -1};

void WriteSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a signal that has not been read: this one may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
    errno = saved;
}

void RestoreDefaults() {
    for (int number : kSignals) std::signal(number, SIG_DFL);
}

}  // namespace

SignalCloser::SignalCloser(std::function<void()> close) : close_(std::move(close)) {
    if (::pipe2(signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnSignal(); });
    struct sigaction action {};
    action.sa_handler = &WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_ = true;
    for (int number : kSignals) installed_ = ::sigaction(number, &action, nullptr) == 0 && installed_;
}

SignalCloser::~SignalCloser() {
    RestoreDefaults();
    notifier_.reset();
    for (int& fd : signal_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void SignalCloser::OnSignal() {
    unsigned char bytes[16];
    while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (closing_) return;
    closing_ = true;
    RestoreDefaults();
    CloseWhenInMainLoop();
}

void SignalCloser::CloseWhenInMainLoop() {
    // A modal dialog or a menu runs its own loop on the stack of a handler of the window; closing
    // the window there would delete the code that loop returns into.
    if (QThread::currentThread()->loopLevel() > 1) {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        else if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        QTimer::singleShot(kNestedLoopRetryMs, this, [this] { CloseWhenInMainLoop(); });
        return;
    }
    if (close_) close_();
}

}  // namespace quorvanel_host
