/*
 * Builds the sign-in page as a centred, scrollable column and keeps it in step with a
 * SessionController. The constructor creates each widget once. refresh() then reads the
 * controller's state, message and stored company code and user name, and decides what is shown and
 * where focus goes. retranslate() resets every user-visible text; it runs at construction and on
 * each language change. Sign-in and retry become controller tasks that are handed to the run
 * callback, which the form never awaits itself.
 */
#include "sign_in_form.h"

#include <company_server/session_controller.h>
#include <icons/font_icon.h>
#include <l10n/language_button.h>
#include <l10n/tr.h>

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// This is the column's largest width; the equal stretches on both sides keep it centred on wider
// windows.
constexpr int kColumnWidth = 420;

// The object names given here are the handles that the tests use to find each label.
QLabel* plainLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Texts from the server are shown as they are, never interpreted as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLineEdit* field(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setClearButtonEnabled(false);
    return edit;
}

}  // namespace

SignInForm::SignInForm(SessionController& controller, QString deviceLine,
                       std::function<void(QCoro::Task<>)> run, QWidget* parent)
    : QScrollArea(parent), controller_(controller), deviceLine_(std::move(deviceLine)), run_(std::move(run)) {
    setObjectName(QStringLiteral("sign-in-form"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);

    auto* page = new QWidget();
    auto* column = new QWidget(page);
    column->setMaximumWidth(kColumnWidth);
    // Below this width the scroll area scrolls rather than squeezing the fields.
    column->setMinimumWidth(280);
    auto* outer = new QVBoxLayout(page);
    // The stretches above and below centre the column vertically.
    outer->addStretch(1);
    auto* centred = new QHBoxLayout();
    centred->addStretch(1);
    // With stretch factors of 1, 100 and 1, the column takes nearly all the free width up to its
    // 420-pixel maximum, and the rest is split evenly on both sides.
    centred->addWidget(column, 100);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);

    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(12);

    auto* headingRow = new QHBoxLayout();
    heading_ = plainLabel(column, "login-heading");
    QFont big = heading_->font();
    big.setPointSizeF(big.pointSizeF() * 1.9);
    big.setWeight(QFont::DemiBold);
    heading_->setFont(big);
    heading_->setText(QStringLiteral("Quenmoor"));
    headingRow->addWidget(heading_, 1);
    headingRow->addWidget(new LanguageButton(column), 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(headingRow);

    intro_ = plainLabel(column, "login-intro");
    layout->addWidget(intro_);

    busy_ = new QWidget(column);
    busy_->setObjectName(QStringLiteral("login-busy"));
    auto* busyLayout = new QVBoxLayout(busy_);
    auto* spinner = new QProgressBar(busy_);
    // A range of 0 to 0 turns the progress bar into an indeterminate busy indicator.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumHeight(6);
    busyText_ = plainLabel(busy_, "login-busy-text");
    busyLayout->addWidget(spinner);
    busyLayout->addWidget(busyText_);
    layout->addWidget(busy_);

    fields_ = new QWidget(column);
    auto* fieldLayout = new QVBoxLayout(fields_);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->setSpacing(10);
    firm_ = field(fields_, "login-firm");
    firm_->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    user_ = field(fields_, "login-username");
    user_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    password_ = field(fields_, "login-password");
    password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                   Qt::ImhNoAutoUppercase);
    // The value is a Unicode code point; 8226 is U+2022, the bullet character used to mask the
    // password.
    password_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    const QColor iconColour = palette().color(QPalette::PlaceholderText);
    firm_->addAction(fontIcon(QStringLiteral("business"), iconColour, 20), QLineEdit::LeadingPosition);
    user_->addAction(fontIcon(QStringLiteral("person"), iconColour, 20), QLineEdit::LeadingPosition);
    password_->addAction(fontIcon(QStringLiteral("lock"), iconColour, 20), QLineEdit::LeadingPosition);
    // The toggle starts with no icon; setPasswordShown(false) below gives it one.
    togglePassword_ = password_->addAction(QIcon(), QLineEdit::TrailingPosition);
    togglePassword_->setObjectName(QStringLiteral("login-password-toggle"));
    connect(togglePassword_, &QAction::triggered, this, [this] { setPasswordShown(!showPassword_); });
    // Enter moves from company code to user name to password, and Enter in the password field
    // submits.
    connect(firm_, &QLineEdit::returnPressed, this, [this] { user_->setFocus(); });
    connect(user_, &QLineEdit::returnPressed, this, [this] { password_->setFocus(); });
    connect(password_, &QLineEdit::returnPressed, this, &SignInForm::submit);
    fieldLayout->addWidget(firm_);
    fieldLayout->addWidget(user_);
    fieldLayout->addWidget(password_);

    message_ = plainLabel(fields_, "login-message");
    fieldLayout->addWidget(message_);
    submit_ = new QPushButton(fields_);
    submit_->setObjectName(QStringLiteral("login-submit"));
    submit_->setDefault(true);
    submit_->setProperty("buttonStyle", QStringLiteral("filled"));
    connect(submit_, &QPushButton::clicked, this, &SignInForm::submit);
    fieldLayout->addWidget(submit_);
    retry_ = new QPushButton(fields_);
    retry_->setObjectName(QStringLiteral("login-retry"));
    // A text button at the start of the line, not a second full-width action beside "Giriş yap".
    retry_->setProperty("buttonStyle", QStringLiteral("text"));
    // Retry runs the controller's start(), the same operation setUp uses first, not login, so no
    // password is needed.
    connect(retry_, &QPushButton::clicked, this, [this] { run_(controller_.start()); });
    fieldLayout->addWidget(retry_, 0, Qt::AlignLeft);
    layout->addWidget(fields_);

    notice_ = plainLabel(column, "login-notice");
    layout->addWidget(notice_);
    device_ = plainLabel(column, "login-device");
    layout->addWidget(device_);

    setWidget(page);
    // setPasswordShown runs before retranslate and refresh, so the icon and tooltip exist before
    // the first visibility pass.
    setPasswordShown(false);
    retranslate();
    refresh();
}

