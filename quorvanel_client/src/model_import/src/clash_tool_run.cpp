#include "clash_tool_run.h"

#include <app_data/safe_file_write.h>
#include <qcoro/qcorosignal.h>
#include <worker/worker_task.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <filesystem>
#include <functional>
#include <system_error>

#include "program_lookup.h"

namespace qv {

// ---- Finding the program and cancelling -------------------------------------------------------

std::optional<QString> findClashTool(const QString& programFolder) {
    return detail::findChildProgram("QUORVANEL_KVCLASH", QStringLiteral("importer/kvclash"), programFolder);
}

ClashRunCancel::~ClashRunCancel() {
    cancel();
}

void ClashRunCancel::cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    emit cancelRequested();
}

namespace detail {
namespace {

const QString kStartFailed = QStringLiteral("Çakışma aracı başlatılamadı: ");
const QString kReportUnreadable = QStringLiteral("Çakışma raporu okunamadı: ");

// The clash program's progress line; with --quiet it writes none, but one that does is not an error.
bool isProgressLine(const QString& line) {
    static const QRegularExpression progress(QStringLiteral("^çakışma analizi \\d+/\\d+ aday çift$"));
    return progress.match(line).hasMatch();
}

}  // namespace

ImportFailure clashRunCancelled() {
    return ImportFailure(QStringLiteral("Çakışma testi iptal edildi."), true);
}

// ---- One run -----------------------------------------------------------------------------------

std::unique_ptr<ClashToolRun> ClashToolRun::start(const QStringList& packageFolders,
                                                  const ClashTestSpec& spec, const QString& program) {
    std::unique_ptr<ClashToolRun> run(new ClashToolRun());
    // Qt gives an empty temp path when TMPDIR names no folder; the folder must then fail to be made
    // there, not be made at the file-system root.
    QString temp = QDir::tempPath();
    if (temp.isEmpty())
        temp = QDir::cleanPath(QDir::current().absoluteFilePath(qEnvironmentVariable("TMPDIR")));
    // A private folder (mode 0700) with a unique name, never a fixed name in the shared temp folder.
    run->work_ = std::make_unique<QTemporaryDir>(temp + QStringLiteral("/quorvanel-clash-XXXXXX"));
    if (!run->work_->isValid()) throw ImportFailure(kStartFailed + run->work_->errorString(), false);
    run->reportPath_ = run->work_->filePath(QStringLiteral("clashes.json"));

    QStringList arguments = packageFolders;
    arguments << spec._arguments();
    arguments << QStringLiteral("--quiet") << QStringLiteral("--output") << run->reportPath_;

    connect(&run->tool_, &ToolProcess::errorLine, run.get(), &ClashToolRun::onErrorLine);
    connect(&run->tool_, &ToolProcess::ended, run.get(), &ClashToolRun::onToolEnded);
    run->tool_.start(program, arguments, kStartFailed);
    return run;
}

ClashToolRun::~ClashToolRun() {
    tool_.disconnect(this);
    tool_.kill();
    removeWorkFolder();
}

void ClashToolRun::cancel() {
    if (cancelled()) return;
    cancelled_->store(true);
    tool_.kill();  // the program has ended and been reaped when this returns
    removeWorkFolder();
}

void ClashToolRun::removeWorkFolder() {
    if (!work_) return;
    work_->remove();  // a failure to delete is ignored
    work_.reset();
}

QCoro::Task<void> ClashToolRun::done() {
    if (!ended_) {
        auto finishing = qCoro(this, &ClashToolRun::finished);
        co_await std::move(finishing);
    }
    if (failure_) throw *failure_;
}

void ClashToolRun::onErrorLine(const QString& line) {
    if (isProgressLine(line)) return;
    errorTail_ += line.toUtf8();
    errorTail_ += '\n';
    if (errorTail_.size() > kKeptErrorBytes) {
        // Keep the end, from a line start where one is near, else from a character start.
        qsizetype from = errorTail_.size() - kKeptErrorBytes;
        const qsizetype lineStart = errorTail_.indexOf('\n', from);
        if (lineStart >= 0 && lineStart + 1 < errorTail_.size()) {
            from = lineStart + 1;
        } else {
            while (from < errorTail_.size() && (uchar(errorTail_[from]) & 0xC0) == 0x80) ++from;
        }
        errorTail_.remove(0, from);
    }
}

QString ClashToolRun::failureMessage(const QString& errorText, int exitCode) {
    const QString trimmed = errorText.trimmed();
    if (!trimmed.isEmpty()) return trimmed;
    return QStringLiteral("Çakışma aracı beklenmedik biçimde durdu (kod ") + QString::number(exitCode) +
           QStringLiteral(").");
}

void ClashToolRun::onToolEnded(int exitCode, bool crashed) {
    ended_ = true;
    if (cancelled()) {
        failure_ = clashRunCancelled();
    } else if (crashed || exitCode != 0) {
        // A program ended by a signal may show exit code 0, yet it never succeeded; the code shown for
        // it is the signal's number.
        failure_.emplace(failureMessage(QString::fromUtf8(errorTail_), exitCode), false);
    }
    errorTail_.clear();
    emit finished();
}

// ---- The common body of both tests ---------------------------------------------------------------

namespace {

// Reads the report; runs on a worker thread with plain values only.
QByteArray readReport(const QString& reportPath) {
    try {
        return readClashReportFile(reportPath);
    } catch (const ClashReportError& error) {
        throw ImportFailure(kReportUnreadable + error.message(), false);
    }
}

}  // namespace

QCoro::Task<QByteArray> _runClashTool(QStringList packageFolders, ClashTestSpec spec, QString program,
                                      CancelWatch cancel) {
    if (cancel.requested()) throw clashRunCancelled();

    const std::unique_ptr<ClashToolRun> run = ClashToolRun::start(packageFolders, spec, program);
    if (cancel.get()) {
        QObject::connect(cancel.get(), &ClashRunCancel::cancelRequested, run.get(), &ClashToolRun::cancel);
    }

    auto ending = run->done();
    co_await std::move(ending);

    auto reading = workerTask([reportPath = run->reportPath()] { return readReport(reportPath); });
    std::optional<QByteArray> text;
    std::optional<ImportFailure> failure;
    try {
        text = co_await std::move(reading);
    } catch (const ImportFailure& readFailure) {
        failure = readFailure;
    }
    run->removeWorkFolder();
    if (run->cancelled() || cancel.requested()) throw clashRunCancelled();
    if (failure) throw *failure;
    co_return std::move(*text);
}

}  // namespace detail

