#include "http_get.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace qv::detail {

namespace {
constexpr qint64 kPiece = 16 * 1024;
}

HttpGet::HttpGet(QNetworkAccessManager& manager, const QUrl& url, GetLimits limits,
                 std::function<bool(const QByteArray&)> onPiece)
    : onPiece_(std::move(onPiece)), limits_(limits) {
    stepTimer_.setSingleShot(true);
    bodyTimer_.setSingleShot(true);
    connect(&stepTimer_, &QTimer::timeout, this, [this] { finish(Outcome::TimedOut); });
    connect(&bodyTimer_, &QTimer::timeout, this, [this] { finish(Outcome::TimedOut); });

    QNetworkRequest request(url);
    // A redirect could lead anywhere; the server names its files beside the version file.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The bytes as stored: sizes and digests are of the file itself. Asking for nothing else also
    // keeps Qt from unpacking a body that a web server labels gzip (many label .tar.gz so).
    request.setRawHeader("Accept-Encoding", "identity");
    reply_ = manager.get(request);
    // Without a limit Qt would buffer the whole body on its own, whatever its size.
    reply_->setReadBufferSize(4 * kPiece);
    connect(reply_, &QNetworkReply::requestSent, this, [this] { enterStep(Step::Waiting); });
    connect(reply_, &QNetworkReply::metaDataChanged, this, &HttpGet::onHead);
    connect(reply_, &QNetworkReply::readyRead, this, &HttpGet::readPieces);
    connect(reply_, &QNetworkReply::finished, this, &HttpGet::onFinished);
    stepTimer_.start(limits_.open);
}

HttpGet::~HttpGet() {
    if (reply_) {
        reply_->disconnect(this);
        if (reply_->isRunning()) reply_->abort();
        reply_->deleteLater();
    }
}

void HttpGet::enterStep(Step step) {
    if (done_ || step <= step_) return;
    step_ = step;
    stepTimer_.stop();
    if (step == Step::Waiting) {
        stepTimer_.start(limits_.head);
    } else {
        if (limits_.stall.count() > 0) stepTimer_.start(limits_.stall);
        if (limits_.body.count() > 0) bodyTimer_.start(limits_.body);
    }
}

void HttpGet::onHead() {
    if (done_) return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return;
    status_ = status.toInt();
    enterStep(Step::Reading);
    // The body of any other status is not wanted: the connection is closed instead of read.
    if (status_ != 200) finish(Outcome::Stopped);
}

void HttpGet::readPieces() {
    if (done_ || !reply_) return;
    onHead();
    if (done_ || status_ != 200) return;
    while (!done_ && reply_->bytesAvailable() > 0) {
        const QByteArray piece = reply_->read(kPiece);
        if (piece.isEmpty()) break;
        if (limits_.stall.count() > 0) stepTimer_.start(limits_.stall);
        if (!onPiece_(piece)) finish(Outcome::Stopped);
    }
}

void HttpGet::onFinished() {
    if (done_) return;
    readPieces();
    if (done_) return;
    const QNetworkReply::NetworkError error = reply_->error();
    if (error == QNetworkReply::NoError)
        finish(status_ == 200 ? Outcome::Received : Outcome::Stopped);
    else if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        finish(Outcome::TimedOut);
    else if (status_ != 0 && status_ != 200)
        finish(Outcome::Stopped);
    else
        finish(Outcome::Failed);
}

void HttpGet::finish(Outcome outcome) {
    if (done_) return;
    done_ = true;
    outcome_ = outcome;
    stepTimer_.stop();
    bodyTimer_.stop();
    if (reply_) {
        reply_->disconnect(this);
        if (reply_->isRunning()) reply_->abort();
    }
    QMetaObject::invokeMethod(this, &HttpGet::done, Qt::QueuedConnection);
}

}  // namespace qv::detail
