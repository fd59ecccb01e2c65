// Feature analysis time per object for meshes of about 1k, 10k and 100k triangles, in two shapes
// met on ship models: a pipe (many smooth facets, circular rims) and a stiffened panel (a plate
// carrying rows of small boxes: many creases and corners).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "features/features.h"

namespace {

struct Mesh {
    std::vector<float> xyz;
    std::vector<std::uint32_t> indices;
    std::uint32_t vertex(double x, double y, double z) {
        xyz.push_back(float(x));
        xyz.push_back(float(y));
        xyz.push_back(float(z));
        return std::uint32_t(xyz.size() / 3 - 1);
    }
    void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        indices.insert(indices.end(), {a, b, c, a, c, d});
    }
    kvr::detail::MeshView view() const {
        return {xyz.data(), xyz.size() / 3, indices.data(), indices.size(), 0};
    }
};

// Pipe of 48 facets and `rings` rings along x, open ends: 96 triangles per ring.
Mesh pipe(int triangles) {
    const int sides = 48;
    const int rings = std::max(1, triangles / (2 * sides));
    Mesh m;
    for (int r = 0; r <= rings; ++r)
        for (int i = 0; i < sides; ++i) {
            const double a = 2 * std::numbers::pi * i / sides;
            m.vertex(1000.0 + 0.05 * r, 250.0 + 0.15 * std::cos(a), 12.0 + 0.15 * std::sin(a));
        }
    for (int r = 0; r < rings; ++r)
        for (int i = 0; i < sides; ++i) {
            const int j = (i + 1) % sides;
            m.quad(r * sides + i, r * sides + j, (r + 1) * sides + j, (r + 1) * sides + i);
        }
    return m;
}

// Plate with boxes on it; each box has its own 8 corners (12 triangles) and shares nothing.
Mesh panel(int triangles) {
    const int boxes = std::max(1, (triangles - 2) / 12);
    const int perRow = int(std::ceil(std::sqrt(double(boxes))));
    Mesh m;
    m.quad(m.vertex(0, 0, 0), m.vertex(perRow, 0, 0), m.vertex(perRow, perRow, 0), m.vertex(0, perRow, 0));
    for (int b = 0; b < boxes; ++b) {
        const double x0 = b % perRow + 0.25, y0 = b / perRow + 0.25;
        std::uint32_t v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = m.vertex(x0 + (i & 1) * 0.5, y0 + ((i >> 1) & 1) * 0.5, ((i >> 2) & 1) * 0.3);
        m.quad(v[0], v[2], v[3], v[1]);
        m.quad(v[4], v[5], v[7], v[6]);
        m.quad(v[0], v[1], v[5], v[4]);
        m.quad(v[2], v[6], v[7], v[3]);
        m.quad(v[0], v[4], v[6], v[2]);
        m.quad(v[1], v[3], v[7], v[5]);
    }
    return m;
}

template <Mesh (*Make)(int)>
void analyze(benchmark::State& state) {
    const Mesh mesh = Make(int(state.range(0)));
    for (auto _ : state) {
        auto features = kvr::detail::analyzeFeatures(mesh.view());
        benchmark::DoNotOptimize(features);
    }
    state.counters["triangles"] = double(mesh.indices.size() / 3);
    state.counters["objects/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void objectNormal(benchmark::State& state) {
    const Mesh mesh = panel(int(state.range(0)));
    for (auto _ : state) {
        float n[3], fraction;
        benchmark::DoNotOptimize(kvr::detail::objectNormal(mesh.view(), n, &fraction));
    }
    state.counters["triangles"] = double(mesh.indices.size() / 3);
}

BENCHMARK(analyze<pipe>)
    ->Name("analyze/pipe")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(analyze<panel>)
    ->Name("analyze/panel")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(objectNormal)
    ->Name("objectNormal/panel")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The same allocator settings as the host program: without them every large buffer is a fresh
    // mapping and page faults dominate the figures.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
