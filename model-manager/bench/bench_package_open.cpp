// Package open and mesh read throughput on a generated ship.
//   bench_package_open [objects]   (default 100000; the package is written once into a temp folder)
//   bench_package_open --read-once <package folder>   (one reading; prints wall and processor seconds)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "kvclash/mesh_file.h"
#include "shipgen/ship_model.h"

namespace {

std::filesystem::path g_folder;
std::filesystem::path g_self;  // this program, for BM_ReadManifestFreshProcess
std::uint64_t g_jsonl_bytes = 0;
std::uint64_t g_mesh_bytes = 0;

void BM_OpenPackage(benchmark::State& state) {
    std::size_t objects = 0;
    for (auto _ : state) {
        const kv::model::Package p = kv::model::open_package(g_folder.string());
        objects = p.objects.size();
        benchmark::DoNotOptimize(objects);
    }
    state.counters["objects/s"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["jsonl MB/s"] = benchmark::Counter(g_jsonl_bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The three files without the mesh file: almost all of it is reading objects.jsonl.
void BM_ReadManifest(benchmark::State& state) {
    std::size_t objects = 0;
    for (auto _ : state) {
        const kv::model::Package p = kv::model::read_package_manifest(g_folder.string());
        objects = p.objects.size();
        benchmark::DoNotOptimize(objects);
    }
    state.counters["objects/s"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["jsonl MB/s"] = benchmark::Counter(g_jsonl_bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

double cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One reading of the three files, timed inside this process; the child side of
// BM_ReadManifestFreshProcess. Writes "wall-seconds cpu-seconds" to standard output.
int read_once(const char* folder) {
    const double cpu0 = cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    const kv::model::Package p = kv::model::read_package_manifest(folder);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = cpu_seconds() - cpu0;
    benchmark::DoNotOptimize(p.objects.data());
    std::printf("%.9f %.9f\n", wall, cpu);
    return 0;
}

// As BM_ReadManifest, but each reading in a new process (this program started again), as kvclash
// reads: there every object and string lands in memory the process has never touched, and the page
// faults count. Time is the reading's wall time in the child; "cpu ms" its processor time (user and
// system).
void BM_ReadManifestFreshProcess(benchmark::State& state) {
    double cpu_total = 0;
    double wall_total = 0;
    const std::string command = "'" + g_self.string() + "' --read-once '" + g_folder.string() + "'";
    for (auto _ : state) {
        FILE* child = ::popen(command.c_str(), "r");
        double wall = 0;
        double cpu = 0;
        const bool ok = child && std::fscanf(child, "%lf %lf", &wall, &cpu) == 2;
        if (child) ::pclose(child);
        if (!ok) {
            state.SkipWithError("the reading process failed");
            return;
        }
        state.SetIterationTime(wall);
        wall_total += wall;
        cpu_total += cpu;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu ms"] = cpu_total / n * 1e3;
    state.counters["jsonl MB/s cpu"] = g_jsonl_bytes / 1e6 / (cpu_total / n);
    state.counters["jsonl MB/s wall"] = g_jsonl_bytes / 1e6 / (wall_total / n);
}

void BM_ReadAllMeshes(benchmark::State& state) {
    kv::model::Package p = kv::model::open_package(g_folder.string());
    std::uint64_t triangles = 0;
    for (auto _ : state) {
        triangles = 0;
        for (std::size_t i = 0; i < p.objects.size(); ++i) {
            if (!p.objects[i].mesh) continue;
            triangles += kv::model::read_object_mesh(p, i).indices.size() / 3;
        }
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["objects/s"] = benchmark::Counter(static_cast<double>(p.objects.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["mesh MB/s"] = benchmark::Counter(g_mesh_bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["triangles"] = static_cast<double>(triangles);
}

BENCHMARK(BM_OpenPackage)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadManifest)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadManifestFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_ReadAllMeshes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--read-once") return read_once(argv[2]);
    g_self = std::filesystem::canonical("/proc/self/exe");
    std::uint64_t objects = 100000;
    if (argc > 1 && argv[1][0] != '-') objects = std::strtoull(argv[1], nullptr, 10);
    g_folder = std::filesystem::temp_directory_path() / ("kv-bench-ship-" + std::to_string(::getpid()));
    kv::shipgen::ShipOptions options;
    options.target_objects = objects;
    const auto t0 = std::chrono::steady_clock::now();
    const auto ship = kv::shipgen::writeShipPackage(g_folder, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    g_jsonl_bytes = std::filesystem::file_size(g_folder / "objects.jsonl");
    g_mesh_bytes = std::filesystem::file_size(g_folder / "meshes.bin");
    std::cout << "ship: " << ship.objects.size() << " objects, " << ship.triangle_count << " triangles, objects.jsonl "
              << g_jsonl_bytes / 1e6 << " MB, meshes.bin " << g_mesh_bytes / 1e6 << " MB, written in " << seconds
              << " s\n";
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_folder);
    return 0;
}
