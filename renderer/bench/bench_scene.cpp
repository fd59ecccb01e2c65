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

#include "kv_renderer.h"

namespace {

constexpr uint32_t kObjects = 50000;
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;

// A closed cylinder of 25 segments: 52 vertices, 100 triangles.
struct Cylinder {
    std::vector<float> xyz;
    std::vector<uint32_t> indices;
};

Cylinder cylinder(float x, float y, float z, float radius, float height) {
    constexpr uint32_t kSegments = 25;
    Cylinder mesh;
    for (uint32_t ring = 0; ring < 2; ++ring) {
        for (uint32_t s = 0; s < kSegments; ++s) {
            const double angle = 2.0 * 3.141592653589793 * s / kSegments;
            mesh.xyz.insert(mesh.xyz.end(), {x + radius * float(std::cos(angle)),
                                             y + radius * float(std::sin(angle)), z + height * float(ring)});
        }
    }
    const uint32_t bottom = 2 * kSegments, top = bottom + 1;
    mesh.xyz.insert(mesh.xyz.end(), {x, y, z, x, y, z + height});
    for (uint32_t s = 0; s < kSegments; ++s) {
        const uint32_t n = (s + 1) % kSegments;
        mesh.indices.insert(mesh.indices.end(), {s, n, kSegments + s, n, kSegments + n, kSegments + s});
        mesh.indices.insert(mesh.indices.end(), {bottom, n, s, top, kSegments + s, kSegments + n});
    }
    return mesh;
}

// The objects on a 50 x 50 x 20 grid, one colour per layer.
std::vector<Cylinder> makeObjects() {
    std::vector<Cylinder> objects;
    objects.reserve(kObjects);
    for (uint32_t i = 0; i < kObjects; ++i) {
        const float x = float(i % 50), y = float((i / 50) % 50), z = float(i / 2500);
        objects.push_back(cylinder(x, y, z, 0.3f, 0.8f));
    }
    return objects;
}

const std::vector<Cylinder>& objects() {
    static const std::vector<Cylinder> all = makeObjects();
    return all;
}

KvRenderer* makeRenderer() {
    const RendererConfig config{0, kWidth, kHeight, 1};
    return kv_renderer_create(&config);
}

void addAll(KvRenderer* renderer) {
    const float rgba[4] = {0.6f, 0.7f, 0.8f, 1.0f};
    uint32_t id = 1;
    for (const Cylinder& object : objects()) {
        kv_renderer_add_mesh(renderer, id++, object.xyz.data(), object.xyz.size() / 3, object.indices.data(),
                             object.indices.size(), rgba);
    }
}

void BM_AddObjects(benchmark::State& state) {
    objects();
    for (auto _ : state) {
        state.PauseTiming();
        KvRenderer* renderer = makeRenderer();
        if (renderer == nullptr) {
            state.SkipWithError("no renderer (an X display is needed)");
            return;
        }
        state.ResumeTiming();
        addAll(renderer);
        state.PauseTiming();
        kv_renderer_destroy(renderer);
        state.ResumeTiming();
    }
    state.counters["objects/s"] =
        benchmark::Counter(double(kObjects), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["triangles/s"] =
        benchmark::Counter(double(kObjects) * 100.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FirstUpload(benchmark::State& state) {
    objects();
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        state.PauseTiming();
        KvRenderer* renderer = makeRenderer();
        if (renderer == nullptr) {
            state.SkipWithError("no renderer (an X display is needed)");
            return;
        }
        addAll(renderer);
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
    addAll(renderer);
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
