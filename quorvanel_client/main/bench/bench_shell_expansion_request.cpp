// The viewer's shell expansion on a generated ship of about 100,000 parts, over a scripted viewport
// that answers every station's section query with the outline of each part's box crossing the plane,
// every edge in pieces of 50 mm. The bottom and bilge plates (the lower third of the strakes, both
// sides) are unfolded. Prints the whole request's time and its shares: the scripted viewport, the
// request's own work while the stations are queried, and the layout with the drawing build after
// the last station; and the longest UI stall.
#include <model_package/model_package.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

#include "large_ship_bench.h"
#include "main/viewer_screen_state.h"

using namespace qv;
using namespace qv::bench;
using namespace qv::testing;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = writeShip(temp, shipOptions(targetParts(argc, argv)));

    // The boxes the scripted viewport answers from, and the plates to unfold, found before timing.
    BoxOutlines outlines;
    std::vector<std::int64_t> plates;
    {
        const auto package = ModelPackage::load(folder);
        outlines = BoxOutlines::of(*package);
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
            const double x = -args[3] / args[0] * 1000 + outlines.originMm[0];
            std::vector<double> reply{0, 0};
            for (const auto& [id, box] : outlines.parts)
                if (box.min[0] <= x && x <= box.max[0]) outlines.addOutline(reply, id, 0xFFFF00, x, box);
            reply[1] = reply[0] = double((reply.size() - 2) / 8);
            segments += std::size_t(reply[1]);
            viewportMs += answer.nsecsElapsed() / 1e6;
            return EncodableValue(std::move(reply));
        }
        return liveViewportReply(method, arguments);
    };
    ViewerServices services = scriptedServices(channel);
    auto controller = awaitTask(services.makeController(640, 480));
    ViewerScreenState state(folder, std::move(services));
    awaitTask(state.onReady(controller.get()));
    if (!opened(state)) return 1;
    std::printf("%d objects, %zu with a box; %zu bottom and bilge plates\n",
                state.activeModel()->package()->objectCount(), outlines.parts.size(), plates.size());
    const QSet<SceneId> ids(plates.begin(), plates.end());

    StallWatch stalls;
    QElapsedTimer clock;
    for (int run = 0; run < 3; ++run) {
        viewportMs = 0;
        segments = 0;
        double lastStationMs = 0;
        int stations = 0;
        stalls.start();
        clock.restart();
        const auto drawing = finish(state.shellExpansion(ids, [&](double) {
            lastStationMs = clock.nsecsElapsed() / 1e6;
            ++stations;
        }));
        const double totalMs = clock.nsecsElapsed() / 1e6;
        stalls.stop();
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
            totalMs - lastStationMs, stalls.longestMs(), drawing->lines().size(), drawing->guides().size(),
            qPrintable(drawing->title()));
    }
    return 0;
}
