// Reading a large clash report: parse speed and peak memory against the file's size.
// By default it writes a report of 200,000 clashes with the clash program's own report writer
// (QV_BENCH_CLASHES changes the count); QV_BENCH_REPORT names an existing report to read instead, and
// `bench_clash_report --write-report PATH` writes one and ends.
// Before the timed runs it prints one line with the read-and-parse speed in MB/s and the growth of
// the process's peak resident memory during that read and parse, as a multiple of the file size.
// Touching fresh memory is slow on virtual machines (page faults): the first read and parse shows that
// cost, the best of the later parses the reader's own speed.

#include <benchmark/benchmark.h>
#include <clash_report/clash_report.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "clash_report.h"  // the clash program's report writer
#include "json_layout.h"

namespace {

// Writes a one-package report of `count` clashes in the clash program's exact layout, as the program
// would after an analysis: penetrations first, then clearance clashes by distance, ship-sized
// coordinates with all their digits.
void writeReport(const std::string& path, std::size_t count) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-40000.0, 120000.0);
    const auto randomId = [&] {
        kv::clash::ObjectId id;
        for (auto& b : id.bytes) b = std::uint8_t(random());
        id.bytes[6] = std::uint8_t(0x40 | (id.bytes[6] & 0x0f));
        id.bytes[8] = std::uint8_t(0x80 | (id.bytes[8] & 0x3f));
        return id;
    };
    std::vector<kv::clash::ClashRecord> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto& r = records[i];
        r.first = randomId();
        r.second = randomId();
        r.rule = i % 3;
        const bool penetration = i < count / 2;
        r.kind = penetration ? kv::clash::RecordKind::Penetration : kv::clash::RecordKind::Clearance;
        r.distance_mm = penetration ? 0.0 : 50.0 * double(i - count / 2) / double(count);
        if (penetration) r.shape = kv::clash::PenetrationShape(i % 4);
        for (int k = 0; k < 3; ++k) {
            r.point_first_mm[k] = coordinate(random);
            r.point_second_mm[k] = r.point_first_mm[k] + r.distance_mm / 3.0;
        }
    }
    kv::kvclash::JsonLayout json;
    json.begin_object();
    json.key("format");
    json.integer(1);
    json.key("model_id");
    json.uuid(kv::model::to_uuid(randomId()));
    json.key("contact_tolerance_mm");
    json.number(1.0);
    json.key("mesh_deviation_mm");
    json.number(0.0);
    json.key("rules");
    json.begin_array();
    for (const char* b : {"Boru::Balast", "Boru::Yangın", "Donatım::Pompalar"}) {
        json.begin_object();
        json.key("a");
        json.string("Tekne::Postalar");
        json.key("b");
        json.string(b);
        json.key("clearance_mm");
        json.number(50.0);
        json.end_object();
    }
    json.end_array();
    kv::kvclash::write_clashes(json, records);
    kv::kvclash::ReportSummary summary;
    summary.objects.analysed_objects = 100000;
    summary.candidate_pairs = 3 * count;
    summary.penetrations = std::uint32_t(count / 2);
    summary.clearance_violations = std::uint32_t(count - count / 2);
    kv::kvclash::write_summary(json, summary);
    json.end_object();
    std::ofstream(path, std::ios::binary) << json.text();
}

// The report, written by a child process so that the writer's memory never counts in this one's peak.
struct BenchReport {
    QTemporaryDir dir;
    QString path;

    BenchReport() {
        if (const char* given = std::getenv("QV_BENCH_REPORT")) {
            path = QString::fromLocal8Bit(given);
            return;
        }
        const char* wanted = std::getenv("QV_BENCH_CLASHES");
        const std::size_t count = wanted ? std::size_t(std::atoll(wanted)) : 200000;
        path = dir.filePath(QStringLiteral("clashes.json"));
        const std::string file = path.toStdString();
        const pid_t child = ::fork();
        if (child == 0) {
            writeReport(file, count);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
};

BenchReport& report() {
    static BenchReport r;
    return r;
}

long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    }
    return -1;
}

