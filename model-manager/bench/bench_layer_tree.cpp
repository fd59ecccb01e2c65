// Layer trees that are deep rather than wide: a chain of nested layers with long names (by default
// 3,000 layers of 200 characters, whose path texts would take 0.9 GB if spelled out), and the same
// table closed into a parent cycle.
//   bench_layer_tree [depth] [name length]
// Prints the time of the layer paths, side lists, visibility and selection of the clash plan, of a
// whole kvclash run on a package with that chain (the program's own code, in the process), and of the
// reader refusing the cyclic table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../tests/package_fixture.h"
#include "kvclash/mesh_file.h"
#include "model_manager/clash_plan.h"
#include "program.h"

namespace {

namespace fs = std::filesystem;

std::size_t g_depth = 3000;
std::size_t g_name_length = 200;
fs::path g_folder;
fs::path g_cycle_folder;

std::string long_name(std::size_t layer) {
    return kv::model::test::long_layer_name(layer, g_name_length);
}

std::vector<kv::model::ManifestLayer> chain() {
    std::vector<kv::model::ManifestLayer> layers(g_depth);
    for (std::size_t l = 0; l < g_depth; ++l) {
        layers[l].name = long_name(l);
        if (l > 0) layers[l].parent = l - 1;
    }
    return layers;
}

void write_packages() {
    kv::shipgen::PackageInfo info;
    for (std::size_t l = 0; l < g_depth; ++l) {
        info.layers.push_back(
            {long_name(l), l == 0 ? std::nullopt : std::optional<std::size_t>(l - 1), {1, 2, 3, 255}, true});
    }
    {
        kv::shipgen::PackageWriter writer(g_folder, info);
        writer.add(kv::model::test::box_object("Üst", {0, 0, 0}, 100, 0));
        writer.add(kv::model::test::box_object("Dip", {50, 50, 50}, 100, g_depth - 1));
        writer.finish();
    }
    // The same table with the root's parent set to the deepest layer: one cycle through every layer.
    fs::create_directories(g_cycle_folder);
    for (const char* file : {"objects.jsonl", "objects.idx", "meshes.bin"}) {
        fs::copy_file(g_folder / file, g_cycle_folder / file);
    }
    std::ifstream in(g_folder / "manifest.json");
    auto manifest = nlohmann::ordered_json::parse(in);
    manifest["layers"][0]["parent"] = g_depth - 1;
    std::ofstream(g_cycle_folder / "manifest.json") << manifest.dump();
}

void BM_PlanWalks(benchmark::State& state) {
    const auto layers = chain();
    std::string deepest;
    for (std::size_t l = 0; l < g_depth; ++l) {
        if (l > 0) deepest += "::";
        deepest += layers[l].name;
    }
    const std::vector<std::string> sides = {layers[0].name, deepest};
    for (auto _ : state) {
        const kv::model::LayerPaths paths = kv::model::layer_path(layers);
        auto lists = kv::model::side_layer_sets(layers, paths, sides, 0, layers.size());
        auto visibility = kv::model::effective_layer_visibility(layers);
        auto selection = kv::model::select_layers({deepest}, layers, paths, 0);
        benchmark::DoNotOptimize(lists);
        benchmark::DoNotOptimize(visibility);
        benchmark::DoNotOptimize(selection);
    }
    state.counters["layers"] = static_cast<double>(g_depth);
    state.counters["deepest path MB"] = static_cast<double>(deepest.size()) / 1e6;
}

void BM_KvclashRun(benchmark::State& state) {
    const std::string report = (g_folder.parent_path() / "report.json").string();
    int exit_code = 0;
    for (auto _ : state) {
        std::ostringstream out, err;
        exit_code = kv::kvclash::program_main(
            {g_folder.string(), "--a", long_name(0), "--quiet", "--output", report}, out, err);
        benchmark::DoNotOptimize(exit_code);
    }
    if (exit_code != 0) state.SkipWithError("kvclash failed");
}

void BM_ReaderRefusesCycle(benchmark::State& state) {
    bool refused = false;
    for (auto _ : state) {
        try {
            kv::model::open_package(g_cycle_folder.string());
            refused = false;
        } catch (const kv::model::PackageError&) {
            refused = true;
        }
    }
    if (!refused) state.SkipWithError("the cyclic table was not refused");
}

BENCHMARK(BM_PlanWalks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvclashRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderRefusesCycle)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && argv[1][0] != '-') g_depth = std::strtoull(argv[1], nullptr, 10);
    if (argc > 2 && argv[2][0] != '-') g_name_length = std::strtoull(argv[2], nullptr, 10);
    const fs::path work = fs::temp_directory_path() / ("kv-bench-layers-" + std::to_string(::getpid()));
    g_folder = work / "chain";
    g_cycle_folder = work / "cycle";
    write_packages();
    std::cout << "chain of " << g_depth << " layers with " << g_name_length << "-character names\n";
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(work);
    return 0;
}
