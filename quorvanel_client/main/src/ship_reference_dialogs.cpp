#include "main/ship_reference_dialogs.h"

#include <ship_reference_dialog/ship_reference_dialog.h>

#include <QPointer>
#include <QWidget>

#include "destroyed_awaiter.h"
#include "main/app_theme.h"

namespace qv {

namespace {

class WidgetShipReferenceDialogs : public ShipReferenceDialogs {
public:
    explicit WidgetShipReferenceDialogs(QWidget* parent) : parent_(parent) {}
    QCoro::Task<std::optional<ShipReference>> show(std::optional<BoundsMm> boundsMm, BowAxis bow,
                                                   std::optional<ShipReference> reference,
                                                   std::optional<BoundsMm> partBoxMm) override {
        if (!parent_) co_return std::nullopt;
        const ThemeColors& theme = quorVanelTheme().colors;
        ShipReferenceDialogColors colors;
        colors.muted = theme.onSurfaceVariant;
        colors.error = theme.error;
        QPointer<ShipReferenceDialog> dialog =
            new ShipReferenceDialog(boundsMm, bow, std::move(reference), partBoxMm, colors, parent_.data());
        // Window-modal with the event loop going on, so the viewer keeps drawing; the saved reference is
        // taken as the dialog finishes, and the wait ends when it is gone (also with its parent).
        auto saved = std::make_shared<std::optional<ShipReference>>();
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, saved](int code) {
            if (dialog && code == QDialog::Accepted) *saved = dialog->savedReference();
        });
        dialog->open();
        co_await detail::DestroyedAwaiter(dialog);
        std::optional<ShipReference> result = *saved;
        co_return result;
    }

private:
    QPointer<QWidget> parent_;
};

}  // namespace

std::shared_ptr<ShipReferenceDialogs> makeShipReferenceDialogs(QWidget* parent) {
    return std::make_shared<WidgetShipReferenceDialogs>(parent);
}

}  // namespace qv
