// Opens a large generated ship in the real program, several times, and prints how long each stage of
// the open took and how much memory the program held: the time to the first frame that shows geometry,
// to every mesh loaded, to the camera framing the whole model and to the side panel's summary, each
// counted from the moment the app starts the open, plus the peak and the final resident memory. Each
// figure is given as median and range over the runs, with the machine's load average.
//
// The program runs as a user would start it: the staged quorvanel_client with the package folder as its
// argument, drawing with the software renderer, signed in on the company test server. Run it through
// bench_app_open.sh, which starts the test server with a signed-in data home and a private X server:
//
//   bash quorvanel_client/main/bench/bench_app_open.sh [--objects N] [--runs N] [--ship FOLDER]
//
// The stages come from the program's own timing trace (QUENMOOR_TIMING_TRACE, see
// embedding/timing_trace.h); memory from /proc/<pid>/status (VmHWM, VmRSS) once the program has been
// quiet for a second after the open ended.
#include <fcntl.h>
#include <poll.h>
#include <shipgen/ship_model.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1'000'000.0;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// A kB field of /proc/<pid>/status in MB, or nothing once the process is gone.
std::optional<double> statusMb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
    }
    return std::nullopt;
}

struct Run {
    std::map<std::string, double> at;  // event -> ms on CLOCK_MONOTONIC
    std::map<std::string, double> mbAt;  // event -> resident memory when the bench saw it, MB
    std::string loadedDetail;
    double peakMb = 0;
    double finalMb = 0;
    std::string failure;
};

struct Options {
    std::uint64_t objects = 100000;
    int runs = 5;
    std::string ship;
    std::string program = QV_STAGE_PROGRAM;
    double timeoutMs = 180000;
};

// Starts the program on the ship and follows its timing trace until the open has ended and the program
// has then been quiet for a second, or until the time-out.
Run runOnce(const Options& options, const std::string& ship) {
    Run run;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        run.failure = "no pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.emplace_back("QUENMOOR_TIMING_TRACE=1");
    env.emplace_back("LIBGL_ALWAYS_SOFTWARE=1");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = options.program;
    std::string argument = ship;
    char* argv[] = {program.data(), argument.data(), nullptr};

    const double spawnedAt = monotonicMs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        run.failure = "cannot start " + program + ": " + std::strerror(spawned);
        return run;
    }
    run.at["spawn"] = spawnedAt;

    std::string pending;
    std::vector<std::string> otherLines;  // the program's own messages, shown when a run fails
    std::optional<double> quietFrom;
    bool open = true;
    for (;;) {
        pollfd fd{pipeFds[0], POLLIN, 0};
        if (open && poll(&fd, 1, 20) > 0) {
            char buffer[4096];
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0) {
                open = false;
            } else {
                pending.append(buffer, size_t(n));
                for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                    const std::string line = pending.substr(0, end);
                    std::istringstream words(line);
                    std::string tag, event;
                    double ms = 0;
                    if (words >> tag >> event >> ms && tag == "quenmoor-timing") {
                        if (run.at.try_emplace(event, ms).second) run.mbAt[event] = statusMb(pid, "VmRSS").value_or(0);
                        if (event == "loaded") std::getline(words >> std::ws, run.loadedDetail);
                    } else {
                        otherLines.push_back(line);
                        if (otherLines.size() > 20) otherLines.erase(otherLines.begin());
                    }
                }
            }
        } else if (!open) {
            usleep(20000);
        }
        const double now = monotonicMs();
        const bool ended = run.at.count("open-end") && run.at.count("framed");
        if (ended && !quietFrom) quietFrom = now;
        if (quietFrom && now - *quietFrom >= 1000) {
            run.peakMb = statusMb(pid, "VmHWM").value_or(0);
            run.finalMb = statusMb(pid, "VmRSS").value_or(0);
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = 0;
            run.failure = "the program ended before the open finished";
            break;
        }
        if (now - spawnedAt > options.timeoutMs) {
            run.failure = run.at.count("open-start")
                              ? "the open did not finish in time"
                              : "the program did not start an open: is its data home signed in (run through "
                                "bench_app_open.sh)?";
            break;
        }
    }
    if (pid != 0) {
        kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 250 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(20000);
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    close(pipeFds[0]);
    if (run.failure.empty() && run.at.count("open-end") && run.loadedDetail.rfind("ok=1", 0) != 0)
        run.failure = "the open failed: " + run.loadedDetail;
    if (!run.failure.empty()) {
        for (const auto& line : otherLines) std::fprintf(stderr, "  | %s\n", line.c_str());
    }
    return run;
}

struct Figure {
    const char* label;
    const char* unit;
    std::vector<double> values;
};

