#pragma once

#include <clash_report/clash_report.h>
#include <model_import/clash_test_spec.h>
#include <model_import/clash_tool_runner.h>
#include <model_package/model_package.h>
#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace qv {

// The clash test dialog as the viewer reaches it; tests answer with scripted test settings.
class ClashTestDialogs {
public:
    virtual ~ClashTestDialogs() = default;
    // Asks for a test of `first`'s layers against `second`'s (the same package for a test inside one
    // model), starting from `start`; none when the user cancels.
    virtual QCoro::Task<std::optional<ClashTestSpec>> show(std::shared_ptr<ModelPackage> first,
                                                           ClashTestSpec start,
                                                           std::shared_ptr<ModelPackage> second) = 0;
};

// The clash program as the viewer runs it (see model_import/clash_tool_runner.h for what each call
// does and throws); tests script it.
class ClashRunner {
public:
    virtual ~ClashRunner() = default;
    virtual std::optional<QString> findTool() = 0;
    // The report must name the given model ids; see runModelClashTest and runCrossClash.
    virtual QCoro::Task<ClashReport> runModelTest(QString folder, QString modelId,
                                                  std::optional<QString> savePath, ClashTestSpec spec,
                                                  QString program, ClashRunCancel* cancel) = 0;
    virtual QCoro::Task<CrossClashReport> runCross(QString firstFolder, QString firstModelId,
                                                   std::optional<QString> savePath, QString secondFolder,
                                                   QString secondModelId, ClashTestSpec spec, QString program,
                                                   ClashRunCancel* cancel) = 0;
    virtual QCoro::Task<std::optional<CrossClashReport>> loadSaved(QString reportPath,
                                                                   QStringList manifestPaths) = 0;
};

// The real clash program found next to the program (or through QUORVANEL_KVCLASH).
std::shared_ptr<ClashRunner> makeClashRunner();
// The real dialog, shown over `parent`.
std::shared_ptr<ClashTestDialogs> makeClashTestDialogs(QWidget* parent);

}  // namespace qv
