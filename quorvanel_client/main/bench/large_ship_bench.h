#pragma once

// Set-up shared by the benchmarks that run the viewer on a generated ship of about 100,000 parts over
// a scripted viewport: the ship, the viewport, the services, running a task to its end and watching
// the UI thread for stalls.
#include <model_package/model_package.h>
#include <shipgen/ship_model.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "fake_viewport_channel.h"
#include "main/viewer_screen_state.h"

namespace qv::bench {

// The ship's part count: the first argument, 100,000 without one.
inline std::uint64_t targetParts(int argc, char** argv) {
    return argc > 1 ? std::stoull(argv[1]) : 100000;
}

// A generated ship of `target` parts at the lowest detail.
inline kv::shipgen::ShipOptions shipOptions(std::uint64_t target) {
    kv::shipgen::ShipOptions options;
    options.target_objects = target;
    options.detail = 1;
    return options;
}

// Writes the ship into the folder "ship" of `temp` and prints how long it took.
inline QString writeShip(const QTemporaryDir& temp, const kv::shipgen::ShipOptions& options) {
    const QString folder = temp.filePath(QStringLiteral("ship"));
    QElapsedTimer clock;
    clock.start();
    kv::shipgen::writeShipPackage(folder.toStdString(), options);
    std::printf("generated ship in %.1f s\n", clock.elapsed() / 1000.0);
    return folder;
}

// A scripted viewport that loads any package at once and answers everything else as a live one.
inline std::shared_ptr<testing::FakeViewportChannel> liveChannel() {
    auto channel = std::make_shared<testing::FakeViewportChannel>();
    channel->responder = [](const std::string& method,
                            const testing::EncodableMap& arguments) -> testing::EncodableValue {
        if (method == "loadPackage") return testing::loadPackageReply(0, 0, 1.0);
        return testing::liveViewportReply(method, arguments);
    };
    return channel;
}

// The viewer's services over `channel`, with the statistics timer out of the way.
inline ViewerServices scriptedServices(std::shared_ptr<testing::FakeViewportChannel> channel) {
    ViewerServices services;
    services.makeController = [channel](int w, int h) {
        return QuorVanelViewportController::create(channel, w, h);
    };
    services.statsInterval = std::chrono::hours(1);
    return services;
}

// True when the screen state has a model open; otherwise prints why not.
inline bool opened(const ViewerScreenState& state) {
    if (state.activeModel()) return true;
    std::printf("open failed: %s\n", qPrintable(state.loadError().value_or(QString())));
    return false;
}

// Handles the events that are due, sleeping until one arrives, as the program's own event loop does.
// (A loop that polls without sleeping keeps the UI thread busy: on a loaded machine it then waits for
// a processor each time a timer is due, which shows up as stalls of tens of milliseconds that the
// program, sleeping between events, does not have.)
inline void waitForEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs a task to its end on the event loop, without the test helper's time limit.
template <typename T>
T finish(QCoro::Task<T> task) {
    std::optional<T> result;
    auto runner = [](QCoro::Task<T> t, std::optional<T>* out) -> QCoro::Task<> {
        *out = co_await std::move(t);
    };
    QCoro::Task<> running = runner(std::move(task), &result);
    while (!result) waitForEvents();
    return std::move(*result);
}

inline void finish(QCoro::Task<> task) {
    bool done = false;
    auto runner = [](QCoro::Task<> t, bool* out) -> QCoro::Task<> {
        co_await std::move(t);
        *out = true;
    };
    QCoro::Task<> running = runner(std::move(task), &done);
    while (!done) waitForEvents();
}

// The longest stall of the UI thread between `start` and `stop`: the longest gap between the ticks
// of a 5 ms timer, and when it ended.
class StallWatch {
public:
    StallWatch() {
        ticker_.setInterval(5);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            const qint64 gap = tick_.restart();
            if (gap > longestMs_) {
                longestMs_ = gap;
                endedAtMs_ = since_.elapsed();
            }
        });
    }
    void start() {
        longestMs_ = 0;
        endedAtMs_ = 0;
        since_.start();
        tick_.start();
        ticker_.start();
    }
    void stop() { ticker_.stop(); }
    qint64 longestMs() const { return longestMs_; }
    // When the longest stall ended, in milliseconds after `start`.
    qint64 endedAtMs() const { return endedAtMs_; }

private:
    QTimer ticker_;
    QElapsedTimer tick_;
    QElapsedTimer since_;
    qint64 longestMs_ = 0;
    qint64 endedAtMs_ = 0;
};

// A package's part boxes, from which the scripted viewports of the section benchmarks answer a
// section query with the outline of every box the plane crosses.
struct BoxOutlines {
    struct Part {
        std::int64_t renderId;
        ModelPackage::Box box;
    };
    std::array<double, 3> originMm{};  // the scene origin: the package's origin, world millimetres
    std::vector<Part> parts;

    static BoxOutlines of(const ModelPackage& package) {
        BoxOutlines outlines;
        outlines.originMm = package.originMm();
        const std::vector<qint64> indexes = package.meshIndexes();
        const auto boxes = package.boxesAt(indexes);
        for (std::size_t i = 0; i < indexes.size(); ++i)
            if (boxes[i]) outlines.parts.push_back(Part{indexes[i] + 1, *boxes[i]});
        return outlines;
    }

    // Appends the rectangle of `box` at x (world millimetres) to a section reply: four edges, each in
    // pieces of at most 50 mm as a mesh's triangle edges deliver them, in scene metres.
    void addOutline(std::vector<double>& reply, std::int64_t id, double colour, double x,
                    const ModelPackage::Box& box) const {
        const std::array<double, 3> p0{x, box.min[1], box.min[2]}, p1{x, box.max[1], box.min[2]},
            p2{x, box.max[1], box.max[2]}, p3{x, box.min[1], box.max[2]};
        addSegment(reply, id, colour, p0, p1);
        addSegment(reply, id, colour, p1, p2);
        addSegment(reply, id, colour, p2, p3);
        addSegment(reply, id, colour, p3, p0);
    }

private:
    void addSegment(std::vector<double>& reply, std::int64_t id, double colour,
                    const std::array<double, 3>& a, const std::array<double, 3>& b) const {
        const double length = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
        const int pieces = std::max(1, int(std::ceil(length / 50)));
        for (int k = 0; k < pieces; ++k) {
            reply.push_back(double(id));
            reply.push_back(colour);
            for (const double t : {double(k) / pieces, double(k + 1) / pieces})
                for (int i = 0; i < 3; ++i) reply.push_back((a[i] + t * (b[i] - a[i]) - originMm[i]) / 1000);
        }
    }
};

}  // namespace qv::bench
