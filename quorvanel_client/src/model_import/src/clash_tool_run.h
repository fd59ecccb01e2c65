#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <optional>

#include "model_import/clash_test_spec.h"
#include "model_import/clash_tool_runner.h"
#include "model_import/import_failure.h"
#include "tool_process.h"

namespace qv::detail {

// One run of the clash program in its own temporary folder. Created running; ends when the program
// has ended, successfully (exit code 0, not ended by a signal, not cancelled) or with an ImportFailure.
// The work folder lives until removeWorkFolder() or the run's end of life, whichever comes first.
// UI thread.
class ClashToolRun : public QObject {
    Q_OBJECT
public:
    // Creates the work folder and starts `program` with the package folders, the test settings' options,
    // "--quiet", "--output" and the report path inside the work folder. Throws ImportFailure
    // ("Çakışma aracı başlatılamadı: …") when the folder cannot be made or the program not started.
    static std::unique_ptr<ClashToolRun> start(const QStringList& packageFolders, const ClashTestSpec& spec,
                                               const QString& program);
    // Kills a program still running and removes the work folder.
    ~ClashToolRun() override;

    // Kills the program (reaped before this returns) and removes the work folder at once; the run then
    // ends with the cancelled failure, whatever the program's exit code. A report that is already
    // being read is not saved.
    void cancel();
    bool cancelled() const { return cancelled_->load(); }

    bool ended() const { return ended_; }
    qint64 processId() const { return tool_.processId(); }
    // The work folder, or empty once it has been removed.
    QString workFolder() const { return work_ ? work_->path() : QString(); }
    QString reportPath() const { return reportPath_; }
    void removeWorkFolder();

    // Completes when the program has ended: returns on success, throws the run's ImportFailure
    // otherwise. May be awaited any number of times; the run must outlive the wait.
    QCoro::Task<void> done();

    // The failure message of a program that ended with `exitCode` (or by the signal of that number) and
    // wrote `errorText` (progress lines already left out) on its standard error.
    static QString failureMessage(const QString& errorText, int exitCode);

    // The last 64 KiB (as UTF-8) of standard error is what a failure message is made from.
    static constexpr qsizetype kKeptErrorBytes = 64 * 1024;

signals:
    void finished();

private:
    ClashToolRun() = default;
    void onErrorLine(const QString& line);
    void onToolEnded(int exitCode, bool crashed);

    std::unique_ptr<QTemporaryDir> work_;
    QString reportPath_;
    ToolProcess tool_;
    QByteArray errorTail_;
    std::shared_ptr<std::atomic_bool> cancelled_ = std::make_shared<std::atomic_bool>(false);
    bool ended_ = false;
    std::optional<ImportFailure> failure_;
};

// The failure of a cancelled run.
ImportFailure clashRunCancelled();

// The caller's cancel object as a run sees it: cancelled when it says so, or once it has gone away
// (destroying it cancels). Without one a run is never cancelled.
class CancelWatch {
public:
    explicit CancelWatch(ClashRunCancel* cancel) : cancel_(cancel), given_(cancel != nullptr) {}
    bool requested() const { return given_ && (!cancel_ || cancel_->isCancelled()); }
    ClashRunCancel* get() const { return cancel_.data(); }

private:
    QPointer<ClashRunCancel> cancel_;
    bool given_;
};

// The common body of both tests: runs the program on the package folders, then reads the report text
// (on a worker thread). Yields the text. Throws ImportFailure as runModelClashTest describes.
QCoro::Task<QByteArray> _runClashTool(QStringList packageFolders, ClashTestSpec spec, QString program,
                                      CancelWatch cancel);

}  // namespace qv::detail
