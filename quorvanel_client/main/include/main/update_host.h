#pragma once

#include <qcoro/qcorotask.h>
#include <updater/updater.h>

#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace qv {

// The one-shot timer of the next update check. The host's own runs on the event loop; tests give
// a clock of their own.
class UpdateCheckTimer {
public:
    virtual ~UpdateCheckTimer() = default;
    // Runs `run` once after `delay`, replacing whatever was pending.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> run) = 0;
    virtual void stop() = 0;
};

// Wraps the app's whole page stack and keeps the program current: with an updater it checks 3
// seconds after it starts and then 4 hours after each check has finished, offers a newer release
// in a card laid over the bottom of its child ("update-card"), and downloads and installs it when
// the user agrees, showing the progress and any failure in the same card. Without an updater it
// never checks and shows only its child (an empty box without one). UI thread.
class UpdateHost : public QWidget {
    Q_OBJECT
public:
    enum class Phase {
        Idle,         // no card; an offer may still be held (after "Sonra")
        Offered,      // the card offers the offered version
        Downloading,  // the package is being downloaded
        Installing,   // the package is being installed; the program is about to end
        Failed,       // the download or the install failed; the card says why
    };

    static constexpr std::chrono::milliseconds kFirstCheck{3'000};
    static constexpr std::chrono::milliseconds kNextCheck{14'400'000};

    UpdateHost(std::shared_ptr<Updater> updater, std::unique_ptr<QWidget> child, QWidget* parent = nullptr,
               std::unique_ptr<UpdateCheckTimer> timer = nullptr);
    // A host without an updater.
    explicit UpdateHost(std::unique_ptr<QWidget> child, QWidget* parent = nullptr);
    ~UpdateHost() override;

    // The host that `widget` lies in, or none.
    static UpdateHost* maybeOf(const QWidget* widget);
    // Virtual so that screens can be tested under a scripted host.
    virtual bool hasUpdater() const { return updater_ != nullptr; }

    // Runs one check and returns what it found (none: no newer release, or the check failed). A
    // newer release is offered unless the same version is offered already; with `offerAgain` it is
    // offered even then. Without an updater, while a check runs, while downloading or installing it
    // returns the current offer at once without checking.
    virtual QCoro::Task<std::optional<UpdateInfo>> checkNow(bool offerAgain = false);

    Phase phase() const noexcept { return phase_; }
    const std::optional<UpdateInfo>& offered() const noexcept { return offered_; }
    double progress() const noexcept { return progress_; }
    bool isChecking() const noexcept { return checking_; }

    // The card's text for a phase (translated; see the card).
    static QString cardText(Phase phase, const std::optional<UpdateInfo>& offered, double progress,
                            const std::optional<QString>& error);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> tick();
    QCoro::Task<> update();
    void scheduleCheck(std::chrono::milliseconds delay);
    void setPhase(Phase phase);
    void refreshCard();
    void placeCard();

    std::shared_ptr<Updater> updater_;
    std::unique_ptr<UpdateCheckTimer> timer_;
    std::optional<UpdateInfo> offered_;
    Phase phase_ = Phase::Idle;
    double progress_ = 0;
    std::optional<QString> error_;
    bool checking_ = false;

    QFrame* card_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* notes_ = nullptr;
    QPushButton* now_ = nullptr;
    QPushButton* later_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

}  // namespace qv