// ---- The two tests and the saved report ----------------------------------------------------------

namespace {

const QString kForeignReport = QStringLiteral("Çakışma raporu başka bir modele ait.");

// Where a report that was refused is kept for a look at what the program wrote: beside the saved
// report, never in its place, so the user's last good test stays in force.
QString refusedReportPath(const QString& savePath) {
    return savePath + QStringLiteral(".hatali");
}

// Parses the report text and checks it names the expected models; a refused report is kept aside
// (when there is a save path), an accepted one replaces the saved report. Throws ImportFailure.
template <typename Report>
QCoro::Task<Report> acceptReport(QByteArray text, std::function<bool(const Report&)> isOwn,
                                 std::optional<QString> savePath, detail::CancelWatch cancel) {
    std::optional<Report> report;
    std::optional<ImportFailure> refusal;
    try {
        auto parsing = Report::parseInWorker(text);
        report.emplace(co_await std::move(parsing));
    } catch (const ClashFormatError& error) {
        refusal.emplace(detail::kReportUnreadable + error.message(), false);
    }
    if (cancel.requested()) throw detail::clashRunCancelled();
    if (report && !isOwn(*report)) refusal.emplace(kForeignReport, false);
    // Written on a worker through a ".yeni" file: a crash never leaves half a report that later reads
    // as a format error. A failure to save does not fail the test.
    if (savePath) {
        const QString target = refusal ? refusedReportPath(*savePath) : *savePath;
        auto saving = workerTask([target, text] { writeFileReplacing(target, text); });
        co_await std::move(saving);
    }
    if (refusal) throw *refusal;
    co_return std::move(*report);
}

}  // namespace

QCoro::Task<ClashReport> runModelClashTest(QString packageFolder, QString modelId,
                                           std::optional<QString> savePath, ClashTestSpec spec,
                                           QString program, ClashRunCancel* cancel) {
    const detail::CancelWatch watch(cancel);
    auto running = detail::_runClashTool({packageFolder}, std::move(spec), std::move(program), watch);
    QByteArray text = co_await std::move(running);
    std::function<bool(const ClashReport&)> isOwn = [modelId](const ClashReport& report) {
        return report.modelId() == modelId;
    };
    auto accepting = acceptReport<ClashReport>(std::move(text), std::move(isOwn), std::move(savePath), watch);
    co_return co_await std::move(accepting);
}

QCoro::Task<CrossClashReport> runCrossClash(QString firstFolder, QString firstModelId,
                                            std::optional<QString> savePath, QString secondFolder,
                                            QString secondModelId, ClashTestSpec spec, QString program,
                                            ClashRunCancel* cancel) {
    const detail::CancelWatch watch(cancel);
    auto running = detail::_runClashTool({firstFolder, secondFolder}, std::move(spec), std::move(program), watch);
    QByteArray text = co_await std::move(running);
    std::function<bool(const CrossClashReport&)> isOwn = [firstModelId, secondModelId](
                                                             const CrossClashReport& report) {
        return report.firstModel() == firstModelId && report.secondModel() == secondModelId;
    };
    auto accepting =
        acceptReport<CrossClashReport>(std::move(text), std::move(isOwn), std::move(savePath), watch);
    co_return co_await std::move(accepting);
}

namespace {

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

QCoro::Task<std::optional<CrossClashReport>> loadSavedCrossClash(QString reportPath,
                                                                 QStringList manifestPaths) {
    std::error_code error;
    if (!std::filesystem::exists(fsPath(reportPath), error) || error) co_return std::nullopt;
    // Full file-system precision: a report written in the same instant as a manifest counts as current.
    const auto reportTime = std::filesystem::last_write_time(fsPath(reportPath), error);
    if (error) co_return std::nullopt;
    for (const QString& manifest : manifestPaths) {
        const auto manifestTime = std::filesystem::last_write_time(fsPath(manifest), error);
        if (error || manifestTime > reportTime) co_return std::nullopt;
    }
    auto loading = workerTask([reportPath] {
        const QByteArray text = readClashReportFile(reportPath);
        return CrossClashReport::parse(std::string_view(text.constData(), std::size_t(text.size())));
    });
    try {
        CrossClashReport report = co_await std::move(loading);
        co_return std::optional<CrossClashReport>(std::move(report));
    } catch (const ClashReportError&) {
        // Unreadable or malformed (ClashFormatError derives from it): as if there were none.
    }
    co_return std::nullopt;
}

}  // namespace qv
