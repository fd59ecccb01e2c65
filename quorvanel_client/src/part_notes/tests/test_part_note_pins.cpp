// The part-note pins over a scripted viewport: one projection query per refresh, only the latest
// answer used, pins behind the camera left out, the compact mode and taps on the pins only.

#include <gtest/gtest.h>
#include <part_notes/part_note_pins.h>
#include <viewport/quorvanel_viewport_controller.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "fake_viewport_channel.h"

namespace qv::test {
namespace {

using testing::EncodableValue;
using testing::FakeViewportChannel;

// Builds a pin with a fixed colour and icon. Only the part, anchor, text and count vary.
PinInfo pin(const std::string& object, std::array<double, 3> at,
            const QString& text = QStringLiteral("Sızıntı"), int count = 1) {
    PinInfo p;
    p.atMm = at;
    p.count = count;
    p.icon = QStringLiteral("report_problem");
    p.object = object;
    p.rgb = 0xFF8A80;
    p.text = text;
    return p;
}

// Makes n pins named part-0, part-1 and so on, with anchors 1000 mm apart along x.
std::vector<PinInfo> pins(int n) {
    std::vector<PinInfo> list;
    for (int i = 0; i < n; ++i) list.push_back(pin("part-" + std::to_string(i), {1000.0 * i, 0, 0}));
    return list;
}

// A projection answer: per pin a list of points (an empty list for one behind the camera).
EncodableValue answer(const std::vector<std::vector<std::array<double, 2>>>& loops) {
    // Worked: {{{200, 300}}, {{400, 500}}} gives {2, 1, 1, 200, 300, 400, 500}.
    std::vector<double> reply{double(loops.size())};
    for (const auto& loop : loops) reply.push_back(double(loop.size()));
    for (const auto& loop : loops)
        for (const auto& p : loop) reply.insert(reply.end(), p.begin(), p.end());
    return EncodableValue(reply);
}

class PartNotePinsTest : public ::testing::Test {
protected:
    // Query calls are held until a test answers one by its call index, so the order in which
    // answers arrive can be scripted. Other methods get the live reply.
    void SetUp() override {
        channel = std::make_shared<FakeViewportChannel>();
        channel->responder = testing::liveViewportReply;
        channel->held = {"query"};
        controller = testing::awaitTask(QuorVanelViewportController::create(channel, 1600, 1200));
        window = std::make_unique<QWidget>();
        // 1200 wide is at least kCompactBelow, so compact mode follows the pin count unless a test
        // resizes the window.
        window->resize(1200, 800);
    }

    // Shows a layer over the whole window with `list`; taps land in `opened`.
    PartNotePins* show(std::vector<PinInfo> list) {
        // The layer is a child of the window, so a test may delete it and call show again. Showing
        // it runs the first refresh, which sends one held query.
        layer = new PartNotePins(
            controller.get(), nullptr, std::move(list),
            [this](const std::string& object) { opened.push_back(object); }, window.get());
        layer->setGeometry(window->rect());
        window->show();
        layer->show();
        return layer;
    }

    std::vector<std::size_t> queries() const {
        std::vector<std::size_t> indices;
        for (std::size_t i = 0; i < channel->calls.size(); ++i)
            if (channel->calls[i].method == "query") indices.push_back(i);
        return indices;
    }

    void answerQuery(std::size_t index, const EncodableValue& value) {
        // Processing events lets the refresh awaiting this answer resume and place the pins.
        channel->answer(index, value);
        QCoreApplication::processEvents();
    }

    std::vector<std::string> placedObjects() const {
        std::vector<std::string> objects;
        for (const auto& [info, point] : layer->placed()) objects.push_back(info.object);
        return objects;
    }