// One read and parse with the peak resident memory reset before it, then the best of a few parses of
// text already in memory (the machines these run on are shared: the best run is the one least
// disturbed by other work).
void printFigures() {
    const QString path = report().path;
    const double fileMegabytes = double(QFileInfo(path).size()) / 1e6;
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // resets the peak (VmHWM) to the current size
    const long before = statusKilobytes("VmRSS:");
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::size_t clashes = 0;
    double readSeconds = 0;
    double firstParseSeconds = 0;
    {
        const QByteArray text = qv::readClashReportFile(path);
        readSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        const qv::ClashReport parsed =
            qv::ClashReport::parse(std::string_view(text.constData(), std::size_t(text.size())));
        firstParseSeconds = std::chrono::duration<double>(Clock::now() - start).count() - readSeconds;
        clashes = parsed.clashes().size();
    }
    const long peak = statusKilobytes("VmHWM:");
    const double peakMegabytes = double(peak - before) * 1024.0 / 1e6;

    const QByteArray text = qv::readClashReportFile(path);
    double bestParseSeconds = firstParseSeconds;
    for (int run = 0; run < 5; ++run) {
        const auto parseStart = Clock::now();
        const auto parsed =
            qv::ClashReport::parse(std::string_view(text.constData(), std::size_t(text.size())));
        bestParseSeconds =
            std::min(bestParseSeconds, std::chrono::duration<double>(Clock::now() - parseStart).count());
    }
    // What fresh memory costs on this machine, whatever touches it: the first read and parse pays it
    // for the text and for the values.
    double touchMilliseconds = 0;
    {
        constexpr std::size_t kBytes = 100u << 20;
        const auto touchStart = Clock::now();
        auto* fresh = static_cast<volatile char*>(std::malloc(kBytes));
        for (std::size_t i = 0; i < kBytes; i += 4096) fresh[i] = 1;
        touchMilliseconds = std::chrono::duration<double>(Clock::now() - touchStart).count() * 1000.0;
        std::free(const_cast<char*>(fresh));
    }
    std::printf(
        "clash report: %zu clashes, %.1f MB\n"
        "  parse: %.0f MB/s (best of 6: %.0f ms; first, with fresh memory: %.0f ms)\n"
        "  read from the file system: %.0f ms; read and parse: %.0f MB/s\n"
        "  peak memory of reading and parsing: +%.1f MB = %.2f x the file size\n"
        "  (this machine takes %.0f ms to touch 100 MB of fresh memory)\n",
        clashes, fileMegabytes, fileMegabytes / bestParseSeconds, bestParseSeconds * 1000.0,
        firstParseSeconds * 1000.0, readSeconds * 1000.0, fileMegabytes / (readSeconds + firstParseSeconds),
        peakMegabytes, peakMegabytes / fileMegabytes, touchMilliseconds);
    std::fflush(stdout);
}

void BM_ParseReport(benchmark::State& state) {
    const QByteArray text = qv::readClashReportFile(report().path);
    for (auto _ : state) {
        auto parsed = qv::ClashReport::parse(std::string_view(text.constData(), std::size_t(text.size())));
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_ParseReport)->Unit(benchmark::kMillisecond);

void BM_ReadAndParseReport(benchmark::State& state) {
    for (auto _ : state) {
        const QByteArray text = qv::readClashReportFile(report().path);
        auto parsed = qv::ClashReport::parse(std::string_view(text.constData(), std::size_t(text.size())));
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * QFileInfo(report().path).size());
}
BENCHMARK(BM_ReadAndParseReport)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The allocator as the program sets it up at its start, so that memory freed by one parse is
    // reused by the next as it is in the program.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    // "--write-report PATH" only writes the report (to measure it again with QV_BENCH_REPORT).
    if (argc == 3 && std::string(argv[1]) == "--write-report") {
        const char* wanted = std::getenv("QV_BENCH_CLASHES");
        writeReport(argv[2], wanted ? std::size_t(std::atoll(wanted)) : 200000);
        return 0;
    }
    printFigures();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
