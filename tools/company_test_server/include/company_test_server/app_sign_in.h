#pragma once

// The one way end-to-end tests sign the program in: a company test server in this process with a
// demo account, the app pointed at it through QUENMOOR_SERVER_URL and QUENMOOR_SERVER_KEY, and the
// sign-in form filled in and submitted as a user would.
//
//   qv::test::AppSignIn signIn;            // before the app starts: it reads the settings at sign-in
//   ... open the host's window ...
//   ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
//
// UI thread; the server answers on this thread's event loop, which signIn() runs while it waits.

#include <QString>
#include <chrono>
#include <memory>
#include <string>

#include "company_test_server/company_test_server.h"

class QWidget;

namespace qv::test {

// A demo account's sign-in data. The password is random for each server.
struct DemoAccount {
    std::string firm;
    std::string user;
    std::string password;
};

// Adds the demo account (company code "DEMO", user "demo", administrator "Demo Kullanıcı" of
// "Demo Tersanesi") with a random password to `server` and returns its sign-in data.
DemoAccount addDemoAccount(CompanyTestServer& server);

class AppSignIn {
public:
    // Starts an in-memory server with the demo account and sets the two environment variables,
    // remembering their earlier values.
    AppSignIn();
    // Puts the environment variables back.
    ~AppSignIn();

    AppSignIn(const AppSignIn&) = delete;
    AppSignIn& operator=(const AppSignIn&) = delete;

    CompanyTestServer& server() { return *server_; }
    const DemoAccount& account() const { return account_; }

    // Waits until `root` shows the sign-in form ("login-firm", "login-username", "login-password"),
    // types the company code and the user name into empty fields, types the password, presses Enter
    // in the password field and waits until the form has left. False (with failure()) when a step
    // does not happen within `limit` in all.
    bool signIn(QWidget& root, std::chrono::milliseconds limit = std::chrono::seconds(30));
    const std::string& failure() const { return failure_; }

private:
    std::unique_ptr<CompanyTestServer> server_;
    DemoAccount account_;
    QByteArray oldUrl_, oldKey_;
    bool hadUrl_ = false, hadKey_ = false;
    std::string failure_;
};

}  // namespace qv::test
