// Line query benchmark on the 5-million-triangle cylinder scene: section lines through the whole model,
// view and sight lines on a slab touching about 5,000 objects, and a clear-view search. Each reports the
// segments found and the process's peak resident memory after it ran.
//
// Run: xvfb-run -a ./bench_lines   (creating a renderer needs an X display; nothing is drawn)
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <vector>

#include "cylinder_scene.h"
#include "kv_renderer.h"

namespace {

// The most the viewport plug-in asks for.
constexpr size_t kMaxSegments = 250000;
// A horizontal plane through layer 10 of the 20 layers of cylinders (each 0.8 high, one unit apart).
constexpr float kPlane[4] = {0.0f, 0.0f, 1.0f, -10.4f};
// Reaches layer 9 below the plane: 5,000 objects touch the slab.
constexpr float kBelow = 0.7f;
constexpr float kAbove = 0.1f;

KvRenderer* sharedRenderer() {
    static KvRenderer* renderer = [] {
        const RendererConfig config{0, 320, 240, 1};
        KvRenderer* created = kv_renderer_create(&config);
        if (created != nullptr) kvbench::addCylinderGrid(created);
        return created;
    }();
    return renderer;
}

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct Counts {
    size_t stored = 0;
    size_t total = 0;
};

void onSegments(const float*, const uint32_t*, const uint8_t*, size_t stored, size_t total, void* user) {
    *static_cast<Counts*>(user) = {stored, total};
}

void onSightSegments(const float*, const uint32_t*, const uint8_t*, const uint8_t*, size_t stored,
                     size_t total, void* user) {
    *static_cast<Counts*>(user) = {stored, total};
}

void report(benchmark::State& state, const Counts& counts) {
    state.counters["segments"] = double(counts.total);
    state.counters["peak_MiB"] = peakResidentMiB();
}

void BM_SectionLinesThroughTheWholeModel(benchmark::State& state) {
    KvRenderer* renderer = sharedRenderer();
    if (renderer == nullptr) return state.SkipWithError("no renderer (an X display is needed)");
    // A slanted plane: it crosses every layer and a diagonal band of every one.
    const float plane[4] = {1.0f, 1.0f, 2.0f, -70.0f};
    Counts counts;
    for (auto _ : state) kv_renderer_section_lines(renderer, plane, kMaxSegments, &onSegments, &counts);
    report(state, counts);
}

void BM_SectionLinesThroughOneLayer(benchmark::State& state) {
    KvRenderer* renderer = sharedRenderer();
    if (renderer == nullptr) return state.SkipWithError("no renderer (an X display is needed)");
    Counts counts;
    for (auto _ : state) kv_renderer_section_lines(renderer, kPlane, kMaxSegments, &onSegments, &counts);
    report(state, counts);
}

void BM_ViewLinesOnASlab(benchmark::State& state) {
    KvRenderer* renderer = sharedRenderer();
    if (renderer == nullptr) return state.SkipWithError("no renderer (an X display is needed)");
    Counts counts;
    for (auto _ : state)
        kv_renderer_view_lines(renderer, kPlane, kBelow, kAbove, kMaxSegments, &onSegments, &counts);
    report(state, counts);
}

void BM_SightLinesOnASlab(benchmark::State& state) {
    KvRenderer* renderer = sharedRenderer();
    if (renderer == nullptr) return state.SkipWithError("no renderer (an X display is needed)");
    Counts counts;
    for (auto _ : state) {
        kv_renderer_sight_lines(renderer, kPlane, kBelow, kAbove, kMaxSegments, &onSightSegments, &counts);
    }
    report(state, counts);
}

void BM_ClearView(benchmark::State& state) {
    KvRenderer* renderer = sharedRenderer();
    if (renderer == nullptr) return state.SkipWithError("no renderer (an X display is needed)");
    // A cylinder in the middle of the grid, surrounded on every side.
    const uint32_t ids[1] = {10 * 2500 + 25 * 50 + 25 + 1};
    float fraction = 0.0f;
    for (auto _ : state) {
        float yaw = 0.3f, pitch = 0.2f;
        kv_renderer_clear_view(renderer, ids, 1, 1.0f, &yaw, &pitch, &fraction);
    }
    state.counters["visible_fraction"] = fraction;
    state.counters["peak_MiB"] = peakResidentMiB();
}

BENCHMARK(BM_SectionLinesThroughTheWholeModel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SectionLinesThroughOneLayer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewLinesOnASlab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SightLinesOnASlab)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClearView)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    std::printf("scene: %u objects, %u triangles\n", kvbench::kObjects,
                kvbench::kObjects * kvbench::kTrianglesPerObject);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kv_renderer_destroy(sharedRenderer());
    return 0;
}
