// Scene benchmark: adding 50,000 objects of 100 triangles (5 million triangles), the first upload of
// them, and frames of 1280 x 720 with read-back.
//
// Run: xvfb-run -a ./bench_scene
// Reported: objects/s and triangles/s added, the first frame's time (upload of every chunk plus one
// frame), and ms per frame afterwards.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "cylinder_scene.h"
#include "kv_renderer.h"

namespace {

using kvbench::addCylinderGrid;
using kvbench::kObjects;

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;

KvRenderer* makeRenderer() {
    const RendererConfig config{0, kWidth, kHeight, 1};
    return kv_renderer_create(&config);
}

void BM_AddObjects(benchmark::State& state) {
    kvbench::cylinderGrid();
    for (auto _ : state) {
        state.PauseTiming();
        KvRenderer* renderer = makeRenderer();
        if (renderer == nullptr) {
            state.SkipWithError("no renderer (an X display is needed)");
            return;
        }
        state.ResumeTiming();
        addCylinderGrid(renderer);
        state.PauseTiming();
        kv_renderer_destroy(renderer);
        state.ResumeTiming();
    }
    state.counters["objects/s"] =
        benchmark::Counter(double(kObjects), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["triangles/s"] = benchmark::Counter(double(kObjects) * kvbench::kTrianglesPerObject,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FirstUpload(benchmark::State& state) {
    kvbench::cylinderGrid();
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        state.PauseTiming();
        KvRenderer* renderer = makeRenderer();
        if (renderer == nullptr) {
            state.SkipWithError("no renderer (an X display is needed)");
            return;
        }
        addCylinderGrid(renderer);
        kv_renderer_frame_all(renderer);
        state.ResumeTiming();
        // Uploads every chunk, then draws and reads one frame.
        if (kv_renderer_render_and_read(renderer, pixels.data(), pixels.size()) != 0) {
            state.SkipWithError("read-back failed");
        }
        state.PauseTiming();
        kv_renderer_destroy(renderer);
        state.ResumeTiming();
    }
}

void BM_Frame(benchmark::State& state) {
    KvRenderer* renderer = makeRenderer();
    if (renderer == nullptr) {
        state.SkipWithError("no renderer (an X display is needed)");
        return;
    }
    addCylinderGrid(renderer);
    kv_renderer_frame_all(renderer);
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
    kv_renderer_render_and_read(renderer, pixels.data(), pixels.size());
    for (auto _ : state) {
        // A small orbit each frame, as while the user drags.
        kv_renderer_orbit(renderer, 0.01f, 0.0f);
        if (kv_renderer_render_and_read(renderer, pixels.data(), pixels.size()) != 0) {
            state.SkipWithError("read-back failed");
            break;
        }
    }
    kv_renderer_destroy(renderer);
}

BENCHMARK(BM_AddObjects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FirstUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    // As the host does: glibc's default trimming makes llvmpipe randomly several times slower.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
