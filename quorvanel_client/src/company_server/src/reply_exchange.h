#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>

#include "company_server/transport_limits.h"

class QNetworkAccessManager;
class QNetworkRequest;

namespace qv::detail {

// How one HTTP exchange ended.
struct ExchangeResult {
    enum class Outcome {
        Received,          // the whole reply arrived (whatever its HTTP status)
        TimedOut,          // a step took longer than its limit
        ConnectionFailed,  // an input or output failure, or a body in an encoding other than identity
                           // (which is all that is asked for); failureText holds the failure's text
        TooLarge,          // the body grew past the cap; reading stopped there
    };
    Outcome outcome = Outcome::TimedOut;
    std::optional<QByteArray> signatureHeader;  // "X-KV-Signature", none when absent
    QByteArray body;
    QString failureText;
};

// Posts one request on `manager` and follows it through its steps (sending, waiting for headers,
// reading the body), each under its own limit from TransportLimits. The body is read as it arrives
// and reading stops at `maxBodyBytes` + 1 bytes, so an endless reply cannot fill memory. When it
// ends, for any reason, an unfinished reply is aborted (its connection closed) and done() is emitted
// (queued, never from inside a network signal). UI thread; one exchange per object.
class ReplyExchange : public QObject {
    Q_OBJECT
public:
    ReplyExchange(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& body,
                  TransportLimits limits, qsizetype maxBodyBytes);
    ~ReplyExchange() override;

    bool isDone() const noexcept { return done_; }
    const ExchangeResult& result() const noexcept { return result_; }

signals:
    void done();

private:
    enum class Step { Sending, Waiting, Reading };

    void onRequestSent();
    void onHeaders();
    void onReadyRead();
    void onFinished();
    void enterStep(Step step);
    void readAvailable();
    void finish(ExchangeResult::Outcome outcome);

    QPointer<QNetworkReply> reply_;
    QTimer timer_;
    TransportLimits limits_;
    qsizetype maxBodyBytes_;
    Step step_ = Step::Sending;
    bool done_ = false;
    ExchangeResult result_;
};

}  // namespace qv::detail
