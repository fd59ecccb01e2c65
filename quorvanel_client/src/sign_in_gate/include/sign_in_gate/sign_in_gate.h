#pragma once

#include <company_server/company_server_settings.h>
#include <company_server/transport_limits.h>

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;

namespace qv {

class SessionController;
class SessionScope;
class SignInForm;

// The app's home page: sets up the device identity, the account store, the company-server client
// and the session controller, then shows the sign-in form while no session is held and, while one
// is held, a child made by `makeChild` filling the gate inside a SessionScope. The child is made
// each time a session begins and destroyed when it ends, so everything it holds is disposed at
// sign-out.
//
// Before the controller exists the gate shows a progress indicator ("sign-in-progress"); when set-up
// fails, one centred line ("sign-in-error"): a fixed sentence, ": " and the failure's text. UI thread.
class SignInGate : public QWidget {
    Q_OBJECT
public:
    using ChildFactory = std::function<std::unique_ptr<QWidget>()>;

    // Where set-up finds its pieces; the defaults are the running app's.
    struct Setup {
        // The application-support folder (it holds "device-id" and account.json). Required.
        std::function<QString()> supportFolder;
        // The company server's settings; default CompanyServerSettings::load().
        std::function<CompanyServerSettings()> settings;
        TransportLimits limits;
    };

    SignInGate(ChildFactory makeChild, QString version, Setup setup, QWidget* parent = nullptr);
    ~SignInGate() override;

    const QString& version() const { return version_; }
    // The session controller once set-up has made it; null before and after a set-up failure.
    SessionController* controller() const { return controller_; }
    // The child while a session is held; null otherwise.
    QWidget* child() const;
    // The set-up failure's text shown, when there is one.
    const std::optional<QString>& error() const { return error_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> setUp();
    void rebuild();
    void showError(const QString& text);
    // Runs a controller operation nobody awaits; a failure it passes on becomes the gate's error.
    void run(QCoro::Task<> task);

    ChildFactory makeChild_;
    QString version_;
    Setup setup_;
    bool started_ = false;
    QStackedLayout* pages_;
    QWidget* progress_;
    QWidget* errorPage_;
    SignInForm* form_ = nullptr;
    QPointer<SessionScope> scope_;
    SessionController* controller_ = nullptr;
    std::optional<QString> error_;
};

}  // namespace qv
