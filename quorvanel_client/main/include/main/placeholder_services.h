#pragma once

// Stand-in for the open-model dialog, whose own work is not built yet: the least that keeps the viewer
// usable, a plain folder chooser.

#include <QPointer>
#include <QWidget>

#include "main/open_model_dialog.h"
#include "main/viewer_services.h"

namespace qv {

// Not built yet: the open-model dialog with the library's models. Offers a package folder only.
class PlaceholderOpenModelDialog : public OpenModelDialog {
public:
    explicit PlaceholderOpenModelDialog(QWidget* parent) : parent_(parent) {}
    QCoro::Task<std::optional<OpenChoice>> show(OpenDialogRequest request) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace qv
