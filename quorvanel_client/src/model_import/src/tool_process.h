#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace qv::detail {

class OutputLineSplitter;

// A child tool of the app (the import tool, the clash program) started directly, without a shell,
// with the inherited working folder and environment. Its standard output goes to the null device, so
// a tool that writes megabytes there can never block on a full pipe; its standard error is read from
// the event loop and handed on in lines (OutputLineSplitter). Lives on the UI thread.
class ToolProcess : public QObject {
    Q_OBJECT
public:
    ToolProcess();
    // A tool still running is killed and reaped, so that no tool outlives its owner.
    ~ToolProcess() override;

    // Starts `tool`. Throws ImportFailure(failurePrefix + the system's message, not cancelled) when it
    // cannot be started.
    void start(const QString& tool, const QStringList& arguments, const QString& failurePrefix);

    // Kills the tool and waits (at most a second) until it has ended and been reaped; ended() has
    // then been emitted. No effect once it has ended.
    void kill();

    bool running() const { return process_.state() != QProcess::NotRunning; }
    qint64 processId() const { return process_.processId(); }

signals:
    // One line of standard error; the last line also when the output ended without a line break.
    void errorLine(const QString& line);
    // The tool has ended and every line has been handed on. `crashed`: ended by a signal, then
    // `exitCode` is the signal's number.
    void ended(int exitCode, bool crashed);

private:
    void readErrorOutput();
    void onFinished(int exitCode, QProcess::ExitStatus status);

    QProcess process_;
    std::unique_ptr<OutputLineSplitter> splitter_;
};

}  // namespace qv::detail
