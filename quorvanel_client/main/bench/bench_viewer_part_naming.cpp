// Choosing a part tree on a generated EBMX ship of about 100,000 parts over a scripted viewport: the
// grouping runs on a worker, the new layers, flags and visibility are installed on the UI thread.
// Prints the time of each choice and the longest UI stall while it runs (goals: under 3 s, no stall
// over 20 ms).
#include <model_package/layer_grouping.h>
#include <model_package/model_package.h>
#include <part_naming/part_naming.h>
#include <shipgen/ship_model.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "fake_viewport_channel.h"
#include "main/naming_services.h"
#include "main/viewer_screen_state.h"

using namespace qv;
using namespace qv::testing;

namespace {

// Runs a task to its end on the event loop, without the test helper's time limit.
template <typename T>
T finish(QCoro::Task<T> task) {
    std::optional<T> result;
    auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> { result = co_await std::move(t); };
    runner(std::move(task));
    while (!result) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return std::move(*result);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::uint64_t target = argc > 1 ? std::stoull(argv[1]) : 100000;
    QTemporaryDir temp;
    kv::shipgen::ShipOptions options;
    options.target_objects = target;
    options.detail = 1;
    options.flavour = kv::shipgen::ShipOptions::Flavour::ebmx;
    options.source_file_name = "gemi_blok_B12.ebmx";
    const QString folder = temp.filePath(QStringLiteral("ship"));
    QElapsedTimer clock;
    clock.start();
    kv::shipgen::writeShipPackage(folder.toStdString(), options);
    std::printf("generated ship in %.1f s\n", clock.elapsed() / 1000.0);

    auto channel = std::make_shared<FakeViewportChannel>();
    channel->responder = [](const std::string& method, const EncodableMap& arguments) -> EncodableValue {
        if (method == "loadPackage") return loadPackageReply(0, 0, 1.0);
        return liveViewportReply(method, arguments);
    };
    ViewerServices services;
    services.makeController = [channel](int w, int h) {
        return QuorVanelViewportController::create(channel, w, h);
    };
    services.statsInterval = std::chrono::hours(1);
    services.folderFiles = std::make_shared<PlaceholderModelFolderFiles>();
    auto controller = awaitTask(services.makeController(640, 480));
    ViewerScreenState state(folder, std::move(services));
    clock.restart();
    awaitTask(state.onReady(controller.get()));
    if (!state.activeModel()) {
        std::printf("open failed: %s\n", qPrintable(state.loadError().value_or(QString())));
        return 1;
    }
    const std::shared_ptr<SceneModel> model = state.activeModel();
    std::printf("opened %d objects, %zu layers, in %.0f ms\n", model->package()->objectCount(),
                model->package()->layers().size(), double(clock.elapsed()));

    // The longest gap between ticks of a 5 ms timer is the longest stall of the UI thread.
    QElapsedTimer tick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, tick.restart()); });
    const std::vector<QStringList> trees = {
        {QStringLiteral("block"), QStringLiteral("panel")},
        {QStringLiteral("panel"), QStringLiteral("subpanel")},
        {},
        {QStringLiteral("block"), QStringLiteral("panel"), QStringLiteral("NCG_Part")},
        {},
    };
    for (const QStringList& keys : trees) {
        longestGap = 0;
        tick.start();
        ticker.start();
        clock.restart();
        const bool built = finish(state.setTree(model, keys));
        const qint64 ms = clock.elapsed();
        ticker.stop();
        std::printf("tree \"%s\": %s, %zu layers, %zu shown, %lld ms, longest UI stall %lld ms\n",
                    keys.isEmpty() ? "file layers" : qPrintable(keys.join(QStringLiteral(" > "))),
                    built ? "built" : "FAILED", model->package()->layers().size(), state.visibleIds().size(),
                    ms, longestGap);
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
