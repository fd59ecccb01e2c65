// The viewer's help over the real screen and a scripted viewport: the guide that opens by itself on a
// first start (and only then), the guide button, and the about box with its licence page and update
// check.
#include <app_data/settings_file.h>
#include <embedding/texture_registrar.h>
#include <gtest/gtest.h>
#include <guide/guide_page.h>
#include <l10n/app_locale.h>
#include <shipgen/ship_model.h>
#include <viewport/quorvanel_viewport.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

#include "fake_viewport_channel.h"
#include "main/about_box.h"
#include "main/license_registry.h"
#include "main/page_stack.h"
#include "main/update_host.h"
#include "main/viewer_screen.h"
#include "screen_fixture.h"

namespace qv::testing {
namespace {

// An update host whose updater answers as the test says.
class ScriptedUpdateHost : public UpdateHost {
public:
    // The three outcomes a test can choose for the next check: an update found, none found, or a
    // thrown failure.
    enum class Answer { update, none, failure };
    using UpdateHost::UpdateHost;

    // Claiming an updater makes the about box offer its update button, which the plain host does
    // not.
    bool hasUpdater() const override { return true; }
    QCoro::Task<std::optional<UpdateInfo>> checkNow(bool offerAgain) override {
        // Every call's offerAgain argument is recorded before the answer is chosen, so failing
        // checks are counted too.
        checks.push_back(offerAgain);
        // The exception leaves the coroutine and reaches whoever awaits the check.
        if (answer == Answer::failure) throw std::runtime_error("Sunucuya ulaşılamadı.");
        if (answer == Answer::none) co_return std::nullopt;
        // An update answer carries only a version; every other field of UpdateInfo keeps its
        // default.
        UpdateInfo info;
        info.version = QStringLiteral("0.1.15");
        co_return info;
    }

    Answer answer = Answer::none;
    std::vector<bool> checks;
};

class Help : public ::testing::Test {
protected:
    Help() {
        ship = writeSmallShip(temp.filePath(QStringLiteral("ship")), 30);
        // The loadPackage call gets a canned reply; every other viewport call goes to
        // liveViewportReply.
        channel->responder = [](const std::string& method, const EncodableMap& arguments) -> EncodableValue {
            if (method == "loadPackage") return loadPackageReply(30, 300, 2.0);
            return liveViewportReply(method, arguments);
        };
        // The tests load AppLocale from this path, so the guide-seen flag is written inside the
        // temporary folder.
        settings = temp.filePath(QStringLiteral("support/settings.json"));
    }

    // AppLocale is one instance shared by all tests, so it is reloaded with no settings path and
    // Turkish to keep one test's guide flag and language out of the next.
    ~Help() override { AppLocale::instance().load(QString(), QStringLiteral("tr")); }

    // The app's arrangement: an update host (scripted when `host` is given) around the page stack
    // around the viewer screen; returns the root, shown.
    std::unique_ptr<QWidget> start(ScriptedUpdateHost** host = nullptr) {
        // The root returned owns the update host, page stack and viewer screen; screen and stack
        // are raw pointers into it and become dangling once the caller drops it.
        ViewerServices services = screenServices(channel, ship);
        auto navigator = std::make_shared<PageStackNavigator>();
        services.navigator = navigator;
        services.showMessage = [this](const QString& text, std::chrono::milliseconds duration) {
            messages.emplace_back(text, duration);
        };
        // The screen gets a pointer to the fixture's textures, which outlive every root a test
        // creates.
        auto viewer = std::make_unique<ViewerScreen>(std::nullopt, std::move(services), &textures);
        screen = viewer.get();
        auto pages = std::make_unique<PageStack>(std::move(viewer));
        stack = pages.get();
        // The navigator is attached only after the stack exists, so pages it opens land in this
        // stack.
        navigator->attach(stack);
        std::unique_ptr<QWidget> root;
        if (host) {
            auto scripted = std::make_unique<ScriptedUpdateHost>(std::move(pages));
            *host = scripted.get();
            root = std::move(scripted);
        } else {
            root = std::make_unique<UpdateHost>(std::move(pages));
        }
        root->resize(900, 600);
        root->show();
        return root;
    }

    GuidePage* shownGuide() const {
        const auto pages = stack->pages();
        // Null both when no page is stacked and when the top page is not a guide.
        return pages.empty() ? nullptr : qobject_cast<GuidePage*>(pages.back());
    }

    // The search runs under the screen, so it finds only boxes opened with the screen as parent.
    QDialog* aboutBox() const { return screen->findChild<QDialog*>(QStringLiteral("about-dialog")); }

