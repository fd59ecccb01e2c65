/*
 * Shows the signed-in account and lets the user sign out or change the password. refresh re-reads
 * the controller's token and the dialog's own state (changing_, busy_, error_, info_) and sets
 * every text and visibility from them, so each state change ends with a refresh. The password
 * change runs as a coroutine: startChange reveals the fields, then change() calls the controller
 * and turns a returned message into the error line, or an empty result into the info line. While
 * shown, the dialog filters the whole application's input to behave as a popup. showAccountDialog
 * creates, centres and opens it, and completes when it finishes.
 */
#include "sign_in_gate/account_dialog.h"

#include <company_server/session_controller.h>
#include <l10n/language_button.h>
#include <l10n/tr.h>

#include <QCoroSignal>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kContentWidth = 380;

QLabel* plainLabel(QWidget* parent, const char* name = "") {
    auto* label = new QLabel(parent);
    // With the default empty name, no object name is set.
    if (*name) label->setObjectName(QString::fromLatin1(name));
    // Names and firms come from the server: plain text, never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Sets only the text colour role and keeps the rest of the label's palette.
void colour(QLabel* label, const QColor& c) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
}

}  // namespace

AccountDialog::AccountDialog(SessionController& controller, QWidget* parent)
    : QDialog(parent), controller_(&controller) {
    setObjectName(QStringLiteral("account-dialog"));
    // An ordinary dialog window, so assistive technology lists it among the program's windows (a
    // popup window is left out there). It behaves as a popup through outsideInput: a press on another
    // window of the program closes it, and no other window takes input while it is open.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setModal(false);
    // Draws a one-pixel frame around the dialog itself; the object-name selector keeps it off
    // child widgets.
    setStyleSheet(QStringLiteral("QDialog#account-dialog { border: 1px solid palette(mid); }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(8);
    title_ = plainLabel(this, "account-title");
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    layout->addWidget(title_);

    name_ = plainLabel(this, "account-name");
    QFont nameFont = name_->font();
    nameFont.setWeight(QFont::DemiBold);
    name_->setFont(nameFont);
    role_ = plainLabel(this, "account-role");
    QFont small = role_->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    role_->setFont(small);
    firm_ = plainLabel(this, "account-firm");
    layout->addWidget(name_);
    layout->addWidget(role_);
    layout->addWidget(firm_);

    auto* languageRow = new QHBoxLayout();
    languageLabel_ = plainLabel(this);
    languageRow->addWidget(languageLabel_, 1);
    languageRow->addWidget(new LanguageButton(this));
    layout->addLayout(languageRow);

    infoLine_ = plainLabel(this, "account-info");
    layout->addWidget(infoLine_);

    passwordBox_ = new QWidget(this);
    auto* passwordLayout = new QVBoxLayout(passwordBox_);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    oldPassword_ = new QLineEdit(passwordBox_);
    oldPassword_->setObjectName(QStringLiteral("account-old-password"));
    oldPassword_->setEchoMode(QLineEdit::Password);
    newPassword_ = new QLineEdit(passwordBox_);
    newPassword_->setObjectName(QStringLiteral("account-new-password"));
    newPassword_->setEchoMode(QLineEdit::Password);
    // The hidden-text, sensitive-data and no-prediction hints ask input methods not to show,
    // suggest or remember the passwords.
    for (QLineEdit* field : {oldPassword_, newPassword_}) {
        field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    }
    // Return in the current-password field moves on to the new one. Return in the new-password
    // field starts the change unless one is already running.
    connect(oldPassword_, &QLineEdit::returnPressed, this, [this] { newPassword_->setFocus(); });
    connect(newPassword_, &QLineEdit::returnPressed, this, [this] {
        if (!busy_) change();
    });
    newPasswordNote_ = plainLabel(passwordBox_);
    newPasswordNote_->setFont(small);
    errorLine_ = plainLabel(passwordBox_, "account-error");
    passwordLayout->addWidget(oldPassword_);
    passwordLayout->addWidget(newPassword_);
    passwordLayout->addWidget(newPasswordNote_);
    passwordLayout->addWidget(errorLine_);
    layout->addWidget(passwordBox_);

    auto* buttons = new QHBoxLayout();
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("account-save-password"));
    signOut_ = new QPushButton(this);
    signOut_->setObjectName(QStringLiteral("account-signout"));
    signOut_->setFlat(true);
    startChange_ = new QPushButton(this);
    startChange_->setObjectName(QStringLiteral("account-change-password"));
    startChange_->setFlat(true);
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("account-close"));
    close_->setFlat(true);
    // With auto-default off, pressing Return in a password field does not also click one of these
    // buttons.
    for (QPushButton* b : {save_, signOut_, startChange_, close_}) b->setAutoDefault(false);
    buttons->addWidget(save_);
    buttons->addWidget(signOut_);
    buttons->addWidget(startChange_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    layout->addLayout(buttons);

    connect(save_, &QPushButton::clicked, this, [this] { change(); });
    connect(signOut_, &QPushButton::clicked, this, [this] {
        // The controller is copied before reject, which closes the dialog and, with
        // delete-on-close set, schedules its deletion.
        QPointer<SessionController> controller = controller_;
        reject();
        if (controller) {
            // The controller outlives the dialog; the gate shows the form when it has signed out.
            QCoro::Task<> leaving = controller->signOut();
            (void)leaving;
        }
    });
    connect(startChange_, &QPushButton::clicked, this, [this] {
        // Enters change mode: the password fields and save button show, sign-out and start-change
        // hide, and any earlier success message is cleared.
        changing_ = true;
        info_.reset();
        refresh();
        oldPassword_->setFocus();
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);

    // 380 plus margins of 20 and 20 gives a fixed width of 420.
    setFixedWidth(kContentWidth + layout->contentsMargins().left() + layout->contentsMargins().right());
    refresh();
}

AccountDialog::~AccountDialog() {
    // Emptied here as well as in done, so the passwords are cleared whether the dialog is closed
    // through done or destroyed directly.
    oldPassword_->clear();
    newPassword_->clear();
}

void AccountDialog::done(int result) {
    oldPassword_->clear();
    newPassword_->clear();
    QDialog::done(result);
}

void AccountDialog::refresh() {
    title_->setText(qv::tr("Hesap"));
    setWindowTitle(title_->text());
    // A vanished controller reads as no token, which hides the name, role and firm lines.
    const std::optional<SessionToken> token = controller_ ? controller_->token() : std::nullopt;
    for (QLabel* line : {name_, role_, firm_}) line->setVisible(token.has_value());
    if (token) {
        // An empty display name falls back to the user name.
        name_->setText(QString::fromStdString(token->name.empty() ? token->user : token->name));
        role_->setText(QString::fromStdString(token->user) + QStringLiteral(" · ") +
                       (token->isAdmin() ? qv::tr("Yönetici") : qv::tr("Kullanıcı")));
        firm_->setText(QString::fromStdString(token->customer) + QStringLiteral(" (") +
                       QString::fromStdString(token->firm) + QStringLiteral(")"));
    }
    colour(role_, palette().color(QPalette::PlaceholderText));
    languageLabel_->setText(qv::tr("Dil"));
    infoLine_->setVisible(info_.has_value());
    // info_ and error_ keep the untranslated text and are translated here, so after a language
    // change they show in the new language.
    infoLine_->setText(info_ ? qv::tr(*info_) : QString());
    colour(infoLine_, palette().color(QPalette::Link));

    passwordBox_->setVisible(changing_);
    oldPassword_->setPlaceholderText(qv::tr("Şimdiki şifre"));
    newPassword_->setPlaceholderText(qv::tr("Yeni şifre"));
    newPasswordNote_->setText(qv::tr("En az 8 karakter"));
    errorLine_->setVisible(error_.has_value());
    errorLine_->setText(error_ ? qv::tr(*error_) : QString());
    colour(errorLine_, palette().color(QPalette::BrightText));

    save_->setText(qv::tr("Şifreyi değiştir"));
    save_->setVisible(changing_);
    save_->setEnabled(!busy_);
    signOut_->setText(qv::tr("Çıkış yap"));
    signOut_->setVisible(!changing_);
    startChange_->setText(qv::tr("Şifre değiştir"));
    startChange_->setVisible(!changing_);
    close_->setText(qv::tr("Kapat"));
    // Rows appear and disappear with the mode, so the size is refitted every time.
    adjustSize();
}

QCoro::Task<> AccountDialog::change() {
    // A second call while one is running, or a call with the controller gone, does nothing.
    if (busy_ || !controller_) co_return;
    // Tracks whether the dialog survives the await, since it may be closed and deleted while the
    // server answers.
    QPointer<AccountDialog> self(this);
    busy_ = true;
    error_.reset();
    refresh();
    QCoro::Task<std::optional<std::string>> changing =
        controller_->changePassword(oldPassword_->text().toStdString(), newPassword_->text().toStdString());
    const std::optional<std::string> result = co_await std::move(changing);
    // If the dialog was destroyed or hidden in the meantime, the answer is dropped.
    if (!self || !isVisible()) co_return;
    busy_ = false;
    // An empty result means success; a string is the failure message for the error line. On
    // success the dialog leaves change mode, clears both fields and shows the info line.
    error_ = result ? std::optional<QString>(QString::fromStdString(*result)) : std::nullopt;
    if (!result) {
        changing_ = false;
        info_ = QStringLiteral("Şifreniz değişti. Diğer cihazlarınızda yeniden giriş yapmanız gerekir.");
        oldPassword_->clear();
        newPassword_->clear();
    }
    refresh();
}

bool AccountDialog::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: {
            // The filter sits on the application, so it sees events for every object; non-widgets,
            // and any event while the dialog is hidden, go to the default handling.
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget || !isVisible()) break;
            // The dialog's own widgets, and menus and other popups opened from it, work as usual.
            for (QWidget* up = widget; up; up = up->parentWidget())
                if (up == this) return QDialog::eventFilter(watched, event);
            if (widget->window()->windowType() == Qt::Popup || widget->window()->windowType() == Qt::ToolTip)
                return QDialog::eventFilter(watched, event);
            // Another window of the program: a press there closes the dialog, like a click beside a
            // popup; nothing reaches that window meanwhile.
            if (event->type() == QEvent::MouseButtonPress) reject();
            return true;
        }
        default:
            break;
    }
    // Event types not listed above pass through unchanged.
    return QDialog::eventFilter(watched, event);
}

