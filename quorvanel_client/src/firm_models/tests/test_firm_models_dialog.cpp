// The company models dialog, driven as a user would against the company test server in this process
// (its real model store), on Qt's offscreen platform. Runs with TZ fixed to UTC+3.
#include <company_server/account_store.h>
#include <company_server/session_controller.h>
#include <company_test_server/company_test_server.h>
#include <company_test_server/test_model_store.h>
#include <firm_models/firm_models_dialog.h>
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <model_import/import_failure.h>
#include <sign_in_gate/session_scope.h>

#include <QApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QDialog>
#include <QTextDocumentFragment>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <random>

using namespace std::chrono_literals;

namespace qv {
namespace {

using test::CompanyTestServer;
using test::FileScript;

const std::string kPassword = "ruzgar-gulu-5";
// 09:05 on 3 February 2025 at UTC+3, the zone the test runs in.
constexpr std::int64_t kFebruaryThird = 1738562700;

// Polls `done` while pumping the Qt event loop in slices of at most 10 ms. This matters because
// the dialog, the in-process test server and every coroutine share this one thread, so nothing
// moves unless events are processed. It gives up after `milliseconds` (8 s by default).
bool waitUntil(const std::function<bool()>& done, int milliseconds = 8000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // `done` is checked once more after the loop, so a condition that became true during the last
    // slice still counts even when the time ran out.
    return done();
}

// Returns the named descendant only if it exists and is currently shown. Tests therefore get
// nullptr for a control that is hidden as well as for one that was never created, and compare
// against nullptr to assert that it is absent.
template <typename T>
T* visible(const QWidget& root, const QString& name) {
    T* widget = root.findChild<T*>(name);
    return widget && widget->isVisible() ? widget : nullptr;
}

// Lets synchronous test code wait on a coroutine. The task is wrapped in a driver coroutine that
// stores the result or the exception, and events are pumped for up to 20 s until the driver sets
// `finished`.
template <typename T>
T run(QCoro::Task<T> task) {
    // `std::optional<void>` is ill-formed, so for void tasks a bool records that the task
    // completed.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool finished = false;
    // The driver captures the locals above by reference and sets `finished` only after the value
    // or the error has been stored.
    auto driver = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value.emplace(true);
            } else {
                value.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
    };
    // The driver's task object is held in `running` for the whole wait.
    auto running = driver();
    // This limit is longer than waitUntil's 8 s default, which leaves room for the sign-in calls
    // and the 9 MB transfers.
    if (!waitUntil([&] { return finished; }, 20000)) throw std::runtime_error("task did not complete");
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*value);
}

