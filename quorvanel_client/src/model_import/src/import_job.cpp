/*
 * Runs the import tool as a child process and turns the lines it writes on standard error into
 * progress, a last error message and, once it ends, an optional failure. start() connects the
 * process's line and end signals to handleLine and onToolEnded before it starts the tool, so no
 * early line or end is missed. onToolEnded freezes the elapsed time, sets ended_ and emits
 * finished, which done() awaits. cancel() only marks the job and kills the tool; the cancelled
 * failure is chosen when the end arrives.
 */
#include "model_import/import_job.h"

#include "tool_process.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace qv {

ImportJob::ImportJob() : tool_(std::make_unique<detail::ToolProcess>()) {}

// The tool process kills a tool still running when the job is dropped.
ImportJob::~ImportJob() = default;

std::unique_ptr<ImportJob> ImportJob::start(bool clash, const QString& tool, const QString& source,
                                            const QString& workFolder) {
    std::unique_ptr<ImportJob> job(new ImportJob());
    // The tool gets the source and work folder as positional arguments; "--progress-json" asks for
    // the JSON lines that handleLine parses.
    QStringList arguments{source, workFolder, QStringLiteral("--progress-json")};
    if (clash) arguments << QStringLiteral("--clash");

    QObject::connect(job->tool_.get(), &detail::ToolProcess::errorLine, job.get(), &ImportJob::handleLine);
    QObject::connect(job->tool_.get(), &detail::ToolProcess::ended, job.get(), &ImportJob::onToolEnded);
    job->stopwatch_.start();
    job->tool_->start(tool, arguments, QStringLiteral("İçe aktarma aracı başlatılamadı: "));
    return job;
}

std::chrono::milliseconds ImportJob::elapsed() const {
    // After the end the time is the one taken in onToolEnded, so it stops growing.
    if (ended_) return frozenElapsed_;
    return std::chrono::milliseconds(stopwatch_.elapsed());
}

void ImportJob::cancel() {
    // A job that has ended keeps its result; a late cancel neither kills nor turns it into a
    // cancelled failure.
    if (ended_) return;
    cancelled_ = true;
    tool_->kill();
}

QCoro::Task<void> ImportJob::done() {
    // A job that has already ended throws or returns at once, so done() may be awaited after
    // finished was emitted.
    if (!ended_) {
        QPointer<ImportJob> self(this);
        co_await qCoro(this, &ImportJob::finished);
        // A null self means the job was destroyed during the wait, so there is no failure_ to read
        // and the cancelled failure is thrown instead.
        if (!self) throw ImportFailure(QStringLiteral("İçe aktarma iptal edildi."), true);
    }
    if (failure_) throw *failure_;
}

void ImportJob::handleLine(const QString& line) {
    // Progress objects are tried first, then error objects; only other lines become the fallback
    // text, and a progress change is signalled only when it differs from the last one.
    if (const auto progress = ImportProgress::parse(line)) {
        if (*progress != progress_) {
            progress_ = *progress;
            emit progressChanged();
        }
        return;
    }
    if (auto error = ImportProgress::parseError(line)) {
        lastError_ = std::move(*error);
        return;
    }
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) lastOtherLine_ = trimmed;
}

void ImportJob::onToolEnded(int exitCode, bool crashed) {
    frozenElapsed_ = std::chrono::milliseconds(stopwatch_.elapsed());
    ended_ = true;

    if (cancelled_) {
        failure_.emplace(QStringLiteral("İçe aktarma iptal edildi."), true);
    } else if (crashed || exitCode != 0) {
        // A tool killed by a signal may report exit code 0, yet it never succeeded; the code shown for
        // it is the signal number.
        QString stopped = QStringLiteral("İçe aktarma aracı beklenmedik biçimde durdu (kod ") +
                          QString::number(exitCode) + QLatin1Char(')');
        if (lastOtherLine_) stopped += QStringLiteral(": ") + *lastOtherLine_;
        stopped += QLatin1Char('.');
        // An error object from the tool wins over the built message; for exit code 3 with last
        // line "bad input", the built text ends in "(kod 3): bad input.".
        failure_.emplace(lastError_.value_or(stopped), false);
    }
    emit finished();
}

}  // namespace qv