void AccountDialog::showEvent(QShowEvent* event) {
    // The filter goes in before the window is shown and comes out in hideEvent, so it acts only
    // while the dialog is on screen.
    qApp->installEventFilter(this);
    QDialog::showEvent(event);
    // Activated so key presses go to the dialog rather than to the window beneath it.
    activateWindow();
}

void AccountDialog::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

void AccountDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    QDialog::changeEvent(event);
}

QCoro::Task<> showAccountDialog(QWidget* context, SessionController* controller) {
    // Without a controller no dialog is made, and the task completes at once.
    if (!controller) co_return;
    QWidget* window = context ? context->window() : nullptr;
    // Parented to the context's window so it stays over that window. The guarded pointer turns
    // null once the dialog deletes itself.
    QPointer<AccountDialog> dialog = new AccountDialog(*controller, window);
    // Deleted when closed, unlike an AccountDialog constructed directly.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (window) {
        dialog->adjustSize();
        const QPoint centre = window->mapToGlobal(window->rect().center());
        // Centres on the window: a centre of (800, 500) and a 420 by 300 dialog put its top-left
        // corner at (590, 350).
        dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    // open shows the dialog window-modal and returns at once.
    dialog->open();
    // The check covers a dialog already gone or closed before the await; otherwise the task
    // resumes when finished is emitted.
    if (dialog && dialog->isVisible()) {
        auto closed = qCoro(dialog.data(), &QDialog::finished);
        co_await std::move(closed);
    }
}

}  // namespace qv
