// The note pins of a generated ship of about 100,000 parts on the real viewer screen over a scripted
// viewport: 2,000 open notes on 1,000 shown parts, grouped, looked up in the package, placed at their
// anchors or box centres. Prints the time of the first pin list, which reads the parts' boxes, and of
// the later ones (goal: under 20 ms).
#include <embedding/texture_registrar.h>
#include <model_package/model_package.h>
#include <scene/scene_model.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "large_ship_bench.h"
#include "main/viewer_notes.h"
#include "main/viewer_screen.h"
#include "main/viewer_screen_state.h"

using namespace qv;
using namespace qv::bench;
using namespace qv::testing;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = writeShip(temp, shipOptions(targetParts(argc, argv)));

    ViewerServices services = scriptedServices(liveChannel());
    // Opened as the sample: its book keeps the notes in memory, so adding them writes nothing.
    services.extractSample = [folder]() -> QCoro::Task<QString> {
        QString path = folder;
        co_return path;
    };
    services.folderFiles = std::make_shared<PlaceholderModelFolderFiles>();
    embedding::TextureRegistrar textures;
    ViewerScreen screen(std::nullopt, std::move(services), &textures);
    screen.resize(1280, 800);
    screen.show();
    ViewerNotes* notes = ViewerNotes::of(screen);
    QElapsedTimer clock;
    clock.start();
    while ((!screen.state()->activeModel() || !notes->book()) && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!notes->book()) {
        std::printf("open failed: %s\n", qPrintable(screen.state()->loadError().value_or(QString())));
        return 1;
    }
    const std::shared_ptr<SceneModel> model = screen.state()->activeModel();
    std::printf("opened %d objects in %.0f ms\n", model->package()->objectCount(), double(clock.elapsed()));

    // 1,000 shown parts with a box, spread over the model; two notes each (one with an anchor).
    std::vector<ModelObject> parts;
    const std::vector<SceneId>& shown = screen.state()->visibleIds();
    const std::size_t step = std::max<std::size_t>(1, shown.size() / 1500);
    for (std::size_t i = 0; i < shown.size() && parts.size() < 1000; i += step) {
        std::optional<ModelObject> part = model->objectBySceneId(shown[i]);
        if (part && part->boundsMinMm && part->boundsMaxMm) parts.push_back(*part);
    }
    NoteBook* book = notes->book();
    // Quiet while the notes go in: the screen would redraw its pins after every one.
    book->blockSignals(true);
    const NoteKind kinds[] = {NoteKind::info, NoteKind::issue, NoteKind::question, NoteKind::task};
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (int n = 0; n < 2; ++n)
            book->create(parts[i].objectId.toStdString(), kinds[(i + n) % 4], 0, NoteVisibility::firm, "",
                         "Not " + std::to_string(i) + "/" + std::to_string(n));
    book->blockSignals(false);
    std::printf("%zu notes on %zu parts\n", book->notes().size(), parts.size());

    // The first list reads the boxes of the 1,000 parts (once per part while the book lives); the
    // later ones, as every redraw after a change of notes or visibility, only group and place.
    QElapsedTimer first;
    first.start();
    std::size_t pins = notes->notePins().size();
    const double firstMs = first.nsecsElapsed() / 1e6;
    std::vector<double> times;
    for (int run = 0; run < 20; ++run) {
        QElapsedTimer one;
        one.start();
        pins = notes->notePins().size();
        times.push_back(one.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "notePins: %zu pins; first list (reads the part boxes) %.2f ms; later lists fastest %.2f ms, "
        "median %.2f ms, slowest %.2f ms (goal: under 20 ms)\n",
        pins, firstMs, times.front(), times[times.size() / 2], times.back());
    return 0;
}
