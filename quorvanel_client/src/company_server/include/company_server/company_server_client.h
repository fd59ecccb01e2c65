#pragma once

#include <QCoroTask>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "company_server/company_server_settings.h"
#include "company_server/device_identity.h"
#include "company_server/device_key.h"
#include "company_server/server_errors.h"
#include "company_server/session_token.h"
#include "company_server/transport_limits.h"

namespace qv {

// The app's only way to talk to the company server: signed HTTPS POSTs of JSON objects to paths
// under "/v1/". Every request body gets a fresh "nonce" as its last member and is signed with the
// device key (header "X-KV-Signature", standard Base64 of the Ed25519 signature over the request
// label, the path, a line feed and the body). Every reply must carry the server's signature over the
// response label, the same path, a line feed and the reply body; the HTTP status is never looked at.
//
// All fields are fixed at construction; the client has no changing state, so several posts may run
// at once. UI thread (it creates Qt network objects). Nothing it sends or receives is logged.
class CompanyServerClient {
public:
    CompanyServerClient(DeviceIdentity identity, DeviceKeyPair keyPair, CompanyServerSettings settings,
                        std::string appVersion, TransportLimits limits = {});

    const DeviceIdentity& identity() const noexcept { return identity_; }
    const DeviceKeyPair& keyPair() const noexcept { return keyPair_; }
    const std::string& appVersion() const noexcept { return appVersion_; }
    const CompanyServerSettings& settings() const noexcept { return settings_; }
    const TransportLimits& limits() const noexcept { return limits_; }

    // Posts `fields` (an ordered JSON object) to `path` ("/v1/login" and so on) and returns the reply
    // object with "_nonce" set to the request's nonce; every other member is as the server sent it.
    //
    // Throws ServerRefusal when a trusted reply's "ok" is not exactly true (code and message from its
    // "error" and "message"), and ServerUnreachable for everything that goes wrong on the way:
    //   "sunucu yanıt vermedi"                  a step exceeded its time limit;
    //   "bağlantı kurulamadı (<reason>)"        connection refused, not resolved, TLS, reset, HTTP
    //                                           protocol error (the reason has no URLs in it);
    //   "yanıt firma sunucusundan gelmedi"      no signature header, or a body over 1 MiB;
    //   "sunucunun imzası geçersiz"             the signature does not verify;
    //   "yanıt okunamadı"                       signature or body not decodable, body not an object;
    //   "sunucunun yanıtı bu isteğe ait değil"  a refusal carrying another request's nonce or none;
    //   the settings' problem text              the installation has no usable server settings.
    // A caller's mistake (fields not an object, a path not under "/v1/", text that is not UTF-8)
    // throws std::invalid_argument or nlohmann's type_error before anything is sent.
    //
    // The coroutine keeps copies of what it needs, so the client may be destroyed while a post is in
    // flight. Each post uses its own connection, closed when the post ends.
    QCoro::Task<nlohmann::ordered_json> post(std::string path, nlohmann::ordered_json fields) const;

    // 32 lower-case hexadecimal characters from 16 random bytes; new for every call.
    static std::string newNonce();

    // The members every session-bound request starts with, in this order: "license" (the account
    // identifier the server issued in the session token), "user", "device_id" (this identity's id),
    // "session" (the session identifier).
    nlohmann::ordered_json sessionFields(const std::string& account, const std::string& user,
                                         const std::string& session) const;
    nlohmann::ordered_json sessionFields(const SessionToken& token) const;

    // The session operations. Each is one post and fails as post() does.
    struct LoginResult {
        SessionToken token;
        std::string remember;  // the token that resumes the session later without the password
    };
    // "/v1/login" with "firm", "username", "password", "device_id", "device_key" (Base64 of the
    // device's public key), "device_name", "platform", "app_version". The reply's "remember" must be
    // a text (else ServerUnreachable "yanıt okunamadı"); its "token" must belong to this device and
    // request (SessionToken::parse). The password goes only into the signed request body.
    QCoro::Task<LoginResult> login(std::string firm, std::string username, std::string password) const;
    // "/v1/resume" with "firm", "username", "remember", "device_id", "app_version"; the reply's token.
    QCoro::Task<SessionToken> resume(std::string firm, std::string username, std::string remember) const;
    // "/v1/logout" with the session fields only.
    QCoro::Task<> logout(SessionToken token) const;
    // "/v1/password" with the session fields, "old_password" and "new_password".
    QCoro::Task<> changePassword(SessionToken token, std::string oldPassword, std::string newPassword) const;

private:
    DeviceIdentity identity_;
    DeviceKeyPair keyPair_;
    CompanyServerSettings settings_;
    std::string appVersion_;
    TransportLimits limits_;
};

}  // namespace qv
