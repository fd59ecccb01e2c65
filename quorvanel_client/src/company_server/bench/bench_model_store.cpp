// Publishes a generated model file of about 300 MB to the company test server (the real program, in
// its own process, over loopback) and downloads it again. Reports MB/s each way and how far this
// process's resident memory rose above where it stood before the operation (its peak, reset before
// each run): the client should hold about one chunk (4 MiB) at a time, whatever the file's size.
#include <benchmark/benchmark.h>
#include <company_server/company_server_client.h>
#include <model_file/model_file.h>
#include <shipgen/ship_model.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

using namespace std::chrono_literals;

namespace {

// Decimal megabytes, so MB_per_s divides bytes by 10^6 rather than by MiB.
constexpr double kMB = 1'000'000.0;
// Size the generated model file aims for; the fixture accepts anything from 90 % of it,
// 270,000,000 bytes.
constexpr std::uint64_t kTargetBytes = 300'000'000;

// Returns the number after `key` on the matching /proc/self/status line, in kB, or 0 when no line
// starts with it. For example "VmRSS:   123456 kB" gives 123456, because stol skips the spaces and
// stops at " kB".
long statusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return 0;
}

// CPU seconds (user and system) a process has used so far.
double cpuSeconds(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may contain spaces, so parsing starts two characters past
    // the last ')', at the state field, which is field 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    // Fields 14 and 15 are user and system time in clock ticks; dividing by ticks per second gives
    // seconds.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Starts a new peak: writing 5 to clear_refs resets the high-water mark to the current size.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Blocks until `task` ends by spinning a nested event loop, then returns its value or rethrows its
// exception; a void task stores `true` only as a "finished" mark.
template <typename T>
T run(QCoro::Task<T> task) {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    QEventLoop loop;
    auto driver = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value.emplace(true);
            } else {
                value.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
            // An empty optional still marks completion, so the check below does not enter the loop
            // after a failure.
            value.emplace();
        }
        loop.quit();
    };
    // `running` keeps the driver coroutine alive until the loop ends.
    auto running = driver();
    // The task may already have finished synchronously; exec() is skipped then, because the quit()
    // it sent would be lost and exec() would never return.
    if (!value) loop.exec();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*value);
}

struct Fixture {
    QTemporaryDir temp;
    QString file;
    std::uint64_t bytes = 0;
    QProcess server;
    std::optional<qv::CompanyServerClient> client;
    qv::SessionToken token;

    // Generates the model, starts the test server, reads its address, key and demo password from
    // its output, and logs in once.
    Fixture() {
        // A generated ship written as a model file, grown until it is about 300 MB.
        std::uint64_t objects = 100'000;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QString package = temp.filePath(QStringLiteral("ship-%1").arg(attempt));
            kv::shipgen::ShipOptions options;
            options.target_objects = objects;
            kv::shipgen::writeShipPackage(package.toStdString(), options);
            file = temp.filePath(QStringLiteral("ship.quenmoor"));
            QFile::remove(file);
            qv::ModelFile::writeNow(package, file);
            QDir(package).removeRecursively();
            bytes = std::uint64_t(QFileInfo(file).size());
            // With at most three attempts, the last file is kept even if still below 270 MB.
            if (bytes >= kTargetBytes * 9 / 10) break;
            // Scales the object count by the size shortfall. For example, 100,000 objects giving
            // 60 MB become 100,000 × 300e6 / 60e6 + 1 = 500,001; the max() guards against dividing
            // by an empty file.
            objects = objects * kTargetBytes / std::max<std::uint64_t>(bytes, 1) + 1;
        }
        std::fprintf(stderr, "model file: %.1f MB\n", double(bytes) / kMB);