    std::shared_ptr<FakeViewportChannel> channel;
    std::unique_ptr<QuorVanelViewportController> controller;
    std::unique_ptr<QWidget> window;
    PartNotePins* layer = nullptr;
    std::vector<std::string> opened;
};

TEST(PartNotePinsLabel, FirstLineCutAtTwentyEightCharacters) {
    struct Case {
        QString text;
        QString label;
    };
    const QString forty = QStringLiteral("0123456789012345678901234567890123456789");
    const QString twentyEight = QStringLiteral("Braket 50 mm kaydırılacak!!!");
    ASSERT_EQ(twentyEight.size(), 28);
    // The cases cover a cut at the newline, forty characters cut to 27 plus the ellipsis, exactly
    // 28 kept, a leading blank line and spaces removed, and blank text giving an empty label.
    const std::vector<Case> cases = {
        {QStringLiteral("Boru ile çakışıyor\nbraket kaydırılacak"), QStringLiteral("Boru ile çakışıyor")},
        {forty, forty.left(27) + QStringLiteral("…")},
        {twentyEight, twentyEight},
        {QStringLiteral("  \n   Kaynak eksik   \n devamı"), QStringLiteral("Kaynak eksik")},
        {QStringLiteral("   "), QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(PartNotePins::label(c.text), c.label) << c.text.toStdString();
    // The cut label counts 28 with the ellipsis.
    EXPECT_EQ(PartNotePins::label(forty).size(), 28);
}

TEST_F(PartNotePinsTest, OneQueryForAllPinsInSceneMetres) {
    show({pin("a", {1000, 2000, -500}), pin("b", {0, 0, 250})});
    const auto asked = queries();
    ASSERT_EQ(asked.size(), 1u);
    const auto& args = std::get<std::vector<double>>(channel->argument(asked[0], "args"));
    // Traced through the null scene: two loops, then 1, 0 for each pin, then the anchors in
    // metres, {1, 2, -0.5} and {0, 0, 0.25}.
    EXPECT_EQ(args, (std::vector<double>{2, 1, 0, 1, 0, 1, 2, -0.5, 0, 0, 0.25}));
    // Only the exact kind value is checked here.
    EXPECT_EQ(std::get<std::int32_t>(channel->argument(asked[0], "kind")), 5);
}

TEST_F(PartNotePinsTest, OnlyTheLatestRefreshIsUsed) {
    show(pins(2));
    // The orbit is not awaited; the test needs the revision change to reach the layer before
    // queries() is read.
    controller->orbit(5, 0);  // the camera moves: a second refresh
    const auto asked = queries();
    ASSERT_EQ(asked.size(), 2u);
    // The second answer arrives first, then the first one: the first is stale.
    answerQuery(asked[1], answer({{{200, 300}}, {{400, 500}}}));
    ASSERT_EQ(layer->placed().size(), 2u);
    EXPECT_EQ(layer->placed()[0].second, (ScreenPoint{200, 300}));
    // The first query's generation is now older than generation_, so its answer is dropped.
    answerQuery(asked[0], answer({{{10, 10}}, {{20, 20}}}));
    EXPECT_EQ(layer->placed()[0].second, (ScreenPoint{200, 300}));
    EXPECT_EQ(layer->placed()[1].second, (ScreenPoint{400, 500}));
}

TEST_F(PartNotePinsTest, PinsBehindTheCameraDisappearAndComeBack) {
    show(pins(3));
    // queries().back() is the call index of the latest query.
    answerQuery(queries().back(), answer({{{100, 100}}, {{200, 200}}, {{300, 300}}}));
    EXPECT_EQ(placedObjects(), (std::vector<std::string>{"part-0", "part-1", "part-2"}));
    controller->orbit(90, 0);
    // The empty list for part-1 leaves it out, so part-2 moves to index 1.
    answerQuery(queries().back(), answer({{{110, 100}}, {}, {{310, 300}}}));
    EXPECT_EQ(placedObjects(), (std::vector<std::string>{"part-0", "part-2"}));
    EXPECT_EQ(layer->placed()[1].second, (ScreenPoint{310, 300}));
    controller->orbit(-90, 0);
    answerQuery(queries().back(), answer({{{100, 100}}, {{200, 200}}, {{300, 300}}}));
    EXPECT_EQ(placedObjects(), (std::vector<std::string>{"part-0", "part-1", "part-2"}));
}

TEST_F(PartNotePinsTest, AnAnswerForOtherPinsKeepsThePlacement) {
    show(pins(2));
    answerQuery(queries().back(), answer({{{100, 100}}, {{200, 200}}}));
    const auto before = layer->placed();
    // The wrong replies hold one loop, three loops, or a count of 2 with a single size and no
    // points. None may change the placement.
    for (const EncodableValue& wrong : {answer({{{1, 1}}}), answer({{{1, 1}}, {{2, 2}}, {{3, 3}}}),
                                        EncodableValue(std::vector<double>{2, 1})}) {
        controller->orbit(1, 0);
        answerQuery(queries().back(), wrong);
        EXPECT_EQ(layer->placed(), before);
    }
}

TEST_F(PartNotePinsTest, NewInputsAndANewControllerRefresh) {
    show(pins(1));
    answerQuery(queries().back(), answer({{{100, 100}}}));
    // With the same controller, listen keeps its one connection, and the visible layer refreshes
    // for the new pins.
    layer->setInputs(controller.get(), nullptr, pins(2));
    answerQuery(queries().back(), answer({{{100, 100}}, {{300, 100}}}));
    EXPECT_EQ(layer->placed().size(), 2u);
    // Another controller: the old one's camera no longer counts.
    auto otherChannel = std::make_shared<FakeViewportChannel>();
    otherChannel->responder = testing::liveViewportReply;
    otherChannel->held = {"query"};
    auto other = testing::awaitTask(QuorVanelViewportController::create(otherChannel, 800, 600));
    // listen disconnects the old controller and connects the new one, and the refresh goes through
    // the new channel.
    layer->setInputs(other.get(), nullptr, pins(2));
    const std::size_t oldQueries = queries().size();
    controller->orbit(3, 0);
    // The old camera now sends no query.
    EXPECT_EQ(queries().size(), oldQueries);
    const auto newQueries = [&] {
        return std::count_if(otherChannel->calls.begin(), otherChannel->calls.end(),
                             [](const auto& c) { return c.method == "query"; });
    };
    const auto before = newQueries();
    other->orbit(3, 0);
    // Exactly one query follows the new camera move, through the single connection.
    EXPECT_EQ(newQueries(), before + 1);
}

TEST_F(PartNotePinsTest, CompactWithManyPinsOrANarrowWindow) {
    struct Case {
        int width;
        int pins;
        bool compact;
    };
    for (const Case& c :
         {Case{1200, 15, true}, Case{800, 14, false}, Case{699, 2, true}, Case{700, 2, false}}) {
        window->resize(c.width, 800);
        show(pins(c.pins));
        std::vector<std::vector<std::array<double, 2>>> points;
        // Points 40 pixels apart on y 400, so every pin is placed.
        for (int i = 0; i < c.pins; ++i) points.push_back({{40.0 * i + 40, 400}});
        answerQuery(queries().back(), answer(points));
        ASSERT_EQ(int(layer->placed().size()), c.pins);
        EXPECT_EQ(layer->compact(), c.compact) << c.width << " " << c.pins;
        // A fresh layer per case gives a fresh first query and placement.
        delete layer;
    }
}

TEST_F(PartNotePinsTest, TapsOnAPinOpenItsPartAndTheRestPassThrough) {
    show({pin("a", {0, 0, 0}, QStringLiteral("Flanş"), 3), pin("b", {0, 0, 0})});
    const double ratio = layer->devicePixelRatioF();
    // The answer is in physical pixels, so the anchors become (400, 300) and (800, 300) in logical
    // pixels at any ratio.
    answerQuery(queries().back(), answer({{{400 * ratio, 300 * ratio}}, {{800 * ratio, 300 * ratio}}}));
    ASSERT_EQ(layer->placed().size(), 2u);
    // The pin stands on its anchor: bottom centre at the point in logical pixels.
    const QRect first = layer->pinRect(0);
    EXPECT_NEAR(first.center().x(), 400, 1);
    // The capsule bottom is 300 - 3 - 9 = 288, which QRect::bottom reports as 287, between 280 and
    // 300.
    EXPECT_LT(first.bottom(), 300);
    EXPECT_GT(first.bottom(), 280);
    EXPECT_GT(layer->pinRect(0).width(), layer->pinRect(1).width());  // the count badge
    EXPECT_FALSE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(layer->hitArea().contains(first.center()));
    // (600, 500) lies between and below the pins, outside every capsule, stem and dot.
    EXPECT_FALSE(layer->hitArea().contains(QPoint(600, 500)));
    // Press and release on the same pin open its part; b is tapped first, then a.
    QTest::mouseClick(layer, Qt::LeftButton, {}, layer->pinRect(1).center());
    QTest::mouseClick(layer, Qt::LeftButton, {}, first.center());
    EXPECT_EQ(opened, (std::vector<std::string>{"b", "a"}));
    // Without placed pins the whole layer lets the pointer through.
    controller->orbit(180, 0);
    answerQuery(queries().back(), answer({{}, {}}));
    EXPECT_TRUE(layer->placed().empty());
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(PartNotePinsTest, AHiddenLayerDropsItsAnswer) {
    show(pins(1));
    const std::size_t asked = queries().back();
    // Hidden before its answer arrives: refresh sees the layer is not visible and drops the
    // answer.
    layer->hide();
    answerQuery(asked, answer({{{100, 100}}}));
    EXPECT_TRUE(layer->placed().empty());
}

}  // namespace
}  // namespace qv::test

int main(int argc, char** argv) {
    // The QApplication exists before any test creates widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