// Fills `size` bytes from an mt19937 seeded with `seed`, taking the low 8 bits of each 32-bit
// draw. The same seed gives the same bytes, so a test can compare what arrives after a round trip
// with a second copy it builds or keeps itself.
QByteArray patterned(qsizetype size, unsigned seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    std::mt19937 random(seed);
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Each test gets fresh temporary folders and a fresh test server that holds three accounts of firm
// DEMO: ayse and zeynep with the "user" role and mert with "admin". The delete-rights test depends
// on that split of roles.
class FirmModelsDialogTest : public testing::Test {
protected:
    FirmModelsDialogTest() {
        const std::pair<const char*, const char*> users[] = {
            {"ayse", "user"}, {"mert", "admin"}, {"zeynep", "user"}};
        for (const auto& [user, role] : users) {
            test::TestAccount account;
            account.firm = "DEMO";
            account.license = "lic-demo";
            account.customer = "Demo Tersanesi";
            account.user = user;
            account.role = role;
            server.addAccount(account, kPassword);
        }
    }

    // A signed-in controller of `user`, on its own device.
    std::unique_ptr<SessionController> signIn(const std::string& user) {
        // Each user keeps its own account-store file in `support`, so each user gets separate
        // device-key state.
        const auto file = std::filesystem::path(support.path().toStdString()) / (user + ".json");
        AccountStore store(file);
        // The device id is 64 copies of the user's first letter. The three users start with a, m
        // and z, so their ids differ.
        const DeviceIdentity identity(std::string(64, user[0]), "test-" + user);
        const DeviceKeyPair key = run(store.deviceKey(identity));
        CompanyServerClient client(
            identity, key,
            CompanyServerSettings::fromValues(server.baseAddress().toString().toStdString(),
                                              server.publicKeyBase64()),
            "0.1.14", {3000ms, 3000ms, 3000ms});
        auto controller = std::make_unique<SessionController>(std::move(client), store);
        // `EXPECT_TRUE` is used rather than `ASSERT_TRUE` because gtest's fatal assertions can
        // only appear in functions that return void.
        run(controller->login("DEMO", user, kPassword));
        EXPECT_TRUE(controller->token().has_value());
        return controller;
    }

    // Builds the callbacks the dialog is given, each of which records what the dialog asked for in
    // fixture fields. The download folder is an "indirilen" subfolder of `downloads` that does not
    // exist yet, so a download test can check how the dialog creates it.
    FirmModelsInputs inputs() {
        FirmModelsInputs in;
        const QString folder = downloads.path() + QStringLiteral("/indirilen");
        in.downloadFolder = [folder]() -> QCoro::Task<QString> { co_return folder; };
        in.installedModels = [this]() -> QCoro::Task<std::vector<LibraryEntry>> { co_return library; };
        // The file's bytes are read immediately, because a later test expects the downloaded file
        // to be deleted after it is handed over. If the file cannot be opened, an empty array is
        // recorded.
        in.openDownloaded = [this](QString file) -> QCoro::Task<> {
            openedFile = file;
            openedBytes = [&] {
                QFile f(file);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }();
            co_return;
        };
        in.openInstalled = [this](QString folder) -> QCoro::Task<> {
            openedFolder = folder;
            co_return;
        };
        return in;
    }

    // Opens the dialog through showFirmModels as `user` and waits for the first list.
    FirmModelsDialog* open(const std::string& user, FirmModelsInputs in) {
        controller = signIn(user);
        host = std::make_unique<QWidget>();
        scope = new SessionScope(controller.get(), new QWidget(), host.get());
        host->resize(800, 700);
        host->show();
        // The widget passed in sits under the SessionScope, and that is where showFirmModels gets
        // its session from; the WithoutASession test shows that a bare widget opens nothing. The
        // returned task is stored in `showing` rather than awaited, so the test can go on driving
        // the dialog while it is open.
        showing.emplace(showFirmModels(scope->findChild<QWidget*>(), std::move(in)));
        FirmModelsDialog* dialog = nullptr;
        // The dialog counts as open only once `models()` has a value, which means the first list
        // has arrived. On timeout this returns null, so callers `ASSERT_NE` before using it.
        EXPECT_TRUE(waitUntil([&] {
            dialog = host->findChild<FirmModelsDialog*>();
            return dialog && dialog->models().has_value();
        }));
        return dialog;
    }

    QTemporaryDir support;
    QTemporaryDir downloads;
    CompanyTestServer server{CompanyTestServer::Options{}};
    // The entries the `installedModels` callback returns. Each test sets them before calling
    // `open`.
    std::vector<LibraryEntry> library;
    std::optional<QString> openedFile, openedFolder;
    QByteArray openedBytes;
    std::unique_ptr<SessionController> controller;
    std::unique_ptr<QWidget> host;
    SessionScope* scope = nullptr;
    // Holds the task returned by showFirmModels for the lifetime of the fixture.
    std::optional<QCoro::Task<>> showing;
};

// With MB taken as 1,048,576 bytes, sizes below 10 MB get one decimal and sizes from 10 MB up are
// whole MB. For example, 10,485,759 bytes is 9.999999 MB, still below the threshold, so it prints
// as "10.0 MB", while exactly 10,485,760 prints as "10 MB". One byte short of 1 GB prints as "1024
// MB", and 1,073,741,824 bytes switches to two-decimal GB.
TEST(FirmModelsFormats, SizesDatesAndDownloadNames) {
    const std::pair<std::int64_t, const char*> sizes[] = {
        {0, "0.0 MB"},
        {5'242'880, "5.0 MB"},
        {10'485'759, "10.0 MB"},
        {10'485'760, "10 MB"},
        {52'428'800, "50 MB"},
        {1'073'741'823, "1024 MB"},
        {1'073'741'824, "1.00 GB"},
        {2'147'483'648, "2.00 GB"},
    };
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(megabytes(bytes), QString::fromUtf8(text)) << bytes;

    EXPECT_EQ(firmModelDate(QDateTime::fromSecsSinceEpoch(kFebruaryThird)),
              QStringLiteral("03.02.2025 09:05"));
    // Because the test runs at UTC+3, epoch 0 is shown as 03:00, in the dd.MM.yyyy HH:mm pattern.
    EXPECT_EQ(firmModelDate(QDateTime::fromSecsSinceEpoch(0)), QStringLiteral("01.01.1970 03:00"));

    // Ids of up to 100 letters, digits, dots, dashes and underscores are kept as the file name.
    // Ids that are 101 characters long, empty, only dots, contain a path separator, or contain a
    // space or a non-ASCII letter become 64 lowercase hex characters. In every case the
    // ".quenmoor" suffix is added.
    const QString longId(101, QChar('a'));
    const std::pair<QString, bool> ids[] = {
        {QStringLiteral("gemi-1.v2_A"), true},
        {QString(100, QChar('a')), true},
        {longId, false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../x"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QString(), false},
        {QStringLiteral("gemi ş"), false},
    };
    for (const auto& [id, kept] : ids) {
        const QString name = downloadFileName(id);
        SCOPED_TRACE(id.toStdString());
        EXPECT_TRUE(name.endsWith(QStringLiteral(".quenmoor")));
        EXPECT_FALSE(name.contains('/'));
        if (kept)
            EXPECT_EQ(name, id + QStringLiteral(".quenmoor"));
        else
            EXPECT_TRUE(
                QRegularExpression(QStringLiteral("^[0-9a-f]{64}\\.quenmoor$")).match(name).hasMatch());
    }
    // The replacement name depends on the id: "." and ".." give different names, so rejected ids
    // do not all collide on one fixed name.
    EXPECT_NE(downloadFileName(QStringLiteral("..")), downloadFileName(QStringLiteral(".")));
    EXPECT_TRUE(defaultDownloadFolder().endsWith(QStringLiteral("/quorvanel-indirilen")));
    // The default folder must end in the segment checked above and must not lie under the system
    // temporary directory.
    EXPECT_FALSE(defaultDownloadFolder().startsWith(QDir::tempPath() + QStringLiteral("/quorvanel")));
}

// Without a SessionScope above the widget, showFirmModels returns without creating a dialog and
// sends no list request to the server.
TEST_F(FirmModelsDialogTest, WithoutASessionNothingOpens) {
    QWidget lonely;
    lonely.show();
    run(showFirmModels(&lonely, inputs()));
    EXPECT_EQ(lonely.findChild<FirmModelsDialog*>(), nullptr);
    EXPECT_EQ(server.requestCount("/v1/models/list"), 0);
}

// A row offers "Aç" when the newest installed copy whose id matches regardless of case is newer
// than the server entry. It offers "Güncelle" when that copy is older, and "İndir" when there is
// no copy. For example, Gemi-A has copies at −100 s and +60 s, and the +60 s one wins, so the row
// shows Open and the folder opened is /lib/gemi-a. The only copy of gemi-b is 1 s older, so that
// row shows Güncelle.
TEST_F(FirmModelsDialogTest, RowsOfferOpenUpdateOrDownloadByModifiedTimeWithCaseBlindIds) {
    auto& store = server.modelStore();
    store.put("Gemi-A", "Gemi A.quenmoor", "aaaa", 10, "mert", kFebruaryThird);
    store.put("gemi-b", "Gemi B.3dm", "bbbb", 20, "mert", kFebruaryThird);
    // A name containing markup checks that titles are shown as plain text. The title drops the
    // file extension. The 5,242,880 bytes are exactly 5 MB.
    store.put("gemi-c", "<b>Gemi C</b>.quenmoor", QByteArray(5'242'880, 'c'), 1234, "zeynep", kFebruaryThird);
    // A member of the wrong kind reads as 0 and never holds the dialog in its loading state.
    store.alterEntry("gemi-b", "objects", R"("many")");
    const QDateTime updated = QDateTime::fromSecsSinceEpoch(kFebruaryThird);
    library = {{"/lib/old-a", "gemi-a", "Gemi A.3dm", 1, updated.addSecs(-100)},
               {"/lib/gemi-a", "GEMI-A", "Gemi A.3dm", 1, updated.addSecs(60)},
               {"/lib/gemi-b", "gemi-b", "Gemi B.3dm", 1, updated.addSecs(-1)}};
    FirmModelsDialog* dialog = open("ayse", inputs());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->models()->size(), 3u);

    EXPECT_NE(visible<QPushButton>(*dialog, "firm-model-open-Gemi-A"), nullptr);
    EXPECT_EQ(visible<QPushButton>(*dialog, "firm-model-download-Gemi-A"), nullptr);
    EXPECT_EQ(visible<QPushButton>(*dialog, "firm-model-download-gemi-b")->text(),
              QStringLiteral("Güncelle"));
    EXPECT_EQ(visible<QPushButton>(*dialog, "firm-model-download-gemi-c")->text(), QStringLiteral("İndir"));

    auto* title = visible<QLabel>(*dialog, "firm-model-gemi-c");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), QStringLiteral("<b>Gemi C</b>"));
    auto* details = visible<QLabel>(*dialog, "firm-model-details-gemi-c");
    EXPECT_EQ(details->textFormat(), Qt::PlainText);
    EXPECT_EQ(details->text(), QStringLiteral("5.0 MB · 1234 nesne · 03.02.2025 09:05 · zeynep"));
    // gemi-b holds 4 bytes, which rounds to "0.0 MB". Its altered object count reads as 0.
    EXPECT_EQ(visible<QLabel>(*dialog, "firm-model-details-gemi-b")->text(),
              QStringLiteral("0.0 MB · 0 nesne · 03.02.2025 09:05 · mert"));
    // Usage adds up 4 + 4 + 5,242,880 bytes, which is 5.0 MB, against the store's quota shown in
    // GB.
    EXPECT_EQ(visible<QLabel>(*dialog, "firm-models-usage")->text(),
              QStringLiteral("Kullanılan yer: 5.0 MB / 10.00 GB"));

    // "Aç" closes the dialog and opens the newest library copy's folder.
    visible<QPushButton>(*dialog, "firm-model-open-Gemi-A")->click();
    ASSERT_TRUE(waitUntil([&] { return openedFolder.has_value(); }));
    EXPECT_EQ(*openedFolder, QStringLiteral("/lib/gemi-a"));
    EXPECT_TRUE(waitUntil([&] { return host->findChild<FirmModelsDialog*>() == nullptr; }));
}

// The admin (mert) gets a delete button on every model, a user only on models they published
// themselves, and zeynep, who published nothing, on none. Each pass signs in again and closes the
// dialog before the next user opens it.
TEST_F(FirmModelsDialogTest, DeleteButtonFollowsTheUsersRights) {
    server.modelStore().put("by-ayse", "A.quenmoor", "1", 1, "ayse", 1);
    server.modelStore().put("by-mert", "M.quenmoor", "2", 1, "mert", 1);
    struct Row {
        const char* user;
        bool onAyse, onMert;
    };
    for (const Row& row : {Row{"mert", true, true}, Row{"ayse", true, false}, Row{"zeynep", false, false}}) {
        SCOPED_TRACE(row.user);
        FirmModelsDialog* dialog = open(row.user, inputs());
        ASSERT_NE(dialog, nullptr);
        auto* onAyse = visible<QToolButton>(*dialog, "firm-model-delete-by-ayse");
        EXPECT_EQ(onAyse != nullptr, row.onAyse);
        EXPECT_EQ(visible<QToolButton>(*dialog, "firm-model-delete-by-mert") != nullptr, row.onMert);
        if (onAyse) EXPECT_EQ(onAyse->toolTip(), QStringLiteral("Firmadan sil"));
        visible<QPushButton>(*dialog, "firm-models-close")->click();
        ASSERT_TRUE(waitUntil([&] { return host->findChild<FirmModelsDialog*>() == nullptr; }));
    }
}

// A quota of 0 hides the usage line. With no models, the empty-store hint replaces the list.
TEST_F(FirmModelsDialogTest, QuotaZeroHidesUsageAndAnEmptyStoreSaysHowToPublish) {
    server.modelStore().setQuota(0);
    FirmModelsDialog* dialog = open("ayse", inputs());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(visible<QLabel>(*dialog, "firm-models-usage"), nullptr);
    EXPECT_EQ(
        visible<QLabel>(*dialog, "firm-models-empty")->text(),
        QStringLiteral("Firmaya henüz model yayınlanmamış. Bilgisayarda bir model açıp \"Firmaya yayınla\" "
                       "deyin; bu listede görünür."));
    EXPECT_EQ(visible<QWidget>(*dialog, "firm-models-list"), nullptr);
    // Without an open model there is no publishing section.
    EXPECT_EQ(visible<QPushButton>(*dialog, "firm-models-publish"), nullptr);
}

// The publish callback keeps `reported` and then waits until the test sets `release`, so the test
// can inspect the dialog while a publish is in progress. With `fail` set, it throws the
// ImportFailure whose text the dialog must show; otherwise it adds "yeni" to the store, which the
// dialog's follow-up list request then shows.
TEST_F(FirmModelsDialogTest, PublishShowsPreparingThenPercentageAndBlocksClosingUntilDone) {
    FirmModelsInputs in = inputs();
    TransferProgress reported;
    bool release = false;
    bool fail = false;
    in.publish = [&](TransferProgress progress) -> QCoro::Task<> {
        reported = progress;
        // Sleeping in 5 ms steps, instead of blocking, lets waitUntil keep processing events while
        // the callback waits.
        while (!release) {
            QCoro::Task<> pause = QCoro::sleepFor(5ms);
            co_await std::move(pause);
        }
        if (fail) throw ImportFailure(QStringLiteral("Model dosyası hazırlanamadı."), false);
        server.modelStore().put("yeni", "Yeni.quenmoor", "123", 3, "ayse", kFebruaryThird);
    };
    in.activeName = QStringLiteral("Yeni.3dm");
    FirmModelsDialog* dialog = open("ayse", in);
    ASSERT_NE(dialog, nullptr);
    auto* publish = visible<QPushButton>(*dialog, "firm-models-publish");
    ASSERT_NE(publish, nullptr);
    EXPECT_EQ(publish->text(), QStringLiteral("Açık modeli firmaya yayınla: Yeni.3dm"));

    publish->click();
    // `reported` converts to true only once the dialog has passed a progress callback, which marks
    // the point where publishing has started.
    ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(reported); }));
    EXPECT_EQ(visible<QLabel>(*dialog, "firm-models-publishing")->text(),
              QStringLiteral("Model hazırlanıyor…"));
    auto* bar = visible<QProgressBar>(*dialog, "firm-models-publish-progress");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 0);  // no amount yet
    EXPECT_EQ(visible<QPushButton>(*dialog, "firm-models-publish"), nullptr);
    EXPECT_FALSE(visible<QPushButton>(*dialog, "firm-models-close")->isEnabled());
    EXPECT_FALSE(visible<QToolButton>(*dialog, "firm-models-refresh")->isEnabled());
    // Neither Escape nor the window's close button ends it while it runs.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());

    reported(25, 100);
    // Called with 25 of 100, the Turkish text puts the percent sign before the number.
    EXPECT_EQ(visible<QLabel>(*dialog, "firm-models-publishing")->text(), QStringLiteral("Yükleniyor: %25"));
    // Only the ratio is checked, so the bar may use any scale for its maximum.
    EXPECT_EQ(bar->value() * 100 / bar->maximum(), 25);

    release = true;
    ASSERT_TRUE(waitUntil([&] { return dialog->models() && dialog->models()->size() == 1u; }));
    EXPECT_FALSE(dialog->busy().has_value());
    EXPECT_NE(visible<QPushButton>(*dialog, "firm-models-publish"), nullptr);
    EXPECT_NE(visible<QLabel>(*dialog, "firm-model-yeni"), nullptr);

    // A failed publish shows its message and keeps the list.
    release = false;
    fail = true;
    // `reported` is emptied so that the next wait sees the second publish start rather than the
    // first.
    reported = {};
    visible<QPushButton>(*dialog, "firm-models-publish")->click();
    ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(reported); }));
    release = true;
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(*dialog, "firm-models-error") != nullptr; }));
    EXPECT_EQ(visible<QLabel>(*dialog, "firm-models-error")->text(),
              QStringLiteral("Model dosyası hazırlanamadı."));
    EXPECT_NE(visible<QLabel>(*dialog, "firm-model-yeni"), nullptr);
}

