// The update host driven through its real card widgets (offscreen): its schedule on a fake clock,
// offers and "Sonra", the download's progress and failures, the install, and one run against the
// update test server with the real updater.
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <main/page_stack.h>
#include <main/update_host.h>
#include <update_test_server/update_test_server.h>
#include <updater/update_settings.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <coroutine>
#include <map>

#include "qt_test_application.h"

namespace qv {
namespace {

using std::chrono::milliseconds;

// Time that moves only when the test says so: the host's check timer and the fake updater's waits.
class FakeClock {
public:
    // Current fake time. advanceTo sets it to each firing time before running the callback, so a
    // sleep or a timer started inside a callback counts from that moment, not from the call to
    // advanceTo.
    milliseconds now{0};

    // The multimap keeps every entry due at the same time and runs them in the order they were
    // added.
    void at(milliseconds when, std::function<void()> run) { due_.emplace(when, std::move(run)); }
    // There is one timer slot only, so a new start replaces any pending check instead of adding a
    // second one.
    void setTimer(milliseconds when, std::function<void()> run) { timer_ = {when, std::move(run)}; }
    void stopTimer() { timer_.reset(); }
    // Tests read this to see when the next check is due; nullopt means no timer is pending.
    std::optional<milliseconds> timerDue() const {
        return timer_ ? std::optional<milliseconds>(timer_->first) : std::nullopt;
    }

    // Fires everything due up to `until`, in time order.
    void advanceTo(milliseconds until) {
        // Each pass takes the earliest pending entry again, so work scheduled by a callback also
        // fires in this same call if it falls at or before `until`.
        for (;;) {
            std::optional<milliseconds> next;
            if (!due_.empty()) next = due_.begin()->first;
            // The timer is taken only when strictly earlier. On a tie `next` keeps the sleep's
            // time, but the branch below still runs the timer first, because its time equals
            // `now`.
            if (timer_ && (!next || timer_->first < *next)) next = timer_->first;
            // An entry due exactly at `until` fires; the first later one stops the loop.
            if (!next || *next > until) break;
            now = *next;
            if (timer_ && timer_->first == now) {
                // The callback is moved out and the slot cleared before it runs, so a callback
                // that starts the timer again keeps its new entry.
                auto run = std::move(timer_->second);
                timer_.reset();
                run();
            } else {
                auto run = std::move(due_.begin()->second);
                due_.erase(due_.begin());
                run();
            }
            // Lets queued Qt work, such as widget updates and resumed coroutines, settle before
            // the next entry fires.
            QCoreApplication::processEvents();
        }
        // Time reaches `until` even when nothing fired, so later sleeps and timers count from
        // there.
        now = until;
    }

    // Awaitable returned by sleep(). The coroutine resumes only inside advanceTo, at `now +
    // duration`.
    struct Sleep {
        FakeClock* clock;
        milliseconds duration;
        // A zero wait does not suspend: with checkDuration 0 the check finishes inside the timer
        // callback that started it.
        bool await_ready() const noexcept { return duration.count() == 0; }
        void await_suspend(std::coroutine_handle<> h) {
            clock->at(clock->now + duration, [h] { h.resume(); });
        }
        void await_resume() const noexcept {}
    };
    Sleep sleep(milliseconds duration) { return {this, duration}; }

private:
    // Resumptions of sleeping coroutines, keyed by the time they are due.
    std::multimap<milliseconds, std::function<void()>> due_;
    // The host's pending check: its due time and its callback.
    std::optional<std::pair<milliseconds, std::function<void()>>> timer_;
};

// Routes the host's check timer onto the fake clock, with the delay counted from the clock's
// current time.
class FakeTimer : public UpdateCheckTimer {
public:
    explicit FakeTimer(FakeClock& clock) : clock_(clock) {}
    void start(milliseconds delay, std::function<void()> run) override {
        clock_.setTimer(clock_.now + delay, std::move(run));
    }
    // Clearing the slot is what lets the test see no timer left once the host is gone.
    void stop() override { clock_.stopTimer(); }

private:
    FakeClock& clock_;
};

// Builds an offer that differs only in version and notes; the file URL, digest and size are fixed
// and are never fetched by FakeUpdater.
UpdateInfo release(const char* version, const char* notes = "") {
    UpdateInfo info;
    info.version = QString::fromUtf8(version);
    info.file = QUrl(QStringLiteral("http://127.0.0.1:1/indir/q.tar.gz"));
    // Sixty-four characters, the length of a SHA-256 digest written in hex.
    info.sha256 = std::string(64, 'a');
    info.size = 100;
    info.notes = QString::fromUtf8(notes);
    return info;
}

// An updater whose answers the test sets; its check and download take time on the fake clock.
class FakeUpdater : public Updater {
public:
    // The base Updater gets an empty URL and key and the current version 0.1.14; the overrides
    // below replace its check, download and install.
    explicit FakeUpdater(FakeClock& clock)
        : Updater(QUrl(), QStringLiteral("0.1.14"), {}, UpdaterOptions{}), clock_(clock) {}

