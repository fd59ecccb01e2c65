/*
 * Hosts a child widget and floats an update card over its bottom edge, driven by an Updater. A
 * timer runs checks: the first after kFirstCheck, and each next one kNextCheck after the previous
 * check ends. A check that finds a new version stores it and moves to Offered. From the card the
 * user can start update(), which moves through Downloading and Installing or ends in Failed, or
 * put it off, which returns to Idle and hides the card but keeps the offer. refreshCard derives
 * every part of the card from phase_, offered_, progress_ and error_, and placeCard sizes and
 * positions it.
 */
#include "main/update_host.h"

#include <icons/font_icon.h>
#include <l10n/tr.h>

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "detached_task.h"
#include "main/app_theme.h"

namespace qv {

namespace {

// Gap kept between the card and the host's sides and bottom.
constexpr int kMargin = 16;
constexpr int kMaxWidth = 460;
constexpr int kRadius = 14;
// Notes start where the text does: the 24-pixel icon plus the row's 12-pixel spacing.
constexpr int kNotesIndent = 36;

// The default check timer: a single-shot QTimer whose start replaces any earlier callback.
class EventLoopTimer : public UpdateCheckTimer {
public:
    EventLoopTimer() { timer_.setSingleShot(true); }
    void start(std::chrono::milliseconds delay, std::function<void()> run) override {
        // Drops the callback of an earlier start, so a timeout runs only the latest one.
        timer_.disconnect();
        QObject::connect(&timer_, &QTimer::timeout, std::move(run));
        timer_.start(delay);
    }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

}  // namespace

UpdateHost::UpdateHost(std::shared_ptr<Updater> updater, std::unique_ptr<QWidget> child, QWidget* parent,
                       std::unique_ptr<UpdateCheckTimer> timer)
    : QWidget(parent),
      updater_(std::move(updater)),
      timer_(timer ? std::move(timer) : std::make_unique<EventLoopTimer>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // An empty QWidget fills the layout when no child is given.
    layout->addWidget(child ? child.release() : new QWidget());

    const AppTheme& theme = quorVanelTheme();
    // The card is a child of the host but is not in its layout, so it floats over the child and
    // only placeCard sets its geometry.
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("update-card"));
    card_->setStyleSheet(QStringLiteral("QFrame#update-card { background: %1; border: 1px solid %2;"
                                        " border-radius: %3px; }")
                             .arg(theme.colors.surface.name(), theme.colors.outlineVariant.name())
                             .arg(kRadius));
    auto* shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 150));
    card_->setGraphicsEffect(shadow);

    icon_ = new QLabel();
    icon_->setPixmap(fontIcon(QStringLiteral("system_update"), theme.colors.primary, 24).pixmap(24, 24));
    icon_->setFixedSize(24, 24);
    text_ = new QLabel();
    text_->setObjectName(QStringLiteral("update-text"));
    text_->setWordWrap(true);
    text_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(theme.colors.onSurface.name()));
    now_ = new QPushButton();
    now_->setObjectName(QStringLiteral("update-now"));
    now_->setDefault(true);
    now_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                       " padding: 8px 16px; }")
            .arg(theme.colors.primary.name(), theme.colors.onPrimary.name())
            .arg(theme.shapes.buttonRadius));
    later_ = new QPushButton();
    later_->setObjectName(QStringLiteral("update-later"));
    later_->setFlat(true);
    later_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                         " padding: 8px 12px; }")
                              .arg(theme.colors.primary.name()));
    notes_ = new QLabel();
    notes_->setObjectName(QStringLiteral("update-notes"));
    notes_->setWordWrap(true);
    notes_->setFont(theme.text.bodySmall.font(notes_->font()));
    notes_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(theme.colors.onSurfaceVariant.name()));
    notes_->setContentsMargins(kNotesIndent, 0, 0, 0);
    bar_ = new QProgressBar();
    bar_->setObjectName(QStringLiteral("update-progress"));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(4);

    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1);
    row->addWidget(now_);
    row->addWidget(later_);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(16, 12, 12, 12);
    column->setSpacing(8);
    column->addLayout(row);
    column->addWidget(notes_);
    column->addWidget(bar_);

    // The buttons are visible only while the card offers a choice, so update() starts from Offered
    // or Failed.
    connect(now_, &QPushButton::clicked, this, [this] { detail::runDetached(update()); });
    // Only the phase changes; offered_ stays, so the timer does not bring the same version back.
    connect(later_, &QPushButton::clicked, this, [this] { setPhase(Phase::Idle); });

    refreshCard();
    // Without an updater nothing is checked, and the card, which needs an offer, stays hidden.
    if (updater_) scheduleCheck(kFirstCheck);
}

