#include "company_server/company_server_client.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "company_server/hex.h"
#include "company_server/network_failure_text.h"
#include "company_server/random_bytes.h"
#include "reply_check.h"
#include "reply_exchange.h"
#include "company_server/request_signing.h"

namespace qv {

CompanyServerClient::CompanyServerClient(DeviceIdentity identity, DeviceKeyPair keyPair,
                                         CompanyServerSettings settings, std::string appVersion,
                                         TransportLimits limits)
    : identity_(std::move(identity)),
      keyPair_(std::move(keyPair)),
      settings_(std::move(settings)),
      appVersion_(std::move(appVersion)),
      limits_(limits) {}

std::string CompanyServerClient::newNonce() {
    return hex(randomBytes(16));
}

nlohmann::ordered_json CompanyServerClient::sessionFields(const std::string& account, const std::string& user,
                                                          const std::string& session) const {
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields["license"] = account;
    fields["user"] = user;
    fields["device_id"] = identity_.id();
    fields["session"] = session;
    return fields;
}

QCoro::Task<nlohmann::ordered_json> CompanyServerClient::post(std::string path,
                                                              nlohmann::ordered_json fields) const {
    // Everything this coroutine needs after its first suspension is copied here: the client may be
    // gone by the time the reply arrives.
    if (path.rfind("/v1/", 0) != 0) {
        throw std::invalid_argument("company server paths start with /v1/");
    }
    if (!settings_.usable()) {
        throw ServerUnreachable(settings_.problem);
    }
    const std::array<std::uint8_t, 32> serverKey = settings_.serverKey;
    const TransportLimits limits = limits_;

    const std::string nonce = newNonce();
    const std::string body = detail::requestBody(fields, nonce);
    const DeviceKeyPair::Signature signature =
        keyPair_.sign(detail::signedBytes(detail::kRequestLabel, path, body));

    QNetworkRequest request(settings_.baseAddress.resolved(QUrl(QString::fromStdString(path))));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/json; charset=utf-8"));
    request.setRawHeader(
        "X-KV-Signature",
        QByteArray(reinterpret_cast<const char*>(signature.data()), signature.size()).toBase64());
    // A redirect would carry the signed body somewhere else; a POST is not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The signature covers the body as sent. Left alone, Qt would ask for compressed replies and
    // decompress them before the signature is checked (work spent on unverified bytes, possibly a
    // decompression bomb); asking for the identity encoding also turns Qt's own decompression off.
    request.setRawHeader("Accept-Encoding", "identity");

    // A manager of its own: no connection is shared with, or kept for, another request. Deleted
    // later, not here, because its connection thread may still be winding down the aborted reply.
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)> manager(
        new QNetworkAccessManager(), [](QNetworkAccessManager* m) { m->deleteLater(); });
    std::unique_ptr<detail::ReplyExchange, void (*)(detail::ReplyExchange*)> exchange(
        new detail::ReplyExchange(*manager, request, QByteArray::fromStdString(body), limits,
                                  detail::kMaxReplyBytes),
        [](detail::ReplyExchange* e) { e->deleteLater(); });

    if (!exchange->isDone()) {
        // Named, not temporary: g++ 12 destroys temporaries of a co_await expression twice.
        auto finished = qCoro(exchange.get(), &detail::ReplyExchange::done);
        co_await std::move(finished);
    }
    const detail::ExchangeResult result = exchange->result();

    switch (result.outcome) {
        case detail::ExchangeResult::Outcome::TimedOut:
            throw ServerUnreachable(detail::kNoAnswer);
        case detail::ExchangeResult::Outcome::ConnectionFailed:
            throw ServerUnreachable(connectionFailureMessage(result.failureText));
        case detail::ExchangeResult::Outcome::TooLarge:
            throw ServerUnreachable(detail::kNotFromServer);
        case detail::ExchangeResult::Outcome::Received:
            break;
    }
    co_return detail::checkReply(result.signatureHeader, result.body, path, nonce, serverKey);
}

}  // namespace qv
