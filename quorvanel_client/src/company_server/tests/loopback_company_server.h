#pragma once

// A company server for tests: plain HTTP on 127.0.0.1 at an ephemeral port, with a key pair made
// for each test. It checks each request's signature against the client's public key, records the
// request, and answers from a script of replies (one per request, in order; {"ok":true} when the
// script is empty). Runs on the test's thread and event loop.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

struct ReceivedRequest {
    QByteArray method;
    QByteArray path;
    QByteArray contentType;
    std::optional<QByteArray> signatureHeader;
    QByteArray body;
    bool signatureValid = false;  // verified with the client's key over label, path, line feed, body
    std::string nonce;            // the body's "nonce", "" when it has none
};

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

    // The reply body; made from the request when `makeBody` is set (to echo or alter its nonce).
    std::string body = R"({"ok":true})";
    std::function<std::string(const ReceivedRequest&)> makeBody;
    Signing signing = Signing::Valid;
    int status = 200;
    std::chrono::milliseconds delayBeforeHeaders{0};
    // Headers and the first `bytesBeforeStall` bytes of the body go out, then the rest after this delay.
    std::chrono::milliseconds delayBeforeRest{0};
    qsizetype bytesBeforeStall = 0;
    bool neverAnswer = false;      // read the request, then say nothing
    bool closeAbruptly = false;    // read the request, then drop the connection without a reply
    bool announceLength = true;    // Content-Length; otherwise the body ends when the connection closes
    qint64 streamFillerBytes = 0;  // instead of `body`: this many filler bytes, close-delimited, at the
                                   // pace the client reads them
};

class LoopbackCompanyServer : public QObject {
    Q_OBJECT
public:
    using PublicKey = std::array<std::uint8_t, 32>;

    explicit LoopbackCompanyServer(PublicKey clientKey);
    ~LoopbackCompanyServer() override;

    QUrl baseAddress() const;
    const PublicKey& publicKey() const noexcept { return publicKey_; }
    std::string publicKeyBase64() const;

    void script(ScriptedReply reply) { script_.push_back(std::move(reply)); }

    const std::vector<ReceivedRequest>& requests() const noexcept { return requests_; }
    // Filler bytes handed to sockets so far by streamFillerBytes replies.
    qint64 streamedBytes() const noexcept { return streamed_; }
    // Connections that ended (closed by either side).
    int closedConnections() const noexcept { return closed_; }

    // Stops taking connections and fills the listen queue, so that a new connection attempt is not
    // completed by the system: the client stays in its connecting step.
    void stallConnections();

    // The server's signature (Base64) over the response label, `path`, a line feed and `body`.
    std::string sign(const std::string& path, const std::string& body) const;
    std::string signWithForeignKey(const std::string& path, const std::string& body) const;

private:
    void onNewConnection();
    void onReadable(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const ReceivedRequest& request, ScriptedReply reply);
    void streamFiller(QTcpSocket* socket);

    QTcpServer server_;
    PublicKey clientKey_;
    PublicKey publicKey_{};
    std::array<std::uint8_t, 64> secretKey_{};
    std::array<std::uint8_t, 64> foreignSecretKey_{};
    std::deque<ScriptedReply> script_;
    std::vector<ReceivedRequest> requests_;
    std::map<QTcpSocket*, QByteArray> pending_;  // bytes of requests not yet complete, per connection
    std::vector<std::unique_ptr<QTcpSocket>> fillers_;
    qint64 streamed_ = 0;
    qint64 streamTarget_ = 0;
    int closed_ = 0;
};

}  // namespace qv::test