// A name this long must not widen the button past the dialog. The text is cut with a trailing "…"
// (U+2026), and what comes before that character must be a prefix of the whole line.
TEST_F(FirmModelsDialogTest, ALongModelNameIsCutOnThePublishButtonWithTheWholeLineInItsToolTip) {
    FirmModelsInputs in = inputs();
    in.publish = [](TransferProgress) -> QCoro::Task<> { co_return; };
    in.activeName = QStringLiteral("tersane_2026_gemi_blok_B12_B13_B14_birlesik_revizyon_7_son_hali_onayli.3dm");
    FirmModelsDialog* dialog = open("ayse", in);
    ASSERT_NE(dialog, nullptr);
    auto* publish = visible<QPushButton>(*dialog, "firm-models-publish");
    ASSERT_NE(publish, nullptr);
    const QString whole = QStringLiteral("Açık modeli firmaya yayınla: ") + *in.activeName;
    EXPECT_TRUE(publish->text().endsWith(QChar(0x2026))) << publish->text().toStdString();
    EXPECT_TRUE(whole.startsWith(publish->text().chopped(1)));
    EXPECT_LE(publish->geometry().right(), dialog->contentsRect().right());
    // The tooltip may be rich text, so it is converted to plain text before it is compared with
    // the whole line.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(publish->toolTip()).toPlainText(), whole);
    EXPECT_EQ(publish->accessibleName(), whole);
}