void printFigure(const Figure& figure) {
    if (figure.values.empty()) return;
    std::vector<double> sorted = figure.values;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    std::printf("  %-38s median %8.0f %s   range %.0f–%.0f\n", figure.label, median, figure.unit, sorted.front(),
                sorted.back());
}

int usage() {
    std::fprintf(stderr,
                 "usage: bench_app_open [--objects N] [--runs N] [--ship FOLDER] [--program PATH]\n"
                 "run it through bench_app_open.sh (test server, signed-in data home, X server)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        if (arg == "--objects") {
            options.objects = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--runs") {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--ship") {
            options.ship = argv[++i];
        } else if (arg == "--program") {
            options.program = argv[++i];
        } else {
            return usage();
        }
    }
    if (!std::getenv("QUENMOOR_SERVER_URL") || !std::getenv("DISPLAY")) return usage();

    fs::path temp;
    std::string ship = options.ship;
    if (ship.empty()) {
        char pattern[] = "/tmp/bench_app_open.XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        temp = pattern;
        kv::shipgen::ShipOptions shipOptions;
        shipOptions.target_objects = options.objects;
        const double start = monotonicMs();
        const auto written = kv::shipgen::writeShipPackage(temp / "ship", shipOptions);
        ship = (temp / "ship").string();
        std::printf("generated ship: %zu objects, %llu triangles in %.1f s\n", written.objects.size(),
                    static_cast<unsigned long long>(written.triangle_count), (monotonicMs() - start) / 1000);
    }
    std::printf("load average before: %s (%ld cores)\n", loadAverage().c_str(), sysconf(_SC_NPROCESSORS_ONLN));

    Figure fromStart{"open start after program start", "ms", {}};
    Figure packageRead{"package read (after open start)", "ms", {}};
    Figure loadStart{"mesh load start", "ms", {}};
    Figure firstGeometry{"first frame with geometry", "ms", {}};
    Figure loaded{"every mesh loaded", "ms", {}};
    Figure framed{"whole model framed", "ms", {}};
    Figure summary{"summary shown (open ended)", "ms", {}};
    Figure loadFrames{"frames drawn during the mesh load", "", {}};
    Figure loadFrameMs{"time in those frames", "ms", {}};
    Figure peak{"peak resident memory", "MB", {}};
    Figure final{"resident memory once shown", "MB", {}};
    Figure atOpen{"resident memory at the open's start", "MB", {}};
    Figure atLoaded{"resident memory when every mesh was loaded", "MB", {}};
    int failed = 0;
    for (int i = 0; i < options.runs; ++i) {
        const Run run = runOnce(options, ship);
        if (!run.failure.empty()) {
            std::printf("run %d failed: %s\n", i + 1, run.failure.c_str());
            ++failed;
            continue;
        }
        const double open = run.at.at("open-start");
        const auto since = [&](const char* event) { return run.at.count(event) ? run.at.at(event) - open : -1; };
        std::printf("run %d: open +%.0f ms; package %.0f, load start %.0f, first geometry %.0f, loaded %.0f, "
                    "framed %.0f, summary %.0f ms; peak %.0f MB, final %.0f MB; %s\n",
                    i + 1, open - run.at.at("spawn"), since("package-read"), since("load-start"),
                    since("first-geometry-frame"), since("loaded"), since("framed"), since("open-end"), run.peakMb,
                    run.finalMb, run.loadedDetail.c_str());
        fromStart.values.push_back(open - run.at.at("spawn"));
        packageRead.values.push_back(since("package-read"));
        loadStart.values.push_back(since("load-start"));
        firstGeometry.values.push_back(since("first-geometry-frame"));
        loaded.values.push_back(since("loaded"));
        framed.values.push_back(since("framed"));
        summary.values.push_back(since("open-end"));
        unsigned long long frames = 0;
        double frameMs = 0;
        if (std::sscanf(run.loadedDetail.c_str(), "ok=%*d objects=%*u frames=%llu frame_ms=%lf", &frames, &frameMs) ==
            2) {
            loadFrames.values.push_back(double(frames));
            loadFrameMs.values.push_back(frameMs);
        }
        peak.values.push_back(run.peakMb);
        final.values.push_back(run.finalMb);
        if (run.mbAt.count("open-start") && run.mbAt.count("loaded")) {
            atOpen.values.push_back(run.mbAt.at("open-start"));
            atLoaded.values.push_back(run.mbAt.at("loaded"));
        }
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    std::printf("%d of %d runs; times after the app started the open:\n", options.runs - failed, options.runs);
    for (const Figure* f : {&fromStart, &packageRead, &loadStart, &firstGeometry, &loaded, &framed, &summary,
                            &loadFrames, &loadFrameMs, &atOpen, &atLoaded, &peak, &final})
        printFigure(*f);
    if (!temp.empty()) fs::remove_all(temp);
    return failed == options.runs ? 1 : 0;
}
