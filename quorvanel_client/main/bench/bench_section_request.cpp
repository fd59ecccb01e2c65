// The viewer's section-drawing request on a generated ship of about 100,000 parts, over a scripted
// viewport that answers the section query with the outline of every shown part's box crossing the
// plane and the sight query with the box outlines of the listed parts, every edge in pieces of 50 mm.
// Prints the figures: the first request, which reads every part's box on a worker, with the longest
// UI stall while it runs (goal: no stall over 50 ms), and the request's own time per drawing of a
// midship frame (rules and build, without the scripted viewport's time; goal: at most 300 ms).
#include <model_package/model_package.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>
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
    // The boxes the scripted viewport answers from, read before anything is timed.
    const BoxOutlines outlines = BoxOutlines::of(*ModelPackage::load(folder));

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
            const double x = -args[3] / args[0] * 1000 + outlines.originMm[0];
            std::vector<double> reply{0, 0};
            if (kind == 9) {
                for (const auto& [id, box] : outlines.parts)
                    if (box.min[0] <= x && x <= box.max[0]) outlines.addOutline(reply, id, 0xFFFF00, x, box);
            } else if (kind == 12) {
                std::set<std::int64_t> listed;
                for (std::size_t i = 8; i < args.size(); ++i) listed.insert(std::int64_t(args[i]));
                for (const auto& [id, box] : outlines.parts) {
                    if (!listed.count(id)) continue;
                    outlines.addOutline(reply, id, double(0x2000000 | 0xFF0000), box.min[0], box);
                    outlines.addOutline(reply, id, double(0x2000000 | 0xFF0000), box.max[0], box);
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
    ViewerServices services = scriptedServices(channel);
    auto controller = awaitTask(services.makeController(640, 480));
    ViewerScreenState state(folder, std::move(services));
    awaitTask(state.onReady(controller.get()));
    if (!opened(state)) return 1;
    const auto& package = *state.activeModel()->package();
    // The frame nearest the middle of the ship.
    const double middle = (package.boundsMinMm()->at(0) + package.boundsMaxMm()->at(0)) / 2;
    const double frameX = std::round(middle / 700) * 700;
    awaitTask(state.setSections({SectionCut(0, frameX)}));
    std::printf("%d objects, %zu with a box; midship frame plane at X = %.0f mm\n", package.objectCount(),
                outlines.parts.size(), frameX);

    StallWatch stalls;
    QElapsedTimer clock;
    for (int run = 0; run < 4; ++run) {
        viewportMs = 0;
        stalls.start();
        clock.restart();
        const auto drawing = finish(state.sectionDrawing(0, -5));
        const double totalMs = clock.nsecsElapsed() / 1e6;
        stalls.stop();
        if (!drawing) {
            std::printf("no drawing\n");
            return 1;
        }
        std::printf(
            "%s request, attached mode: %.0f ms in all, %.0f ms in the scripted viewport, request's own "
            "%.0f ms; longest UI stall %lld ms (ending at %lld ms); %zu section and %zu sight segments, %zu "
            "lines\n",
            run == 0 ? "first" : "next", totalMs, viewportMs, totalMs - viewportMs, stalls.longestMs(),
            stalls.endedAtMs(), sectionSegments, sightSegments, drawing->lines().size());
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