    QTemporaryDir temp;
    QString ship;
    QString settings;
    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    embedding::TextureRegistrar textures;
    ViewerScreen* screen = nullptr;
    PageStack* stack = nullptr;
    std::vector<std::pair<QString, std::chrono::milliseconds>> messages;
};

TEST_F(Help, TheGuideOpensOnceAfterTheFirstFrameOfAFirstStartAndNotOnTheNext) {
    AppLocale::instance().load(settings, QStringLiteral("tr_TR"));
    ASSERT_FALSE(AppLocale::instance().guideSeen());
    {
        auto root = start();
        // Right after start returns no guide is stacked yet; it shows up only once the event loop
        // runs.
        EXPECT_EQ(shownGuide(), nullptr);  // not while the screen is being built
        ASSERT_TRUE(waitUntil([&] { return shownGuide() != nullptr; }));
        EXPECT_EQ(stack->pages().size(), 1u);
        // The settings file already records the guide as seen while the guide is still open.
        EXPECT_TRUE(readSettingsFile(settings, QStringLiteral("en")).guideSeen);
        EXPECT_TRUE(screen->isVisible());  // the viewer lives on beneath
        QTest::mouseClick(shownGuide()->findChild<QToolButton*>(QStringLiteral("guide-close")),
                          Qt::LeftButton);
        // Closing the guide pops it, leaving the viewer as the only thing shown.
        ASSERT_TRUE(waitUntil([&] { return stack->pages().empty(); }));
        ASSERT_TRUE(waitUntil([&] { return !screen->state()->loading(); }));
        EXPECT_TRUE(stack->pages().empty());
    }
    // The next start reads the written file and does not open it.
    AppLocale::instance().load(settings, QStringLiteral("tr_TR"));
    ASSERT_TRUE(AppLocale::instance().guideSeen());
    auto root = start();
    ASSERT_TRUE(waitUntil([&] { return !screen->state()->loading(); }));
    // The short wait gives a wrongly opened guide time to appear before the stack is checked.
    QTest::qWait(50);
    EXPECT_TRUE(stack->pages().empty());

    // The guide button opens it also after it was seen.
    QTest::mouseClick(screen->findChild<QToolButton*>(QStringLiteral("guide-open")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownGuide() != nullptr; }));
}

TEST_F(Help, AScreenClosedBeforeItsFirstFrameOpensNoGuide) {
    AppLocale::instance().load(settings, QStringLiteral("tr_TR"));
    { auto root = start(); }
    QTest::qWait(50);
    EXPECT_FALSE(AppLocale::instance().guideSeen());
}

TEST_F(Help, TheAboutBoxShowsTheBackendOnlyOnceTheViewportIsReady) {
    QWidget context;
    // With no host and no viewport the box is built at once, but without a backend label or an
    // update button.
    QCoro::Task<> before = showAbout(&context, nullptr, {});
    auto* box = context.findChild<QDialog*>(QStringLiteral("about-dialog"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("about-version"))->text(),
              QStringLiteral("Sürüm 0.1.14"));
    EXPECT_NE(box->findChild<QLabel*>(QStringLiteral("about-description")), nullptr);
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("about-backend")), nullptr);
    EXPECT_EQ(box->findChild<QPushButton*>(QStringLiteral("about-check-update")), nullptr);  // no update host
    box->findChild<QPushButton*>(QStringLiteral("about-close"))->click();
    // Clicking close ends the dialog and with it the task returned by showAbout.
    ASSERT_TRUE(waitUntil([&] { return before.isReady(); }));

    auto root = start();
    ASSERT_TRUE(waitUntil([&] { return screen->state()->controller() != nullptr; }));
    // Opened through the screen only after its controller exists, the box can name the rendering
    // backend.
    QCoro::Task<> after = screen->showAbout();
    ASSERT_NE(aboutBox(), nullptr);
    auto* backend = aboutBox()->findChild<QLabel*>(QStringLiteral("about-backend"));
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->text(), QStringLiteral("Görüntü motoru: Filament (opengl)"));
    // The app's plain update host has no updater: no update button, the other two stay.
    EXPECT_EQ(aboutBox()->findChild<QPushButton*>(QStringLiteral("about-check-update")), nullptr);
    EXPECT_NE(aboutBox()->findChild<QPushButton*>(QStringLiteral("about-licenses")), nullptr);

    // Switching the language changes the version text of a box opened afterwards; the language is
    // set back to Turkish at the end so later tests start from it.
    AppLocale::instance().setLanguage(AppLanguage::en);
    QCoro::Task<> english = showAbout(&context, nullptr, {});
    box = context.findChild<QDialog*>(QStringLiteral("about-dialog"));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("about-version"))->text(),
              QStringLiteral("Version 0.1.14"));
    AppLocale::instance().setLanguage(AppLanguage::tr);
}

