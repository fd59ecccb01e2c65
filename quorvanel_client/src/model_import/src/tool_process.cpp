#include "tool_process.h"

#include "model_import/import_failure.h"
#include "output_line_splitter.h"

namespace qv::detail {

ToolProcess::ToolProcess() : splitter_(std::make_unique<OutputLineSplitter>()) {
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    connect(&process_, &QProcess::readyReadStandardError, this, &ToolProcess::readErrorOutput);
    connect(&process_, &QProcess::finished, this, &ToolProcess::onFinished);
}

ToolProcess::~ToolProcess() {
    if (running()) {
        // Nobody listens any more; the tool must not be left behind.
        process_.disconnect(this);
        process_.kill();
        process_.waitForFinished(1000);
    }
}

void ToolProcess::start(const QString& tool, const QStringList& arguments, const QString& failurePrefix) {
    process_.start(tool, arguments, QIODevice::ReadOnly);
    if (!process_.waitForStarted(-1)) throw ImportFailure(failurePrefix + process_.errorString(), false);
}

void ToolProcess::kill() {
    if (!running()) return;
    process_.kill();
    // Reaped here rather than later from the event loop: an owner that goes away right after
    // cancelling (a closing screen, a quitting app) leaves no process behind.
    process_.waitForFinished(1000);
}

void ToolProcess::readErrorOutput() {
    for (const QString& line : splitter_->feed(process_.readAllStandardError())) emit errorLine(line);
}

void ToolProcess::onFinished(int exitCode, QProcess::ExitStatus status) {
    // The process has exited and Qt has drained what was left in its pipes; take the rest of the text.
    readErrorOutput();
    for (const QString& line : splitter_->finish()) emit errorLine(line);
    emit ended(exitCode, status == QProcess::CrashExit);
}

}  // namespace qv::detail
