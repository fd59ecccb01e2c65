#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace qv::detail {

// Time limits of one GET; each step has its own.
struct GetLimits {
    std::chrono::milliseconds open{20'000};  // connecting and sending the request
    std::chrono::milliseconds head{20'000};  // from the request sent to the status and headers
    std::chrono::milliseconds body{0};       // the whole body (0: no limit)
    std::chrono::milliseconds stall{0};      // between two pieces of the body (0: no limit)
};

// One GET followed through its steps. Each piece of the body (at most 16,384 bytes) goes to
// `onPiece`, which returns false to stop reading. When it ends for any reason an unfinished reply
// is aborted (its connection closed) and done() is emitted, queued. UI thread; one GET per object.
class HttpGet : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Received,  // the whole body arrived
        Stopped,   // onPiece asked to stop, or the status was not 200 (then no piece was given)
        TimedOut,  // a step took longer than its limit
        Failed,    // no connection, reset, TLS or a broken HTTP stream
    };

    HttpGet(QNetworkAccessManager& manager, const QUrl& url, GetLimits limits,
            std::function<bool(const QByteArray&)> onPiece);
    ~HttpGet() override;

    bool isDone() const noexcept { return done_; }
    Outcome outcome() const noexcept { return outcome_; }
    int status() const noexcept { return status_; }  // 0 before the head arrived

signals:
    void done();

private:
    enum class Step { Sending, Waiting, Reading };
    void enterStep(Step step);
    void onHead();
    void readPieces();
    void onFinished();
    void finish(Outcome outcome);

    QPointer<QNetworkReply> reply_;
    std::function<bool(const QByteArray&)> onPiece_;
    GetLimits limits_;
    QTimer stepTimer_;
    QTimer bodyTimer_;
    Step step_ = Step::Sending;
    int status_ = 0;
    bool done_ = false;
    Outcome outcome_ = Outcome::Failed;
};

}  // namespace qv::detail
