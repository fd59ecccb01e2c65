// The session operations of the company-server client: sign-in, resume, sign-out and password change.
#include <nlohmann/json.hpp>

#include "company_server/company_server_client.h"
#include "reply_check.h"

namespace qv {

// Forwards the token's account, user and session to the three-argument overload.
nlohmann::ordered_json CompanyServerClient::sessionFields(const SessionToken& token) const {
    return sessionFields(token.account, token.user, token.session);
}

QCoro::Task<CompanyServerClient::LoginResult> CompanyServerClient::login(std::string firm,
                                                                         std::string username,
                                                                         std::string password) const {
    // Sign-in sends the credentials together with this device's id, its public key, its name and
    // platform, and the app version. ordered_json keeps them in this order in the body.
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields["firm"] = std::move(firm);
    fields["username"] = std::move(username);
    fields["password"] = std::move(password);
    fields["device_id"] = identity_.id();
    fields["device_key"] = keyPair_.publicKeyBase64();
    fields["device_name"] = identity_.deviceName();
    fields["platform"] = identity_.platform();
    fields["app_version"] = appVersion_;
    // Copied before the wait: the client may be gone when the reply arrives.
    const std::string deviceId = identity_.id();
    // Named, not temporary: g++ 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<nlohmann::ordered_json> posting = post("/v1/login", std::move(fields));
    const nlohmann::ordered_json reply = co_await std::move(posting);
    // A reply without a string "remember" is treated as unreadable and thrown as
    // ServerUnreachable.
    const auto remember = reply.find("remember");
    if (remember == reply.end() || !remember->is_string()) throw ServerUnreachable(detail::kUnreadable);
    const auto token = reply.find("token");
    // A missing token is passed on as null, which parse rejects as not ours. "_nonce" is the
    // request's nonce that the reply check put into the reply, so parse can compare it with the
    // nonce inside the token.
    LoginResult result{SessionToken::parse(token == reply.end() ? nlohmann::ordered_json() : *token, deviceId,
                                           reply.at("_nonce").get<std::string>()),
                       remember->get<std::string>()};
    co_return result;
}

// Resume sends the stored remember token in place of a password, and sends no device key.
QCoro::Task<SessionToken> CompanyServerClient::resume(std::string firm, std::string username,
                                                      std::string remember) const {
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields["firm"] = std::move(firm);
    fields["username"] = std::move(username);
    fields["remember"] = std::move(remember);
    fields["device_id"] = identity_.id();
    fields["app_version"] = appVersion_;
    const std::string deviceId = identity_.id();
    QCoro::Task<nlohmann::ordered_json> posting = post("/v1/resume", std::move(fields));
    const nlohmann::ordered_json reply = co_await std::move(posting);
    const auto token = reply.find("token");
    // The token must carry this device's id and this request's nonce, or parse throws.
    co_return SessionToken::parse(token == reply.end() ? nlohmann::ordered_json() : *token, deviceId,
                                  reply.at("_nonce").get<std::string>());
}

// The reply content is discarded: the logout succeeded when post did not throw.
QCoro::Task<> CompanyServerClient::logout(SessionToken token) const {
    QCoro::Task<nlohmann::ordered_json> posting = post("/v1/logout", sessionFields(token));
    co_await std::move(posting);
}

// Sends the session fields plus the old and new password. Success means post did not throw.
QCoro::Task<> CompanyServerClient::changePassword(SessionToken token, std::string oldPassword,
                                                  std::string newPassword) const {
    nlohmann::ordered_json fields = sessionFields(token);
    fields["old_password"] = std::move(oldPassword);
    fields["new_password"] = std::move(newPassword);
    QCoro::Task<nlohmann::ordered_json> posting = post("/v1/password", std::move(fields));
    co_await std::move(posting);
}

}  // namespace qv
