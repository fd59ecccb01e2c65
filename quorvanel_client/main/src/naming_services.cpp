/*
 * Connects the part-naming flow to Qt widget dialogs. WidgetNamingDialogs answers each question by
 * opening a tree dialog or a part-name dialog window-modal over a parent widget. It suspends the
 * coroutine until that dialog is destroyed, then returns what the dialog held when it finished.
 * applyNaming runs the synchronous naming pass, then awaits the tree pass on the package's folder.
 */
#include "main/naming_services.h"

#include <model_package/model_package.h>
#include <part_naming/naming_dialogs.h>
#include <part_naming/part_naming.h>

#include <QPointer>
#include <QWidget>

#include "destroyed_awaiter.h"
#include "main/app_theme.h"

namespace qv {

namespace {

NamingDialogColors themeColors() {
    // Maps theme roles onto the dialog's colours; selected rows use secondaryContainer.
    const ThemeColors& theme = quorVanelTheme().colors;
    NamingDialogColors colors;
    colors.primary = theme.primary;
    colors.onPrimary = theme.onPrimary;
    colors.selectedRow = theme.secondaryContainer;
    colors.muted = theme.onSurfaceVariant;
    return colors;
}

// Shows a dialog window-modal (the event loop goes on, so the viewer keeps drawing) and waits until
// it is gone; `keep` takes its result while it still exists.
template <typename Dialog, typename Keep>
QCoro::Task<> showUntilClosed(QPointer<Dialog> dialog, Keep keep) {
    // Deleting on close means the dialog is destroyed after it finishes, which is what ends the
    // await below. finished fires before deletion, so keep still sees a live dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, keep] {
        if (dialog) keep(*dialog);
    });
    dialog->open();
    co_await detail::DestroyedAwaiter(dialog);
}

class WidgetNamingDialogs : public PartNamingDialogs {
public:
    explicit WidgetNamingDialogs(QWidget* parent) : parent_(parent) {}

    QCoro::Task<std::optional<QStringList>> chooseTree(QStringList current, UserStrings examples) override {
        // The result lives in shared state because the keep lambda is copied into the connection.
        // If keep never runs, the caller gets an empty optional.
        auto result = std::make_shared<std::optional<QStringList>>();
        // With the parent widget gone, no dialog opens and the answer is empty.
        if (!parent_) co_return std::nullopt;
        QPointer<TreeDialog> dialog =
            new TreeDialog(std::move(current), std::move(examples), themeColors(), parent_.data());
        QCoro::Task<> shown =
            showUntilClosed(dialog, [result](TreeDialog& closing) { *result = closing.chosenLevels(); });
        co_await std::move(shown);
        std::optional<QStringList> chosen = *result;
        co_return chosen;
    }

    QCoro::Task<std::optional<std::optional<QString>>> choosePartName(std::optional<QString> current,
                                                                      QString sample,
                                                                      UserStrings examples) override {
        // The outer optional is empty when nothing was kept; the inner one is whatever chosen()
        // returned.
        auto result = std::make_shared<std::optional<std::optional<QString>>>();
        if (!parent_) co_return std::nullopt;
        QPointer<PartNameDialog> dialog = new PartNameDialog(
            std::move(current), std::move(sample), std::move(examples), themeColors(), parent_.data());
        QCoro::Task<> shown =
            showUntilClosed(dialog, [result](PartNameDialog& closing) { *result = closing.chosen(); });
        co_await std::move(shown);
        std::optional<std::optional<QString>> chosen = *result;
        co_return chosen;
    }

private:
    QPointer<QWidget> parent_;
};

}  // namespace

QCoro::Task<> PlaceholderModelFolderFiles::applyNaming(std::shared_ptr<ModelPackage> package) {
    // A null package is a no-op.
    if (!package) co_return;
    const QString folder = package->folderPath();
    // The plain naming pass runs to completion before the tree pass starts.
    PartNaming::apply(*package, folder);
    QCoro::Task<> tree = PartNaming::applyTree(package, folder);
    co_await std::move(tree);
}

std::shared_ptr<PartNamingDialogs> makePartNamingDialogs(QWidget* parent) {
    // The parent is held weakly, so the dialogs stop opening once that widget is destroyed.
    return std::make_shared<WidgetNamingDialogs>(parent);
}

}  // namespace qv
