// The clash engine's stages of a whole-ship run, each timed on its own: broad phase, mesh loading
// (reading meshes.bin and building each mesh's triangle hierarchy) and the exact tests.
//   bench_clash_stages [objects] [runs]
// A ship of that many objects (default 50000) is written by the generator into a private temporary
// folder and removed afterwards. Three analyses as kvclash plans them: the default rules with 10 mm
// clearance, the default rules without clearance, and the hull structure against itself. Each is
// run `runs` times (default 5) with meshes loaded on the calling thread, stage by stage, and as many
// times more with kvclash's loader threads (engine total only); the median and the spread
// (smallest to largest) of the wall time and of the processor time are printed. The runs share one process, so only the first one of an
// analysis takes its memory fresh from the system; kvclash itself runs once per process
// (bench_kvclash.sh times that).
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <clash_engine/broad_phase.h>
#include <clash_engine/clash_run.h>
#include <clash_engine/narrow/mesh_distance.h>

#include "kvclash/mesh_file.h"
#include "model_manager/clash_plan.h"
#include "model_manager/clash_runs.h"
#include "shipgen/ship_model.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace kv;

double process_cpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall and processor time (of the whole process) at one moment. The processor clock is a
// system call, not a read of the clock page: the per-mesh stamps take the wall clock only, so that
// timing 100,000 loads does not slow them down.
struct Stamp {
    explicit Stamp(bool with_cpu = true) : cpu(with_cpu ? process_cpu() : 0.0) {}
    Clock::time_point wall = Clock::now();
    double cpu;
};

struct Span {
    double wall = 0;
    double cpu = 0;
    void add_since(const Stamp& start) {
        const Stamp now;
        wall += std::chrono::duration<double>(now.wall - start.wall).count();
        cpu += now.cpu - start.cpu;
    }
    void add_wall_since(const Stamp& start) {
        wall += std::chrono::duration<double>(Clock::now() - start.wall).count();
    }
};

struct Stages {
    Span broad;      // broad phase alone
    Span loading;    // meshes.bin reads and TriMesh::create (the triangle hierarchy); wall only
    Span hierarchy;  // of which TriMesh::create; wall only
    Span exact;      // the rest of the run: exact tests, shapes, cache and records; wall only
    Span total;      // the whole run_clash call (its own broad phase included)
    std::uint64_t pairs = 0;
    std::uint64_t records = 0;
};

// With `loader_threads` 1 the stages are timed one by one; with more, meshes load on workers while
// the exact tests run, so only the broad phase and the total are timed.
Stages run_once(model::Package& package, const std::vector<std::string>& a, const std::vector<std::string>& b,
                double clearance_mm, unsigned loader_threads) {
    model::ClashPlan plan = a.empty() && b.empty()
                                ? model::default_rules(package.header)
                                : model::ClashPlan{model::user_rules(a, b, package.header.layers), 1.0};
    for (auto& rule : plan.rules) rule.clearance_mm = clearance_mm;
    const model::LayerRunPlan run = model::plan_layer_run(package, plan.rules);
    const model::FilteredObjects& filtered = run.filtered;
    const model::GroupRules& group_rules = run.group_rules;
    const model::PositionMap& positions = run.positions;
    clash::ClashSettings settings = model::program_clash_settings(plan.contact_tolerance_mm);
    settings.loader_threads = loader_threads;
    const bool timed_loads = loader_threads <= 1;

    Stages s;
    {
        std::vector<clash::BroadRule> broad_rules;
        for (const clash::GroupRule& rule : group_rules.rules) {
            const double margin = rule.clearance_mm > 0 ? rule.clearance_mm : settings.contact_tolerance_mm;
            broad_rules.push_back({margin, rule.group_a, rule.group_b});
        }
        const Stamp t;
        const auto pairs = clash::broad_phase(filtered.objects, broad_rules);
        s.broad.add_since(t);
        s.pairs = pairs.size();
    }
    clash::ClashOperations ops;
    // As kvclash: objects of one instance are one part.
    ops.keep_pair = [&](const clash::CandidatePair& pair) {
        const auto& x = model::object_instance_key(package, positions, model::to_uuid(pair.first));
        const auto& y = model::object_instance_key(package, positions, model::to_uuid(pair.second));
        return !(x && y && *x == *y);
    };
    ops.load_mesh = [&](const clash::ObjectId& id) {
        if (!timed_loads) {
            const model::ObjectMesh mesh = model::read_object_mesh(package, positions.at(model::to_uuid(id)));
            auto tri = clash::TriMesh::create(mesh.positions, mesh.indices);
            if (!tri) std::abort();
            return std::move(*tri);
        }
        const Stamp t(false);
        const model::ObjectMesh mesh = model::read_object_mesh(package, positions.at(model::to_uuid(id)));
        const Stamp t_create(false);
        auto tri = clash::TriMesh::create(mesh.positions, mesh.indices);
        s.hierarchy.add_wall_since(t_create);
        s.loading.add_wall_since(t);
        if (!tri) std::abort();
        return std::move(*tri);
    };
    const Stamp t;
    const clash::ClashOutcome outcome = clash::run_clash(filtered.objects, group_rules.rules, settings, ops);
    s.total.add_since(t);
    // The run does its own broad phase, taken to cost what the separate one did.
    s.exact = {s.total.wall - s.broad.wall - s.loading.wall, 0.0};
    s.pairs = outcome.candidate_pairs;
    s.records = outcome.records.size();
    return s;
}

