/*
 * Stands in front of a child widget until a session exists. It starts on a progress page in a
 * stacked layout. On first show it runs setUp, which reads the device identity and key from the
 * support folder, builds the client and the SessionController, adds the form page and connects the
 * controller's changed signal to rebuild. rebuild switches between the form and a SessionScope
 * that holds a child from the factory: the child is made when a token appears and discarded when
 * the token goes. An exception escaping any task run through run() shows the error page, and from
 * then on rebuild does nothing.
 */
#include "sign_in_gate/sign_in_gate.h"

#include <company_server/account_store.h>
#include <company_server/device_identity.h>
#include <company_server/server_errors.h>
#include <company_server/session_controller.h>
#include <l10n/tr.h>

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "sign_in_form.h"
#include "sign_in_gate/session_scope.h"

namespace qv {

namespace {

// The set-up failure's sentence; the failure's own text follows it.
const char* const kSetUpFailed = "Giriş başlatılamadı";

// The stretches centre vertically and AlignHCenter centres horizontally, so the content keeps its
// own size.
QWidget* centred(QWidget* content) {
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(content, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

// The two server-side error types carry their own message; any other exception falls back to
// what().
QString failureText(const std::exception& error) {
    if (const auto* e = dynamic_cast<const AccountFileError*>(&error))
        return QString::fromStdString(e->message());
    if (const auto* e = dynamic_cast<const ServerUnreachable*>(&error))
        return QString::fromStdString(e->message());
    return QString::fromUtf8(error.what());
}

}  // namespace

SignInGate::SignInGate(ChildFactory makeChild, QString version, Setup setup, QWidget* parent)
    : QWidget(parent),
      makeChild_(std::move(makeChild)),
      version_(std::move(version)),
      setup_(std::move(setup)) {
    setObjectName(QStringLiteral("sign-in-gate"));
    // Without an injected loader, settings come from CompanyServerSettings::load().
    if (!setup_.settings) setup_.settings = [] { return CompanyServerSettings::load(); };
    pages_ = new QStackedLayout(this);

    auto* spinner = new QProgressBar();
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    progress_ = centred(spinner);
    progress_->setObjectName(QStringLiteral("sign-in-progress"));
    pages_->addWidget(progress_);

    auto* errorLine = new QLabel();
    errorLine->setObjectName(QStringLiteral("sign-in-error"));
    errorLine->setTextFormat(Qt::PlainText);
    errorLine->setWordWrap(true);
    errorLine->setAlignment(Qt::AlignCenter);
    errorPage_ = centred(errorLine);
    pages_->addWidget(errorPage_);
    // The progress page stays current until setUp adds the form and calls rebuild.
    pages_->setCurrentWidget(progress_);
}

SignInGate::~SignInGate() {
    // The controller is disposed first. As a QObject child of the gate, it is destroyed only after
    // this body, so the scope deleted below goes before it.
    if (controller_) controller_->dispose();
    // The child goes before the controller it may still look up.
    delete scope_;
}

QWidget* SignInGate::child() const {
    if (!scope_) return nullptr;
    // The child is the scope's first direct widget child; the result is null before sign-in and
    // after sign-out.
    const auto children = scope_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : children.front();
}

void SignInGate::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // showEvent fires on every show, but started_ lets setUp run only once.
    if (started_) return;
    started_ = true;
    run(setUp());
}

void SignInGate::run(QCoro::Task<> task) {
    // The QPointer lets an error that arrives after the gate is destroyed be dropped instead of
    // reaching a dead widget.
    QPointer<SignInGate> self(this);
    // A captureless lambda coroutine keeps its arguments in the coroutine frame; captures would
    // live in the lambda object, which is gone once the call returns.
    auto guarded = [](QPointer<SignInGate> gate, QCoro::Task<> work) -> QCoro::Task<> {
        try {
            co_await std::move(work);
        } catch (const std::exception& error) {
            if (gate) gate->showError(failureText(error));
        }
    };
    // The wrapper owns the task; it finishes on its own.
    guarded(self, std::move(task));
}

QCoro::Task<> SignInGate::setUp() {
    QPointer<SignInGate> self(this);
    const QString folder = setup_.supportFolder();
    const std::filesystem::path base = QDir(folder).filesystemAbsolutePath();
    // The account file and device-id both live under the absolute support folder.
    AccountStore store(base / "account.json");
    QCoro::Task<DeviceIdentity> reading = DeviceIdentity::read(base / "device-id");
    const DeviceIdentity identity = co_await std::move(reading);
    // The gate may be destroyed while suspended, so self is checked after each await before any
    // member is touched.
    if (!self) co_return;
    QCoro::Task<DeviceKeyPair> keying = store.deviceKey(identity);
    const DeviceKeyPair keyPair = co_await std::move(keying);
    if (!self) co_return;
    CompanyServerClient client(identity, keyPair, setup_.settings(), version_.toStdString(), setup_.limits);
    controller_ = new SessionController(std::move(client), std::move(store), this);
    // The line reads, for example, "<device name> · " followed by the first 12 characters of the
    // device id.
    const QString deviceLine = QString::fromStdString(identity.deviceName()) + QStringLiteral(" · ") +
                               QString::fromStdString(identity.id()).left(12);
    // The form's tasks go through run as well, so their failures also reach the error page.
    form_ = new SignInForm(*controller_, deviceLine, [this](QCoro::Task<> task) { run(std::move(task)); });
    pages_->addWidget(form_);
    connect(controller_, &SessionController::changed, this, &SignInGate::rebuild);
    // rebuild runs before start, so the form (or its busy state) is on screen while the first
    // start runs.
    rebuild();
    co_await controller_->start();
}

void SignInGate::showError(const QString& text) {
    // Once error_ is set, rebuild returns early, so a later controller change cannot cover the
    // error page.
    error_ = qv::tr(QString::fromUtf8(kSetUpFailed) + QStringLiteral(": ") + text);
    if (auto* line = errorPage_->findChild<QLabel*>(QStringLiteral("sign-in-error"))) line->setText(*error_);
    delete scope_;
    pages_->setCurrentWidget(errorPage_);
}

void SignInGate::rebuild() {
    if (error_ || !controller_) return;
    if (controller_->token()) {
        if (!scope_) {
            // An empty factory gives a null child, and the scope is then added empty.
            std::unique_ptr<QWidget> child = makeChild_ ? makeChild_() : nullptr;
            scope_ = new SessionScope(controller_, child.release());
            pages_->addWidget(scope_);
            // Arming the form here means that after a later sign-out it refills the stored company
            // code and user name and sets focus again.
            form_->resetFilled();
        }
        pages_->setCurrentWidget(scope_);
        return;
    }
    if (scope_) {
        // Out of the tree at once; deleted from the event loop, since this may run inside one of its
        // own handlers (the account dialog's sign-out).
        pages_->removeWidget(scope_);
        scope_->hide();
        scope_->deleteLater();
        // Clearing the pointer makes the next token build a fresh scope and a new child.
        scope_ = nullptr;
    }
    pages_->setCurrentWidget(form_);
    // refresh() runs after the switch, so the form's visibility check for focus can succeed.
    form_->refresh();
}

}  // namespace qv