UpdateHost::UpdateHost(std::unique_ptr<QWidget> child, QWidget* parent)
    : UpdateHost(nullptr, std::move(child), parent) {}

UpdateHost::~UpdateHost() {
    // Stops a pending check whose callback holds this host.
    timer_->stop();
}

UpdateHost* UpdateHost::maybeOf(const QWidget* widget) {
    // const_cast because the walk starts from a const widget; the first UpdateHost among the
    // widget and its ancestors is returned.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* host = qobject_cast<const UpdateHost*>(w)) return const_cast<UpdateHost*>(host);
    return nullptr;
}

void UpdateHost::scheduleCheck(std::chrono::milliseconds delay) {
    // Each call replaces the pending check; the tick runs detached from the timer.
    timer_->start(delay, [this] { detail::runDetached(tick()); });
}

QCoro::Task<> UpdateHost::tick() {
    QPointer<UpdateHost> self(this);
    try {
        // offerAgain is false, so the timer never offers again a version that is already offered.
        QCoro::Task<std::optional<UpdateInfo>> check = checkNow(false);
        co_await std::move(check);
    } catch (...) {
        // A check never fails; anything else must not stop the schedule.
    }
    // The next check counts from the end of this one.
    if (self) scheduleCheck(kNextCheck);
}

// A skipped check returns the current offer without waiting; with offerAgain true, even the
// version already offered is offered again.
QCoro::Task<std::optional<UpdateInfo>> UpdateHost::checkNow(bool offerAgain) {
    // While installing too: a new offer then could start a second install beside the first.
    // A copy: QCoro's return_value moves from a non-const lvalue.
    if (!updater_ || checking_ || phase_ == Phase::Downloading || phase_ == Phase::Installing)
        co_return std::optional<UpdateInfo>(offered_);
    QPointer<UpdateHost> self(this);
    std::shared_ptr<Updater> updater = updater_;
    // Blocks overlapping checks until this one ends; it is cleared on failure too, as long as the
    // host lives.
    checking_ = true;
    std::optional<UpdateInfo> info;
    try {
        // Named, not temporary: g++ 12 destroys temporaries of a co_await expression twice.
        QCoro::Task<std::optional<UpdateInfo>> check = updater->check();
        std::optional<UpdateInfo> found = co_await std::move(check);
        info = std::move(found);
    } catch (...) {
        if (self) checking_ = false;
        throw;
    }
    // The host is gone: the result is returned without touching its members.
    if (!self) co_return info;
    checking_ = false;
    // A check that finds nothing changes nothing; the same version is offered again only on request,
    // so a release put off with "Sonra" is not brought back by the timer.
    if (info && (offerAgain || !offered_ || info->version != offered_->version)) {
        // Example: 2.1 is offered and put off. A timer check that finds 2.1 changes nothing; one
        // that finds 2.2 offers 2.2 and shows the card again.
        offered_ = info;
        setPhase(Phase::Offered);
    }
    co_return info;
}

QCoro::Task<> UpdateHost::update() {
    if (!updater_ || !offered_) co_return;
    QPointer<UpdateHost> self(this);
    std::shared_ptr<Updater> updater = updater_;
    // A copy, so the download and the install keep using this offer whatever happens to offered_
    // while suspended.
    const UpdateInfo info = *offered_;
    // Clears the previous attempt's progress and error so the card starts fresh.
    progress_ = 0;
    error_.reset();
    setPhase(Phase::Downloading);
    try {
        // Named, not temporary: g++ 12 destroys temporaries of a co_await expression twice.
        std::function<void(double)> onProgress = [self](double fraction) {
            // Reports that arrive after the host is gone are dropped.
            if (!self) return;
            self->progress_ = fraction;
            self->refreshCard();
        };
        QCoro::Task<DownloadedUpdate> downloading = updater->download(info, std::move(onProgress));
        DownloadedUpdate file = co_await std::move(downloading);
        if (!self) co_return;  // nothing is installed for a host that has gone
        // Installing turns the bar into a busy indicator and hides the buttons.
        setPhase(Phase::Installing);
        QCoro::Task<> installing = updater->install(std::move(file));
        co_await std::move(installing);
    } catch (const UpdateFailure& failure) {
        if (self) {
            // An UpdateFailure's text is shown as it is; any other std::exception gets a prefix.
            error_ = QString::fromUtf8(failure.what());
            setPhase(Phase::Failed);
        }
    } catch (const std::exception& error) {
        if (self) {
            error_ = QStringLiteral("Güncelleme başlatılamadı: ") + QString::fromUtf8(error.what());
            setPhase(Phase::Failed);
        }
    }
}

