// The measure bar on the viewer screen over a scripted viewport: it shows once a model is placed, its
// tool buttons drive the screen's state, and while a tool is active a tap on the viewport measures
// instead of selecting.
#include <embedding/texture_registrar.h>
#include <gtest/gtest.h>
#include <shipgen/ship_model.h>
#include <viewport/quorvanel_viewport.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "fake_viewport_channel.h"
#include "main/viewer_screen.h"
#include "screen_fixture.h"

namespace qv::testing {
namespace {

class ScreenMeasuring : public ::testing::Test {
protected:
    ScreenMeasuring() {
        ship = writeSmallShip(temp.filePath(QStringLiteral("ship")), 20);
        channel->responder = [](const std::string& method, const EncodableMap& arguments) -> EncodableValue {
            if (method == "loadPackage") return loadPackageReply(20, 200, 3.0);
            // Every snap hits a corner at the scene origin.
            if (method == "query" && arguments.at(EncodableValue("kind")).IntegerValue() == 1)
                return std::vector<double>{3, 4, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            if (method == "selectAt" || method == "pick") return EncodableValue(std::int64_t(3));
            return liveViewportReply(method, arguments);
        };
    }

    std::unique_ptr<ViewerScreen> makeScreen() {
        ViewerServices services = screenServices(channel, ship);
        auto screen = std::make_unique<ViewerScreen>(std::nullopt, std::move(services), &textures);
        screen->resize(900, 600);
        screen->show();
        return screen;
    }

    std::size_t snapQueries() const {
        std::size_t count = 0;
        for (const auto& call : channel->calls)
            count += call.method == "query" && call.arguments.at(EncodableValue("kind")).IntegerValue() == 1;
        return count;
    }

    QTemporaryDir temp;
    QString ship;
    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    embedding::TextureRegistrar textures;
};

TEST_F(ScreenMeasuring, TheBarShowsWithAModelAndItsToolMakesTapsMeasure) {
    auto screen = makeScreen();
    auto* distance = screen->findChild<QToolButton*>(QStringLiteral("measure-distance"));
    ASSERT_NE(distance, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !screen->state()->loading(); }));
    ASSERT_TRUE(waitUntil([&] { return distance->isVisible(); }));

    // Without a tool a tap selects and asks for no snap.
    const QPoint middle = screen->viewport()->rect().center();
    QTest::mouseClick(screen->viewport(), Qt::LeftButton, {}, middle);
    QCoreApplication::processEvents();
    EXPECT_EQ(snapQueries(), 0u);

    // A tap right after choosing the tool already measures.
    distance->click();
    EXPECT_EQ(screen->state()->measureSession().tool(), MeasureTool::distance);
    EXPECT_TRUE(distance->isChecked());
    QTest::mouseClick(screen->viewport(), Qt::LeftButton, {}, middle);
    ASSERT_TRUE(waitUntil([&] { return screen->state()->measureSession().pendingPointsMm().size() == 1; }));
    EXPECT_EQ(snapQueries(), 1u);

    // The same button again ends measuring: taps select again.
    distance->click();
    EXPECT_FALSE(screen->state()->measureSession().tool());
    EXPECT_FALSE(distance->isChecked());
    QTest::mouseClick(screen->viewport(), Qt::LeftButton, {}, middle);
    QCoreApplication::processEvents();
    EXPECT_EQ(snapQueries(), 1u);
}

}  // namespace
}  // namespace qv::testing

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