TEST_F(FirmModelsDialogTest, FailedRefreshKeepsTheListAndShowsTheError) {
    server.modelStore().put("gemi-1", "Gemi 1.quenmoor", "1", 1, "mert", 1);
    FirmModelsDialog* dialog = open("ayse", inputs());
    ASSERT_NE(dialog, nullptr);
    // From here on the server refuses list requests with the given code and message, and the
    // dialog is expected to show that message as the error.
    server.script("/v1/models/list", test::ScriptedReply::refusal("busy", "Sunucu meşgul."));
    visible<QToolButton>(*dialog, "firm-models-refresh")->click();
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(*dialog, "firm-models-error") != nullptr; }));
    EXPECT_EQ(visible<QLabel>(*dialog, "firm-models-error")->text(), QStringLiteral("Sunucu meşgul."));
    EXPECT_NE(visible<QLabel>(*dialog, "firm-model-gemi-1"), nullptr);
    // After the failed refresh, the rows from the first list stay in place and the loading bar is
    // gone.
    EXPECT_EQ(visible<QProgressBar>(*dialog, "firm-models-loading"), nullptr);
}

TEST_F(FirmModelsDialogTest, DigestFailureShowsTheSentenceAndKeepsTheDialog) {
    server.modelStore().put("gemi-1", "Gemi 1.quenmoor", patterned(50'000, 3), 1, "mert", 1);
    FirmModelsDialog* dialog = open("ayse", inputs());
    ASSERT_NE(dialog, nullptr);
    // WrongBytes makes the served file differ from what the server announced for it, so the
    // dialog's check of the download fails.
    server.modelStore().scriptFile({FileScript::Kind::WrongBytes});
    visible<QPushButton>(*dialog, "firm-model-download-gemi-1")->click();
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(*dialog, "firm-models-error") != nullptr; }));
    EXPECT_EQ(visible<QLabel>(*dialog, "firm-models-error")->text(),
              QStringLiteral("Firma sunucusuna ulaşılamıyor: indirilen model bozuk; yeniden deneyin."));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->busy().has_value());
    EXPECT_TRUE(visible<QPushButton>(*dialog, "firm-model-download-gemi-1")->isEnabled());
    // A corrupt download is never handed to `openDownloaded`.
    EXPECT_FALSE(openedFile.has_value());
}

