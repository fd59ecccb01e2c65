#pragma once

#include <QCoroTask>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "company_server/company_server_settings.h"
#include "company_server/device_identity.h"
#include "company_server/device_key.h"
#include "company_server/remote_model.h"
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

    // The company model store (signed posts with the session fields, and plain chunk uploads and
    // file downloads on the same base address, authorised by the upload id and the ticket, which are
    // never logged and never appear in error texts). Failures: the post failures above; a local file
    // that cannot be read or written throws FileSystemError unchanged.
    //
    // "/v1/models/list"; a "models" that is not an array gives no models, non-object elements are
    // skipped; "used" and "quota" are 0 unless numbers.
    QCoro::Task<ModelList> listModels(SessionToken token) const;
    // Digests `file` as a stream, begins the upload ("/v1/models/begin": "model_id", "name", "size",
    // "sha256", "objects"), PUTs the file in chunks of the reply's "chunk" size (4,194,304 when it
    // has none) over one connection manager, reporting (0, size) first and then each acknowledged
    // "have", and finishes it ("/v1/models/finish"). A chunk is sent again after a failure, an
    // answer that does not move past the highest acknowledged "have", or a time-out, waiting n
    // steps before retry n; the fifth such attempt in a row fails (ServerUnreachable "bağlantı
    // kurulamadı (…)" or "sunucu yanıt vermedi"; ServerRefusal "upload" "Yükleme reddedildi." when
    // the answers made no progress). An answer without a numeric "have" fails with ServerRefusal
    // (its "error", else "upload"; "Yükleme reddedildi."), as does a "have" that is not a whole
    // number from 0 to the size; an answer that is not UTF-8 JSON fails with ServerUnreachable
    // "yanıt okunamadı".
    QCoro::Task<> publishModel(SessionToken token, QString file, std::string modelId, std::string name,
                               std::int64_t objects, TransferProgress progress,
                               StoreTransferLimits transfer = {}) const;
    // "/v1/models/delete" with "model_id".
    QCoro::Task<> deleteModel(SessionToken token, std::string modelId) const;
    // Downloads `model` into `target` through "<target>.part" (opened without following links, kept
    // after a failure so the next download continues it): per pass a ticket ("/v1/models/ticket")
    // and a GET of "/v1/models/file/<ticket>", ranged when part of the file is held, appended on 206
    // and rewritten on 200, never written past the model's size. A pass that fails, times out, adds
    // no bytes or answers 206 from another offset is retried after n steps; the fifth in a row fails
    // (ServerUnreachable "bağlantı kurulamadı (…)" or "sunucu yanıt vermedi"). A status other than
    // 200 and 206 fails at once ("model indirilemedi (<status>)"). The whole file's SHA-256 must
    // equal the model's (else the partial file is deleted and ServerUnreachable "indirilen model
    // bozuk; yeniden deneyin"); it is then renamed over `target` in one step. A model that is not
    // downloadable() fails with ServerUnreachable "yanıt okunamadı" before any request.
    QCoro::Task<> downloadModel(SessionToken token, RemoteModel model, QString target,
                                TransferProgress progress, StoreTransferLimits transfer = {}) const;

    // "/v1/notes/sync" with the session fields, "model_id", "since" and "ops" (the outbox operations
    // of one batch, without their "time"); the reply as post() gives it.
    QCoro::Task<nlohmann::ordered_json> syncNotes(SessionToken token, std::string model, nlohmann::ordered_json ops,
                                                  std::int64_t since) const;

private:
    DeviceIdentity identity_;
    DeviceKeyPair keyPair_;
    CompanyServerSettings settings_;
    std::string appVersion_;
    TransportLimits limits_;
};

}  // namespace qv
