#include "store_exchange.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace qv::detail {

namespace {

// Qt reports an HTTP status of 400 and above as a reply error; only failures below HTTP (no
// connection, reset, a broken HTTP stream) count as input or output failures here.
bool isConnectionFailure(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError) return false;
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return true;
    return (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownProxyError) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

// Whether an answer that Qt finished without an error still came short of the length its head
// announced. Qt does not always report a connection closed in the middle of a body as an error
// (it depends on when the close is noticed), so the length is checked here too. A compressed
// answer's announced length counts compressed bytes, so only plain answers are checked.
bool endedShortOfItsLength(const QNetworkReply& reply, qint64 bodyBytes) {
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") return false;
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    return announced.isValid() && bodyBytes < announced.toLongLong();
}

// Bytes Qt may hold for us between two reads of a streamed body.
constexpr qint64 kReadBuffer = 512 * 1024;

}  // namespace

StoreExchange::StoreExchange(StoreExchangeLimits limits, qsizetype maxAnswerBytes, HeadHandler onHead,
                             PieceHandler onPiece)
    : limits_(limits),
      maxAnswerBytes_(maxAnswerBytes),
      onHead_(std::move(onHead)),
      onPiece_(std::move(onPiece)) {
    stepTimer_.setSingleShot(true);
    connect(&stepTimer_, &QTimer::timeout, this, [this] { finish(Outcome::TimedOut); });
}

StoreExchange* StoreExchange::put(QNetworkAccessManager& manager, const QNetworkRequest& request,
                                  const QByteArray& body, StoreExchangeLimits limits,
                                  qsizetype maxAnswerBytes) {
    auto* exchange = new StoreExchange(limits, maxAnswerBytes, {}, {});
    QNetworkReply* reply = manager.put(request, body);
    // The first bytes of the body leaving end the opening step: the connection stands.
    connect(reply, &QNetworkReply::uploadProgress, exchange, [exchange](qint64 sent, qint64) {
        if (sent > 0) exchange->enterStep(Step::Waiting);
    });
    exchange->start(reply);
    return exchange;
}

StoreExchange* StoreExchange::get(QNetworkAccessManager& manager, const QNetworkRequest& request,
                                  StoreExchangeLimits limits, HeadHandler onHead, PieceHandler onPiece) {
    auto* exchange = new StoreExchange(limits, 0, std::move(onHead), std::move(onPiece));
    exchange->start(manager.get(request));
    return exchange;
}

void StoreExchange::start(QNetworkReply* reply) {
    reply_ = reply;
    // Without a limit Qt would buffer the whole body on its own, whatever its size.
    reply_->setReadBufferSize(kReadBuffer);
    connect(reply_, &QNetworkReply::requestSent, this, [this] { enterStep(Step::Waiting); });
    connect(reply_, &QNetworkReply::metaDataChanged, this, &StoreExchange::onHead);
    connect(reply_, &QNetworkReply::readyRead, this, &StoreExchange::readAvailable);
    connect(reply_, &QNetworkReply::finished, this, &StoreExchange::onFinished);
    stepTimer_.start(limits_.open);
}

StoreExchange::~StoreExchange() {
    if (reply_) {
        reply_->disconnect(this);
        if (reply_->isRunning()) reply_->abort();
        reply_->deleteLater();
    }
}

void StoreExchange::enterStep(Step step) {
    if (done_ || step <= step_) return;
    step_ = step;
    if (step == Step::Waiting)
        stepTimer_.start(limits_.head);
    else
        stepTimer_.start(onPiece_ ? limits_.gap : limits_.read);
}

void StoreExchange::onHead() {
    if (done_ || headSeen_) return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return;
    headSeen_ = true;
    status_ = status.toInt();
    enterStep(Step::Reading);
    if (onHead_ && !onHead_(status_, *reply_)) finish(Outcome::Stopped);
}

void StoreExchange::readAvailable() {
    if (done_ || !reply_) return;
    onHead();
    while (!done_ && reply_->bytesAvailable() > 0) {
        if (onPiece_) {
            const QByteArray piece = reply_->read(reply_->bytesAvailable());
            if (piece.isEmpty()) break;
            bodyBytes_ += piece.size();
            stepTimer_.start(limits_.gap);
            if (!onPiece_(piece)) finish(Outcome::Stopped);
        } else {
            const qsizetype room = maxAnswerBytes_ + 1 - answer_.size();
            const QByteArray piece = reply_->read(std::min<qint64>(reply_->bytesAvailable(), room));
            bodyBytes_ += piece.size();
            answer_.append(piece);
            if (answer_.size() > maxAnswerBytes_) finish(Outcome::TooLarge);
        }
    }
}

void StoreExchange::onFinished() {
    if (done_) return;
    if (isConnectionFailure(*reply_)) {
        failureText_ = reply_->errorString();
        finish(Outcome::Failed);
        return;
    }
    readAvailable();
    if (done_) return;
    if (headSeen_ && endedShortOfItsLength(*reply_, bodyBytes_)) {
        // The same text Qt gives when it does report the close.
        failureText_ = QCoreApplication::translate("QHttp", "Connection closed");
        finish(Outcome::Failed);
        return;
    }
    finish(Outcome::Received);
}

void StoreExchange::finish(Outcome outcome) {
    if (done_) return;
    done_ = true;
    outcome_ = outcome;
    stepTimer_.stop();
    if (reply_) {
        reply_->disconnect(this);
        if (reply_->isRunning()) reply_->abort();
    }
    QMetaObject::invokeMethod(this, &StoreExchange::done, Qt::QueuedConnection);
}

}  // namespace qv::detail
