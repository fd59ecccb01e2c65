// Saving and applying a view that hides 50,000 parts of a generated ship of about 100,000 parts over
// a scripted viewport, with the views written to the package folder. Prints the time of each (goal:
// under 100 ms each).
#include <model_files/model_notes.h>
#include <model_package/model_package.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "large_ship_bench.h"
#include "main/naming_services.h"
#include "main/viewer_screen_state.h"

using namespace qv;
using namespace qv::bench;
using namespace qv::testing;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int hiddenCount = argc > 2 ? std::stoi(argv[2]) : 50000;
    QTemporaryDir temp;
    kv::shipgen::ShipOptions options = shipOptions(targetParts(argc, argv));
    options.source_file_name = "gemi.3dm";
    const QString folder = writeShip(temp, options);

    auto channel = std::make_shared<FakeViewportChannel>();
    channel->responder = [](const std::string& method, const EncodableMap& arguments) -> EncodableValue {
        if (method == "loadPackage") return loadPackageReply(0, 0, 1.0);
        if (method == "query") return EncodableValue(std::vector<double>{1, 2, 3, 50, 0.5, -0.3});
        return liveViewportReply(method, arguments);
    };
    ViewerServices services = scriptedServices(channel);
    services.folderFiles = std::make_shared<PlaceholderModelFolderFiles>();
    auto controller = awaitTask(services.makeController(640, 480));
    ViewerScreenState state(folder, std::move(services));
    awaitTask(state.onReady(controller.get()));
    if (!opened(state)) return 1;
    const std::shared_ptr<SceneModel> model = state.activeModel();
    const ModelPackage& package = *model->package();
    const int count = std::min(hiddenCount, package.objectCount());
    std::printf("opened %d objects, %zu layers\n", package.objectCount(), package.layers().size());

    // A view hiding the first `count` parts, as a file from an earlier session would hold it.
    SavedView deck;
    deck.name = QStringLiteral("Güverte gizli");
    deck.camera = CameraPose{{0, 0, 0}, 80, 1, 0.2};
    deck.layersOff = {0};
    for (int renderId = 1; renderId <= count; ++renderId)
        deck.hidden.push_back(*package.idOfRenderId(renderId));

    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 3; ++round) {
        awaitTask(state.showAllObjects());
        clock.restart();
        awaitTask(state.applyView(deck));
        const double applyMs = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        const std::optional<SavedView> saved = awaitTask(state.saveCurrentView(QStringLiteral("Kopya")));
        const double saveMs = double(clock.nsecsElapsed()) / 1e6;
        if (!saved || int(saved->hidden.size()) != count || int(state.hiddenIds().size()) != count) {
            std::printf("wrong result: %zu hidden stored, %lld hidden now\n",
                        saved ? saved->hidden.size() : 0, static_cast<long long>(state.hiddenIds().size()));
            return 1;
        }
        // The file write alone (JSON, temporary file, sync, rename), part of the save above.
        clock.restart();
        ModelNotes::saveViews(folder, state.views());
        const double writeMs = double(clock.nsecsElapsed()) / 1e6;
        std::printf(
            "round %d: apply %d hidden parts %.1f ms, save %.1f ms, of which views.json %.1f ms "
            "(goal: under 100 ms each)\n",
            round, count, applyMs, saveMs, writeMs);
    }
    return 0;
}