void SignInForm::setPasswordShown(bool shown) {
    showPassword_ = shown;
    password_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    // The icon shows what a click will do: a visibility glyph while the password is hidden, and
    // visibility_off while it is shown.
    togglePassword_->setIcon(fontIcon(shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                      palette().color(QPalette::PlaceholderText), 20));
    togglePassword_->setToolTip(shown ? qv::tr("Şifreyi gizle") : qv::tr("Şifreyi göster"));
}

void SignInForm::retranslate() {
    intro_->setText(qv::tr("Firmanızın verdiği hesapla giriş yapın."));
    busyText_->setText(qv::tr("Giriş yapılıyor…"));
    firm_->setPlaceholderText(qv::tr("Firma kodu"));
    firm_->setAccessibleName(firm_->placeholderText());
    user_->setPlaceholderText(qv::tr("Kullanıcı adı"));
    user_->setAccessibleName(user_->placeholderText());
    password_->setPlaceholderText(qv::tr("Şifre"));
    password_->setAccessibleName(password_->placeholderText());
    togglePassword_->setToolTip(showPassword_ ? qv::tr("Şifreyi gizle") : qv::tr("Şifreyi göster"));
    submit_->setText(qv::tr("Giriş yap"));
    retry_->setText(qv::tr("Yeniden dene"));
    notice_->setText(
        qv::tr("Quenmoor internet bağlantısıyla çalışır. Hesabınız yoksa veya şifrenizi "
               "unuttuysanız firmanızın yöneticisine başvurun."));
    // The prefix and device line are translated as a whole; deviceLine_ is set once, by the
    // caller.
    device_->setText(qv::tr(QStringLiteral("Bu cihaz: ") + deviceLine_));
    // A message already set is translated again; refresh() also sets or clears it on its own.
    if (controller_.message()) message_->setText(qv::tr(QString::fromStdString(*controller_.message())));
}

void SignInForm::refresh() {
    const SessionState state = controller_.state();
    // While the controller is starting or signing in, the busy spinner replaces the whole field
    // block.
    const bool working = state == SessionState::starting || state == SessionState::signingIn;
    // This runs once per arming: the stored company code and user name are copied only into fields
    // that are still empty, so text the user typed survives. resetFilled() arms it again.
    if (!working && !filled_) {
        filled_ = true;
        if (firm_->text().isEmpty()) firm_->setText(QString::fromStdString(controller_.firm()));
        if (user_->text().isEmpty()) user_->setText(QString::fromStdString(controller_.username()));
    }
    busy_->setVisible(working);
    fields_->setVisible(!working);
    message_->setVisible(controller_.message().has_value());
    message_->setText(controller_.message() ? qv::tr(QString::fromStdString(*controller_.message()))
                                            : QString());
    // The message takes the form's BrightText colour on every refresh.
    QPalette errorColours = message_->palette();
    errorColours.setColor(QPalette::WindowText, palette().color(QPalette::BrightText));
    message_->setPalette(errorColours);
    // Retry appears only when a stored account exists and the server has not refused it. An
    // unreachable server shows it; wrong credentials do not.
    retry_->setVisible(controller_.hasRemember() && !controller_.refusal());
    // Focus moves once per arming and waits until the form is visible and idle. An empty company
    // code gets focus; otherwise the password does, for example on a start that prefilled TERSANE
    // and mert.
    if (!working && focusPending_ && isVisible()) {
        focusPending_ = false;
        (firm_->text().isEmpty() ? firm_ : password_)->setFocus();
    }
}

void SignInForm::submit() {
    // The password is copied before the field is cleared, so the field is empty from the moment
    // the request starts, whatever the result.
    const std::string password = password_->text().toStdString();
    password_->clear();
    run_(controller_.login(firm_->text().toStdString(), user_->text().toStdString(), password));
}

void SignInForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    // A palette change redraws the toggle icon in the new placeholder colour.
    if (event->type() == QEvent::PaletteChange) setPasswordShown(showPassword_);
    QScrollArea::changeEvent(event);
}

}  // namespace qv
