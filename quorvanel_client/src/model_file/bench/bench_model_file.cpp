// Exports a generated ship of 100,000 objects (about 10 million triangles) into a model file and
// extracts it again. Reports bytes per second each way and how far the process's resident memory
// rose above where it stood before the operation (its peak, reset before each run).
#include <benchmark/benchmark.h>
#include <model_file/model_file.h>
#include <shipgen/ship_model.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fstream>
#include <string>

namespace {

struct Fixture {
    QTemporaryDir temp;
    QString package;
    QString file;
    std::uint64_t bytes = 0;

    Fixture() {
        package = temp.filePath(QStringLiteral("ship"));
        kv::shipgen::ShipOptions options;
        options.target_objects = 100000;
        kv::shipgen::writeShipPackage(package.toStdString(), options);
        file = temp.filePath(QStringLiteral("ship.quenmoor"));
        qv::ModelFile::writeNow(package, file);
        bytes = std::uint64_t(QFileInfo(file).size());
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

long statusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return 0;
}

// Starts a new peak: writing 5 to clear_refs resets the high-water mark to the current size.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void reportMemory(benchmark::State& state, long baseKiB) {
    state.counters["rss_growth_MiB"] = double(statusKiB("VmHWM:") - baseKiB) / 1024.0;
}

void BM_Export(benchmark::State& state) {
    Fixture& f = fixture();
    const QString target = f.temp.filePath(QStringLiteral("export.quenmoor"));
    resetPeak();
    const long base = statusKiB("VmRSS:");
    for (auto _ : state) qv::ModelFile::writeNow(f.package, target);
    reportMemory(state, base);
    state.SetBytesProcessed(std::int64_t(f.bytes) * state.iterations());
    state.counters["file_MB"] = double(f.bytes) / 1e6;
}

void BM_Extract(benchmark::State& state) {
    Fixture& f = fixture();
    const QString folder = f.temp.filePath(QStringLiteral("out"));
    resetPeak();
    const long base = statusKiB("VmRSS:");
    for (auto _ : state) {
        state.PauseTiming();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        state.ResumeTiming();
        qv::ModelFile::extractFileNow(f.file, folder);
    }
    reportMemory(state, base);
    state.SetBytesProcessed(std::int64_t(f.bytes) * state.iterations());
}

BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Extract)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
