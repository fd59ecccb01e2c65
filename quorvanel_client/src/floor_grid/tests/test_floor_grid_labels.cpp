// The ship-side words over the viewport: which projection answer is drawn, words behind the camera,
// and how each word is painted.
#include <floor_grid/floor_grid_labels.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "fake_viewport_channel.h"

namespace qv {
namespace {

using namespace qv::testing;

class Labels : public ::testing::Test {
protected:
    Labels() {
        channel->responder = liveViewportReply;
        channel->held = {"query"};
        controller = awaitTask(QuorVanelViewportController::create(channel, 640, 480));
        labels = std::make_unique<FloorGridLabels>(FloorGridLabelStyle{QFont(), QColor(0xFF4FC3F7)});
        labels->resize(320, 240);
    }

    // The projection queries sent so far.
    std::vector<std::size_t> projections() const { return channel->queriesOf(5); }
    void settle() { QCoreApplication::processEvents(); }

    std::shared_ptr<FakeViewportChannel> channel = std::make_shared<FakeViewportChannel>();
    std::unique_ptr<QuorVanelViewportController> controller;
    ModelScene scene;
    FloorGrid grid = *FloorGrid::around({0, 0, 0}, {20000, 5000, 0});
    std::unique_ptr<FloorGridLabels> labels;
};

TEST_F(Labels, OnlyTheNewestProjectionIsDrawnAndWordsBehindTheCameraAreLeftOut) {
    labels->setInputs(controller.get(), &scene, grid, BowAxis::plusX);
    ASSERT_EQ(projections().size(), 1u);
    // Four one-point loops in scene metres, in the words' order: bow point first.
    const auto& args = std::get<std::vector<double>>(channel->argument(projections()[0], "args"));
    EXPECT_EQ(std::vector<double>(args.begin(), args.begin() + 12),
              (std::vector<double>{4, 1, 0, 1, 0, 1, 0, 1, 0, 22.5, 2.5, -0.02}));

    // The camera turns while the first projection is pending.
    awaitTask(controller->orbit(0.1, 0));
    ASSERT_EQ(projections().size(), 2u);
    channel->answer(projections()[1], projectedLoopsReply({{{100, 50}}, {{300, 60}}, {}, {{200, 400}}}));
    settle();
    const std::vector<FloorGridLabels::ScreenLabel> newest{
        {QStringLiteral("BAŞ"), {100, 50}, true},
        {QStringLiteral("KIÇ"), {300, 60}, false},
        {QStringLiteral("İSKELE"), {200, 400}, false},
    };
    EXPECT_EQ(labels->screenLabels(), newest);
    // The older answer arrives last and is dropped.
    channel->answer(projections()[0], projectedLoopsReply({{{1, 1}}, {{2, 2}}, {{3, 3}}, {{4, 4}}}));
    settle();
    EXPECT_EQ(labels->screenLabels(), newest);

    // An answer with the wrong number of loops keeps the last drawing.
    awaitTask(controller->orbit(0.1, 0));
    channel->answer(projections().back(), projectedLoopsReply({{{9, 9}}}));
    settle();
    EXPECT_EQ(labels->screenLabels(), newest);
}

TEST_F(Labels, RefreshesOnNewGridBowOrControllerOnly) {
    labels->setInputs(controller.get(), &scene, grid, BowAxis::plusX);
    EXPECT_EQ(projections().size(), 1u);
    labels->setInputs(controller.get(), &scene, grid, BowAxis::plusX);
    EXPECT_EQ(projections().size(), 1u);  // nothing changed
    labels->setInputs(controller.get(), &scene, grid, BowAxis::minusY);
    EXPECT_EQ(projections().size(), 2u);
    FloorGrid moved = grid;
    moved.z -= 10;
    labels->setInputs(controller.get(), &scene, moved, BowAxis::minusY);
    EXPECT_EQ(projections().size(), 3u);

    // Without a bow nothing is projected and the words go.
    channel->answer(projections().back(), projectedLoopsReply({{{1, 1}}, {{2, 2}}, {{3, 3}}, {{4, 4}}}));
    settle();
    ASSERT_EQ(labels->screenLabels().size(), 4u);
    labels->setInputs(controller.get(), &scene, moved, std::nullopt);
    settle();
    EXPECT_EQ(projections().size(), 3u);
    EXPECT_TRUE(labels->screenLabels().empty());

    // A new controller: the old one's camera no longer refreshes.
    auto other = awaitTask(QuorVanelViewportController::create(channel, 640, 480));
    labels->setInputs(other.get(), &scene, moved, BowAxis::plusX);
    const std::size_t before = projections().size();
    awaitTask(controller->orbit(0.1, 0));
    EXPECT_EQ(projections().size(), before);
    awaitTask(other->orbit(0.1, 0));
    EXPECT_EQ(projections().size(), before + 1);
}

TEST_F(Labels, WordsArePaintedOnADarkBoxAtTheirLogicalPosition) {
    const QColor bowColour(0xFF4FC3F7);
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage image(QSize(400, 200) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        QPainter painter(&image);
        // Physical positions: divided by the ratio they land at (100, 50) and (300, 150).
        FloorGridLabels::paintLabels(painter, QSize(400, 200),
                                     {{QStringLiteral("BAŞ"), QPointF(100, 50) * ratio, true},
                                      {QStringLiteral("KIÇ"), QPointF(300, 150) * ratio, false}},
                                     ratio, FloorGridLabelStyle{QFont(), bowColour});
        painter.end();
        const auto at = [&](double x, double y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
        // The box (0x8C101418 over black) reaches 7 px past the text on each side: sample just inside it.
        const QFontMetricsF metrics(QFont{});
        const QColor box = at(100, 50 - metrics.height() / 2 - 1.5);
        const double alpha = 0x8C / 255.0;  // the box colour's own opacity over black
        EXPECT_NEAR(box.red(), 0x10 * alpha, 1);
        EXPECT_NEAR(box.green(), 0x14 * alpha, 1);
        EXPECT_NEAR(box.blue(), 0x18 * alpha, 1);
        EXPECT_EQ(at(100, 5).rgb(), QColor(Qt::black).rgb());
        // Somewhere in each word: the bow word in its colour, the other in dimmed white.
        bool bowInk = false, sternInk = false;
        for (int y = 35; y < 65; ++y)
            for (int x = 70; x < 130; ++x) bowInk |= at(x, y).blue() > 200 && at(x, y).red() < 120;
        for (int y = 135; y < 165; ++y)
            for (int x = 270; x < 330; ++x) sternInk |= at(x, y).red() > 150 && at(x, y).red() < 190;
        EXPECT_TRUE(bowInk);
        EXPECT_TRUE(sternInk);
    }
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
