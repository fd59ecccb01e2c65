#pragma once

#include <clash_report/clash_report.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "model_import/clash_test_spec.h"
#include "model_import/import_failure.h"

namespace qv {

// The clash program: the file named by QUORVANEL_KVCLASH when one exists there, else importer/kvclash
// in the program's folder when it exists, else none. `programFolder` defaults to the running program's
// folder. Checked anew on every call.
std::optional<QString> findClashTool(const QString& programFolder = QString());

// What the viewer shows when findClashTool finds nothing (Turkish; pass through qv::tr when shown).
inline constexpr const char* kClashToolNotFound = "Çakışma aracı bulunamadı (importer/kvclash).";

// Stops clash runs started with it: cancel() kills the clash program of each such run still going,
// and a run started after that ends at once. Destroying it cancels too, so a viewer that closes
// during a run ends it by dropping this object. A cancelled run ends with ImportFailure("Çakışma
// testi iptal edildi.", cancelled) and leaves nothing behind: no saved copy, no temporary folder, no
// running clash program. UI thread.
class ClashRunCancel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ClashRunCancel() override;

    void cancel();
    bool isCancelled() const { return cancelled_; }

signals:
    void cancelRequested();

private:
    bool cancelled_ = false;
};

// A test inside the package folder with the clash program at `program`. The program runs in a private
// temporary folder ("quorvanel-clash-" + a unique suffix in the system temporary folder, only for this
// user), removed in every outcome. The report must parse and name `modelId` (the package's model id);
// only then, when `savePath` is given, is its text kept there unchanged (replaced safely through a
// ".yeni" file; a failure to save is ignored). A report that does not parse or names another model
// never replaces the saved one: its text is kept at `savePath` + ".hatali" for a look at what the
// program wrote, and the run fails. Every failure is an ImportFailure with a ready message:
//   "Çakışma aracı başlatılamadı: " + the system's message (temporary folder or program start),
//   the program's trimmed standard error when it failed (without its progress lines; the last 64 KiB),
//   "Çakışma aracı beklenmedik biçimde durdu (kod N)." when it failed silently (N: its exit code, or
//   the signal that ended it; a program ended by a signal has always failed),
//   "Çakışma raporu okunamadı: " + the file's or the format's message (ClashReport::parse),
//   "Çakışma raporu başka bir modele ait." for a report of another model.
// The report is read, parsed and saved on worker threads. Await on the UI thread.
QCoro::Task<ClashReport> runModelClashTest(QString packageFolder, QString modelId,
                                           std::optional<QString> savePath, ClashTestSpec spec,
                                           QString program, ClashRunCancel* cancel = nullptr);

// A test of the first package's objects against the second's, as runModelClashTest, yielding the
// report between the two models; it must name `firstModelId` as its first model and `secondModelId`
// as its second.
QCoro::Task<CrossClashReport> runCrossClash(QString firstFolder, QString firstModelId,
                                            std::optional<QString> savePath, QString secondFolder,
                                            QString secondModelId, ClashTestSpec spec, QString program,
                                            ClashRunCancel* cancel = nullptr);

// The saved report between two models at `reportPath` while it is current: none when there is no file
// there, when any of the manifests was modified later than the report (the same time counts as
// current), when a file cannot be read or when the report does not parse. Read and parsed on a worker
// thread. Await on the UI thread.
QCoro::Task<std::optional<CrossClashReport>> loadSavedCrossClash(QString reportPath,
                                                                 QStringList manifestPaths);

}  // namespace qv
