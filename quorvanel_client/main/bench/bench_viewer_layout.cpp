// One refresh of the viewer screen's layout after a selection change, with a generated ship of about
// 100,000 parts open over a scripted viewport (offscreen). Prints the median and the slowest refresh
// of a series (goal: under 2 ms).
#include <embedding/texture_registrar.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "large_ship_bench.h"
#include "main/viewer_screen.h"

using namespace qv;
using namespace qv::bench;
using namespace qv::testing;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = writeShip(temp, shipOptions(targetParts(argc, argv)));

    ViewerServices services = scriptedServices(liveChannel());
    embedding::TextureRegistrar textures;
    ViewerScreen screen(folder, std::move(services), &textures);
    screen.resize(1280, 720);
    screen.show();
    QElapsedTimer clock;
    clock.start();
    while ((screen.state()->loading() || !screen.state()->activeModel()) && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!screen.state()->activeModel()) {
        std::printf("open failed: %s\n", qPrintable(screen.state()->loadError().value_or(QString())));
        return 1;
    }
    std::printf("opened %d objects\n", screen.state()->activeModel()->package()->objectCount());
    // Stand-ins in the regions a selection shows or hides, so each refresh moves real widgets.
    for (ViewerRegion region :
         {ViewerRegion::selectionCard, ViewerRegion::selectionDock, ViewerRegion::measureBar}) {
        auto* standIn = new QWidget;
        standIn->setFixedSize(320, 48);
        screen.region(region)->layout()->addWidget(standIn);
    }
    const std::vector<SceneId>& shown = screen.state()->activeModel()->visibleIds();

    for (int width : {1280, 800}) {
        screen.resize(width, 720);
        std::vector<double> times;
        for (std::size_t i = 0; i < 60; ++i) {
            // Alternately select a part and clear the selection, so every refresh changes what shows.
            // The state changes before the operation's first wait; the refresh is timed right then.
            QCoro::Task<> change = i % 2 == 0
                                       ? screen.state()->selectPart(int(shown[(i * 7919) % shown.size()]))
                                       : screen.state()->clearSelection();
            QElapsedTimer refresh;
            refresh.start();
            screen.refresh();
            times.push_back(refresh.nsecsElapsed() / 1e6);
            awaitTask(std::move(change));
        }
        std::sort(times.begin(), times.end());
        std::printf(
            "width %d: refresh after a selection change: median %.3f ms, slowest %.3f ms (%zu runs)\n", width,
            times[times.size() / 2], times.back(), times.size());
    }
    return 0;
}