TEST_F(Help, TheNativeNoticesAreRegisteredOnceAndListedOnceWithTheirLineBreaks) {
    // The box is opened twice after registering so that any duplicate registration would show up
    // in the count below.
    registerToolkitLicenses();
    QWidget context;
    for (int opening = 0; opening < 2; ++opening) {
        QCoro::Task<> shown = showAbout(&context, nullptr, {});
        context.findChild<QPushButton*>(QStringLiteral("about-close"))->click();
        ASSERT_TRUE(waitUntil([&] { return shown.isReady(); }));
    }
    // Each notice once; the native three together and in their order (other tests of this program
    // may have registered them first, before the toolkit's).
    QStringList packages;
    for (const LicenseEntry& entry : LicenseRegistry::instance().entries()) packages << entry.package;
    for (const char* package : {"Qt 6", "QCoro", "nlohmann-json", "libsodium", "Filament", "openNURBS"})
        EXPECT_EQ(packages.count(QLatin1String(package)), 1) << package;
    // Six packages are checked by name above; the seventh is Open CASCADE Technology, checked by
    // position below.
    ASSERT_EQ(packages.size(), 7);
    const qsizetype filament = packages.indexOf(QStringLiteral("Filament"));
    // Filament must be directly followed by openNURBS and Open CASCADE Technology, whatever was
    // registered before them.
    EXPECT_EQ(packages.mid(filament, 3), (QStringList{"Filament", "openNURBS", "Open CASCADE Technology"}));

    QCoro::Task<> shown = showAbout(&context, nullptr, {});
    context.findChild<QPushButton*>(QStringLiteral("about-licenses"))->click();
    auto* page = context.findChild<QDialog*>(QStringLiteral("license-page"));
    ASSERT_NE(page, nullptr);
    const auto names = page->findChildren<QLabel*>(QStringLiteral("license-name"));
    const auto notices = page->findChildren<QLabel*>(QStringLiteral("license-notice"));
    ASSERT_EQ(notices.size(), names.size());
    std::map<QString, QString> listed;
    // Names and notices are paired by index, which requires findChildren to return both lists in
    // the same order.
    for (qsizetype i = 0; i < names.size(); ++i) listed[names[i]->text()] = notices[i]->text();
    EXPECT_EQ(listed.size(), 7u);
    EXPECT_EQ(listed[QStringLiteral("Filament")],
              QStringLiteral("Google Filament, görüntü motoru. Apache License 2.0 ile lisanslıdır.\n"
                             "https://github.com/google/filament"));
    EXPECT_TRUE(listed[QStringLiteral("Open CASCADE Technology")].startsWith(
        QStringLiteral("Open CASCADE Technology, geometri çekirdeği")));
    EXPECT_TRUE(listed[QStringLiteral("Qt 6")].contains(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")));
    EXPECT_TRUE(listed[QStringLiteral("libsodium")].contains(QStringLiteral("ISC")));
}

TEST_F(Help, TheUpdateCheckClosesTheBoxOnAnUpdateAndOtherwiseLeavesItOpen) {
    ScriptedUpdateHost* host = nullptr;
    auto root = start(&host);
    ASSERT_TRUE(waitUntil([&] { return screen->state()->controller() != nullptr; }));

    // None found: the snack bar says so for 4 s, the box stays.
    host->answer = ScriptedUpdateHost::Answer::none;
    QCoro::Task<> first = screen->showAbout();
    QPointer<QDialog> box = aboutBox();
    ASSERT_TRUE(box);
    box->findChild<QPushButton*>(QStringLiteral("about-check-update"))->click();
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages.front().first, QStringLiteral("Uygulama güncel."));
    EXPECT_EQ(messages.front().second, std::chrono::milliseconds(4000));
    // The one check made so far was called with offerAgain true.
    EXPECT_EQ(host->checks, std::vector<bool>{true});
    EXPECT_TRUE(box && box->isVisible());

    // A failed check: logged, nothing shown, the box stays open and the program goes on.
    host->answer = ScriptedUpdateHost::Answer::failure;
    box->findChild<QPushButton*>(QStringLiteral("about-check-update"))->click();
    QTest::qWait(50);
    EXPECT_EQ(host->checks.size(), 2u);
    // A failed check adds no message, so the count stays at the one from the earlier check.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(box && box->isVisible());
    // The task from showAbout is still pending because the box is still open.
    EXPECT_FALSE(first.isReady());

    // An update: the box closes (the host shows its offer).
    host->answer = ScriptedUpdateHost::Answer::update;
    box->findChild<QPushButton*>(QStringLiteral("about-check-update"))->click();
    // When an update is found the box closes and the task from showAbout completes; the dialog is
    // deleted, not just hidden.
    ASSERT_TRUE(waitUntil([&] { return first.isReady(); }));
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
}  // namespace qv::testing

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