void UpdateHost::setPhase(Phase phase) {
    phase_ = phase;
    refreshCard();
}

// Offered shows the version after a colon, or nothing after it when no offer exists; Idle gives an
// empty string.
QString UpdateHost::cardText(Phase phase, const std::optional<UpdateInfo>& offered, double progress,
                             const std::optional<QString>& error) {
    switch (phase) {
        case Phase::Offered:
            return qv::tr("Yeni sürüm hazır") + QStringLiteral(": ") +
                   (offered ? offered->version : QString());
        case Phase::Downloading: {
            // Halves away from zero: 0.375 shows 38, 0.005 shows 1.
            const long percent = std::lround(progress * 100.0);
            return qv::tr("Güncelleme indiriliyor") + QStringLiteral("… %") + QString::number(percent);
        }
        case Phase::Installing:
            return qv::tr("Kuruluyor; uygulama yeniden açılacak…");
        case Phase::Failed:
            // A known error goes through tr so it can be translated; without one, a generic
            // message is shown.
            return error ? qv::tr(*error) : qv::tr("Güncelleme yapılamadı.");
        case Phase::Idle:
            break;
    }
    return {};
}

void UpdateHost::refreshCard() {
    // The card needs an offer, since the texts and notes below read offered_, and a phase other
    // than Idle.
    const bool shown = offered_ && phase_ != Phase::Idle;
    card_->setVisible(shown);
    if (!shown) return;
    text_->setText(cardText(phase_, offered_, progress_, error_));
    // The buttons appear only when the user has a choice; on Failed the main button retries
    // update() with the same offer.
    const bool choosing = phase_ == Phase::Offered || phase_ == Phase::Failed;
    now_->setVisible(choosing);
    later_->setVisible(choosing);
    now_->setText(phase_ == Phase::Failed ? qv::tr("Yeniden dene") : qv::tr("Güncelle"));
    later_->setText(qv::tr("Sonra"));
    notes_->setVisible(phase_ == Phase::Offered && !offered_->notes.isEmpty());
    notes_->setText(offered_->notes);
    bar_->setVisible(phase_ == Phase::Downloading || phase_ == Phase::Installing);
    if (phase_ == Phase::Installing) {
        bar_->setRange(0, 0);  // running without a value
    } else {
        // Example: progress 0.4567 gives lround(456.7) = 457 of 1000; 1.2 is clamped to 1000 and
        // -0.1 to 0.
        bar_->setRange(0, 1000);
        bar_->setValue(static_cast<int>(std::lround(std::clamp(progress_, 0.0, 1.0) * 1000)));
    }
    // Re-measured here because the texts may have changed the card's height; raise keeps the card
    // above the child.
    placeCard();
    card_->raise();
}

void UpdateHost::placeCard() {
    // Example: a 400-pixel host gives min(460, 368) = 368 wide at x = 16; a 1000-pixel host gives
    // 460 at x = 270; below 32 pixels the width is 0.
    const int width = std::max(0, std::min(kMaxWidth, this->width() - 2 * kMargin));
    // Height for width, because the word-wrapped labels grow taller as the card narrows.
    const int height = card_->layout()->hasHeightForWidth() ? card_->layout()->totalHeightForWidth(width)
                                                            : card_->sizeHint().height();
    // Centred horizontally, with its bottom kMargin above the host's bottom.
    card_->setGeometry((this->width() - width) / 2, this->height() - kMargin - height, width, height);
}

void UpdateHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A hidden card is placed when refreshCard next shows it.
    if (card_->isVisible()) placeCard();
}

void UpdateHost::changeEvent(QEvent* event) {
    // The texts are rebuilt through tr when the language changes.
    if (event->type() == QEvent::LanguageChange) refreshCard();
    QWidget::changeEvent(event);
}

}  // namespace qv
