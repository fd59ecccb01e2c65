#include "model_manager/clash_runs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>
#include <tuple>

#include "kvclash/mesh_file.h"

namespace kv::model {

namespace {

using clash::ClashRecord;

// IEEE 754 total order as a signed integer key (-0.0 before +0.0, NaNs at the ends).
std::int64_t total_order_key(double d) {
    auto bits = std::bit_cast<std::int64_t>(d);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

clash::TriMesh load_from(Package& package, std::size_t position) {
    // The file's block is only a step on the way to the hierarchy: each loading thread keeps one
    // for all its meshes, so loading asks the shared heap (and its lock) for two arrays less per mesh.
    thread_local ObjectMesh mesh;
    try {
        read_object_mesh_into(package, position, mesh);
    } catch (const MeshFileError& e) {
        throw clash::EngineError::mesh_unreadable(position, e.what());
    }
    auto tri = clash::TriMesh::create(mesh.positions, mesh.indices);
    if (!tri) throw clash::EngineError::invalid_mesh(position);
    return std::move(*tri);
}

void swap_sides(ClashRecord& r) {
    std::swap(r.first, r.second);
    std::swap(r.point_first_mm, r.point_second_mm);
}

}  // namespace

clash::ClashSettings program_clash_settings(double contact_tolerance_mm) {
    clash::ClashSettings s;
    s.contact_tolerance_mm = contact_tolerance_mm;
    s.mesh_deviation_mm = 0.0;
    s.mesh_cache_triangles = 4'000'000;
    s.small_shape_limit_mm = 80.0;
    // Meshes are read and their hierarchies built ahead of the exact tests on a few threads. Four
    // take most of the loading off the exact tests' thread; more gain little and take cores that
    // other programs may need.
    s.loader_threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    // Room for a few dozen meshes ahead per loader: with less, on ships of many small meshes the
    // loaders filled it at once and slept, and the pair loop woke them every few meshes. It holds
    // about 10 MB at most.
    s.prepare_ahead_meshes = 128;
    s.prepare_ahead_triangles = 65'536;
    return s;
}

void ProgressReporter::operator()(std::uint64_t done, std::uint64_t total) {
    if (quiet || !out) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - clock < std::chrono::seconds(2)) return;
    clock = now;
    *out << "çakışma analizi " << done << "/" << total << " aday çift\n";
    out->flush();
}

clash::ClashOutcome run_layer_rules(const LayerRunInput& in) {
    clash::ClashOperations ops;
    ops.keep_pair = [&](const clash::CandidatePair& pair) {
        // Objects of one instance are one part: their pairs are not clashes.
        const auto& a = object_instance_key(in.package, in.positions, to_uuid(pair.first));
        const auto& b = object_instance_key(in.package, in.positions, to_uuid(pair.second));
        return !(a && b && *a == *b);
    };
    ops.load_mesh = [&](const clash::ObjectId& id) { return load_from(in.package, in.positions.at(to_uuid(id))); };
    ops.on_progress = [&](std::uint64_t done, std::uint64_t total) { in.progress(done, total); };

    clash::ClashOutcome outcome = clash::run_clash(in.objects, in.rules, in.settings, ops);
    const SideTest on_side = [&](const Uuid& id, std::uint32_t side) {
        return object_on_side(in.package, in.positions, in.layer_side_lists, id, side);
    };
    outcome.records = orient_layer_records(std::move(outcome.records), in.rule_table, in.plan_rule_sides, on_side);
    sort_layer_clashes(outcome.records);
    outcome.records = dedup_clashes(std::move(outcome.records));
    return outcome;
}

clash::ClashOutcome run_two_models(const TwoModelRunInput& in) {
    clash::ClashOperations ops;
    ops.load_mesh = [&](const clash::ObjectId& id) {
        const ObjectOrigin& origin = in.origins.at(to_uuid(id));
        return load_from(origin.model == 0 ? in.first : in.second, origin.position);
    };
    ops.on_progress = [&](std::uint64_t done, std::uint64_t total) { in.progress(done, total); };
    const clash::GroupRule rule{in.clearance_mm, 0, 1};
    clash::ClashOutcome outcome = clash::run_clash(in.objects, std::span(&rule, 1), in.settings, ops);
    outcome.records = orient_model_records(std::move(outcome.records), in.origins);
    sort_model_clashes(outcome.records);
    return outcome;
}

std::vector<ClashRecord> orient_layer_records(std::vector<ClashRecord> records, std::span<const std::size_t> rule_table,
                                              std::span<const std::pair<std::uint32_t, std::uint32_t>> plan_rule_sides,
                                              const SideTest& on_side) {
    for (ClashRecord& r : records) {
        const std::size_t plan_rule = rule_table[r.rule];
        const auto [side_a, side_b] = plan_rule_sides[plan_rule];
        if (!(on_side(to_uuid(r.first), side_a) && on_side(to_uuid(r.second), side_b))) swap_sides(r);
        r.rule = plan_rule;
    }
    return records;
}

std::vector<ClashRecord> orient_model_records(std::vector<ClashRecord> records, const OriginMap& origins) {
    for (ClashRecord& r : records) {
        if (origins.at(to_uuid(r.first)).model == 1) swap_sides(r);
        r.rule = 0;
    }
    return records;
}

void sort_layer_clashes(std::vector<ClashRecord>& records) {
    std::stable_sort(records.begin(), records.end(), [](const ClashRecord& x, const ClashRecord& y) {
        return std::make_tuple(x.rule, x.kind, total_order_key(x.distance_mm), x.first, x.second) <
               std::make_tuple(y.rule, y.kind, total_order_key(y.distance_mm), y.first, y.second);
    });
}

void sort_model_clashes(std::vector<ClashRecord>& records) {
    std::stable_sort(records.begin(), records.end(), [](const ClashRecord& x, const ClashRecord& y) {
        return std::make_tuple(x.kind, total_order_key(x.distance_mm), x.first, x.second) <
               std::make_tuple(y.kind, total_order_key(y.distance_mm), y.first, y.second);
    });
}

std::vector<ClashRecord> dedup_clashes(std::vector<ClashRecord> records) {
    std::vector<ClashRecord> kept;
    kept.reserve(records.size());
    for (ClashRecord& r : records) {
        if (!kept.empty() && kept.back().rule == r.rule && kept.back().first == r.first &&
            kept.back().second == r.second) {
            continue;
        }
        kept.push_back(std::move(r));
    }
    return kept;
}

}  // namespace kv::model