        server.setProgram(QStringLiteral(QV_TEST_SERVER_PROGRAM));
        server.setArguments({QStringLiteral("--data"), temp.filePath(QStringLiteral("server")),
                             QStringLiteral("--demo-account")});
        server.start();
        std::string url, key, password;
        QByteArray out;
        // Every line seen so far is reparsed after each read. This stops once a password line
        // appears, or when no output arrives for 10 s.
        while (password.empty() && server.waitForReadyRead(10'000)) {
            out += server.readAllStandardOutput();
            for (const QByteArray& line : out.split('\n')) {
                // Both prefixes are 20 characters long, hence mid(20); ", password " is 11.
                if (line.startsWith("QUENMOOR_SERVER_URL=")) url = line.mid(20).toStdString();
                if (line.startsWith("QUENMOOR_SERVER_KEY=")) key = line.mid(20).toStdString();
                const qsizetype at = line.indexOf(", password ");
                if (at >= 0) password = line.mid(at + 11).trimmed().toStdString();
            }
        }
        if (password.empty()) throw std::runtime_error("the company test server did not start");
        client.emplace(qv::DeviceIdentity(std::string(64, 'b'), "bench"),
                       qv::DeviceKeyPair::fromSeed(std::array<std::uint8_t, 32>{9}),
                       qv::CompanyServerSettings::fromValues(url, key), "0.1.14");
        token = run(client->login("DEMO", "demo", password)).token;
    }

    ~Fixture() {
        // Kills the server process and waits for it to exit, so it does not outlive the benchmark.
        server.kill();
        server.waitForFinished();
    }
};

Fixture& fixture() {
    // A function-local static makes both benchmarks share one generated file, server and session.
    // It is built on first use, after main has created the QCoreApplication.
    static Fixture instance;
    return instance;
}

void BM_Publish(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        resetPeak();
        const long base = statusKiB("VmRSS:");
        const double serverBefore = cpuSeconds(f.server.processId());
        const auto start = std::chrono::steady_clock::now();
        // The phases: digest and begin (up to the first progress report), the chunks (up to the
        // last), the finish.
        std::chrono::steady_clock::time_point first, last;
        auto progress = [&](std::int64_t done, std::int64_t) {
            // publishModel reports (0, size) first, so `first` marks the end of digesting and
            // beginning, and `last` the final acknowledged chunk.
            if (done == 0) first = std::chrono::steady_clock::now();
            last = std::chrono::steady_clock::now();
        };
        run(f.client->publishModel(f.token, f.file, "bench-ship", "Bench Ship.quenmoor", 1, progress));
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.counters["digest_begin_s"] = std::chrono::duration<double>(first - start).count();
        state.counters["chunks_s"] = std::chrono::duration<double>(last - first).count();
        state.counters["finish_s"] = std::chrono::duration<double>(end - last).count();
        // Needed because of UseManualTime: only the measured transfer counts, not the peak reset
        // and /proc reads around it.
        state.SetIterationTime(seconds);
        state.counters["MB_per_s"] = double(f.bytes) / kMB / seconds;
        // VmHWM is the peak since resetPeak(), so this is the largest rise above the starting
        // resident size. Each counter keeps the last iteration's value.
        state.counters["rss_growth_MiB"] = double(statusKiB("VmHWM:") - base) / 1024.0;
        state.counters["server_cpu_s"] = cpuSeconds(f.server.processId()) - serverBefore;
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * f.bytes));
}

void BM_Download(benchmark::State& state) {
    Fixture& f = fixture();
    const QString target = f.temp.filePath(QStringLiteral("downloaded.quenmoor"));
    // The list is fetched outside the timed loop. at(0) expects the model BM_Publish stored, since
    // benchmarks run in registration order, and throws on an empty list.
    const qv::ModelList list = run(f.client->listModels(f.token));
    const qv::RemoteModel model = list.models.at(0);
    for (auto _ : state) {
        // Removing the previous download makes each iteration write the whole file again.
        QFile::remove(target);
        resetPeak();
        const long base = statusKiB("VmRSS:");
        const double serverBefore = cpuSeconds(f.server.processId());
        const auto start = std::chrono::steady_clock::now();
        run(f.client->downloadModel(f.token, model, target, {}));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["MB_per_s"] = double(f.bytes) / kMB / seconds;
        state.counters["rss_growth_MiB"] = double(statusKiB("VmHWM:") - base) / 1024.0;
        state.counters["server_cpu_s"] = cpuSeconds(f.server.processId()) - serverBefore;
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * f.bytes));
}

// Exactly two iterations each, since every one moves about 300 MB.
BENCHMARK(BM_Publish)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Download)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Initialize removes the benchmark's own flags from argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
