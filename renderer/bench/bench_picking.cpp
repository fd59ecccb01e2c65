// Pick and snap latency on a ship-sized scene: 50,000 objects of about 100 triangles each (5 million
// triangles), viewed whole at 1280 x 720. Prints median and 99th percentile per call for
//  - the pick by the plain walk over every chunk and object (the reference algorithm),
//  - the pick through the renderer's index (what the frame tick runs),
//  - the snap with a warm feature cache (the same pixels again) and a cold one (cache emptied first),
//  - a hover sweep: snaps along a line of pixels, as a user moving the pointer produces them.
// The renderer has no engine: picking reads only the CPU scene. Each figure is given twice: wall time,
// and the thread's CPU time (which leaves out time the thread spent preempted on a loaded machine).
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

#include "kv_renderer.h"
#include "picking.h"
#include "renderer_state.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Mesh {
    std::vector<float> xyz;
    std::vector<uint32_t> indices;
    uint32_t vertex(double x, double y, double z) {
        xyz.push_back(float(x));
        xyz.push_back(float(y));
        xyz.push_back(float(z));
        return uint32_t(xyz.size() / 3 - 1);
    }
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        for (uint32_t i : {a, b, c, a, c, d}) indices.push_back(i);
    }
};

// Pipe of 24 facets with capped ends: 96 triangles.
Mesh pipe(double x, double y, double z, double r, double length) {
    Mesh m;
    const int sides = 24;
    for (int end = 0; end < 2; ++end)
        for (int i = 0; i < sides; ++i) {
            const double a = 2 * std::numbers::pi * i / sides;
            m.vertex(x + end * length, y + r * std::cos(a), z + r * std::sin(a));
        }
    const uint32_t c0 = m.vertex(x, y, z), c1 = m.vertex(x + length, y, z);
    for (int i = 0; i < sides; ++i) {
        const uint32_t j = uint32_t((i + 1) % sides);
        m.quad(uint32_t(i), j, sides + j, sides + uint32_t(i));
        for (uint32_t v : {c0, j, uint32_t(i)}) m.indices.push_back(v);
        for (uint32_t v : {c1, uint32_t(sides + i), uint32_t(sides) + j}) m.indices.push_back(v);
    }
    return m;
}

// Stiffened plate: a 7 x 7 grid of quads, 98 triangles, lying in z.
Mesh plate(double x, double y, double z, double sx, double sy) {
    Mesh m;
    for (int j = 0; j <= 7; ++j)
        for (int i = 0; i <= 7; ++i) m.vertex(x + sx * i / 7, y + sy * j / 7, z);
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i) m.quad(j * 8 + i, j * 8 + i + 1, (j + 1) * 8 + i + 1, (j + 1) * 8 + i);
    return m;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double threadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Wall and CPU milliseconds of calls.
struct Samples {
    std::vector<double> wall, cpu;
    template <class Call>
    void time(Call&& call) {
        const auto w = Clock::now();
        const double c = threadCpuMs();
        call();
        cpu.push_back(threadCpuMs() - c);
        wall.push_back(ms(Clock::now() - w));
    }
};

void report(const char* name, Samples s) {
    for (auto* v : {&s.wall, &s.cpu}) std::sort(v->begin(), v->end());
    const auto at = [](const std::vector<double>& v, double q) {
        return v[std::min(v.size() - 1, size_t(q * v.size()))];
    };
    std::printf("%-30s n=%4zu  wall: median %7.3f p99 %7.3f ms   cpu: median %7.3f p99 %7.3f max %7.3f ms\n",
                name, s.wall.size(), at(s.wall, 0.5), at(s.wall, 0.99), at(s.cpu, 0.5), at(s.cpu, 0.99),
                s.cpu.back());
}

}  // namespace

int main() {
    // The host program's allocator settings.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);

    const uint32_t width = 1280, height = 720;
    KvRenderer renderer(width, height);
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> jitter(0.0, 0.4), size(0.5, 1.4);
    // A block of 50 x 50 x 20 cells of 1.5 units: pipes and plates in alternation.
    const float grey[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    size_t triangles = 0;
    uint32_t id = 1;
    const auto t0 = Clock::now();
    for (int k = 0; k < 20; ++k)
        for (int j = 0; j < 50; ++j)
            for (int i = 0; i < 50; ++i) {
                const double x = 1.5 * i + jitter(random), y = 1.5 * j + jitter(random),
                             z = 1.5 * k + jitter(random);
                const Mesh m = (id % 2) ? pipe(x, y, z, 0.15 * size(random), size(random))
                                        : plate(x, y, z, size(random), size(random));
                if (kv_renderer_add_mesh(&renderer, id, m.xyz.data(), m.xyz.size() / 3, m.indices.data(),
                                         m.indices.size(), grey) != 0) {
                    std::fprintf(stderr, "add_mesh failed\n");
                    return 1;
                }
                triangles += m.indices.size() / 3;
                ++id;
            }
    std::printf("scene: %u objects, %zu triangles, %zu chunks, built in %.0f ms\n", id - 1, triangles,
                renderer.scene.chunks.size(), ms(Clock::now() - t0));
    // Close enough that the block fills the view, as when working on a model.
    const CameraState view{37.5, 37.5, 15.0, 55.0, 0.6, 0.45};
    kv_renderer_set_camera_state(&renderer, &view);
    kv_renderer_render(&renderer);  // places the camera: near and far fitted to the scene

    std::uniform_int_distribution<uint32_t> px(0, width - 1), py(0, height - 1);
    std::vector<std::pair<uint32_t, uint32_t>> pixels(400);
    for (auto& p : pixels) p = {px(random), py(random)};

    const auto t1 = Clock::now();
    kvr::detail::pickRay(renderer, 0, 0, nullptr);
    std::printf("pick index built in %.1f ms\n", ms(Clock::now() - t1));

    Samples plain, indexed;
    size_t hits = 0, mismatches = 0;
    for (size_t n = 0; n < pixels.size(); ++n) {
        const auto [x, y] = pixels[n];
        uint32_t a = 0, b = 0;
        indexed.time([&] { b = kvr::detail::pickRay(renderer, x, y, nullptr); });
        plain.time([&] { a = kvr::detail::pickRayWithoutIndex(renderer, x, y, nullptr); });
        mismatches += a != b;
        hits += b != 0;
    }
    std::printf("picks hitting an object: %zu of %zu; index and plain walk disagree: %zu\n", hits,
                pixels.size(), mismatches);
    report("pick, plain walk", plain);
    report("pick, indexed", indexed);

    Samples cold, warm;
    for (const auto& [x, y] : pixels) {
        renderer.queries.features.clear();
        cold.time([&] { kvr::detail::computeSnap(renderer, x, y, 10.0f); });
        warm.time([&] { kvr::detail::computeSnap(renderer, x, y, 10.0f); });
    }
    report("snap r=10, cold feature cache", cold);
    report("snap r=10, warm feature cache", warm);

    Samples sweep;
    for (uint32_t x = 100; x < 1180; x += 3)
        sweep.time([&] { kvr::detail::computeSnap(renderer, x, 300 + (x / 7) % 50, 12.0f); });
    report("snap r=12, hover sweep", sweep);
    return 0;
}