    // Records when the check starts, waits checkDuration on the fake clock, then answers with
    // whatever `found` holds at that moment.
    QCoro::Task<std::optional<UpdateInfo>> check() override {
        checkStarts.push_back(clock_.now);
        co_await clock_.sleep(checkDuration);
        co_return std::optional<UpdateInfo>(found);  // a copy: QCoro moves from lvalues
    }
    // Reports each fraction after one fake second, then waits one more second before failing or
    // finishing. Clicked at 3000 with {0.005, 0.375}, progress arrives at 4000 and 5000 and the
    // install starts at 6000.
    QCoro::Task<DownloadedUpdate> download(UpdateInfo info, std::function<void(double)> progress) override {
        // Counted before the first wait, so a click shows up in `downloads` at once.
        ++downloads;
        for (double fraction : fractions) {
            co_await clock_.sleep(milliseconds(1000));
            progress(fraction);
        }
        co_await clock_.sleep(milliseconds(1000));
        // Thrown as UpdateFailure, whose text the card shows as it is; a failed install throws
        // std::runtime_error instead.
        if (downloadFailure) throw UpdateFailure(*downloadFailure);
        co_return DownloadedUpdate{"/indir/q.tar.gz", info};
    }
    QCoro::Task<> install(DownloadedUpdate update) override {
        // The version is recorded before the wait, so `installed` is filled even when the install
        // then fails.
        installed.push_back(update.info.version);
        co_await clock_.sleep(milliseconds(1000));
        if (installFailure) throw std::runtime_error(*installFailure);
    }

