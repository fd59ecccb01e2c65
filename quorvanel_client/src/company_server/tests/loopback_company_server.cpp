/*
 * Serves the test HTTP exchanges over loopback. onNewConnection registers each accepted socket in
 * pending_, and onReadable gathers its bytes until the headers and the Content-Length body are
 * complete; it then checks the signature, records the request and takes the next scripted reply.
 * answer writes the status line, headers and body in the way the reply asks: one of the signing
 * variants, delayed, stalled, close-delimited or streamed filler. streamFiller paces filler
 * through bytesWritten. Keys are made once in the constructor; stallConnections replaces the
 * listening socket, so baseAddress must be read after it.
 */
#include "loopback_company_server.h"

#include <sodium.h>

#include <QHostAddress>
#include <QTimer>
#include <stdexcept>

#include "request_signing.h"

namespace qv::test {

namespace {

// Encodes raw bytes as standard Base64; used for signatures and for the public key alike.
std::string base64(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
        .toBase64()
        .toStdString();
}

// Signs the bytes detail::signedBytes builds from the response label, the path and the body with a
// 64-byte secret key, and returns the 64-byte detached signature as Base64.
std::string signWith(const std::array<std::uint8_t, 64>& secretKey, const std::string& path,
                     const std::string& body) {
    const std::vector<std::uint8_t> covered = detail::signedBytes(detail::kResponseLabel, path, body);
    std::array<std::uint8_t, 64> signature{};
    crypto_sign_detached(signature.data(), nullptr, covered.data(), covered.size(), secretKey.data());
    return base64(signature.data(), signature.size());
}

// Only 200 gets the reason phrase OK; any other status, e.g. 404, becomes "HTTP/1.1 404 Status".
QByteArray statusLine(int status) {
    return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Status") + "\r\n";
}

}  // namespace

// sodium_init must succeed before any key is made. The second key pair is kept only for its secret
// half, which signWithForeignKey uses to sign with a key the client does not know.
LoopbackCompanyServer::LoopbackCompanyServer(PublicKey clientKey) : clientKey_(clientKey) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium did not initialise");
    }
    crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    PublicKey foreignPublic{};
    crypto_sign_keypair(foreignPublic.data(), foreignSecretKey_.data());
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackCompanyServer::onNewConnection);
    // Port 0 lets the system pick a free port; baseAddress reads it back from server_.
    if (!server_.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("the loopback server could not listen");
    }
}

// Disconnects every still-pending socket from this object, so its readyRead and disconnected
// lambdas, which capture this, cannot run after the server is gone.
LoopbackCompanyServer::~LoopbackCompanyServer() {
    for (auto& [socket, buffer] : pending_) {
        socket->disconnect(this);
    }
}

QUrl LoopbackCompanyServer::baseAddress() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()));
}

std::string LoopbackCompanyServer::publicKeyBase64() const {
    return base64(publicKey_.data(), publicKey_.size());
}

std::string LoopbackCompanyServer::sign(const std::string& path, const std::string& body) const {
    return signWith(secretKey_, path, body);
}

std::string LoopbackCompanyServer::signWithForeignKey(const std::string& path,
                                                      const std::string& body) const {
    return signWith(foreignSecretKey_, path, body);
}

void LoopbackCompanyServer::stallConnections() {
    // Listen again with the smallest queue of completed-but-unaccepted connections, stop accepting,
    // and fill the queue with one connection: Linux then drops further connection requests, so a
    // client's connect does not complete. The port changes; ask baseAddress() afterwards.
    server_.close();
    server_.setListenBacklogSize(0);
    if (!server_.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("the loopback server could not listen");
    }
    server_.pauseAccepting();
    // The filler socket is kept in fillers_ so it stays connected and keeps the queue full for as
    // long as the server lives.
    auto filler = std::make_unique<QTcpSocket>();
    filler->connectToHost(QHostAddress::LocalHost, server_.serverPort());
    // Blocks for up to one second, so the queue is full before the caller starts its own
    // connection.
    filler->waitForConnected(1000);
    fillers_.push_back(std::move(filler));
}

