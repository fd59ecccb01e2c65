/*
 * Drives a running app's sign-in form against a local CompanyTestServer in UI tests. The
 * constructor starts the server, adds a demo account, and points QUENMOOR_SERVER_URL and
 * QUENMOOR_SERVER_KEY at the server. The destructor puts back or removes whatever values those
 * variables had, so the app has to read them while the AppSignIn is alive. signIn finds the form's
 * fields by object name, types the demo credentials with QTest and presses Return. It then polls
 * the event loop until the server holds a session and the form is gone, and leaves a reason in
 * failure_ if time runs out.
 */
#include "company_test_server/app_sign_in.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace qv::test {

namespace {

// Returns null for a field that exists but is hidden or disabled, so a form that is still being
// built or is busy counts as not there yet.
QLineEdit* visibleField(QWidget& root, const char* name) {
    auto* field = root.findChild<QLineEdit*>(QString::fromLatin1(name));
    return field && field->isVisible() && field->isEnabled() ? field : nullptr;
}

void typeInto(QLineEdit& field, const std::string& text) {
    field.setFocus();
    QTest::keyClicks(&field, QString::fromStdString(text));
}

}  // namespace

DemoAccount addDemoAccount(CompanyTestServer& server) {
    // The password is random on each call and is only returned here; the server keeps just its
    // hash.
    DemoAccount demo{"DEMO", "demo", randomPassword()};
    TestAccount account;
    account.firm = demo.firm;
    account.license = "demo-license";
    account.customer = "Demo Tersanesi";
    account.user = demo.user;
    account.role = "admin";
    account.name = "Demo Kullanıcı";
    server.addAccount(account, demo.password);
    return demo;
}

AppSignIn::AppSignIn() : server_(std::make_unique<CompanyTestServer>(CompanyTestServer::Options{})) {
    account_ = addDemoAccount(*server_);
    // Whether each variable existed is recorded apart from its value, because an empty variable
    // and an absent one are restored differently.
    hadUrl_ = qEnvironmentVariableIsSet("QUENMOOR_SERVER_URL");
    hadKey_ = qEnvironmentVariableIsSet("QUENMOOR_SERVER_KEY");
    oldUrl_ = qgetenv("QUENMOOR_SERVER_URL");
    oldKey_ = qgetenv("QUENMOOR_SERVER_KEY");
    qputenv("QUENMOOR_SERVER_URL", server_->baseAddress().toString().toUtf8());
    qputenv("QUENMOOR_SERVER_KEY", QByteArray::fromStdString(server_->publicKeyBase64()));
}

AppSignIn::~AppSignIn() {
    if (hadUrl_)
        qputenv("QUENMOOR_SERVER_URL", oldUrl_);
    else
        qunsetenv("QUENMOOR_SERVER_URL");
    if (hadKey_)
        qputenv("QUENMOOR_SERVER_KEY", oldKey_);
    else
        qunsetenv("QUENMOOR_SERVER_KEY");
}

// Both waits share one clock, so limit covers the whole call: a form that is slow to appear leaves
// less time for the session.
bool AppSignIn::signIn(QWidget& root, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    auto waitFor = [&](const std::function<bool()>& done) {
        // Events are processed in slices of at most 10 ms, so the app's widgets and the server's
        // socket handlers both make progress while this polls.
        while (!done() && clock.elapsed() < limit.count())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // done is checked once more after the deadline, so a condition met during the last slice
        // still counts.
        return done();
    };
    if (!waitFor([&] { return visibleField(root, "login-password") != nullptr; })) {
        failure_ = "the sign-in form did not appear";
        return false;
    }
    QLineEdit* firm = visibleField(root, "login-firm");
    QLineEdit* user = visibleField(root, "login-username");
    QLineEdit* password = visibleField(root, "login-password");
    if (!firm || !user) {
        failure_ = "the sign-in form has no company code or user name field";
        return false;
    }
    // A firm or user that is already filled in is left as it is; the password is always typed.
    if (firm->text().isEmpty()) typeInto(*firm, account_.firm);
    if (user->text().isEmpty()) typeInto(*user, account_.user);
    typeInto(*password, account_.password);
    QTest::keyClick(password, Qt::Key_Return);
    // The fields leave while signing in and come back after a refusal: only a session held by the
    // server with the form gone is success.
    if (!waitFor(
            [&] { return server_->sessionCount() > 0 && visibleField(root, "login-password") == nullptr; })) {
        failure_ = "no session was opened (the form is still or again shown)";
        return false;
    }
    return true;
}

}  // namespace qv::test
