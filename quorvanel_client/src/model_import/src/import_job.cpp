#include "model_import/import_job.h"

#include "output_line_splitter.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace qv {

ImportJob::ImportJob() : splitter_(std::make_unique<detail::OutputLineSplitter>()) {}

ImportJob::~ImportJob() {
    if (process_.state() != QProcess::NotRunning) {
        // A job dropped while running must not leave the tool behind.
        process_.disconnect(this);
        process_.kill();
        process_.waitForFinished(1000);
    }
}

std::unique_ptr<ImportJob> ImportJob::start(bool clash, const QString& tool, const QString& source,
                                            const QString& workFolder) {
    std::unique_ptr<ImportJob> job(new ImportJob());
    QStringList arguments{source, workFolder, QStringLiteral("--progress-json")};
    if (clash) arguments << QStringLiteral("--clash");

    QProcess& process = job->process_;
    // Standard output carries nothing the app needs; sending it to the null device means a tool that
    // writes megabytes there can never block on a full pipe.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&process, &QProcess::readyReadStandardError, job.get(), &ImportJob::readErrorOutput);
    QObject::connect(&process, &QProcess::finished, job.get(), &ImportJob::onProcessFinished);

    job->stopwatch_.start();
    process.start(tool, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        throw ImportFailure(QStringLiteral("İçe aktarma aracı başlatılamadı: ") + process.errorString(), false);
    }
    return job;
}

std::chrono::milliseconds ImportJob::elapsed() const {
    if (ended_) return frozenElapsed_;
    return std::chrono::milliseconds(stopwatch_.elapsed());
}

void ImportJob::cancel() {
    if (ended_) return;
    cancelled_ = true;
    process_.kill();
}

QCoro::Task<void> ImportJob::done() {
    if (!ended_) {
        QPointer<ImportJob> self(this);
        co_await qCoro(this, &ImportJob::finished);
        if (!self) throw ImportFailure(QStringLiteral("İçe aktarma iptal edildi."), true);
    }
    if (failure_) throw *failure_;
}

void ImportJob::readErrorOutput() {
    for (const QString& line : splitter_->feed(process_.readAllStandardError())) handleLine(line);
}

void ImportJob::handleLine(const QString& line) {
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

void ImportJob::onProcessFinished(int exitCode, QProcess::ExitStatus status) {
    // The process has exited and Qt has drained what was left in its pipes; take the rest of the text.
    readErrorOutput();
    for (const QString& line : splitter_->finish()) handleLine(line);
    frozenElapsed_ = std::chrono::milliseconds(stopwatch_.elapsed());
    ended_ = true;

    if (cancelled_) {
        failure_.emplace(QStringLiteral("İçe aktarma iptal edildi."), true);
    } else if (status == QProcess::CrashExit || exitCode != 0) {
        // A tool killed by a signal may report exit code 0, yet it never succeeded; the code shown for
        // it is the signal number.
        QString stopped = QStringLiteral("İçe aktarma aracı beklenmedik biçimde durdu (kod ") +
                          QString::number(exitCode) + QLatin1Char(')');
        if (lastOtherLine_) stopped += QStringLiteral(": ") + *lastOtherLine_;
        stopped += QLatin1Char('.');
        failure_.emplace(lastError_.value_or(stopped), false);
    }
    emit finished();
}

}  // namespace qv