void print_row(const char* name, const std::vector<Span>& spans) {
    std::vector<double> wall, cpu;
    for (const Span& span : spans) {
        wall.push_back(span.wall);
        cpu.push_back(span.cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("   %-20s wall %7.3f s (%.3f .. %.3f)", name, wall[wall.size() / 2], wall.front(), wall.back());
    if (cpu.back() > 0.0) {
        std::printf("   processor %7.3f s (%.3f .. %.3f)", cpu[cpu.size() / 2], cpu.front(), cpu.back());
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    const std::uint64_t objects = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    char tmpl[] = "/tmp/bench_clash_stages_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const fs::path work = tmpl;
    shipgen::ShipOptions options;
    options.target_objects = objects;
    shipgen::writeShipPackage(work / "ship", options);
    model::Package package = model::open_package((work / "ship").string());
    std::printf("ship of %llu objects (%zu written)\n", static_cast<unsigned long long>(objects),
                package.objects.size());

    struct Analysis {
        const char* title;
        std::vector<std::string> a, b;
        double clearance;
    };
    const Analysis analyses[] = {{"default rules, 10 mm clearance", {}, {}, 10.0},
                                 {"default rules", {}, {}, 0.0},
                                 {"hull against hull", {"Tekne"}, {"Tekne"}, 0.0}};
    const unsigned program_threads = model::program_clash_settings(1.0).loader_threads;
    for (const Analysis& analysis : analyses) {
        std::vector<Span> broad, loading, hierarchy, exact, total, total_threads;
        Stages last;
        for (int r = 0; r < runs; ++r) {
            if (program_threads > 1) {
                const Stages threaded = run_once(package, analysis.a, analysis.b, analysis.clearance, program_threads);
                total_threads.push_back(threaded.total);
            }
            last = run_once(package, analysis.a, analysis.b, analysis.clearance, 1);
            broad.push_back(last.broad);
            loading.push_back(last.loading);
            hierarchy.push_back(last.hierarchy);
            exact.push_back(last.exact);
            total.push_back(last.total);
        }
        std::printf("== %s: %llu candidate pairs, %llu records\n", analysis.title,
                    static_cast<unsigned long long>(last.pairs), static_cast<unsigned long long>(last.records));
        print_row("broad phase", broad);
        print_row("mesh loading", loading);
        print_row(" of which hierarchy", hierarchy);
        print_row("exact tests", exact);
        print_row("engine total", total);
        if (!total_threads.empty()) {
            const std::string title = "with " + std::to_string(program_threads) + " loaders";
            print_row(title.c_str(), total_threads);
        }
    }
    fs::remove_all(work);
    return 0;
}
