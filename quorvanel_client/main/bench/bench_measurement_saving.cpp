// Measuring on a model that already keeps 300 face-to-face measurements (outlines of 400 points each):
// every finished measurement and every undo rewrites measurements.json whole. Prints the longest
// stall of the UI thread while measuring (goal: under 16 ms), the longest single change, and what one
// write of the file takes where it now runs, on the background writer.
#include <app_data/background_writes.h>
#include <model_files/model_notes.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "large_ship_bench.h"
#include "main/viewer_screen_state.h"

using namespace qv;
using namespace qv::bench;
using namespace qv::testing;

namespace {

constexpr int kStored = 300;
constexpr int kOutlinePoints = 400;
constexpr int kChanges = 60;
constexpr int kChangeEveryMs = 40;

// A face of a plate: a closed outline of kOutlinePoints points around (x, 0, 0) in the plane x.
MeasureEntity face(double x, double offset) {
    std::vector<Vec3d> loop;
    for (int k = 0; k < kOutlinePoints; ++k) {
        const double a = 2 * std::numbers::pi * k / kOutlinePoints;
        loop.push_back({x, 800 * std::cos(a) + offset, 500 * std::sin(a)});
    }
    return MeasureEntity::plane({x, offset, 0}, {1, 0, 0}, OutlineLoops{loop}, true);
}

// The distance between two parallel faces, as the distance tool with faces picked records it.
MeasurementPtr faceToFace(int index) {
    const double x = 10.0 * index;
    Measurement::Extras extras;
    extras.entityKinds = std::array<EntityKind, 2>{EntityKind::plane, EntityKind::plane};
    extras.entities = std::array<MeasureEntity, 2>{face(x, index), face(x + 12, index)};
    return std::make_shared<const Measurement>(MeasureTool::distance,
                                               std::vector<Vec3d>{{x, double(index), 0}, {x + 12, double(index), 0}},
                                               std::move(extras));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = writeShip(temp, shipOptions(argc > 1 ? std::stoull(argv[1]) : 200));
    std::vector<MeasurementPtr> stored;
    for (int i = 0; i < kStored; ++i) stored.push_back(faceToFace(i));
    if (!ModelNotes::saveMeasurements(folder, stored)) {
        std::printf("could not write the stored measurements\n");
        return 1;
    }

    ViewerServices services = scriptedServices(liveChannel());
    auto controller = finish(services.makeController(640, 480));
    ViewerScreenState state(folder, std::move(services));
    finish(state.onReady(controller.get()));
    if (!opened(state)) return 1;
    if (int(state.measureSession().measurements().size()) != kStored) {
        std::printf("restored %zu measurements, not %d\n", state.measureSession().measurements().size(), kStored);
        return 1;
    }

    // What one write of the whole file takes (encoding, temporary file, flush, rename): what every
    // change cost the UI thread when it wrote the file itself.
    QTemporaryDir copy;
    double longestWriteMs = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        clock.start();
        ModelNotes::saveMeasurements(copy.path(), state.measureSession().measurements());
        longestWriteMs = std::max(longestWriteMs, double(clock.nsecsElapsed()) / 1e6);
    }

    // Measuring: a new face-to-face measurement every kChangeEveryMs, every third change an undo.
    StallWatch watch;
    double longestChangeMs = 0;
    int changes = 0;
    QTimer pace;
    pace.setInterval(kChangeEveryMs);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        QElapsedTimer clock;
        clock.start();
        if (changes % 3 == 2)
            state.measureSession().undo();
        else
            state.measureSession().add(faceToFace(kStored + changes));
        longestChangeMs = std::max(longestChangeMs, double(clock.nsecsElapsed()) / 1e6);
        if (++changes == kChanges) pace.stop();
    });
    watch.start();
    pace.start();
    while (changes < kChanges) waitForEvents();
    // A little longer, while the last writes finish in the background.
    QElapsedTimer tail;
    tail.start();
    while (tail.elapsed() < 300) waitForEvents();
    watch.stop();
    waitForBackgroundWrites();

    const std::size_t expected = std::size_t(kStored + kChanges - 2 * (kChanges / 3));
    const std::size_t written = ModelNotes::loadMeasurements(folder).size();
    if (written != expected || state.measureSession().measurements().size() != expected) {
        std::printf("wrong result: %zu measurements written, %zu held, %zu expected\n", written,
                    state.measureSession().measurements().size(), expected);
        return 1;
    }
    std::printf("%d stored face measurements of %d-point outlines; one write of the file: %.1f ms\n", kStored,
                kOutlinePoints, longestWriteMs);
    std::printf("measuring (%d changes, one every %d ms): longest single change %.2f ms on the UI thread\n",
                kChanges, kChangeEveryMs, longestChangeMs);
    std::printf("longest UI stall while measuring: %lld ms (goal: under 16 ms)\n",
                static_cast<long long>(watch.longestMs()));
    return 0;
}
