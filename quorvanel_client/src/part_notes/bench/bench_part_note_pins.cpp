// The part-note pins with 500 pins over a scripted viewport: prints how many projection queries one
// refresh sends (goal: 1) and the time from a camera move to the pins placed and drawn.
#include <part_notes/part_note_pins.h>
#include <viewport/quorvanel_viewport_controller.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "fake_viewport_channel.h"

using qv::testing::EncodableValue;

// Times three things over 20 rounds each: a camera move through to a forced repaint, a bare
// repaint, and an awaited refresh. It also counts the query calls made during the camera rounds.
int main(int argc, char** argv) {
    // The offscreen platform lets the widgets be created and painted with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kPins = 500;
    auto channel = std::make_shared<qv::testing::FakeViewportChannel>();
    // Every method but "query" gets the live reply. Each query is answered with kPins loops of one
    // point each, laid out as the loop count, then each loop's size 1, then all x, y pairs.
    channel->responder = [](const std::string& method, const qv::testing::EncodableMap& arguments) {
        if (method != "query") return qv::testing::liveViewportReply(method, arguments);
        // Every pin somewhere on a 1600 × 1000 screen.
        std::vector<double> reply{double(kPins)};
        for (int i = 0; i < kPins; ++i) reply.push_back(1);
        for (int i = 0; i < kPins; ++i) {
            // x runs from 40 to 1559 and y, on the next line, from 60 to 959, so every pin lands
            // on the 1600 × 1000 screen and none is dropped.
            reply.push_back(40 + (i * 37) % 1520);
            reply.push_back(60 + (i * 53) % 900);
        }
        return EncodableValue(reply);
    };
    auto controller = qv::testing::awaitTask(qv::QuorVanelViewportController::create(channel, 1600, 1000));
    std::vector<qv::PinInfo> pins;
    for (int i = 0; i < kPins; ++i) {
        qv::PinInfo pin;
        pin.atMm = {1000.0 * i, 200.0 * (i % 7), 50.0 * (i % 3)};
        pin.count = 1 + i % 4;
        pin.icon = QStringLiteral("report_problem");
        pin.object = "part-" + std::to_string(i);
        pin.text = QStringLiteral("Braket %1 boru ile çakışıyor").arg(i);
        pins.push_back(pin);
    }
    QWidget window;
    window.resize(1600, 1000);
    // A null scene makes the anchors their millimetres divided by 1000. No open callback is given,
    // so taps do nothing.
    qv::PartNotePins layer(controller.get(), nullptr, pins, {}, &window);
    layer.setGeometry(window.rect());
    window.show();
    // Lets the refresh started by showing the layer finish before any timing starts.
    QCoreApplication::processEvents();

    std::vector<double> times;
    std::size_t queries = 0;
    for (int round = 0; round < 20; ++round) {
        const std::size_t before = channel->calls.size();
        QElapsedTimer timer;
        timer.start();
        // The orbit changes the camera revision, which starts a refresh. Processing events lets it
        // place the pins, and repaint draws synchronously.
        qv::testing::awaitTask(controller->orbit(1, 0));
        QCoreApplication::processEvents();
        layer.repaint();
        times.push_back(timer.nsecsElapsed() / 1e6);
        // Only calls made since this round began are counted.
        for (std::size_t i = before; i < channel->calls.size(); ++i)
            queries += channel->calls[i].method == "query";
    }
    std::vector<double> paints;
    for (int round = 0; round < 20; ++round) {
        QElapsedTimer timer;
        timer.start();
        layer.repaint();
        paints.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(paints.begin(), paints.end());
    std::vector<double> placing;
    for (int round = 0; round < 20; ++round) {
        QElapsedTimer timer;
        timer.start();
        qv::testing::awaitTask(layer.refresh());
        placing.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(placing.begin(), placing.end());
    // With 20 sorted samples, index 10 is the upper of the two middle values. The camera times use
    // the same index through size() / 2.
    std::printf("%d pins: one refresh (query, placement and hit area), median %.2f ms\n", kPins, placing[10]);
    std::printf("%d pins: one paint of the layer, median %.2f ms\n", kPins, paints[10]);
    std::sort(times.begin(), times.end());
    std::printf("%d pins: %zu placed, %.1f projection queries per refresh (goal 1)\n", kPins,
                layer.placed().size(), double(queries) / 20);
    std::printf("%d pins: camera move to pins placed and drawn, median %.2f ms\n", kPins,
                times[times.size() / 2]);
    return 0;
}
