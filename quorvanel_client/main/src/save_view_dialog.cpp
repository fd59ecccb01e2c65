// The dialog that names a view before it is saved.
#include "main/save_view_dialog.h"

#include <l10n/tr.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "destroyed_awaiter.h"
#include "main/app_theme.h"

namespace qv {

// Builds a title, a name field filled with the proposal, a hint, and cancel and save buttons; save
// is the default button and cancel is kept from becoming one.
SaveViewDialog::SaveViewDialog(const QString& proposal, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("save-view-dialog"));
    setWindowTitle(qv::tr("Görünümü kaydet"));
    const ThemeColors& colors = quorVanelTheme().colors;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);
    auto* title = new QLabel(qv::tr("Görünümü kaydet"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto* label = new QLabel(qv::tr("Ad"));
    layout->addWidget(label);
    field_ = new QLineEdit(proposal);
    field_->setObjectName(QStringLiteral("view-name"));
    field_->setMinimumWidth(280);
    label->setBuddy(field_);
    layout->addWidget(field_);
    auto* hint = new QLabel(qv::tr("Kamera, kapalı katmanlar ve gizlenen parçalar kaydedilir."));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colors.onSurfaceVariant.name()));
    layout->addWidget(hint);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(qv::tr("Vazgeç"));
    cancel->setObjectName(QStringLiteral("view-name-cancel"));
    cancel->setAutoDefault(false);
    auto* save = new QPushButton(qv::tr("Kaydet"));
    save->setObjectName(QStringLiteral("view-name-save"));
    save->setDefault(true);
    save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                       "border-radius: 16px; padding: 6px 18px; }")
                            .arg(colors.primary.name(), colors.onPrimary.name()));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    // Enter in the field accepts just as the save button does, whatever text the field holds.
    connect(field_, &QLineEdit::returnPressed, this, &QDialog::accept);
    field_->selectAll();
}

QString SaveViewDialog::name() const {
    return field_->text();
}

// Selection and focus are set again on each show, so the proposal is ready to be typed over when
// the dialog opens.
void SaveViewDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    field_->selectAll();
    field_->setFocus(Qt::OtherFocusReason);
}

// Opens the dialog window-modal and waits until it is deleted. The name is kept in a shared slot
// that outlives the dialog, so cancel, Escape or a close leave the slot empty and give nullopt. A
// null parent gives nullopt without showing anything.
QCoro::Task<std::optional<QString>> askViewName(QPointer<QWidget> parent, QString proposal) {
    if (!parent) co_return std::nullopt;
    auto result = std::make_shared<std::optional<QString>>();
    QPointer<SaveViewDialog> dialog = new SaveViewDialog(proposal, parent.data());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, result](int code) {
        // finished fires before the delete-on-close deletion, so the dialog can still be read
        // here.
        if (dialog && code == QDialog::Accepted) *result = dialog->name();
    });
    dialog->open();
    co_await detail::DestroyedAwaiter(dialog);
    std::optional<QString> chosen = *result;
    co_return chosen;
}

}  // namespace qv
