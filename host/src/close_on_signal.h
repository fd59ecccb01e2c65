#pragma once

// Ends the program on SIGTERM, SIGINT and SIGHUP (a log-out, `kill`, Ctrl+C in a terminal, a closed
// terminal) the way closing its window does, so that what closing does still happens: a running
// import and a running clash program are stopped, their temporary folders removed, pending saves
// written. The handlers only write the signal to a pipe; the event loop reads it and closes the
// window from the UI thread.
//
// While a dialog or a menu runs its own event loop the window is not closed under it: the dialog
// or menu is closed first and the window once control is back in the main loop.
//
// After the first signal the three signals are back at their default action, so a second one ends
// the program at once should the close hang.
//
// One closer at a time per process. UI thread.

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace quorvanel_host {

class SignalCloser : public QObject {
public:
    // Installs the handlers; `close` runs on the UI thread at the first of the signals.
    explicit SignalCloser(std::function<void()> close);
    // Puts the default actions back.
    ~SignalCloser() override;

    SignalCloser(const SignalCloser&) = delete;
    SignalCloser& operator=(const SignalCloser&) = delete;

    // False when the pipe or a handler could not be set up (the signals then keep their defaults).
    bool Installed() const { return installed_; }

private:
    void OnSignal();
    void CloseWhenInMainLoop();

    std::function<void()> close_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
    bool closing_ = false;
};

}  // namespace quorvanel_host