    // Fake times at which each check began; the schedule tests compare them exactly.
    std::vector<milliseconds> checkStarts;
    milliseconds checkDuration{0};
    std::optional<UpdateInfo> found;
    std::vector<double> fractions;
    std::optional<std::string> downloadFailure;
    std::optional<std::string> installFailure;
    // Number of download calls, so a retry can be told apart from the first attempt.
    int downloads = 0;
    std::vector<QString> installed;

private:
    FakeClock& clock_;
};

// Builds an UpdateHost around a FakeUpdater and FakeTimer on one shared FakeClock, and finds the
// card's parts by object name.
class UpdateHostTest : public ::testing::Test {
protected:
    // With `withUpdater` false the host gets nullptr, but `updater` is still made, so a test can
    // check that no check ever started.
    void makeHost(bool withUpdater = true) {
        updater = std::make_shared<FakeUpdater>(clock);
        host = std::make_unique<UpdateHost>(withUpdater ? updater : nullptr, std::make_unique<QLabel>(),
                                            nullptr, std::make_unique<FakeTimer>(clock));
        // The layout test's positions are worked from this 1000 by 600 size.
        host->resize(1000, 600);
        // Showing is needed because isVisible stays false for children of a hidden widget, and
        // cardShown relies on it.
        host->show();
    }
    QWidget* card() const { return host->findChild<QWidget*>(QStringLiteral("update-card")); }
    // Dereferences the label directly, so the card's text label must exist once the host is built.
    QString text() const { return host->findChild<QLabel*>(QStringLiteral("update-text"))->text(); }
    QPushButton* button(const char* name) const {
        return host->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    bool cardShown() const { return card()->isVisible(); }
    // Drives the host's coroutine to its end and returns the offer it reports.
    std::optional<UpdateInfo> checkNow(bool offerAgain) { return test::runTask(host->checkNow(offerAgain)); }
    // ASSERT_TRUE returns only from click itself; the calling test goes on unless it checks for a
    // fatal failure.
    void click(const char* name) {
        QPushButton* b = button(name);
        ASSERT_TRUE(b && b->isVisible()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    FakeClock clock;
    std::shared_ptr<FakeUpdater> updater;
    std::unique_ptr<UpdateHost> host;
};

TEST_F(UpdateHostTest, WithoutAnUpdaterNothingIsScheduledOrShown) {
    makeHost(false);
    EXPECT_FALSE(host->hasUpdater());
    EXPECT_FALSE(clock.timerDue());
    EXPECT_FALSE(checkNow(true));
    // Advancing far ahead shows that no check was scheduled for later either.
    clock.advanceTo(milliseconds(100'000'000));
    EXPECT_TRUE(updater->checkStarts.empty());
    EXPECT_FALSE(cardShown());
}

TEST_F(UpdateHostTest, ChecksThreeSecondsAfterStartThenFourHoursAfterEachCheckEnds) {
    makeHost();
    updater->checkDuration = milliseconds(5000);
    // The first check is due 3000 ms after start.
    EXPECT_EQ(clock.timerDue(), milliseconds(3000));
    // The check started at 3000 takes 5000 ms and ends at 8000; the next is due 4 h (14,400,000
    // ms) later, at 14,408,000, so one millisecond before that there is still only one start.
    clock.advanceTo(milliseconds(14'407'999));
    EXPECT_EQ(updater->checkStarts, std::vector<milliseconds>{milliseconds(3000)});
    clock.advanceTo(milliseconds(14'408'000));
    EXPECT_EQ(updater->checkStarts,
              (std::vector<milliseconds>{milliseconds(3000), milliseconds(14'408'000)}));
    host.reset();  // a host that has gone leaves no timer behind
    EXPECT_FALSE(clock.timerDue());
}

TEST_F(UpdateHostTest, LaterHidesTheOfferUntilAnotherVersionOrAnExplicitCheck) {
    makeHost();
    // An offer with notes, so the notes label is shown.
    updater->found = release("0.1.15", "Yeni ölçü araçları");
    clock.advanceTo(milliseconds(3000));
    ASSERT_TRUE(cardShown());
    EXPECT_EQ(text(), QStringLiteral("Yeni sürüm hazır: 0.1.15"));
    EXPECT_TRUE(host->findChild<QLabel*>(QStringLiteral("update-notes"))->isVisible());
    EXPECT_EQ(button("update-now")->text(), QStringLiteral("Güncelle"));
    EXPECT_FALSE(host->findChild<QProgressBar*>(QStringLiteral("update-progress"))->isVisible());

    click("update-later");
    EXPECT_FALSE(cardShown());
    // "Later" returns the host to Idle and keeps the dismissed version in mind.
    EXPECT_EQ(host->phase(), UpdateHost::Phase::Idle);
    clock.advanceTo(milliseconds(3000) + UpdateHost::kNextCheck);  // the timer finds 0.1.15 again
    EXPECT_EQ(updater->checkStarts.size(), 2u);
    EXPECT_EQ(host->phase(), UpdateHost::Phase::Idle);
    EXPECT_FALSE(cardShown());

    // With offerAgain true a version dismissed with "Later" is offered again.
    EXPECT_TRUE(checkNow(true));  // the about box asks
    EXPECT_TRUE(cardShown());
    click("update-later");

    updater->found = release("0.1.16");
    // A different version is offered even with offerAgain false; its empty notes hide the notes
    // label.
    EXPECT_TRUE(checkNow(false));
    EXPECT_TRUE(cardShown());
    EXPECT_EQ(text(), QStringLiteral("Yeni sürüm hazır: 0.1.16"));
    EXPECT_FALSE(host->findChild<QLabel*>(QStringLiteral("update-notes"))->isVisible());
}

TEST_F(UpdateHostTest, DownloadShowsRoundedProgressAndIsNotInterruptedByChecks) {
    makeHost();
    updater->found = release("0.1.15");
    clock.advanceTo(milliseconds(3000));
    // Set after the offer and before the click; the download reads them when it starts.
    updater->fractions = {0.005, 0.375};
    click("update-now");
    EXPECT_EQ(host->phase(), UpdateHost::Phase::Downloading);
    EXPECT_FALSE(button("update-now")->isVisible());
    EXPECT_FALSE(button("update-later")->isVisible());
    // Before any progress arrives the text already shows 0.
    EXPECT_EQ(text(), QStringLiteral("Güncelleme indiriliyor… %0"));
    clock.advanceTo(milliseconds(4000));
    // 0.005 is 0.5 percent, which rounds up to 1.
    EXPECT_EQ(text(), QStringLiteral("Güncelleme indiriliyor… %1"));
    clock.advanceTo(milliseconds(5000));
    EXPECT_EQ(text(), QStringLiteral("Güncelleme indiriliyor… %38"));
    // The bar counts in thousandths: 0.375 gives 375.
    EXPECT_EQ(host->findChild<QProgressBar*>(QStringLiteral("update-progress"))->value(), 375);

    updater->found = release("0.1.16");
    const auto during = checkNow(true);  // returns at once with the current offer
    ASSERT_TRUE(during);
    EXPECT_EQ(during->version, QStringLiteral("0.1.15"));
    // Still one start: no new check ran while downloading.
    EXPECT_EQ(updater->checkStarts.size(), 1u);
    EXPECT_EQ(host->phase(), UpdateHost::Phase::Downloading);

    clock.advanceTo(milliseconds(6000));
    EXPECT_EQ(host->phase(), UpdateHost::Phase::Installing);
    EXPECT_EQ(text(), QStringLiteral("Kuruluyor; uygulama yeniden açılacak…"));
    auto* bar = host->findChild<QProgressBar*>(QStringLiteral("update-progress"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 0);  // running without a value
    EXPECT_EQ(updater->installed, std::vector<QString>{QStringLiteral("0.1.15")});
}

TEST_F(UpdateHostTest, PercentagesRoundHalvesAwayFromZero) {
    const auto info = release("0.1.15");
    const std::pair<double, const char*> cases[] = {
        {0.375, "38"}, {0.005, "1"}, {0.0, "0"}, {0.994, "99"}, {1.0, "100"}};
    for (const auto& [fraction, shown] : cases)
        EXPECT_EQ(UpdateHost::cardText(UpdateHost::Phase::Downloading, info, fraction, std::nullopt),
                  QStringLiteral("Güncelleme indiriliyor… %") + QLatin1String(shown))
            << fraction;
}

TEST_F(UpdateHostTest, TheCardSpeaksEnglishWhenTheAppDoes) {
    makeHost();
    updater->found = release("0.1.15");
    clock.advanceTo(milliseconds(3000));
    // The failure text is given in Turkish; after the language changes the card shows its English
    // form.
    updater->downloadFailure = "Güncelleme indirilemedi: zaman aşımı";
    click("update-now");
    clock.advanceTo(milliseconds(4000));
    AppLocale::instance().setLanguage(AppLanguage::en);
    // The language change reaches the card through the event loop, so events are processed before
    // reading the text.
    QCoreApplication::processEvents();
    EXPECT_EQ(text(), QStringLiteral("The update could not be downloaded: timed out"));
    EXPECT_EQ(button("update-now")->text(), QStringLiteral("Retry"));
    EXPECT_EQ(button("update-later")->text(), QStringLiteral("Later"));
    const std::pair<std::optional<QString>, const char*> failures[] = {
        {QStringLiteral("Güncelleme indirilemedi (sunucu 404)."),
         "The update could not be downloaded (server 404)."},
        {QStringLiteral("Güncelleme indirilemedi: sunucuya ulaşılamadı"),
         "The update could not be downloaded: the server could not be reached"},
        {QStringLiteral("Güncelleme başlatılamadı: program başlatılamadı"),
         "The update could not be started: the program could not be started"},
        {QStringLiteral("Güncelleme paketi geçersiz; kurulmadı."),
         "The update package is invalid; it was not installed."},
        {std::nullopt, "The update failed."},
    };
    // cardText is static and takes the phase, offer, fraction and error; a missing error gives the
    // general failure text.
    for (const auto& [error, english] : failures)
        EXPECT_EQ(UpdateHost::cardText(UpdateHost::Phase::Failed, release("0.1.15"), 0, error),
                  QString::fromUtf8(english));
    EXPECT_EQ(UpdateHost::cardText(UpdateHost::Phase::Offered, release("0.1.15"), 0, std::nullopt),
              QStringLiteral("New version ready: 0.1.15"));
    // AppLocale is one shared instance, so Turkish is set back for the tests that follow.
    AppLocale::instance().setLanguage(AppLanguage::tr);
}

TEST_F(UpdateHostTest, AFailedDownloadOffersRetryAndSurvivesAnEmptyCheck) {
    makeHost();
    updater->found = release("0.1.15");
    clock.advanceTo(milliseconds(3000));
    updater->downloadFailure = "İnen güncelleme dosyası bozuk; yeniden deneyin.";
    click("update-now");
    clock.advanceTo(milliseconds(4000));
    EXPECT_EQ(host->phase(), UpdateHost::Phase::Failed);
    EXPECT_EQ(text(), QStringLiteral("İnen güncelleme dosyası bozuk; yeniden deneyin."));
    EXPECT_EQ(button("update-now")->text(), QStringLiteral("Yeniden dene"));
    EXPECT_TRUE(button("update-later")->isVisible());

    // An empty check while in Failed neither changes the phase nor hides the card.
    updater->found.reset();
    EXPECT_FALSE(checkNow(false));
    EXPECT_EQ(host->phase(), UpdateHost::Phase::Failed);
    EXPECT_TRUE(cardShown());

    updater->downloadFailure.reset();
    updater->installFailure = "program başlatılamadı";
    // Retrying starts a second download at once: `downloads` is counted before the first wait.
    click("update-now");
    EXPECT_EQ(updater->downloads, 2);
    // With no fractions the retry clicked at 4000 finishes downloading at 5000; the install fails
    // one second later.
    clock.advanceTo(milliseconds(6000));
    EXPECT_EQ(host->phase(), UpdateHost::Phase::Failed);
    EXPECT_EQ(text(), QStringLiteral("Güncelleme başlatılamadı: program başlatılamadı"));
    click("update-later");
    EXPECT_FALSE(cardShown());
    // After "Later" the host still reports an offer.
    EXPECT_TRUE(host->offered());
}

// The card is min(460, width - 32) wide, centred, with its bottom 16 px above the host's: at 1000
// wide it sits at x = 270; at 300 wide it is 268 wide at x = 16.
TEST_F(UpdateHostTest, TheCardLiesAtTheBottomAtMost460Wide) {
    makeHost();
    updater->found = release("0.1.15");
    clock.advanceTo(milliseconds(3000));
    QWidget* c = card();
    EXPECT_EQ(c->width(), 460);
    EXPECT_EQ(c->x(), (1000 - 460) / 2);
    // QRect::bottom() is inclusive, hence the +1.
    EXPECT_EQ(c->geometry().bottom() + 1, 600 - 16);
    host->resize(300, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(c->width(), 300 - 32);
    EXPECT_EQ(c->x(), 16);
    EXPECT_EQ(c->geometry().bottom() + 1, 500 - 16);
}

// The app's page stack lies inside the host: a page opened while the card is shown stays under it.
TEST_F(UpdateHostTest, TheCardLiesOverEveryPageOfThePageStack) {
    // The host is built here rather than in makeHost so that its content is a PageStack.
    updater = std::make_shared<FakeUpdater>(clock);
    auto stack = std::make_unique<PageStack>(std::make_unique<QWidget>());
    PageStack* pages = stack.get();
    host = std::make_unique<UpdateHost>(updater, std::move(stack), nullptr, std::make_unique<FakeTimer>(clock));
    host->resize(1000, 600);
    host->show();
    updater->found = release("0.1.15");
    clock.advanceTo(milliseconds(3000));
    ASSERT_TRUE(cardShown());
    // The task is kept in `shown`; the page is already in the stack by the next line.
    QCoro::Task<> shown = pages->showPage(std::make_unique<QWidget>());
    ASSERT_EQ(pages->pages().size(), 1u);
    // The widget under the card's centre must be the card or one of its children.
    QWidget* top = host->childAt(card()->geometry().center());
    EXPECT_TRUE(top == card() || card()->isAncestorOf(top));
    // Beside the card the page is on top of the viewer.
    EXPECT_EQ(host->childAt(10, 10), pages->pages().front());
}

// maybeOf walks up from a widget to the UpdateHost that contains it, giving nullptr for a widget
// outside any host and for nullptr.
TEST_F(UpdateHostTest, WidgetsFindTheHostTheyLieIn) {
    makeHost();
    // Owned by its parent label, so it is freed with the host.
    auto* inner = new QLabel(host->findChild<QLabel*>());
    EXPECT_EQ(UpdateHost::maybeOf(inner), host.get());
    QLabel outside;
    EXPECT_EQ(UpdateHost::maybeOf(&outside), nullptr);
    EXPECT_EQ(UpdateHost::maybeOf(nullptr), nullptr);
}

TEST(UpdateHostWithServer, AWrongDigestEndsInTheFailedCardAndRetryDownloadsAgain) {
    test::UpdateTestServer server;
    // One executable file with mode 0755 in the package.
    const QByteArray package = test::makePackage({test::PackageEntry::file("quorvanel_client", "x", 0755)});
    server.publish("0.1.15", package);
    QByteArray other = package;
    // The served copy differs in the lowest bit of its last byte, so the downloaded bytes do not
    // match the published package.
    other[other.size() - 1] = static_cast<char>(other[other.size() - 1] ^ 1);
    server.setFile("/indir/quenmoor.tar.gz", other);
    QTemporaryDir data;
    const auto settings =
        UpdateSettings::fromValues(server.baseAddress().toString().toStdString(), server.publicKeyBase64());
    UpdaterOptions options;
    options.dataFolder = data.path().toStdString();
    // Launching reports failure and ending the program fails the test, so the real updater can
    // neither start a program nor end this one.
    options.launch = [](const QString&, const QStringList&) { return false; };
    options.exit = [](int) { ADD_FAILURE() << "the program would have ended"; };
    auto updater = std::make_shared<Updater>(settings->versionFile(), QStringLiteral("0.1.14"),
                                             settings->releaseKey, options);
    // Default arguments for the rest; the host's own timer is used here, not the fake clock.
    UpdateHost host(updater, std::make_unique<QLabel>());
    host.resize(800, 500);
    host.show();
    ASSERT_TRUE(test::runTask(host.checkNow(false)));
    auto* now = host.findChild<QPushButton*>(QStringLiteral("update-now"));
    auto* text = host.findChild<QLabel*>(QStringLiteral("update-text"));
    QTest::mouseClick(now, Qt::LeftButton);
    // qWaitFor spins the real event loop for up to 10 s while the real download runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.phase() == UpdateHost::Phase::Failed; }, 10000));
    EXPECT_EQ(text->text(), QStringLiteral("İnen güncelleme dosyası bozuk; yeniden deneyin."));
    EXPECT_TRUE(now->isVisible());
    // One request per attempt: the retry makes the second.
    EXPECT_EQ(server.http().requestCount("/indir/quenmoor.tar.gz"), 1);

    QTest::mouseClick(now, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.phase() == UpdateHost::Phase::Failed; }, 10000));
    EXPECT_EQ(server.http().requestCount("/indir/quenmoor.tar.gz"), 2);
}

}  // namespace
}  // namespace qv

// A QApplication must exist before any test builds widgets.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
