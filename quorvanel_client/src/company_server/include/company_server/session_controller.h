#pragma once

#include <QCoroTask>
#include <QObject>
#include <optional>
#include <string>

#include "company_server/account_store.h"
#include "company_server/company_server_client.h"
#include "company_server/session_token.h"

namespace qv {

enum class SessionState {
    starting,    // made; start() has not decided yet
    signingIn,   // a resume or login request is in flight
    needsLogin,  // no session: the sign-in form is shown, with an optional message
    active,      // a session token is held
};

// The session with the company server: its state and token, sign-in, resume, sign-out and password
// change through the client, with the account store kept in step. Emits changed() after every
// change of what it shows, until dispose(). The token lives in memory only; the password is never
// kept.
//
// UI thread. The sign-in form offers no input while starting or signing in, so start() and login()
// never overlap; signOut() and changePassword() are reached only while a session is active. Each
// operation may outlive the controller: it stops quietly at its next step when the controller is
// gone. Failures other than ServerRefusal and ServerUnreachable (AccountFileError of the store) are
// passed on to the caller.
class SessionController : public QObject {
    Q_OBJECT
public:
    SessionController(CompanyServerClient client, AccountStore store, QObject* parent = nullptr);

    const CompanyServerClient& client() const { return client_; }
    const AccountStore& store() const { return store_; }

    SessionState state() const { return state_; }
    // The text the sign-in form shows in the error colour (Turkish; shown through tr).
    const std::optional<std::string>& message() const { return message_; }
    // The refusal code of the last failure; "bad_request" for an incomplete form; none after an
    // unreachable server.
    const std::optional<std::string>& refusal() const { return refusal_; }
    const std::string& firm() const { return firm_; }
    const std::string& username() const { return username_; }
    // A remember token is stored for firm and username.
    bool hasRemember() const { return hasRemember_; }
    // Present exactly while the state is active.
    const std::optional<SessionToken>& token() const { return token_; }
    bool disposed() const { return disposed_; }

    // Reads the stored account and resumes its session when a remember token is stored; ends in
    // needsLogin or active. A sign-in refusal ("sign_in_again", "not_signed_in", "bad_login") that
    // answers this resume removes the stored remember token; any other refusal, a refusal bound to
    // no request and an unreachable server keep it (the form then offers a retry).
    QCoro::Task<> start();
    // Signs in with the trimmed company code and user name and the password as typed; on success
    // stores the account as the server spells it with the new remember token.
    QCoro::Task<> login(std::string firm, std::string username, std::string password);
    // Ends the session on the server (failures ignored), removes the remember token and returns to
    // the form with company code and user name kept.
    QCoro::Task<> signOut();
    // None on success, otherwise the text to show (Turkish): "Oturum yok." without a session, the
    // server's refusal message, or the server-unreachable sentence.
    QCoro::Task<std::optional<std::string>> changePassword(std::string oldPassword, std::string newPassword);

    // No notifications afterwards.
    void dispose() { disposed_ = true; }

signals:
    void changed();

private:
    void notify();
    void toForm(std::optional<std::string> message, std::optional<std::string> refusal);
    void accept(SessionToken token);

    CompanyServerClient client_;
    AccountStore store_;
    SessionState state_ = SessionState::starting;
    std::optional<std::string> message_;
    std::optional<std::string> refusal_;
    std::string firm_;
    std::string username_;
    bool hasRemember_ = false;
    std::optional<SessionToken> token_;
    bool disposed_ = false;
};

}  // namespace qv