TEST_F(FirmModelsDialogTest, ModelPublishedByAnotherUserIsListedDownloadedAndHandedOver) {
    // mert publishes through his own client, as his viewer would.
    const QByteArray bytes = patterned(9'000'000, 11);
    const QString source = downloads.filePath(QStringLiteral("kaynak.quenmoor"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    auto mert = signIn("mert");
    // The model is published through mert's own client and token, not through the dialog, so ayse
    // sees it as another user's model.
    run(mert->client().publishModel(*mert->token(), source, "tanker-9", "Tanker 9.3dm", 77, {}));

    FirmModelsDialog* dialog = open("ayse", inputs());
    ASSERT_NE(dialog, nullptr);
    auto* details = visible<QLabel>(*dialog, "firm-model-details-tanker-9");
    ASSERT_NE(details, nullptr);
    // 9,000,000 bytes divided by 1,048,576 is 8.58, shown as "8.6 MB". ayse is a plain user and
    // not the publisher, so the row has no delete button.
    EXPECT_TRUE(details->text().startsWith(QStringLiteral("8.6 MB · 77 nesne · ")))
        << details->text().toStdString();
    EXPECT_TRUE(details->text().endsWith(QStringLiteral(" · mert")));
    EXPECT_EQ(visible<QToolButton>(*dialog, "firm-model-delete-tanker-9"), nullptr);

    // Downloading on the English screen: the amount reads "12%", never the Turkish "%12".
    AppLocale::instance().setLanguage(AppLanguage::en);
    // The destructor switches the language back to Turkish even when an ASSERT below leaves the
    // test early, so later tests still see Turkish text.
    struct BackToTurkish {
        ~BackToTurkish() { AppLocale::instance().setLanguage(AppLanguage::tr); }
    } backToTurkish;
    visible<QPushButton>(*dialog, "firm-model-download-tanker-9")->click();
    EXPECT_TRUE(
        waitUntil([&] { return visible<QLabel>(*dialog, "firm-model-progress-tanker-9") != nullptr; }));
    // The progress label either shows "…" before an amount is known, or a number followed by "%".
    static const QRegularExpression amount(QStringLiteral("^(…|\\d+%)$"));
    if (auto* shown = visible<QLabel>(*dialog, "firm-model-progress-tanker-9"))
        EXPECT_TRUE(amount.match(shown->text()).hasMatch()) << shown->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return openedFile.has_value(); }, 20000));
    EXPECT_EQ(openedBytes, bytes);
    EXPECT_TRUE(openedFile->endsWith(QStringLiteral("/indirilen/tanker-9.quenmoor")));
    // The download folder the dialog creates must grant no read or execute permission to group or
    // others.
    EXPECT_EQ(QFile(downloads.path() + QStringLiteral("/indirilen")).permissions() &
                  (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther | QFile::ExeGroup),
              0);
    // After the file has been handed over, the dialog deletes it and then closes itself.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(*openedFile); }));
    EXPECT_TRUE(waitUntil([&] { return host->findChild<FirmModelsDialog*>() == nullptr; }));
}

