// Cost of the per-redraw and per-selection calls of a ship reference far from frame 0: describing a
// part and stepping a section plane, with three frame zones and positions near frame 100000 (goal:
// under 5 microseconds per call each).
#include <benchmark/benchmark.h>
#include <ship_reference/ship_reference.h>

#include <cmath>
#include <numbers>

namespace {

qv::ShipReference farReference() {
    qv::ShipReference reference;
    reference.zones = {{-20, 500.0}, {0, 600.0}, {150, 700.0}};
    reference.frame0Mm = 1250.0;
    reference.centreMm = 15.0;
    reference.baseMm = -40.0;
    reference.longitudinalMm = 700.0;
    return reference;
}

void describePlate(benchmark::State& state) {
    const qv::ShipReference reference = farReference();
    const double along = reference.frameMm(99990);
    // A plate across the ship, leaning 10 degrees aft: box rows, face search and the sloped text.
    const std::array<double, 3> min{along - 352.0, -4000.0, 0.0};
    const std::array<double, 3> max{along + 20.0, 4000.0, 2000.0};
    const std::array<double, 3> normal{1.0, 0.0, std::tan(10.0 * std::numbers::pi / 180.0)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference.describe(min, max, qv::BowAxis::plusX, normal, 20.0));
    }
}
BENCHMARK(describePlate);

void describeThinPlateOnFrame(benchmark::State& state) {
    const qv::ShipReference reference = farReference();
    const double along = reference.frameMm(99995);
    const std::array<double, 3> min{along - 20.0, -4000.0, 0.0};
    const std::array<double, 3> max{along, 4000.0, 12.0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference.describe(min, max, qv::BowAxis::plusX, std::nullopt, 12.0));
    }
}
BENCHMARK(describeThinPlateOnFrame);

void stepFramePlane(benchmark::State& state) {
    const qv::ShipReference reference = farReference();
    double position = reference.frameMm(99900) + 0.3;
    int direction = 1;
    for (auto _ : state) {
        position = reference.stepPlane(0, qv::BowAxis::plusX, direction, position);
        // Walk up to frame 99999 and back, so every call is a real step near the top of the range.
        if (position > reference.frameMm(99999)) {
            direction = -1;
        } else if (position < reference.frameMm(99900)) {
            direction = 1;
        }
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(stepFramePlane);

void labelFramePlane(benchmark::State& state) {
    const qv::ShipReference reference = farReference();
    const double position = reference.frameMm(99990) + 175.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference.planeLabel(0, qv::BowAxis::plusX, position));
    }
}
BENCHMARK(labelFramePlane);

}  // namespace

BENCHMARK_MAIN();
