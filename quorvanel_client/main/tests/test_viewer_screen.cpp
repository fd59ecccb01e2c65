// The viewer screen widget over a scripted viewport: the viewport fills the screen, which shows the
// loading state, the opened model and a failed open's error on one line.
#include <embedding/texture_registrar.h>
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <shipgen/ship_model.h>
#include <viewport/quorvanel_viewport.h>

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include "fake_viewport_channel.h"
#include "main/viewer_screen.h"

namespace qv::testing {
namespace {

class Screen : public ::testing::Test {
protected:
    Screen() {
        kv::shipgen::ShipOptions options;
        options.target_objects = 40;
        options.detail = 1;
        ship = temp.filePath(QStringLiteral("ship"));
        kv::shipgen::writeShipPackage(ship.toStdString(), options);
        channel->responder = [this](const std::string& method,
                                    const EncodableMap& arguments) -> EncodableValue {
            if (method == "loadPackage") {
                if (refuseLoads) throw ViewportCallError("load_failed", "corrupt mesh file: empty record");
                return EncodableMap{{EncodableValue("objects"), EncodableValue(std::int32_t(40))},
                                    {EncodableValue("triangles"), EncodableValue(std::int32_t(400))},
                                    {EncodableValue("loadMs"), EncodableValue(3.0)}};
            }
            return liveViewportReply(method, arguments);
        };
    }

    std::unique_ptr<ViewerScreen> makeScreen(std::optional<QString> initialPath) {
        ViewerServices services;
        services.makeController = [this](int w, int h) {
            return QuorVanelViewportController::create(channel, w, h);
        };
        services.extractSample = [this]() -> QCoro::Task<QString> {
            QString folder = ship;
            co_return folder;
        };
        services.statsInterval = std::chrono::hours(1);
        auto screen = std::make_unique<ViewerScreen>(std::move(initialPath), std::move(services), &textures);
        screen->resize(800, 500);
        screen->show();
        return screen;
    }

    bool waitUntil(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

    QString statusOf(const ViewerScreen& screen) {
        return screen.findChild<QLabel*>(QStringLiteral("viewer-status"))->text();
    }

    QTemporaryDir temp;
    QString ship;
    bool refuseLoads = false;
    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    embedding::TextureRegistrar textures;
};

TEST_F(Screen, ShowsLoadingThenTheOpenedModelOverAFullViewport) {
    auto screen = makeScreen(std::nullopt);
    EXPECT_EQ(statusOf(*screen), QStringLiteral("Model yükleniyor…"));
    ASSERT_TRUE(waitUntil([&] { return !screen->state()->loading(); }));
    EXPECT_EQ(screen->viewport()->size(), screen->size());
    const QString status = statusOf(*screen);
    EXPECT_TRUE(status.startsWith(QStringLiteral("gemi_blok_B12.3dm · "))) << status.toStdString();
    EXPECT_FALSE(status.contains(QLatin1Char('\n')));
}

TEST_F(Screen, AFailedOpenShowsItsErrorOnOneLine) {
    refuseLoads = true;
    auto screen = makeScreen(ship);
    ASSERT_TRUE(waitUntil([&] { return !screen->state()->loading(); }));
    const QString status = statusOf(*screen);
    EXPECT_EQ(status, QStringLiteral("Görüntüleyici modeli yükleyemedi: corrupt mesh file: empty record"));
    EXPECT_TRUE(screen->state()->openScene().isEmpty());
}

TEST_F(Screen, StatusTextFollowsTheLanguage) {
    auto screen = makeScreen(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !screen->state()->loading(); }));
    const QString turkish = statusOf(*screen);
    AppLocale::instance().setLanguage(AppLanguage::en);
    EXPECT_TRUE(waitUntil([&] { return statusOf(*screen) != turkish; }));
    EXPECT_TRUE(statusOf(*screen).endsWith(QStringLiteral(" objects"))) << statusOf(*screen).toStdString();
    AppLocale::instance().setLanguage(AppLanguage::tr);
    EXPECT_TRUE(waitUntil([&] { return statusOf(*screen) == turkish; }));
}

}  // namespace
}  // namespace qv::testing

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
