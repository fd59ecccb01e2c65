// Reading the ship reference from the part names of a generated EBMX ship of about 100,000 parts over
// a scripted viewport: the names are read and guessed on a worker, the result applied on the UI
// thread. Prints the time of each reading and the longest UI stall while it runs (goals: under 3 s,
// no stall over 20 ms).
#include <model_package/model_package.h>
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

// Handles the events that are due, sleeping until one arrives, as the program's own event loop does.
// (A loop that polls without sleeping keeps the UI thread busy: on a loaded machine it then waits for
// a processor each time a timer is due, which shows up as stalls of tens of milliseconds that the
// program, sleeping between events, does not have.)
void waitForEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs a task to its end on the event loop, without the test helper's time limit.
template <typename T>
T finish(QCoro::Task<T> task) {
    std::optional<T> result;
    auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> { result = co_await std::move(t); };
    runner(std::move(task));
    while (!result) waitForEvents();
    return std::move(*result);
}

void finish(QCoro::Task<> task) {
    bool done = false;
    auto runner = [&](QCoro::Task<> t) -> QCoro::Task<> {
        co_await std::move(t);
        done = true;
    };
    runner(std::move(task));
    while (!done) waitForEvents();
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
    std::vector<QString> messages;
    ViewerServices services;
    services.makeController = [channel](int w, int h) {
        return QuorVanelViewportController::create(channel, w, h);
    };
    services.statsInterval = std::chrono::hours(1);
    services.folderFiles = std::make_shared<PlaceholderModelFolderFiles>();
    services.showMessage = [&messages](const QString& text, std::chrono::milliseconds) {
        messages.push_back(text);
    };
    auto controller = awaitTask(services.makeController(640, 480));
    ViewerScreenState state(folder, std::move(services));

    // The longest gap between ticks of a 5 ms timer is the longest stall of the UI thread.
    QElapsedTimer tick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, tick.restart()); });

    clock.restart();
    finish(state.onReady(controller.get()));
    if (!state.activeModel()) {
        std::printf("open failed: %s\n", qPrintable(state.loadError().value_or(QString())));
        return 1;
    }
    const std::shared_ptr<SceneModel> model = state.activeModel();
    std::printf("opened %d objects with the names read, in %.0f ms; message: %s\n",
                model->package()->objectCount(), double(clock.elapsed()),
                messages.empty() ? "none" : qPrintable(messages.front()));

    // Again on the open model: the same reading and guess, whose stored result now agrees.
    for (int run = 0; run < 3; ++run) {
        longestGap = 0;
        tick.start();
        ticker.start();
        clock.restart();
        const bool taken = finish(state.readReferenceFromNames(model));
        const qint64 ms = clock.elapsed();
        ticker.stop();
        std::printf("names read and guessed in %lld ms (%s), longest UI stall %lld ms\n", ms,
                    taken ? "taken" : "stored reference agrees", longestGap);
    }
    return 0;
}
