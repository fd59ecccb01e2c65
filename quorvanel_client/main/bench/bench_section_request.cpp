// The viewer's section-drawing request on a generated ship of about 100,000 parts, over a scripted
// viewport that answers the section query with the outline of every shown part's box crossing the
// plane and the sight query with the box outlines of the listed parts, every edge in pieces of 50 mm.
// Prints the figures: the first request, which reads every part's box on a worker, with the longest
// UI stall while it runs (goal: no stall over 50 ms), and the request's own time per drawing of a
// midship frame (rules and build, without the scripted viewport's time; goal: at most 300 ms).
#include <model_package/model_package.h>
#include <shipgen/ship_model.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "fake_viewport_channel.h"
#include "main/viewer_screen_state.h"

using namespace qv;
using namespace qv::testing;

namespace {

struct Box {
    std::int64_t id;
    ModelPackage::Box box;
};

// The scene origin: the package's origin, world millimetres.
std::array<double, 3> origin{};

// An edge in pieces of at most 50 mm, as a mesh's triangle edges deliver it.
void addSegment(std::vector<double>& reply, std::int64_t id, double colour, const std::array<double, 3>& a,
                const std::array<double, 3>& b) {
    const double length = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
    const int pieces = std::max(1, int(std::ceil(length / 50)));
    for (int k = 0; k < pieces; ++k) {
        reply.push_back(double(id));
        reply.push_back(colour);
        for (const double t : {double(k) / pieces, double(k + 1) / pieces})
            for (int i = 0; i < 3; ++i) reply.push_back((a[i] + t * (b[i] - a[i]) - origin[i]) / 1000);
    }
}

// The rectangle of a box at x (world millimetres), as four segments.
void addOutline(std::vector<double>& reply, std::int64_t id, double colour, double x,
                const ModelPackage::Box& b) {
    const std::array<double, 3> p0{x, b.min[1], b.min[2]}, p1{x, b.max[1], b.min[2]},
        p2{x, b.max[1], b.max[2]}, p3{x, b.min[1], b.max[2]};
    addSegment(reply, id, colour, p0, p1);
    addSegment(reply, id, colour, p1, p2);
    addSegment(reply, id, colour, p2, p3);
    addSegment(reply, id, colour, p3, p0);
}

// Runs a drawing request to its end (a first request on a large ship takes longer than awaitTask waits).
std::shared_ptr<const SectionDrawing> finish(QCoro::Task<std::shared_ptr<const SectionDrawing>> task) {
    std::optional<std::shared_ptr<const SectionDrawing>> result;
    auto runner = [](QCoro::Task<std::shared_ptr<const SectionDrawing>> t,
                     std::optional<std::shared_ptr<const SectionDrawing>>* out) -> QCoro::Task<> {
        *out = co_await std::move(t);
    };
    QCoro::Task<> running = runner(std::move(task), &result);
    while (!result) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return *result;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::uint64_t target = argc > 1 ? std::stoull(argv[1]) : 100000;
    QTemporaryDir temp;
    kv::shipgen::ShipOptions options;
    options.target_objects = target;
    options.detail = 1;
    const QString folder = temp.filePath(QStringLiteral("ship"));
    QElapsedTimer clock;
    clock.start();
    kv::shipgen::writeShipPackage(folder.toStdString(), options);
    std::printf("generated ship in %.1f s\n", clock.elapsed() / 1000.0);

    // The boxes the scripted viewport answers from, read before anything is timed.
    std::vector<Box> boxes;
    {
        const auto package = ModelPackage::load(folder);
        origin = package->originMm();
        const std::vector<qint64> indexes = package->meshIndexes();
        const auto read = package->boxesAt(indexes);
        for (std::size_t i = 0; i < indexes.size(); ++i)
            if (read[i]) boxes.push_back(Box{indexes[i] + 1, *read[i]});
    }

    double viewportMs = 0;  // time spent inside the scripted viewport
    std::size_t sectionSegments = 0, sightSegments = 0;
    auto channel = std::make_shared<FakeViewportChannel>();
    channel->responder = [&](const std::string& method, const EncodableMap& arguments) -> EncodableValue {
        if (method == "loadPackage") return loadPackageReply(0, 0, 1.0);
        if (method == "query") {
            QElapsedTimer answer;
            answer.start();
            const auto kind = *arguments.at(EncodableValue("kind")).IntegerValue();
            const auto& args = std::get<std::vector<double>>(arguments.at(EncodableValue("args")));
            // Planes across X only: a x + d = 0, so x = -d / a (scene metres from the origin).
            const double x = -args[3] / args[0] * 1000 + origin[0];
            std::vector<double> reply{0, 0};
            if (kind == 9) {
                for (const Box& b : boxes)
                    if (b.box.min[0] <= x && x <= b.box.max[0]) addOutline(reply, b.id, 0xFFFF00, x, b.box);
            } else if (kind == 12) {
                std::set<std::int64_t> listed;
                for (std::size_t i = 8; i < args.size(); ++i) listed.insert(std::int64_t(args[i]));
                for (const Box& b : boxes) {
                    if (!listed.count(b.id)) continue;
                    addOutline(reply, b.id, double(0x2000000 | 0xFF0000), b.box.min[0], b.box);
                    addOutline(reply, b.id, double(0x2000000 | 0xFF0000), b.box.max[0], b.box);
                }
            }
            reply[1] = double((reply.size() - 2) / 8);
            reply[0] = reply[1];
            (kind == 9 ? sectionSegments : sightSegments) = std::size_t(reply[1]);
            viewportMs += answer.nsecsElapsed() / 1e6;
            return EncodableValue(std::move(reply));
        }
        return liveViewportReply(method, arguments);
    };
    ViewerServices services;
    services.makeController = [channel](int w, int h) {
        return QuorVanelViewportController::create(channel, w, h);
    };
    services.statsInterval = std::chrono::hours(1);
    auto controller = awaitTask(services.makeController(640, 480));
    ViewerScreenState state(folder, std::move(services));
    awaitTask(state.onReady(controller.get()));
    if (!state.activeModel()) {
        std::printf("open failed: %s\n", qPrintable(state.loadError().value_or(QString())));
        return 1;
    }
    const auto& package = *state.activeModel()->package();
    // The frame nearest the middle of the ship.
    const double middle = (package.boundsMinMm()->at(0) + package.boundsMaxMm()->at(0)) / 2;
    const double frameX = std::round(middle / 700) * 700;
    awaitTask(state.setSections({SectionCut(0, frameX)}));
    std::printf("%d objects, %zu with a box; midship frame plane at X = %.0f mm\n", package.objectCount(),
                boxes.size(), frameX);

    // The longest gap between ticks of a 5 ms timer is the longest stall of the UI thread.
    QElapsedTimer tick;
    qint64 longestGap = 0;
    qint64 stallEnd = 0;  // when the longest stall ended, ms after the request started
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = tick.restart();
        if (gap > longestGap) {
            longestGap = gap;
            stallEnd = clock.elapsed();
        }
    });

    for (int run = 0; run < 4; ++run) {
        viewportMs = 0;
        longestGap = 0;
        tick.start();
        ticker.start();
        clock.restart();
        const auto drawing = finish(state.sectionDrawing(0, -5));
        const double totalMs = clock.nsecsElapsed() / 1e6;
        ticker.stop();
        if (!drawing) {
            std::printf("no drawing\n");
            return 1;
        }
        std::printf(
            "%s request, attached mode: %.0f ms in all, %.0f ms in the scripted viewport, request's own "
            "%.0f ms; longest UI stall %lld ms (ending at %lld ms); %zu section and %zu sight segments, %zu "
            "lines\n",
            run == 0 ? "first" : "next", totalMs, viewportMs, totalMs - viewportMs, longestGap, stallEnd,
            sectionSegments, sightSegments, drawing->lines().size());
    }
    // Between two frames the plane cuts the whole midship section: shell, decks, girders, stiffeners.
    awaitTask(state.setSections({SectionCut(0, frameX + 350)}));
    for (double depth : {-5.0, 300.0, 0.0}) {
        for (int run = 0; run < 2; ++run) {
            viewportMs = 0;
            clock.restart();
            const auto drawing = finish(state.sectionDrawing(0, depth));
            const double totalMs = clock.nsecsElapsed() / 1e6;
            std::printf(
                "between frames, depth %.0f: request's own %.0f ms; %zu section and %zu sight segments, "
                "%zu lines\n",
                depth, totalMs - viewportMs, sectionSegments, depth > 0 ? sightSegments : 0,
                drawing ? drawing->lines().size() : 0);
        }
    }
    return 0;
}
