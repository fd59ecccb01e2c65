// Opening and lookups on a large package. Prints open time and lookups per second.
// By default it writes a package of 100,000 objects (QV_BENCH_OBJECTS changes the count); set
// QV_BENCH_PACKAGE to a package folder to measure that one instead, for example a ship written by
// the generator: `shipgen /tmp/ship --objects 100000 && QV_BENCH_PACKAGE=/tmp/ship bench_model_package`.

#include <benchmark/benchmark.h>
#include <model_package/model_package.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <random>

#include "../tests/package_fixture.h"

namespace {

using namespace qv::testing;

// prefix + number (written this way: g++ 12 warns falsely on "text" + std::to_string(n)).
std::string numbered(const char* prefix, int number) {
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

struct LargePackage {
    QTemporaryDir dir;
    QString folder;
    int count = 0;

    LargePackage() {
        if (const char* given = std::getenv("QV_BENCH_PACKAGE")) {
            folder = QString::fromLocal8Bit(given);
            count = qv::ModelPackage::load(folder)->objectCount();
            return;
        }
        folder = dir.path();
        const char* wanted = std::getenv("QV_BENCH_OBJECTS");
        count = wanted ? std::atoi(wanted) : 100000;
        FixturePackage package;
        for (int block = 0; block < 20; ++block) {
            package.layers.push_back({numbered("Blok ", block), std::nullopt, {90, 120, 200, 255}, true});
        }
        for (int block = 0; block < 20; ++block) {
            package.layers.push_back({"Sac", block, {90, 120, 200, 255}, true});
        }
        package.objects.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const int frame = i / 50;
            package.objects.push_back(
                {numbered("Parça ", i),
                 20 + (i % 20),
                 i % 97 != 0,
                 i % 31 != 0,
                 {{"BLOK", numbered("B", i % 20)},
                  {"PANEL", numbered("P", i % 7)},
                  {"POZ", numbered("", 1000 + i)},
                  {"POSTA", numbered("FR", frame)}},
                 std::nullopt,
                 std::array<double, 6>{frame * 700.0, -5000, 0, frame * 700.0 + 600, 5000, 12000},
                 {}});
        }
        writePackageFiles(folder, buildPackageFiles(package));
    }
};

LargePackage& large() {
    static LargePackage package;
    return package;
}

void BM_Open(benchmark::State& state) {
    LargePackage& data = large();
    for (auto _ : state) {
        auto package = qv::ModelPackage::load(data.folder);
        benchmark::DoNotOptimize(package);
    }
    state.counters["objects"] = data.count;
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_ObjectAtUncached(benchmark::State& state) {
    LargePackage& data = large();
    const auto package = qv::ModelPackage::load(data.folder);
    std::mt19937 random(1);
    std::uniform_int_distribution<int> pick(0, data.count - 1);
    for (auto _ : state) {
        auto object = package->objectAt(pick(random));  // random over 100k: almost always a cache miss
        benchmark::DoNotOptimize(object);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectAtUncached);

// Every record in order through objects(), as the workers that read all part names do.
void BM_ObjectSequence(benchmark::State& state) {
    LargePackage& data = large();
    const auto package = qv::ModelPackage::load(data.folder);
    for (auto _ : state) {
        qint64 named = 0;
        for (const qv::ModelObject& object : package->objects()) {
            named += object.name.isEmpty() ? 0 : 1;
        }
        benchmark::DoNotOptimize(named);
    }
    state.SetItemsProcessed(state.iterations() * data.count);
}
BENCHMARK(BM_ObjectSequence)->Unit(benchmark::kMillisecond);

void BM_ObjectAtCached(benchmark::State& state) {
    LargePackage& data = large();
    const auto package = qv::ModelPackage::load(data.folder);
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) {
            auto object = package->objectAt(i);
            benchmark::DoNotOptimize(object);
        }
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_ObjectAtCached);

void BM_ObjectById(benchmark::State& state) {
    LargePackage& data = large();
    const auto package = qv::ModelPackage::load(data.folder);
    std::vector<QString> ids;
    // Ids spread over the package; the look-ups below then mostly miss the 512-entry cache.
    for (int i = 0; i < 4096; ++i) {
        ids.push_back(package->objectAt((i * 7919) % data.count)->objectId);
    }
    size_t next = 0;
    for (auto _ : state) {
        auto object = package->objectById(ids[next++ % ids.size()]);
        benchmark::DoNotOptimize(object);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectById);

void BM_VisibleRenderIds(benchmark::State& state) {
    LargePackage& data = large();
    const auto package = qv::ModelPackage::load(data.folder);
    const std::vector<bool> flags(package->layers().size(), true);
    for (auto _ : state) {
        auto ids = package->visibleRenderIds(flags);
        benchmark::DoNotOptimize(ids);
    }
    state.SetItemsProcessed(state.iterations() * data.count);
}
BENCHMARK(BM_VisibleRenderIds)->Unit(benchmark::kMillisecond);

// 10,000 layers, each under the one before, with one meshed object on every tenth layer: the layer
// tree is as deep as it is long, and a layer's visibility depends on all layers above it.
void BM_VisibleRenderIdsDeepChain(benchmark::State& state) {
    constexpr int kDepth = 10000;
    QTemporaryDir dir;
    FixturePackage deep;
    for (int i = 0; i < kDepth; ++i) {
        deep.layers.push_back({numbered("K", i), i == 0 ? std::nullopt : std::optional<int>(i - 1)});
    }
    for (int i = 0; i < kDepth; i += 10) {
        deep.objects.push_back({numbered("Nesne ", i), i, true, true, {}, std::nullopt, std::nullopt, {}});
    }
    writePackageFiles(dir.path(), buildPackageFiles(deep));
    const auto package = qv::ModelPackage::load(dir.path());
    std::vector<bool> flags(kDepth, true);
    flags[kDepth / 2] = false;  // the lower half is hidden
    size_t shown = 0;
    for (auto _ : state) {
        auto ids = package->visibleRenderIds(flags);
        shown = ids.size();
        benchmark::DoNotOptimize(ids);
    }
    state.counters["layers"] = kDepth;
    state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_VisibleRenderIdsDeepChain)->Unit(benchmark::kMillisecond);

void BM_GroupObjectsFile(benchmark::State& state) {
    LargePackage& data = large();
    const QString path = data.folder + QStringLiteral("/objects.jsonl");
    for (auto _ : state) {
        auto grouping = qv::groupObjectsFile(path, {QStringLiteral("BLOK"), QStringLiteral("PANEL")});
        benchmark::DoNotOptimize(grouping);
    }
    state.SetItemsProcessed(state.iterations() * data.count);
}
BENCHMARK(BM_GroupObjectsFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
