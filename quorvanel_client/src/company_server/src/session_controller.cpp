/*
 * Drives the sign-in state that the UI shows: the state, the current token, the prefilled firm and
 * user, and the form's message and refusal code, with every change announced through notify. start
 * opens a session from a stored remember token, login signs in and stores a new remember token,
 * signOut ends the session and forgets the token, and changePassword returns an error text or
 * nothing. Each coroutine copies what it needs before awaiting and returns as soon as its QPointer
 * shows the controller was destroyed during a wait. Server exceptions are caught into an Outcome
 * and handled after the try block.
 */
#include "company_server/session_controller.h"

#include <QPointer>
#include <QString>

namespace qv {

namespace {

const char* const kFormIncomplete = "Firma kodu, kullanıcı adı ve şifre gerekli.";

// Refusals after which the stored remember token can no longer open a session.
bool endsRemember(const std::string& code) {
    // Only these three codes clear the stored remember token, and only when the refusal is bound
    // to our request. Any other code keeps it for the next start.
    return code == "sign_in_again" || code == "not_signed_in" || code == "bad_login";
}

// The trim goes through QString, so " acme " becomes "acme".
std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

// How a server call ended, so that the reaction (which may itself await) runs outside the catch.
struct Outcome {
    std::optional<ServerRefusal> refusal;
    std::optional<ServerUnreachable> unreachable;
};

}  // namespace

SessionController::SessionController(CompanyServerClient client, AccountStore store, QObject* parent)
    : QObject(parent), client_(std::move(client)), store_(std::move(store)) {}

void SessionController::notify() {
    // Once disposed_ is set, state changes still happen but no signal is emitted.
    if (!disposed_) emit changed();
}

// Every path back to the form drops the token. The refusal code is passed along so the form can
// react to it.
void SessionController::toForm(std::optional<std::string> message, std::optional<std::string> refusal) {
    token_.reset();
    state_ = SessionState::needsLogin;
    message_ = std::move(message);
    refusal_ = std::move(refusal);
    notify();
}

void SessionController::accept(SessionToken token) {
    token_ = std::move(token);
    state_ = SessionState::active;
    message_.reset();
    refusal_.reset();
    notify();
}

QCoro::Task<> SessionController::start() {
    QPointer<SessionController> self(this);
    // These are local copies, so the work after the await does not read members of a controller
    // that may be gone.
    const AccountStore store = store_;
    const DeviceIdentity identity = client_.identity();
    // Named, not temporary: g++ 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<std::optional<StoredAccount>> reading = store.account(identity);
    const std::optional<StoredAccount> account = co_await std::move(reading);
    // If the controller was destroyed while the store was read, nothing more is touched.
    if (!self) co_return;
    firm_ = account ? account->firm : std::string();
    username_ = account ? account->username : std::string();
    hasRemember_ = account && account->remember;
    // With no stored account, or no remember token, the plain form is shown without a message.
    if (!account || !account->remember) {
        toForm(std::nullopt, std::nullopt);
        co_return;
    }

    // The signingIn state is published before the network call, so the UI can show progress.
    state_ = SessionState::signingIn;
    message_.reset();
    refusal_.reset();
    notify();

    Outcome outcome;
    std::optional<SessionToken> token;
    try {
        QCoro::Task<SessionToken> resuming = client_.resume(firm_, username_, *account->remember);
        token = co_await std::move(resuming);
    } catch (const ServerRefusal& refusal) {
        outcome.refusal = refusal;
    } catch (const ServerUnreachable& unreachable) {
        outcome.unreachable = unreachable;
    }
    if (!self) co_return;
    // A token is set only when resume returned normally.
    if (token) {
        accept(std::move(*token));
    } else if (outcome.refusal) {
        // A refusal with an empty nonce answers no request of ours; acting on it would let anyone who
        // recorded one sign this computer out.
        if (endsRemember(outcome.refusal->code()) && outcome.refusal->boundToRequest()) {
            // Only the remember token is dropped. The firm and user stay stored, so the form comes
            // back prefilled.
            QCoro::Task<> forgetting =
                store.setAccount(identity, account->firm, account->username, std::nullopt);
            co_await std::move(forgetting);
            if (!self) co_return;
            hasRemember_ = false;
        }
        toForm(outcome.refusal->message(), outcome.refusal->code());
    } else {
        // Only the two server exceptions are caught, so when there is neither a token nor a
        // refusal, unreachable is set.
        toForm(serverUnreachableSentence(outcome.unreachable->message()), std::nullopt);
    }
}

QCoro::Task<> SessionController::login(std::string firm, std::string username, std::string password) {
    QPointer<SessionController> self(this);
    // The trimmed values are kept even when the form is incomplete, so the form shows them again.
    // The password is not trimmed.
    firm_ = trimmed(firm);
    username_ = trimmed(username);
    if (firm_.empty() || username_.empty() || password.empty()) {
        toForm(kFormIncomplete, "bad_request");
        co_return;
    }
    state_ = SessionState::signingIn;
    message_.reset();
    refusal_.reset();
    notify();

    const AccountStore store = store_;
    const DeviceIdentity identity = client_.identity();
    Outcome outcome;
    std::optional<CompanyServerClient::LoginResult> result;
    try {
        QCoro::Task<CompanyServerClient::LoginResult> signing =
            client_.login(firm_, username_, std::move(password));
        result = co_await std::move(signing);
    } catch (const ServerRefusal& refusal) {
        outcome.refusal = refusal;
    } catch (const ServerUnreachable& unreachable) {
        outcome.unreachable = unreachable;
    }
    if (!self) co_return;
    if (outcome.refusal) {
        toForm(outcome.refusal->message(), outcome.refusal->code());
        co_return;
    }
    if (outcome.unreachable) {
        toForm(serverUnreachableSentence(outcome.unreachable->message()), std::nullopt);
        co_return;
    }
    // The new remember token is stored before the session is accepted, so a later start can resume
    // it.
    QCoro::Task<> storing =
        store.setAccount(identity, result->token.firm, result->token.user, result->remember);
    co_await std::move(storing);
    if (!self) co_return;
    // The firm and user are taken from the token, replacing what was typed.
    firm_ = result->token.firm;
    username_ = result->token.user;
    hasRemember_ = true;
    accept(std::move(result->token));
}

QCoro::Task<> SessionController::signOut() {
    QPointer<SessionController> self(this);
    const AccountStore store = store_;
    const DeviceIdentity identity = client_.identity();
    // Without a token there is no server call, and only the local forgetting happens.
    if (token_) {
        // A refusal or an unreachable server does not stop the local sign-out.
        try {
            QCoro::Task<> leaving = client_.logout(*token_);
            co_await std::move(leaving);
        } catch (const ServerRefusal&) {
        } catch (const ServerUnreachable&) {
        }
        if (!self) co_return;
    }
    // The remember token is cleared but the firm and user are kept for the next form.
    QCoro::Task<> forgetting = store.setAccount(identity, firm_, username_, std::nullopt);
    co_await std::move(forgetting);
    if (!self) co_return;
    hasRemember_ = false;
    toForm(std::nullopt, std::nullopt);
}

QCoro::Task<std::optional<std::string>> SessionController::changePassword(std::string oldPassword,
                                                                          std::string newPassword) {
    // When no session exists, the fixed "Oturum yok." text is returned and no request is sent.
    if (!token_) co_return std::string("Oturum yok.");
    try {
        QCoro::Task<> changing =
            client_.changePassword(*token_, std::move(oldPassword), std::move(newPassword));
        co_await std::move(changing);
    } catch (const ServerRefusal& refusal) {
        co_return refusal.message();
    } catch (const ServerUnreachable& unreachable) {
        co_return serverUnreachableSentence(unreachable.message());
    }
    // nullopt means the server accepted the change.
    co_return std::nullopt;
}

}  // namespace qv
