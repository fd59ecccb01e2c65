// Focusing the root layer of a generated ship of about 100,000 parts (reading every part's box on
// the UI thread) and the visibility difference of isolating half the ship, over a scripted viewport.
// Prints the figures: focus time and the longest UI stall while it runs (goals: under 2 s, no stall
// over 100 ms), and the time to compute the shown ids and their difference (goal: under 20 ms).
#include <model_package/model_package.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "large_ship_bench.h"
#include "main/viewer_screen_state.h"
#include "main/visibility_change.h"

using namespace qv;
using namespace qv::bench;
using namespace qv::testing;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = writeShip(temp, shipOptions(targetParts(argc, argv)));

    auto channel = liveChannel();
    ViewerServices services = scriptedServices(channel);
    // A grid maker, so that opening takes the grid box over the shown parts as it does with a grid.
    services.makeFloorGrid = [](const BoundsMm&) -> std::optional<FloorGrid> { return std::nullopt; };
    auto controller = awaitTask(services.makeController(640, 480));
    ViewerScreenState state(folder, std::move(services));
    QElapsedTimer clock;
    clock.start();
    awaitTask(state.onReady(controller.get()));
    if (!opened(state)) return 1;
    const auto& package = *state.activeModel()->package();
    std::printf("opened %d objects, %zu visible, in %.0f ms (with the grid box over the shown parts)\n",
                package.objectCount(), state.visibleIds().size(), double(clock.elapsed()));

    // The root layer with the most parts.
    int root = 0;
    std::size_t rootParts = 0;
    for (int layer = 0; layer < int(package.layers().size()); ++layer) {
        if (package.layers()[std::size_t(layer)].parent) continue;
        const std::size_t parts = package.renderIdsInLayers(state.layerSubtree(layer)).size();
        if (parts > rootParts) {
            root = layer;
            rootParts = parts;
        }
    }

    StallWatch stalls;
    for (int run = 0; run < 3; ++run) {
        const std::size_t before = channel->calls.size();
        stalls.start();
        clock.restart();
        awaitTask(state.focusLayer(root));
        const qint64 focusMs = clock.elapsed();
        stalls.stop();
        bool framed = false;
        for (std::size_t i = before; i < channel->calls.size(); ++i)
            framed = framed || channel->calls[i].method == "frameSphere";
        std::printf("focus root layer \"%s\" (%zu parts, framed %s): %lld ms, longest UI stall %lld ms\n",
                    qPrintable(package.layers()[std::size_t(root)].name), rootParts, framed ? "yes" : "no",
                    focusMs, stalls.longestMs());
        awaitTask(state.focusLayer(root));  // the second press clears it
    }

    // Isolating every second shown part.
    const std::vector<SceneId> shown(state.visibleIds().begin(), state.visibleIds().end());
    QSet<SceneId> half;
    for (std::size_t i = 0; i < shown.size(); i += 2) half.insert(shown[i]);
    const std::optional<QSet<SceneId>> isolated = half;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer diff;
        diff.start();
        const std::vector<SceneId> wanted = state.openScene().shownIds({}, isolated);
        const double wantedMs = diff.nsecsElapsed() / 1e6;
        const VisibilityChange change = visibilityChange(wanted, state.visibleIds());
        const double ms = diff.nsecsElapsed() / 1e6;
        std::printf("isolate half: %zu wanted, %zu to hide, difference in %.2f ms (wanted ids %.2f ms)\n",
                    wanted.size(), change.hide.size(), ms, wantedMs);
    }
    return 0;
}