void LoopbackCompanyServer::onNewConnection() {
    // Takes every waiting connection, each with an empty buffer. On disconnect closed_ rises, the
    // socket leaves pending_ if it is still there, and it is deleted later rather than at once,
    // since the call comes from its own signal.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        pending_[socket] = QByteArray();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ++closed_;
            pending_.erase(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackCompanyServer::onReadable(QTcpSocket* socket) {
    // A socket no longer in pending_ has already had its request handled; any further bytes are
    // read and dropped.
    auto found = pending_.find(socket);
    if (found == pending_.end()) {
        socket->readAll();
        return;
    }
    QByteArray& buffer = found->second;
    buffer += socket->readAll();
    // Nothing is parsed until the blank line that ends the headers has arrived.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return;
    }
    ReceivedRequest request;
    qsizetype contentLength = 0;
    // Lines are split on line feed and trimmed, which also removes each carriage return; header
    // names are compared in lower case.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            continue;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            contentLength = value.toLongLong();
        } else if (name == "content-type") {
            request.contentType = value;
        } else if (name == "x-kv-signature") {
            request.signatureHeader = value;
        }
    }
    // With headers ending at index 40 and Content-Length 11, the buffer needs 40 + 4 + 11 = 55
    // bytes before the request counts as whole; without Content-Length the body is empty.
    if (buffer.size() < headerEnd + 4 + contentLength) {
        return;
    }
    request.body = buffer.mid(headerEnd + 4, contentLength);
    // Removed from pending_ before answering, so bytes the client sends afterwards are dropped by
    // the check at the top.
    pending_.erase(found);

    // Without the header signatureValid stays false; a header that does not decode to exactly 64
    // bytes also counts as invalid, and libsodium is not called.
    if (request.signatureHeader) {
        const QByteArray signature = QByteArray::fromBase64(*request.signatureHeader);
        const std::vector<std::uint8_t> covered = detail::signedBytes(
            detail::kRequestLabel, request.path.toStdString(), request.body.toStdString());
        request.signatureValid =
            signature.size() == 64 &&
            crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                        covered.data(), covered.size(), clientKey_.data()) == 0;
    }
    // Parsed with exceptions off, so a body that is not JSON yields a discarded value and nonce
    // stays empty.
    const auto json = nlohmann::ordered_json::parse(request.body.toStdString(), nullptr, false);
    if (json.is_object() && json.contains("nonce") && json["nonce"].is_string()) {
        request.nonce = json["nonce"].get<std::string>();
    }
    requests_.push_back(request);

    ScriptedReply reply;
    // With the script used up, a default ScriptedReply goes out: status 200, body {"ok":true} and
    // a valid signature.
    if (!script_.empty()) {
        reply = std::move(script_.front());
        script_.pop_front();
    }
    // The connection stays open and nothing is written, so the client's own limits decide how the
    // exchange ends.
    if (reply.neverAnswer) {
        return;
    }
    if (reply.closeAbruptly) {
        socket->abort();
        return;
    }
    // The socket may close and be deleted during the delay; the QPointer is then null and the
    // answer is skipped.
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(reply.delayBeforeHeaders, this, [this, guarded, request, reply] {
        if (guarded) {
            answer(guarded, request, reply);
        }
    });
}

void LoopbackCompanyServer::answer(QTcpSocket* socket, const ReceivedRequest& request, ScriptedReply reply) {
    const std::string path = request.path.toStdString();
    // The signature covers the request's path and the exact body sent, so the output of makeBody
    // is what gets signed.
    const std::string body = reply.makeBody ? reply.makeBody(request) : reply.body;

    QByteArray head = statusLine(reply.status);
    head += "Content-Type: application/json; charset=utf-8\r\nConnection: close\r\n";
    switch (reply.signing) {
        case ScriptedReply::Signing::Valid:
            head += "X-KV-Signature: " + QByteArray::fromStdString(sign(path, body)) + "\r\n";
            break;
        case ScriptedReply::Signing::Missing:
            break;
        case ScriptedReply::Signing::ForeignKey:
            head += "X-KV-Signature: " + QByteArray::fromStdString(signWithForeignKey(path, body)) + "\r\n";
            break;
        case ScriptedReply::Signing::OtherPath:
            head += "X-KV-Signature: " + QByteArray::fromStdString(sign("/v1/other", body)) + "\r\n";
            break;
        case ScriptedReply::Signing::NotBase64:
            head += "X-KV-Signature: not*base64!\r\n";
            break;
        case ScriptedReply::Signing::ShortSignature:
            // 63 bytes, one fewer than a signature, are encoded so that the header is valid Base64
            // of the wrong length.
            head += "X-KV-Signature: " + QByteArray(63, 'x').toBase64() + "\r\n";
            break;
        case ScriptedReply::Signing::Empty:
            head += "X-KV-Signature:\r\n";
            break;
    }

    // Filler replies send no Content-Length, so the body ends only when the server closes. Each
    // bytesWritten refills the queue, so the client's reading sets the pace.
    if (reply.streamFillerBytes > 0) {
        socket->write(head + "\r\n");
        streamTarget_ = reply.streamFillerBytes;
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { streamFiller(socket); });
        streamFiller(socket);
        return;
    }
    // When announceLength is false, the client finds the end of the body only at the close that
    // follows the write.
    if (reply.announceLength) {
        head += "Content-Length: " + QByteArray::number(static_cast<qint64>(body.size())) + "\r\n";
    }
    head += "\r\n";
    const QByteArray payload = QByteArray::fromStdString(body);
    // An 11-byte body with bytesBeforeStall 4 sends the headers and 4 bytes now, then the other 7
    // bytes after the delay, then closes.
    if (reply.delayBeforeRest.count() > 0) {
        socket->write(head + payload.left(reply.bytesBeforeStall));
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(reply.delayBeforeRest, this,
                           [guarded, rest = payload.mid(reply.bytesBeforeStall)] {
                               if (guarded) {
                                   guarded->write(rest);
                                   guarded->disconnectFromHost();
                               }
                           });
        return;
    }
    socket->write(head + payload);
    socket->disconnectFromHost();
}

void LoopbackCompanyServer::streamFiller(QTcpSocket* socket) {
    // Keeps a little data queued; the client's reading (or its closing) sets the pace.
    constexpr qint64 kChunk = 64 * 1024;
    // Writes 64 KiB of spaces at a time while less than 256 KiB is queued. With a target of
    // 100000, it writes 65536 bytes, then 34464, and then streamed_ equals the target.
    while (socket->state() == QAbstractSocket::ConnectedState && streamed_ < streamTarget_ &&
           socket->bytesToWrite() < 4 * kChunk) {
        const qint64 size = std::min(kChunk, streamTarget_ - streamed_);
        socket->write(QByteArray(size, ' '));
        streamed_ += size;
    }
    // Closes only once the target is reached and everything queued has gone out, so no filler is
    // cut off.
    if (streamed_ >= streamTarget_ && socket->bytesToWrite() == 0) {
        socket->disconnectFromHost();
    }
}

}  // namespace qv::test
