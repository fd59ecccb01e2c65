#include "main/ship_reference_dialogs.h"

#include <ship_reference_dialog/ship_reference_dialog.h>

#include <QPointer>
#include <QWidget>

#include "main/app_theme.h"

namespace qv {

namespace {

class WidgetShipReferenceDialogs : public ShipReferenceDialogs {
public:
    explicit WidgetShipReferenceDialogs(QWidget* parent) : parent_(parent) {}
    QCoro::Task<std::optional<ShipReference>> show(std::optional<BoundsMm> boundsMm, BowAxis bow,
                                                   std::optional<ShipReference> reference,
                                                   std::optional<BoundsMm> partBoxMm) override {
        const ThemeColors& theme = quorVanelTheme().colors;
        ShipReferenceDialogColors colors;
        colors.muted = theme.onSurfaceVariant;
        colors.error = theme.error;
        return showShipReferenceDialog(parent_.data(), boundsMm, bow, std::move(reference), partBoxMm,
                                       colors);
    }

private:
    QPointer<QWidget> parent_;
};

}  // namespace

std::shared_ptr<ShipReferenceDialogs> makeShipReferenceDialogs(QWidget* parent) {
    return std::make_shared<WidgetShipReferenceDialogs>(parent);
}

}  // namespace qv
