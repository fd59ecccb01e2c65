// The viewer's shell expansion on a generated ship of about 100,000 parts, over a scripted viewport
// that answers every station's section query with the outline of each part's box crossing the plane,
// every edge in pieces of 50 mm. The bottom and bilge plates (the lower third of the strakes, both
// sides) are unfolded. Prints the whole request's time and its shares: the scripted viewport, the
// request's own work while the stations are queried, and the layout with the drawing build after
// the last station; and the longest UI stall.
#include <model_package/model_package.h>
#include <shipgen/ship_model.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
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

std::array<double, 3> origin{};

void addSegment(std::vector<double>& reply, std::int64_t id, const std::array<double, 3>& a,
                const std::array<double, 3>& b) {
    const double length = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
    const int pieces = std::max(1, int(std::ceil(length / 50)));
    for (int k = 0; k < pieces; ++k) {
        reply.push_back(double(id));
        reply.push_back(0xFFFF00);
        for (const double t : {double(k) / pieces, double(k + 1) / pieces})
            for (int i = 0; i < 3; ++i) reply.push_back((a[i] + t * (b[i] - a[i]) - origin[i]) / 1000);
    }
}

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

    // The boxes the scripted viewport answers from, and the plates to unfold, found before timing.
    std::vector<Box> boxes;
    std::vector<std::int64_t> plates;
    {
        const auto package = ModelPackage::load(folder);
        origin = package->originMm();
        const std::vector<qint64> indexes = package->meshIndexes();
        const auto read = package->boxesAt(indexes);
        for (std::size_t i = 0; i < indexes.size(); ++i)
            if (read[i]) boxes.push_back(Box{indexes[i] + 1, *read[i]});
        const QRegularExpression strake(QStringLiteral("^Kabuk .* S(\\d+) "));
        int strakes = 0;
        std::vector<std::pair<std::int64_t, int>> shell;
        for (const ModelObject& object : package->objects()) {
            const auto match = strake.match(object.name);
            if (!match.hasMatch() || !object.hasMesh) continue;
            const int s = match.captured(1).toInt();
            strakes = std::max(strakes, s);
            shell.emplace_back(object.renderId, s);
        }
        for (const auto& [id, s] : shell)
            if (s <= std::max(1, strakes / 3)) plates.push_back(id);
    }

    double viewportMs = 0;
    std::size_t segments = 0;
    auto channel = std::make_shared<FakeViewportChannel>();
    channel->answerLater = true;
    channel->responder = [&](const std::string& method, const EncodableMap& arguments) -> EncodableValue {
        if (method == "loadPackage") return loadPackageReply(0, 0, 1.0);
        if (method == "query") {
            QElapsedTimer answer;
            answer.start();
            const auto& args = std::get<std::vector<double>>(arguments.at(EncodableValue("args")));
            const double x = -args[3] / args[0] * 1000 + origin[0];
            std::vector<double> reply{0, 0};
            for (const Box& b : boxes) {
                if (b.box.min[0] > x || x > b.box.max[0]) continue;
                const std::array<double, 3> p0{x, b.box.min[1], b.box.min[2]},
                    p1{x, b.box.max[1], b.box.min[2]}, p2{x, b.box.max[1], b.box.max[2]},
                    p3{x, b.box.min[1], b.box.max[2]};
                addSegment(reply, b.id, p0, p1);
                addSegment(reply, b.id, p1, p2);
                addSegment(reply, b.id, p2, p3);
                addSegment(reply, b.id, p3, p0);
            }
            reply[1] = reply[0] = double((reply.size() - 2) / 8);
            segments += std::size_t(reply[1]);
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
    std::printf("%d objects, %zu with a box; %zu bottom and bilge plates\n",
                state.activeModel()->package()->objectCount(), boxes.size(), plates.size());
    const QSet<SceneId> ids(plates.begin(), plates.end());

    QElapsedTimer tick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, tick.restart()); });

    for (int run = 0; run < 3; ++run) {
        viewportMs = 0;
        segments = 0;
        longestGap = 0;
        double lastStationMs = 0;
        int stations = 0;
        tick.start();
        ticker.start();
        clock.restart();
        const auto drawing = finish(state.shellExpansion(ids, [&](double) {
            lastStationMs = clock.nsecsElapsed() / 1e6;
            ++stations;
        }));
        const double totalMs = clock.nsecsElapsed() / 1e6;
        ticker.stop();
        if (!drawing) {
            std::printf("no expansion\n");
            return 1;
        }
        std::printf(
            "%s request: %.0f ms in all for %d stations (%zu segments): scripted viewport %.0f ms, request's "
            "own "
            "while querying %.0f ms (part boxes included), layout and drawing build %.0f ms; longest UI "
            "stall "
            "%lld ms; %zu lines, %zu guides; %s\n",
            run == 0 ? "first" : "next", totalMs, stations, segments, viewportMs, lastStationMs - viewportMs,
            totalMs - lastStationMs, longestGap, drawing->lines().size(), drawing->guides().size(),
            qPrintable(drawing->title()));
    }
    return 0;
}
