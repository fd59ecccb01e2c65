#pragma once

// A company server for tests and for trying the program on one computer: plain HTTP on 127.0.0.1 at
// an ephemeral port (or a given one), speaking the company protocol with real state.
//
// Every reply is signed with the server's Ed25519 key over the response label, the request path, a
// line feed and the body, and echoes the request's "nonce". Every request must be signed by the
// device: "/v1/login" with the "device_key" it carries (the device is then registered with that
// key), every other path with the key registered for its "device_id" (or, when the options name a
// trusted client key, with that key). A request whose signature does not verify is refused with
// "bad_signature"; one whose nonce the server has seen before, with "replayed".
//
// Accounts come from "accounts.json" in the data folder; devices, remember tokens (kept as their
// SHA-256 only), sessions and the sections other endpoints keep live in "state.json" there, and the
// server key in "server-key". Each change is written at once through a crash-safe replace, so a
// restart loses nothing. Without a data folder everything lives in memory and the key is new.
//
// Endpoints: "/v1/login", "/v1/resume", "/v1/logout" and "/v1/password" are built in; other
// endpoints are added with handle(). Scripted replies (script()) take the place of the server's own
// answer for the next request, on any path or on one path, to produce refusals, bad signatures,
// delays past each limit, tokens that do not belong to the request and dropped connections.
//
// Runs on the thread that made it, on that thread's Qt event loop. Nothing it receives is logged.

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::test {

class TestModelStore;

// One request as it arrived.
struct ReceivedRequest {
    QByteArray method;
    QByteArray path;
    QByteArray contentType;
    std::optional<QByteArray> signatureHeader;
    QByteArray body;
    std::map<QByteArray, QByteArray> headers;  // every header, names in lower case
    bool signatureValid = false;               // verified over label, path, line feed and body
    std::string nonce;                         // the body's "nonce", "" when it has none
};

// A reply that takes the place of the server's own answer.
struct ScriptedReply {
    enum class Signing {
        Valid,           // signed by the server's key over the request's path and the body
        Missing,         // no X-KV-Signature header
        ForeignKey,      // signed by a key the client does not know
        OtherPath,       // signed over another path
        NotBase64,       // a header value that is not Base64
        ShortSignature,  // Base64 of 63 bytes
        Empty,           // the header is present with an empty value
    };

    // The reply body as it is; made from the request when `makeBody` is set. With neither, the
    // server answers itself and `alter` (when set) changes that answer before it is signed.
    std::optional<std::string> body;
    std::function<std::string(const ReceivedRequest&)> makeBody;
    std::function<void(nlohmann::ordered_json&)> alter;
    Signing signing = Signing::Valid;
    int status = 200;
    std::chrono::milliseconds delayBeforeHeaders{0};
    // Headers and the first `bytesBeforeStall` bytes of the body go out, then the rest after this delay.
    std::chrono::milliseconds delayBeforeRest{0};
    qsizetype bytesBeforeStall = 0;
    bool neverAnswer = false;      // read the request, then say nothing
    bool closeAbruptly = false;    // read the request, then drop the connection without a reply
    bool announceLength = true;    // Content-Length; otherwise the body ends when the connection closes
    qint64 streamFillerBytes = 0;  // instead of a body: this many filler bytes, close-delimited, at the
                                   // pace the client reads them

    // A signed refusal of the request it answers, carrying that request's nonce (or an empty one
    // when `boundToRequest` is false, as a server does before it has read the request).
    static ScriptedReply refusal(std::string code, std::string message, bool boundToRequest = true);
};

// A refusal thrown by an endpoint handler: the reply becomes {"ok":false,"error":code,"message":…}.
class Refusal : public std::runtime_error {
public:
    Refusal(std::string code, std::string message)
        : std::runtime_error(code), code_(std::move(code)), message_(std::move(message)) {}
    const std::string& code() const noexcept { return code_; }
    const std::string& message() const noexcept { return message_; }

private:
    std::string code_;
    std::string message_;
};

// One account of the server, as accounts.json lists it.
struct TestAccount {
    std::string firm;          // the company code, as the server spells it
    std::string license;       // the company's account identifier
    std::string customer;      // the company's display name
    std::string user;          // the user name
    std::string passwordHash;  // libsodium's crypto_pwhash_str form
    std::string role = "user";
    std::string name;  // display name, may be empty
    std::string notes = "write";
};

// The account a session-bound request belongs to (see CompanyTestServer::sessionOf).
struct SessionOwner {
    std::string session;
    std::string deviceId;
    TestAccount account;
};

// The answer of a route outside the signed protocol (see CompanyTestServer::route).
struct RawReply {
    int status = 200;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

class CompanyTestServer : public QObject {
    Q_OBJECT
public:
    using PublicKey = std::array<std::uint8_t, 32>;
    // A request outside the signed protocol (an unsigned upload, a ranged download) → its answer.
    using RawHandler = std::function<RawReply(const ReceivedRequest& request)>;
    // Body of a signed POST (the nonce included) → reply members ("ok" and "nonce" are added).
    // Throws Refusal to refuse.
    using Handler = std::function<nlohmann::ordered_json(const nlohmann::ordered_json& body)>;

    struct Options {
        // Where the state lives; empty: in memory only.
        std::filesystem::path dataFolder;
        // 0: an ephemeral port.
        quint16 port = 0;
        // When set, every request must be signed by this key, whatever device it names (transport
        // tests that do not sign in).
        std::optional<PublicKey> trustedClientKey;
    };

    // Loads (or makes) the key and the state and starts listening. Throws std::runtime_error when
    // the data folder cannot be read or written or the port cannot be taken.
    explicit CompanyTestServer(Options options);
    ~CompanyTestServer() override;

    // "http://127.0.0.1:<port>/".
    QUrl baseAddress() const;
    const PublicKey& publicKey() const noexcept { return publicKey_; }
    std::string publicKeyBase64() const;
    // {"base_address": …, "public_key": …}: the app's server.json for this server.
    nlohmann::ordered_json settingsJson() const;

    // Adds an account (or replaces the one with the same firm and user) with `password` hashed, and
    // saves accounts.json. Firm comparison at sign-in ignores case; the account keeps its spelling.
    void addAccount(TestAccount account, const std::string& password);
    std::optional<TestAccount> account(const std::string& firm, const std::string& user) const;
    // Every account of a company (firm compared ignoring case), in the order they were added.
    std::vector<TestAccount> accountsOf(const std::string& firm) const;

    // Answers `path` with `handler` from now on (replacing any earlier one, built-in ones included).
    void handle(const std::string& path, Handler handler);
    // Answers every path that has no handler; without one such paths are refused with "not_found".
    void handleOthers(Handler handler);
    // Answers requests with `method` whose path starts with `pathPrefix` with `handler`, as they are:
    // no signature is checked and the reply is not signed. Scripted replies still come first.
    void route(const QByteArray& method, const std::string& pathPrefix, RawHandler handler);
    // Like route(), but the handler answers on the connection itself (streamed bodies, stalls,
    // dropped connections) and ends it when done. The request's body is handed over and not kept in
    // requests(): uploads can be large.
    using SocketHandler = std::function<void(const ReceivedRequest& request, QTcpSocket* socket)>;
    void routeSocket(const QByteArray& method, const std::string& pathPrefix, SocketHandler handler);

    // The company model store ("/v1/models/…"), over a real folder. Not on a server with a trusted
    // client key (transport tests), which answers every path alike.
    TestModelStore& modelStore() { return *modelStore_; }

    // For handlers of session-bound requests: the account of the session that the body's session
    // fields ("license", "user", "device_id", "session") name. Throws Refusal "not_signed_in"
    // when they name no live session of this device and user.
    SessionOwner sessionOf(const nlohmann::ordered_json& body) const;
    // Ends every session and remember token of a user (as an administrator's reset would).
    void endSessionsOf(const std::string& firm, const std::string& user);

    // A member of state.json that an endpoint keeps ("notes", "models" …); null when absent.
    // Change it through setSection, which saves at once.
    nlohmann::ordered_json section(const std::string& name) const;
    void setSection(const std::string& name, nlohmann::ordered_json value);
    const std::filesystem::path& dataFolder() const noexcept { return options_.dataFolder; }

    // Scripted replies, used in order: the next request (any path) or the next request to `path`.
    void script(ScriptedReply reply) { script_.push_back(std::move(reply)); }
    void script(const std::string& path, ScriptedReply reply) {
        pathScripts_[path].push_back(std::move(reply));
    }

    const std::vector<ReceivedRequest>& requests() const noexcept { return requests_; }
    // Requests received on `path`.
    int requestCount(const std::string& path) const;
    // Live sessions and stored remember tokens.
    int sessionCount() const;
    int rememberCount() const;
    // Filler bytes handed to sockets so far by streamFillerBytes replies.
    qint64 streamedBytes() const noexcept { return streamed_; }
    // Connections that ended (closed by either side).
    int closedConnections() const noexcept { return closed_; }

    // Stops taking connections and fills the listen queue, so that a new connection attempt is not
    // completed by the system: the client stays in its connecting step. The port changes.
    void stallConnections();

    // The server's signature (Base64) over the response label, `path`, a line feed and `body`.
    std::string sign(const std::string& path, const std::string& body) const;
    std::string signWithForeignKey(const std::string& path, const std::string& body) const;

private:
    struct State;

    void onNewConnection();
    void onReadable(QTcpSocket* socket);
    std::string ownAnswer(const ReceivedRequest& request);
    void answer(QTcpSocket* socket, const ReceivedRequest& request, ScriptedReply reply);
    void streamFiller(QTcpSocket* socket);
    bool verify(const ReceivedRequest& request, const nlohmann::ordered_json& body) const;
    void addSessionEndpoints();
    void save() const;

    Options options_;
    QTcpServer server_;
    PublicKey publicKey_{};
    std::array<std::uint8_t, 64> secretKey_{};
    std::array<std::uint8_t, 64> foreignSecretKey_{};
    std::unique_ptr<State> state_;
    std::map<std::string, Handler> handlers_;
    Handler others_;
    struct Route {
        QByteArray method;
        std::string prefix;
        RawHandler handler;
    };
    std::vector<Route> routes_;
    struct SocketRoute {
        QByteArray method;
        std::string prefix;
        SocketHandler handler;
    };
    std::vector<SocketRoute> socketRoutes_;
    std::unique_ptr<TestModelStore> modelStore_;
    std::deque<ScriptedReply> script_;
    std::map<std::string, std::deque<ScriptedReply>> pathScripts_;
    std::vector<ReceivedRequest> requests_;
    std::set<std::string> seenNonces_;           // of every request whose signature verified
    std::map<QTcpSocket*, QByteArray> pending_;  // bytes of requests not yet complete, per connection
    std::vector<std::unique_ptr<QTcpSocket>> fillers_;
    qint64 streamed_ = 0;
    qint64 streamTarget_ = 0;
    int closed_ = 0;
};

// A hash of `password` in libsodium's crypto_pwhash_str form (Argon2id).
std::string hashPassword(const std::string& password);

// A random password of 16 letters and digits.
std::string randomPassword();

}  // namespace qv::test
