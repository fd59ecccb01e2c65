/*
 * A tool button that opens the account dialog for the session controller found above it in the
 * widget tree. The controller is looked up again on each click, show, parent change and language
 * change rather than kept. The button therefore follows whatever SessionScope it sits under at
 * that moment. When it is shown outside any scope, it hides itself.
 */
#include "sign_in_gate/account_button.h"

#include <company_server/session_controller.h>
#include <icons/font_icon.h>
#include <l10n/tr.h>

#include <QEvent>

#include "sign_in_gate/account_dialog.h"
#include "sign_in_gate/session_scope.h"

namespace qv {

AccountButton::AccountButton(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("account-open"));
    setAutoRaise(true);
    setFixedSize(32, 28);
    setIconSize(QSize(20, 20));
    // When there is no SessionScope above at click time, the click does nothing.
    connect(this, &QToolButton::clicked, this, [this] {
        if (SessionController* controller = SessionScope::maybeOf(this)) {
            // The dialog task is started and not awaited; it runs on by itself until the dialog
            // closes.
            QCoro::Task<> dialog = showAccountDialog(this, controller);
            (void)dialog;
        }
    });
    refresh();
}

void AccountButton::refresh() {
    const SessionController* controller = SessionScope::maybeOf(this);
    // With no controller or no token the user is empty, so the tooltip reads "Hesap ()".
    const std::string user = controller && controller->token() ? controller->token()->user : std::string();
    setToolTip(qv::tr(QStringLiteral("Hesap (%1)").arg(QString::fromStdString(user))));
    setIcon(fontIcon(QStringLiteral("account_circle"), palette().color(QPalette::ButtonText), 20));
}

void AccountButton::showEvent(QShowEvent* event) {
    QToolButton::showEvent(event);
    if (!SessionScope::maybeOf(this)) {
        hide();
        return;
    }
    refresh();
}

void AccountButton::changeEvent(QEvent* event) {
    // A parent change can move the button under or out of a SessionScope, so the tooltip's user is
    // read again.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange) refresh();
    QToolButton::changeEvent(event);
}

}  // namespace qv