TEST_F(FirmModelsDialogTest, PublishingTheOpenModelShowsProgressAndTheRefreshedList) {
    const QByteArray bytes = patterned(9'000'000, 5);
    const QString source = downloads.filePath(QStringLiteral("acik.quenmoor"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    FirmModelsInputs in = inputs();
    std::vector<std::int64_t> seen;
    // The recorder writes down every `done` value before forwarding it to the dialog's progress
    // callback. The lambda reads `controller` only when it is called, which is after `open` has
    // signed ayse in.
    in.publish = [&](TransferProgress progress) -> QCoro::Task<> {
        auto recorder = [&seen, progress](std::int64_t done, std::int64_t total) {
            seen.push_back(done);
            progress(done, total);
        };
        QCoro::Task<> task = controller->client().publishModel(*controller->token(), source, "acik-1",
                                                               "Açık Gemi.3dm", 5, recorder);
        co_await std::move(task);
    };
    in.activeName = QStringLiteral("Açık Gemi.3dm");
    FirmModelsDialog* dialog = open("ayse", in);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->models()->empty());
    visible<QPushButton>(*dialog, "firm-models-publish")->click();
    EXPECT_TRUE(waitUntil([&] {
        auto* label = visible<QLabel>(*dialog, "firm-models-publishing");
        return label && label->text().startsWith(QStringLiteral("Yükleniyor: %"));
    }));
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(*dialog, "firm-model-acik-1") != nullptr; }, 20000));
    EXPECT_EQ(visible<QLabel>(*dialog, "firm-model-acik-1")->text(), QStringLiteral("Açık Gemi"));
    // Progress is reported in 4 MB steps (4,194,304 bytes). 9,000,000 bytes is two full steps plus
    // 611,392 bytes, which gives 0, 4,194,304, 8,388,608 and finally 9,000,000.
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 4'194'304, 8'388'608, 9'000'000}));
    // The publisher may delete it: confirm, and it leaves the list.
    visible<QToolButton>(*dialog, "firm-model-delete-acik-1")->click();
    // The confirmation box is looked up by object name among the dialog's children, because it
    // opens asynchronously after the click.
    QDialog* box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (box = dialog->findChild<QDialog*>(QStringLiteral("firm-model-delete-dialog"))) && box->isVisible();
    }));
    auto* question = box->findChild<QLabel*>(QStringLiteral("confirm-text"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->textFormat(), Qt::PlainText);
    EXPECT_TRUE(question->text().startsWith(QStringLiteral("\"Açık Gemi\" firmanın model listesinden")));
    box->findChild<QPushButton*>(QStringLiteral("firm-model-delete-confirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return dialog->models() && dialog->models()->empty(); }));
    // Confirming the deletion removes the stored file from the server as well as the row from the
    // list.
    EXPECT_FALSE(server.modelStore().fileOf("acik-1").has_value());
}

}  // namespace
}  // namespace qv

// The QApplication must exist before any test creates a widget. It takes `argc` by reference and
// removes the Qt options it recognises before gtest parses the rest.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
