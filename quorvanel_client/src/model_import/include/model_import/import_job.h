#pragma once

#include <qcoro/qcorotask.h>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "model_import/import_failure.h"
#include "model_import/import_progress.h"

namespace qv {

namespace detail {
class ToolProcess;
}

// One run of the outside import tool. Created running; ends when the tool has exited and its output
// channels have closed, either successfully (exit code 0, not cancelled) or with an ImportFailure.
// Lives on the UI thread: the tool's output is read from the event loop as it arrives and progress
// observers are notified there. The job neither deletes nor moves the work folder.
class ImportJob : public QObject {
    Q_OBJECT
public:
    // Starts `tool` directly (no shell) with: source, workFolder, "--progress-json", and "--clash" last
    // when `clash` is set. Throws ImportFailure ("İçe aktarma aracı başlatılamadı: …") when the process
    // cannot be started.
    static std::unique_ptr<ImportJob> start(bool clash, const QString& tool, const QString& source,
                                            const QString& workFolder);
    ~ImportJob() override;

    ImportProgress progress() const { return progress_; }
    // Running time, frozen once the tool has ended.
    std::chrono::milliseconds elapsed() const;
    bool cancelled() const { return cancelled_; }
    bool ended() const { return ended_; }
    // The failure of an ended job; none while running or after success.
    const std::optional<ImportFailure>& failure() const { return failure_; }

    // Kills the tool at once; the job then ends with the cancelled failure, whatever the exit code.
    // No effect once the job has ended.
    void cancel();

    // Completes when the job has ended: returns on success, throws its ImportFailure otherwise.
    // May be awaited any number of times.
    QCoro::Task<void> done();

signals:
    // Emitted only when the progress changes to a different value.
    void progressChanged();
    void finished();

private:
    ImportJob();
    void handleLine(const QString& line);
    void onToolEnded(int exitCode, bool crashed);

    std::unique_ptr<detail::ToolProcess> tool_;
    ImportProgress progress_;
    QElapsedTimer stopwatch_;
    std::chrono::milliseconds frozenElapsed_{0};
    bool cancelled_ = false;
    bool ended_ = false;
    std::optional<ImportFailure> failure_;
    std::optional<QString> lastError_;
    std::optional<QString> lastOtherLine_;
};

}  // namespace qv
