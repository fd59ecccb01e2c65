// Choosing a part tree on a generated EBMX ship of about 100,000 parts over a scripted viewport: the
// grouping runs on a worker, the new layers, flags and visibility are installed on the UI thread.
// Prints the time of each choice and the longest UI stall while it runs (goals: under 3 s, no stall
// over 20 ms).
#include <model_package/layer_grouping.h>
#include <model_package/model_package.h>
#include <part_naming/part_naming.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "large_ship_bench.h"
#include "main/naming_services.h"
#include "main/viewer_screen_state.h"

using namespace qv;
using namespace qv::bench;
using namespace qv::testing;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    kv::shipgen::ShipOptions options = shipOptions(targetParts(argc, argv));
    options.flavour = kv::shipgen::ShipOptions::Flavour::ebmx;
    options.source_file_name = "gemi_blok_B12.ebmx";
    const QString folder = writeShip(temp, options);

    ViewerServices services = scriptedServices(liveChannel());
    services.folderFiles = std::make_shared<PlaceholderModelFolderFiles>();
    auto controller = awaitTask(services.makeController(640, 480));
    ViewerScreenState state(folder, std::move(services));
    QElapsedTimer clock;
    clock.start();
    awaitTask(state.onReady(controller.get()));
    if (!opened(state)) return 1;
    const std::shared_ptr<SceneModel> model = state.activeModel();
    std::printf("opened %d objects, %zu layers, in %.0f ms\n", model->package()->objectCount(),
                model->package()->layers().size(), double(clock.elapsed()));

    StallWatch stalls;
    const std::vector<QStringList> trees = {
        {QStringLiteral("block"), QStringLiteral("panel")},
        {QStringLiteral("panel"), QStringLiteral("subpanel")},
        {},
        {QStringLiteral("block"), QStringLiteral("panel"), QStringLiteral("NCG_Part")},
        {},
    };
    for (const QStringList& keys : trees) {
        stalls.start();
        clock.restart();
        const bool built = finish(state.setTree(model, keys));
        const qint64 ms = clock.elapsed();
        stalls.stop();
        std::printf("tree \"%s\": %s, %zu layers, %zu shown, %lld ms, longest UI stall %lld ms\n",
                    keys.isEmpty() ? "file layers" : qPrintable(keys.join(QStringLiteral(" > "))),
                    built ? "built" : "FAILED", model->package()->layers().size(), state.visibleIds().size(),
                    ms, stalls.longestMs());
    }

    // The parts on their own: the grouping as the worker builds it, then what the UI thread does with
    // it (install it in the package, rebuild the layer flags and shown ids, send the visibility).
    const QStringList keys{QStringLiteral("block"), QStringLiteral("panel")};
    for (int run = 0; run < 3; ++run) {
        clock.restart();
        LayerGrouping grouping = groupObjectsFile(folder + QStringLiteral("/objects.jsonl"), keys);
        const qint64 workerMs = clock.elapsed();
        QElapsedTimer step;
        step.start();
        model->package()->setGrouping(std::move(grouping));
        const double installMs = step.nsecsElapsed() / 1e6;
        step.restart();
        model->resetLayers();
        const double flagsMs = step.nsecsElapsed() / 1e6;
        step.restart();
        finish(state.setTree(model, {}));
        const double backMs = step.nsecsElapsed() / 1e6;
        std::printf(
            "grouping \"block > panel\" on the worker %lld ms; on the UI thread: install %.1f ms, "
            "layer flags and shown ids %.1f ms; back to the file layers (all UI-thread steps) %.1f ms\n",
            workerMs, installMs, flagsMs, backMs);
    }
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer step;
        step.start();
        PartNaming::choose(*model->package(), folder, QStringLiteral("NCG_Part"));
        std::printf("naming.json written in %.1f ms\n", step.nsecsElapsed() / 1e6);
    }
    return 0;
}
