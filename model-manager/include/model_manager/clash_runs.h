#pragma once
// The two analyses around the engine's run_clash: layer rules in one package, and one package against
// another. Each supplies the pair filter, the mesh loader and the progress line, then orients, sorts
// and (one package) de-duplicates the records.
//
// The runs borrow the packages and update the progress clock on the calling thread. With the
// settings' loader threads (program_clash_settings sizes them to the machine) meshes are read from
// the packages on worker threads too; the mesh loaders only read the packages and the run's maps.
// Errors: kv::clash::EngineError (MeshUnreadable, InvalidMesh from the loader).

#include <chrono>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

#include <clash_engine/clash_run.h>

#include "model_manager/clash_plan.h"
#include "model_manager/package.h"

namespace kv::model {

// The settings both runs pass to the engine, with the program's contact tolerance and loader threads
// for the machine (as many as it runs at once, at most 4).
clash::ClashSettings program_clash_settings(double contact_tolerance_mm);

// "çakışma analizi {done}/{total} aday çift" lines, at most one per 2 seconds since the clock.
struct ProgressReporter {
    std::chrono::steady_clock::time_point clock;  // set by the caller when the analysis stage begins
    bool quiet = false;
    std::ostream* out = nullptr;  // standard error in the program

    void operator()(std::uint64_t done, std::uint64_t total);
};

struct LayerRunInput {
    Package& package;
    std::span<const clash::BroadObject> objects;
    std::span<const clash::GroupRule> rules;
    std::span<const std::size_t> rule_table;                                   // group rule -> plan rule
    std::span<const std::pair<std::uint32_t, std::uint32_t>> plan_rule_sides;  // plan rule -> (side a, side b)
    const std::vector<std::vector<std::uint32_t>>& layer_side_lists;
    const PositionMap& positions;
    clash::ClashSettings settings;
    ProgressReporter& progress;
};

struct TwoModelRunInput {
    Package& first;
    Package& second;
    std::span<const clash::BroadObject> objects;  // first package's (group 0), then second's (group 1)
    double clearance_mm = 0.0;
    const OriginMap& origins;
    clash::ClashSettings settings;
    ProgressReporter& progress;
};

clash::ClashOutcome run_layer_rules(const LayerRunInput& input);
clash::ClashOutcome run_two_models(const TwoModelRunInput& input);

// Side-test function: (object id, side index) -> whether the object's layer lies on that side.
using SideTest = std::function<bool(const Uuid&, std::uint32_t)>;
std::vector<clash::ClashRecord> orient_layer_records(std::vector<clash::ClashRecord> records,
                                                     std::span<const std::size_t> rule_table,
                                                     std::span<const std::pair<std::uint32_t, std::uint32_t>> plan_rule_sides,
                                                     const SideTest& on_side);
std::vector<clash::ClashRecord> orient_model_records(std::vector<clash::ClashRecord> records, const OriginMap& origins);

// One package: by rule, kind, distance, first, second. Two packages: by kind, distance, first, second.
// Stable; distances in the IEEE total order.
void sort_layer_clashes(std::vector<clash::ClashRecord>& records);
void sort_model_clashes(std::vector<clash::ClashRecord>& records);
// Drops each record whose rule, first and second equal those of the record kept just before it.
std::vector<clash::ClashRecord> dedup_clashes(std::vector<clash::ClashRecord> records);

}  // namespace kv::model
