/*
 * Supplies the working implementations behind the ClashRunner and ClashTestDialogs interfaces. The
 * runner passes each call straight to the free functions that find the clash tool, run a model or
 * cross-model test, and load a saved cross report. The dialog provider opens the clash test dialog
 * over a parent widget, coloured from the app theme. Outside code gets these only through the two
 * make functions, each of which returns a new shared instance.
 */
#include "main/clash_services.h"

#include <clash_test_dialog/clash_test_dialog.h>

#include <QPointer>
#include <QWidget>

#include "main/app_theme.h"

namespace qv {

namespace {

class ProgramClashRunner : public ClashRunner {
public:
    std::optional<QString> findTool() override { return findClashTool(); }
    QCoro::Task<ClashReport> runModelTest(QString folder, QString modelId, std::optional<QString> savePath,
                                          ClashTestSpec spec, QString program, ClashRunCancel* cancel) override {
        // Arguments are moved through unchanged, and cancel is passed on as the same pointer; the
        // caller gets back the task of the free function.
        return runModelClashTest(std::move(folder), std::move(modelId), std::move(savePath), std::move(spec),
                                 std::move(program), cancel);
    }
    QCoro::Task<CrossClashReport> runCross(QString firstFolder, QString firstModelId,
                                           std::optional<QString> savePath, QString secondFolder,
                                           QString secondModelId, ClashTestSpec spec, QString program,
                                           ClashRunCancel* cancel) override {
        return runCrossClash(std::move(firstFolder), std::move(firstModelId), std::move(savePath),
                             std::move(secondFolder), std::move(secondModelId), std::move(spec),
                             std::move(program), cancel);
    }
    QCoro::Task<std::optional<CrossClashReport>> loadSaved(QString reportPath,
                                                           QStringList manifestPaths) override {
        return loadSavedCrossClash(std::move(reportPath), std::move(manifestPaths));
    }
};

class WidgetClashTestDialogs : public ClashTestDialogs {
public:
    explicit WidgetClashTestDialogs(QWidget* parent) : parent_(parent) {}
    QCoro::Task<std::optional<ClashTestSpec>> show(std::shared_ptr<ModelPackage> first, ClashTestSpec start,
                                                   std::shared_ptr<ModelPackage> second) override {
        // The theme is read on every call, so the dialog uses the theme colours current when it
        // opens.
        const ThemeColors& theme = quorVanelTheme().colors;
        ClashTestDialogColors colors;
        colors.primary = theme.primary;
        colors.muted = theme.onSurfaceVariant;
        colors.error = theme.error;
        colors.outline = theme.outlineVariant;
        colors.text = theme.onSurface;
        // parent_.data() is null once the parent widget has been destroyed, so the dialog then
        // opens without a parent.
        return showClashTestDialog(parent_.data(), std::move(first), std::move(start), std::move(second),
                                   colors);
    }

private:
    // A QPointer, so a destroyed parent reads as null instead of a dangling address.
    QPointer<QWidget> parent_;
};

}  // namespace

std::shared_ptr<ClashRunner> makeClashRunner() {
    return std::make_shared<ProgramClashRunner>();
}

std::shared_ptr<ClashTestDialogs> makeClashTestDialogs(QWidget* parent) {
    return std::make_shared<WidgetClashTestDialogs>(parent);
}

}  // namespace qv
