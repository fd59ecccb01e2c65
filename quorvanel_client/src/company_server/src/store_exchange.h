#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace qv::detail {

// Time limits of one plain store request; each step has its own.
struct StoreExchangeLimits {
    std::chrono::milliseconds open{12'000};  // connecting, until the body starts to go out (or the
                                             // request is sent when it has none)
    std::chrono::milliseconds head{12'000};  // from then to the answer's status and headers
    std::chrono::milliseconds read{12'000};  // the whole answer body (collected answers)
    std::chrono::milliseconds gap{60'000};   // between two pieces of a streamed body
};

// One plain (unsigned) request of the model store followed through its steps: a PUT whose answer
// body is collected up to a cap, or a GET whose body is handed over piece by piece. When it ends for
// any reason an unfinished reply is aborted (its connection closed) and done() is emitted, queued.
// The URL is never put into a failure text. UI thread; one request per object.
class StoreExchange : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Received,  // the whole answer arrived
        Stopped,   // the head or a piece handler asked to stop
        TimedOut,  // a step took longer than its limit
        Failed,    // an input or output failure below HTTP; failureText() says which
        TooLarge,  // a collected answer grew past its cap
    };

    // Called once with the status when the head has arrived; false stops the request there.
    using HeadHandler = std::function<bool(int status, const QNetworkReply& reply)>;
    // Called with each piece of a streamed body; false stops the request.
    using PieceHandler = std::function<bool(const QByteArray& piece)>;

    // A PUT of `body`; its answer is collected (at most `maxAnswerBytes`).
    static StoreExchange* put(QNetworkAccessManager& manager, const QNetworkRequest& request,
                              const QByteArray& body, StoreExchangeLimits limits, qsizetype maxAnswerBytes);
    // A GET whose body goes to `onPiece` after `onHead` accepted the head.
    static StoreExchange* get(QNetworkAccessManager& manager, const QNetworkRequest& request,
                              StoreExchangeLimits limits, HeadHandler onHead, PieceHandler onPiece);
    ~StoreExchange() override;

    bool isDone() const noexcept { return done_; }
    Outcome outcome() const noexcept { return outcome_; }
    int status() const noexcept { return status_; }
    const QByteArray& answer() const noexcept { return answer_; }
    const QString& failureText() const noexcept { return failureText_; }

signals:
    void done();

private:
    enum class Step { Sending, Waiting, Reading };

    StoreExchange(StoreExchangeLimits limits, qsizetype maxAnswerBytes, HeadHandler onHead,
                  PieceHandler onPiece);
    void start(QNetworkReply* reply);
    void enterStep(Step step);
    void onHead();
    void readAvailable();
    void onFinished();
    void finish(Outcome outcome);

    QPointer<QNetworkReply> reply_;
    StoreExchangeLimits limits_;
    qsizetype maxAnswerBytes_;
    HeadHandler onHead_;
    PieceHandler onPiece_;
    QTimer stepTimer_;
    Step step_ = Step::Sending;
    int status_ = 0;
    bool headSeen_ = false;
    qint64 bodyBytes_ = 0;  // body bytes read so far
    bool done_ = false;
    Outcome outcome_ = Outcome::Failed;
    QByteArray answer_;
    QString failureText_;
};

}  // namespace qv::detail
