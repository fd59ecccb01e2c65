// Reading the ship reference from the part names of a generated EBMX ship of about 100,000 parts over
// a scripted viewport: the names are read and guessed on a worker, the result applied on the UI
// thread. Prints the time of each reading and the longest UI stall while it runs (goals: under 3 s,
// no stall over 20 ms).
#include <model_package/model_package.h>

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

    std::vector<QString> messages;
    ViewerServices services = scriptedServices(liveChannel());
    services.folderFiles = std::make_shared<PlaceholderModelFolderFiles>();
    services.showMessage = [&messages](const QString& text, std::chrono::milliseconds) {
        messages.push_back(text);
    };
    auto controller = awaitTask(services.makeController(640, 480));
    ViewerScreenState state(folder, std::move(services));

    QElapsedTimer clock;
    clock.start();
    finish(state.onReady(controller.get()));
    if (!opened(state)) return 1;
    const std::shared_ptr<SceneModel> model = state.activeModel();
    std::printf("opened %d objects with the names read, in %.0f ms; message: %s\n",
                model->package()->objectCount(), double(clock.elapsed()),
                messages.empty() ? "none" : qPrintable(messages.front()));

    // Again on the open model: the same reading and guess, whose stored result now agrees.
    StallWatch stalls;
    for (int run = 0; run < 3; ++run) {
        stalls.start();
        clock.restart();
        const bool taken = finish(state.readReferenceFromNames(model));
        const qint64 ms = clock.elapsed();
        stalls.stop();
        std::printf("names read and guessed in %lld ms (%s), longest UI stall %lld ms\n", ms,
                    taken ? "taken" : "stored reference agrees", stalls.longestMs());
    }
    return 0;
}
