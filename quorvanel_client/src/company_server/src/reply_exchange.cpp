#include "reply_exchange.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace qv::detail {

namespace {

// Qt reports an HTTP status of 400 and above as a reply error, but the status of a company-server
// reply is never looked at: only failures below HTTP (no connection, reset, TLS, a broken HTTP
// stream) count as input or output failures.
bool isConnectionFailure(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError) {
        return false;
    }
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        return true;
    }
    return (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownProxyError) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

// The text of a reply whose body comes in an encoding that was not asked for.
constexpr const char* kEncodedReply = "Unsupported content encoding";

// Only the identity encoding is asked for (the signature covers the body as sent), so a body in any
// other encoding cannot be decoded here.
bool isEncodedBody(const QNetworkReply& reply) {
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed();
    return !encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0;
}

}  // namespace

ReplyExchange::ReplyExchange(QNetworkAccessManager& manager, const QNetworkRequest& request,
                             const QByteArray& body, TransportLimits limits, qsizetype maxBodyBytes)
    : limits_(limits), maxBodyBytes_(maxBodyBytes) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { finish(ExchangeResult::Outcome::TimedOut); });

    reply_ = manager.post(request, body);
    // Without a limit Qt would buffer the whole body on its own, whatever its size.
    reply_->setReadBufferSize(64 * 1024);
    connect(reply_, &QNetworkReply::requestSent, this, &ReplyExchange::onRequestSent);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &ReplyExchange::onHeaders);
    connect(reply_, &QNetworkReply::readyRead, this, &ReplyExchange::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &ReplyExchange::onFinished);
    timer_.start(limits_.open);
}

ReplyExchange::~ReplyExchange() {
    if (reply_) {
        reply_->disconnect(this);
        if (reply_->isRunning()) {
            reply_->abort();
        }
    }
}

void ReplyExchange::enterStep(Step step) {
    if (done_ || step <= step_) {
        return;
    }
    step_ = step;
    timer_.start(step == Step::Waiting ? limits_.response : limits_.read);
}

void ReplyExchange::onRequestSent() {
    enterStep(Step::Waiting);
}

void ReplyExchange::onHeaders() {
    if (done_ || !reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        return;
    }
    if (isEncodedBody(*reply_)) {
        result_.failureText = QString::fromLatin1(kEncodedReply);
        finish(ExchangeResult::Outcome::ConnectionFailed);
        return;
    }
    enterStep(Step::Reading);
    bool known = false;
    const qlonglong announced = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && announced > maxBodyBytes_) {
        finish(ExchangeResult::Outcome::TooLarge);
    }
}

void ReplyExchange::onReadyRead() {
    enterStep(Step::Reading);
    readAvailable();
}

void ReplyExchange::readAvailable() {
    while (!done_ && reply_->bytesAvailable() > 0) {
        const qsizetype room = maxBodyBytes_ + 1 - result_.body.size();
        result_.body.append(reply_->read(std::min<qint64>(reply_->bytesAvailable(), room)));
        if (result_.body.size() > maxBodyBytes_) {
            finish(ExchangeResult::Outcome::TooLarge);
        }
    }
}

void ReplyExchange::onFinished() {
    if (done_) {
        return;
    }
    if (isConnectionFailure(*reply_)) {
        result_.failureText = reply_->errorString();
        finish(ExchangeResult::Outcome::ConnectionFailed);
        return;
    }
    if (isEncodedBody(*reply_)) {
        result_.failureText = QString::fromLatin1(kEncodedReply);
        finish(ExchangeResult::Outcome::ConnectionFailed);
        return;
    }
    readAvailable();
    if (done_) {
        return;
    }
    if (reply_->hasRawHeader("X-KV-Signature")) {
        result_.signatureHeader = reply_->rawHeader("X-KV-Signature");
    }
    finish(ExchangeResult::Outcome::Received);
}

void ReplyExchange::finish(ExchangeResult::Outcome outcome) {
    if (done_) {
        return;
    }
    done_ = true;
    result_.outcome = outcome;
    timer_.stop();
    if (reply_) {
        reply_->disconnect(this);
        if (reply_->isRunning()) {
            reply_->abort();
        }
    }
    QMetaObject::invokeMethod(this, &ReplyExchange::done, Qt::QueuedConnection);
}

}  // namespace qv::detail
