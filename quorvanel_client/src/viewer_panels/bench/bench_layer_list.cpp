// The layer list on a generated ship of about 100,000 parts: indexing the package (goal: under
// 50 ms), reading every part's search text on a worker (goal: under 3 s) and the rows of one
// keystroke's search over all texts (goal: under 30 ms). Prints the figures.
#include <l10n/search_fold.h>
#include <shipgen/ship_model.h>
#include <viewer_panels/part_names.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstdio>

#include "layer_list_state.h"

using namespace qv;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::uint64_t target = argc > 1 ? std::stoull(argv[1]) : 100000;
    QTemporaryDir temp;
    kv::shipgen::ShipOptions options;
    options.target_objects = target;
    options.detail = 1;
    const QString folder = temp.filePath(QStringLiteral("ship"));
    kv::shipgen::writeShipPackage(folder.toStdString(), options);
    const auto package = ModelPackage::load(folder);
    std::printf("ship: %d objects, %zu layers\n", package->objectCount(), package->layers().size());

    LayerListState state;
    double indexMs = 1e9;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        state.index(package);
        indexMs = std::min(indexMs, clock.nsecsElapsed() / 1e6);
    }
    std::printf("indexing: %.2f ms (best of 5; goal under 50 ms)\n", indexMs);

    const QString objects = QDir(folder).filePath(QStringLiteral("objects.jsonl"));
    for (int run = 0; run < 2; ++run) {
        QElapsedTimer clock;
        clock.start();
        // As the list does it: the index's ranges copied, the read on a worker of the global pool.
        auto future = QtConcurrent::run(
            [objects, ranges = package->objectLineRanges(), attribute = package->nameAttribute()] {
                return readPartNames(objects, ranges, attribute);
            });
        std::vector<SearchFolded> names = future.result();
        std::printf("part-name read %d: %.0f ms for %zu texts (goal under 3000 ms)\n", run + 1,
                    double(clock.elapsed()), names.size());
        if (run == 1) state.setPartNames(std::move(names));
    }

    double worstMs = 0;
    for (const char* typed : {"f", "fr", "fr4", "fr44", "fr44 i", "levha", "p", "zzz"}) {
        double best = 1e9;
        LayerRows rows;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer clock;
            clock.start();
            rows = state.rows(SearchFolded::of(QString::fromUtf8(typed)));
            best = std::min(best, clock.nsecsElapsed() / 1e6);
        }
        worstMs = std::max(worstMs, best);
        std::printf("  search \"%s\": %.2f ms, %d layers, %d part hits\n", typed, best, rows.matchingLayers,
                    rows.hitCount);
    }
    std::printf("one keystroke's search: at most %.2f ms (goal under 30 ms)\n", worstMs);
    return 0;
}
