// One-package and two-package runs end to end on boxes whose answers are known by construction.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "kvclash/mesh_file.h"
#include "model_manager/clash_runs.h"
#include "package_fixture.h"
#include "program.h"
#include "shipgen/ship_model.h"

namespace kv::model {
namespace {

using test::box_object;
using test::TempFolder;
using Json = nlohmann::ordered_json;

Uuid id_of(int n) {
    // Builds a UUID whose last two hex digits are n, with a leading zero below 16; n must lie
    // between 0 and 255. For example, 20 gives ...000014.
    return *parse_uuid("00000000-0000-4000-8000-0000000000" + std::string(n < 16 ? "0" : "") + [&] {
        static const char* hex = "0123456789abcdef";
        std::string s;
        if (n >= 16) s += hex[n / 16];
        s += hex[n % 16];
        return s;
    }());
}

shipgen::ObjectSpec box(int id, const std::string& name, std::array<double, 3> lo, double size, std::uint64_t layer) {
    auto spec = box_object(name, lo, size, layer);
    // The fixed id lets the reports be compared against id_of(n).
    spec.id = id_of(id);
    return spec;
}

struct RunResult {
    int exit_code;
    std::string out, err;
    Json report;
};

RunResult run_kvclash(std::vector<std::string> args, const TempFolder& work) {
    const std::string report = (work.path() / "rapor.json").string();
    // Removing any report left by an earlier call lets AnalysisErrors check that a failed run
    // writes none.
    std::filesystem::remove(report);
    args.push_back("--output");
    args.push_back(report);
    std::ostringstream out, err;
    RunResult r;
    // The program runs in-process on string streams rather than through the shell.
    r.exit_code = kvclash::program_main(args, out, err);
    r.out = out.str();
    r.err = err.str();
    // The report stays an empty Json unless the run exited with 0.
    if (r.exit_code == 0) r.report = Json::parse(test::read_bytes(report));
    return r;
}

// Layers: 0 Tekne, 1 Boru, 2 Boru::Balast, 3 Donatım (hidden root)
shipgen::PackageInfo layered_info() {
    shipgen::PackageInfo info;
    info.model_id = id_of(200);
    info.source_file_name = "blok.3dm";
    // Parent 1 gives Balast the path Boru::Balast; Donatım is a hidden root.
    info.layers = {{"Tekne", std::nullopt, {1, 1, 1, 255}, true},
                   {"Boru", std::nullopt, {2, 2, 2, 255}, true},
                   {"Balast", 1, {3, 3, 3, 255}, true},
                   {"Donatım", std::nullopt, {4, 4, 4, 255}, false}};
    return info;
}

// Known answers. Coordinates are multiples of 2^-11 m so that they survive the f32 metres of the
// mesh file exactly.
//  1 Tekne  / 2 Boru::Balast  overlapping by half their size on every axis -> penetration
//  3 Tekne  / 4 Boru          15.625 mm apart along x                       -> clearance 15.625 when > 15.625
//  5 Tekne  / 6 Boru          0.48828125 mm apart along x                   -> contact, or clearance
//  7 Tekne  / 8 Boru          overlapping, same instance path               -> pair dropped
//  9 Tekne hidden, 10 Tekne brep without mesh, 11 Tekne curve without mesh, 12 Donatım inside 1
void write_layered(const std::filesystem::path& folder) {
    shipgen::PackageWriter w(folder, layered_info());
    w.add(box(1, "Sac", {0, 0, 0}, 125, 0));
    // Box 2 starts half an edge (62.5 of 125) into box 1 on every axis, so the two share a 62.5 mm
    // cube.
    w.add(box(2, "Balast borusu", {62.5, 62.5, 62.5}, 125, 2));
    w.add(box(3, "Posta", {500, 0, 0}, 125, 0));
    // Box 3 ends at 625, so box 4 at 640.625 is 15.625 mm away.
    w.add(box(4, "Yakıt borusu", {640.625, 0, 0}, 125, 1));
    w.add(box(5, "Braket", {1000, 0, 0}, 125, 0));
    // Box 5 ends at 1125, leaving a 0.48828125 mm gap, which is below the 1 mm contact tolerance
    // of the default rules.
    w.add(box(6, "Vana", {1125.48828125, 0, 0}, 125, 1));
    auto a = box(7, "Pompa gövdesi", {1500, 0, 0}, 125, 0);
    a.instance_path = "Pompalar/P-1";
    w.add(a);
    auto b = box(8, "Pompa borusu", {1562.5, 0, 0}, 125, 1);
    b.instance_path = "Pompalar/P-1";
    w.add(b);
    auto hidden = box(9, "Gizli sac", {0, 0, 0}, 100, 0);
    hidden.visible = false;
    w.add(hidden);
    auto brep = box(10, "Yüzey", {0, 0, 0}, 100, 0);
    brep.has_mesh = false;
    w.add(brep);
    auto curve = box(11, "Kaynak", {0, 0, 0}, 100, 0);
    curve.has_mesh = false;
    curve.geometry = "curve";
    w.add(curve);
    // Object 12 sits inside box 1 but on Donatım, which no default-rule side reaches.
    w.add(box(12, "Dolap", {15.625, 15.625, 15.625}, 62.5, 3));
    w.finish();
}

TEST(ClashRuns, DefaultRulesFindThePenetrationAndCountTheRest) {
    TempFolder work;
    write_layered(work.path() / "p");
    const RunResult r = run_kvclash({(work.path() / "p").string(), "--quiet"}, work);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Json& clashes = r.report["clashes"];
    ASSERT_EQ(clashes.size(), 1u);
    EXPECT_EQ(clashes[0]["kind"], "penetration");
    EXPECT_EQ(clashes[0]["first"], id_of(1).to_string());
    EXPECT_EQ(clashes[0]["second"], id_of(2).to_string());
    EXPECT_EQ(clashes[0]["distance_mm"], 0.0);
    const Json& s = r.report["summary"];
    // Rules: (Tekne, Boru); Donatım is a hidden root and reached by no side.
    EXPECT_EQ(r.report["rules"].size(), 1u);
    // Objects 1 to 8 are analysed. Object 9 is the one hidden object and 10 the one without mesh.
    // Curve 11 and object 12 on the unreached Donatım are not counted.
    EXPECT_EQ(s["analysed_objects"], 8);
    EXPECT_EQ(s["hidden_objects"], 1);
    EXPECT_EQ(s["objects_without_mesh"], 1);
    EXPECT_EQ(s["candidate_pairs"], 2);  // 1-2 and 5-6; 7-8 share an instance, 3-4 lie beyond 1 mm
    // The 5-6 pair lies within the contact tolerance, so it counts as a contact, and with zero
    // clearance it gives no record.
    EXPECT_EQ(s["contact_pairs"], 1);
    EXPECT_EQ(s["penetrations"], 1);
    EXPECT_EQ(s["clearance_violations"], 0);
    // The model line counts all 12 objects of the package, while the clash line counts the 8
    // analysed.
    EXPECT_NE(r.out.find("model      blok.3dm (12 nesne)\n"
                         "çakışma    1 delip geçme, 0 açıklık ihlali (1 kural, 8 nesne, 2 aday çift, 1 temas)\n"),
              std::string::npos)
        << r.out;
}

TEST(ClashRuns, ClearanceGivesSortedViolationsWithSideAFirst) {
    TempFolder work;
    write_layered(work.path() / "p");
    // Side a is Boru: the engine's lower ids are on Tekne, so every record is swapped.
    const RunResult r =
        run_kvclash({(work.path() / "p").string(), "--a", "Boru", "--b", "Tekne", "--clearance-mm", "20"}, work);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Json& c = r.report["clashes"];
    // With 20 mm clearance there are three records: penetration 1-2, then the violations 5-6 and
    // 3-4, with the smaller distance first.
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0]["kind"], "penetration");
    EXPECT_EQ(c[0]["first"], id_of(2).to_string());
    EXPECT_EQ(c[1]["kind"], "clearance");
    EXPECT_EQ(c[1]["first"], id_of(6).to_string());
    EXPECT_EQ(c[1]["distance_mm"], 0.48828125);
    EXPECT_EQ(c[2]["first"], id_of(4).to_string());
    EXPECT_EQ(c[2]["distance_mm"], 15.625);
    EXPECT_EQ(c[2]["point_first_mm"][0], 640.625);  // on the pipe (side a)
    EXPECT_EQ(c[2]["point_second_mm"][0], 625.0);   // on the frame
    EXPECT_FALSE(c[2].contains("shape"));
    // Each rule in the report carries the clearance set by --clearance-mm.
    EXPECT_EQ(r.report["rules"][0]["clearance_mm"], 20.0);
}

TEST(ClashRuns, LayerAgainstItsOwnSubLayer) {
    TempFolder work;
    shipgen::PackageWriter w(work.path() / "p", layered_info());
    w.add(box(1, "Ana boru", {0, 0, 0}, 125, 1));
    w.add(box(2, "Balast A", {62.5, 31.25, 15.625}, 125, 2));
    w.add(box(3, "Balast B", {93.75, 46.875, 31.25}, 125, 2));  // overlaps 2: both lie on both sides, not tested
    w.finish();
    const RunResult r = run_kvclash({(work.path() / "p").string(), "--a", "Boru", "--b", "Boru::Balast"}, work);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Json& c = r.report["clashes"];
    // Box 1 is in the group of side a only, while 2 and 3 are in the group of both sides. Testing
    // 2 against 3 would need that group against itself, which this rule does not produce, so there
    // are only two candidate pairs.
    ASSERT_EQ(c.size(), 2u);
    for (const Json& record : c) EXPECT_EQ(record["first"], id_of(1).to_string());
    EXPECT_EQ(c[0]["second"], id_of(2).to_string());
    EXPECT_EQ(c[1]["second"], id_of(3).to_string());
    EXPECT_EQ(r.report["summary"]["candidate_pairs"], 2);
}

TEST(ClashRuns, HiddenLayerChosenBySideIsCountedOnce) {
    TempFolder work;
    write_layered(work.path() / "p");
    const RunResult r = run_kvclash({(work.path() / "p").string(), "--a", "Donatım", "--b", "Tekne"}, work);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.report["summary"]["hidden_objects"], 2);  // 9 and 12
    // Side a, Donatım, holds only the hidden object 12, so nothing on it is tested and no clash
    // results.
    EXPECT_TRUE(r.report["clashes"].empty());
}

TEST(ClashRuns, InstancePathFilterKeepsPairsOfDifferentInstances) {
    TempFolder work;
    shipgen::PackageWriter w(work.path() / "p", layered_info());
    const struct {
        int id;
        std::optional<std::string> path;
        std::uint64_t layer;
        double x;
    } objects[] = {{1, "I/1", 0, 0},     {2, "I/1", 1, 62.5},          // same instance: dropped
                   {3, "I/1", 0, 500},   {4, "I/2", 1, 562.5},         // different instances: kept
                   {5, "I/3", 0, 1000},  {6, std::nullopt, 1, 1062.5}, // one without: kept
                   {7, "", 0, 1500},     {8, "", 1, 1562.5}};          // two empty paths are equal: dropped
    for (const auto& o : objects) {
        // Partners are offset on every axis so that they cross rather than share face planes.
        const double shift = o.id % 2 == 0 ? 31.25 : 0.0;
        auto spec = box(o.id, "Parça", {o.x, shift, shift}, 125, o.layer);
        spec.instance_path = o.path;
        w.add(spec);
    }
    w.finish();
    // Default rules pair Tekne, with the odd ids, against Boru, with the even ids, so each pair of
    // rows overlaps across the two sides.
    const RunResult r = run_kvclash({(work.path() / "p").string()}, work);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.report["summary"]["candidate_pairs"], 2);
    ASSERT_EQ(r.report["clashes"].size(), 2u);
    EXPECT_EQ(r.report["clashes"][0]["first"], id_of(3).to_string());
    // The two kept pairs come out in order of first id, 3 before 5.
    EXPECT_EQ(r.report["clashes"][1]["first"], id_of(5).to_string());
}

TEST(ClashRuns, ModelAgainstModel) {
    TempFolder work;
    shipgen::PackageInfo first = layered_info();
    shipgen::PackageInfo second = layered_info();
    second.model_id = id_of(201);
    second.source_file_name = "donatim.3dm";
    {
        shipgen::PackageWriter w(work.path() / "a", first);
        w.add(box(20, "Sac", {0, 0, 0}, 125, 0));
        w.add(box(21, "Posta", {500, 0, 0}, 125, 0));
        w.finish();
    }
    {
        shipgen::PackageWriter w(work.path() / "b", second);
        auto pipe = box(2, "Boru", {62.5, 62.5, 62.5}, 125, 1);  // lower id than its partner: swapped back
        pipe.instance_name = "B-7";
        w.add(pipe);
        w.add(box(3, "", {640.625, 0, 0}, 125, 2));  // 15.625 mm from 21
        auto hidden = box(4, "Gizli", {0, 0, 0}, 10, 1);
        hidden.visible = false;
        w.add(hidden);
        w.finish();
    }
    // Side b is given twice with the same name, and there is no --a, so the whole first model is
    // side a.
    const RunResult r = run_kvclash({(work.path() / "a").string(), (work.path() / "b").string(), "--clearance-mm",
                                     "25", "--b", "Boru", "--b", "Boru"},
                                    work);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Json& c = r.report["clashes"];
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0]["rule"], 0);
    EXPECT_EQ(c[0]["first"], id_of(20).to_string());
    EXPECT_EQ(c[0]["second"], id_of(2).to_string());
    EXPECT_EQ(c[1]["first"], id_of(21).to_string());
    EXPECT_EQ(c[1]["distance_mm"], 15.625);
    // Without --a the report has no first_layers, while second_layers lists the repeated name as
    // given.
    EXPECT_FALSE(r.report.contains("first_layers"));
    EXPECT_EQ(r.report["second_layers"], Json::array({"Boru", "Boru"}));
    // The hidden object 4 is counted once. Box 3 on Balast takes part because selecting Boru also
    // selects its sub-layer.
    EXPECT_EQ(r.report["summary"]["hidden_objects"], 1);
    EXPECT_EQ(r.report["summary"]["exact_checks"], 0);
    const std::string expected_lines =
        "birinci    blok.3dm (2 nesne)\n"
        "ikinci     donatim.3dm (3 nesne)\n"
        "çakışma    1 delip geçme, 1 açıklık ihlali (4 nesne, 2 aday çift, 0 temas)\n"
        "  Sac [Tekne] ↔ B-7 / Boru [Boru]: delip geçiyor\n"
        "  Posta [Tekne] ↔ (adsız) [Balast]: 15.6 mm (istenen 25 mm)\n"
        "UYARI      1 gizli nesne sınanmadı\n"
        "süre       paketleri okuma ";
    // Only the beginning of the output is compared; the comparison stops inside the timing line.
    EXPECT_EQ(r.out.substr(0, expected_lines.size()), expected_lines) << r.out;
}

TEST(ClashRuns, SameModelTwiceIsRefusedAfterReading) {
    TempFolder work;
    write_layered(work.path() / "p");
    const RunResult r = run_kvclash({(work.path() / "p").string(), (work.path() / "p").string()}, work);
    EXPECT_EQ(r.exit_code, 1);
    // Both packages are read first, then the settings check refuses the same model on both sides,
    // with exit code 1.
    EXPECT_EQ(r.err, "çakışma analizi yapılamadı: invalid clash settings: the two models must be different\n");
}

TEST(ClashRuns, AnalysisErrors) {
    TempFolder work;
    // Object 1 (position 1) points at render id 17, which meshes.bin lacks.
    {
        shipgen::PackageWriter w(work.path() / "missing", layered_info());
        w.add(box(1, "Sac", {0, 0, 0}, 125, 0));
        w.add(box(2, "Boru", {62.5, 0, 0}, 125, 1));
        w.finish();
        const auto lines = work.path() / "missing" / "objects.jsonl";
        std::string text = test::read_bytes(lines);
        // The replacement covers exactly the 13 characters of "render_id":2. The line grows by one
        // byte, which moves every later offset, so the index is rebuilt.
        text.replace(text.find("\"render_id\":2"), 13, "\"render_id\":17");
        test::write_bytes(lines, text);
        test::rebuild_index(work.path() / "missing");
    }
    {
        shipgen::PackageInfo info = layered_info();
        info.model_id = id_of(201);
        shipgen::PackageWriter w(work.path() / "nobox", info);
        w.add(box(1, "Sac", {0, 0, 0}, 125, 0));
        auto b = box(2, "Boru", {62.5, 0, 0}, 125, 1);
        // Without bounds, the mesh object at position 1 stops the run with an invalid-mesh error.
        b.write_bounds = false;
        w.add(b);
        w.finish();
    }
    // The last two rows show the order of the checks. The bounds check on the first package comes
    // before the unknown layer of the second package, and an unknown layer is reported before any
    // mesh of the first package is read.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } rows[] = {
        {"missing mesh record", {(work.path() / "missing").string()},
         "çakışma analizi yapılamadı: mesh of object #1 could not be read: meshes.bin'de 17 numaralı nesne yok\n"},
        {"mesh without box", {(work.path() / "nobox").string()},
         "çakışma analizi yapılamadı: object #1 has an invalid mesh\n"},
        {"unknown layer", {(work.path() / "nobox").string(), "--a", "Balast"},
         "çakışma analizi yapılamadı: clash rule #0 refers to a layer that does not exist: Balast\n"},
        {"first package's error first", {(work.path() / "nobox").string(), (work.path() / "missing").string(), "--b", "X"},
         "çakışma analizi yapılamadı: object #1 has an invalid mesh\n"},
        {"unknown second layer", {(work.path() / "missing").string(), (work.path() / "nobox").string(), "--b", "X"},
         "çakışma analizi yapılamadı: clash rule #1 refers to a layer that does not exist: X\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const RunResult r = run_kvclash(row.args, work);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, row.err);
        // No failed run leaves a report file behind.
        EXPECT_FALSE(std::filesystem::exists(work.path() / "rapor.json"));
    }
}

TEST(ClashRuns, SortAndDedupOrder) {
    using clash::ClashRecord;
    const auto rec = [](std::uint64_t rule, clash::RecordKind kind, double d, int a, int b) {
        ClashRecord r;
        r.rule = rule;
        r.kind = kind;
        r.distance_mm = d;
        r.first = to_object_id(id_of(a));
        r.second = to_object_id(id_of(b));
        return r;
    };
    using K = clash::RecordKind;
    std::vector<ClashRecord> records = {rec(1, K::Penetration, 0.0, 1, 2), rec(0, K::Clearance, 3.0, 1, 2),
                                        rec(0, K::Clearance, 2.0, 5, 6),   rec(0, K::Penetration, 0.0, 3, 4),
                                        rec(0, K::Clearance, 2.0, 4, 6),   rec(0, K::Penetration, -0.0, 3, 5),
                                        rec(0, K::Clearance, 3.0, 1, 2)};
    sort_layer_clashes(records);
    const auto key = [](const ClashRecord& r) {
        // Each key uses the last two hex digits of each id, which are the n given to id_of.
        return std::to_string(r.rule) + ":" + to_uuid(r.first).to_string().substr(34) + "-" +
               to_uuid(r.second).to_string().substr(34);
    };
    std::vector<std::string> order;
    for (const auto& r : records) order.push_back(key(r));
    // The expected order is by rule, then by distance with -0.0 before 0.0 (3-05 ahead of 3-04
    // despite the larger second id), then by first id (04-06 ahead of 05-06).
    EXPECT_EQ(order, (std::vector<std::string>{"0:03-05", "0:03-04", "0:04-06", "0:05-06", "0:01-02", "0:01-02",
                                               "1:01-02"}));
    // The two identical 0:01-02 clearance records merge, leaving six of the seven.
    EXPECT_EQ(dedup_clashes(records).size(), 6u);
}

TEST(ClashRuns, ProgressLinesAreRateLimited) {
    std::ostringstream err;
    ProgressReporter quick{std::chrono::steady_clock::now(), false, &err};
    // A reporter started just now prints nothing, not even for the final count.
    quick(0, 10);
    quick(10, 10);
    EXPECT_EQ(err.str(), "");
    ProgressReporter late{std::chrono::steady_clock::now() - std::chrono::seconds(3), false, &err};
    // Started three seconds ago, the reporter prints its first call.
    late(3, 10);
    late(10, 10);  // within 2 s of the previous line
    EXPECT_EQ(err.str(), "çakışma analizi 3/10 aday çift\n");
    ProgressReporter quiet{std::chrono::steady_clock::now() - std::chrono::seconds(3), true, &err};
    // A quiet reporter prints nothing, however much time has passed.
    quiet(1, 1);
    EXPECT_EQ(err.str(), "çakışma analizi 3/10 aday çift\n");
}

// One layer-rule analysis of a package, as kvclash runs it, with the given loader threads and mesh
// cache budget. Gives the outcome, or the text of what the run threw.
struct LayerRun {
    std::optional<clash::ClashOutcome> outcome;
    std::string error;
};

LayerRun run_layers(Package& package, const std::vector<std::string>& a, const std::vector<std::string>& b,
                    double clearance_mm, unsigned loader_threads, std::uint64_t cache_triangles) {
    // With no side names the default rules are used. Otherwise the user rules are used with a 1.0
    // mm contact tolerance, the same value the default rules give.
    ClashPlan plan = a.empty() && b.empty() ? default_rules(package.header)
                                            : ClashPlan{user_rules(a, b, package.header.layers), 1.0};
    // Every rule gets the single clearance under test, replacing whatever the plan set.
    for (auto& rule : plan.rules) rule.clearance_mm = clearance_mm;
    const LayerRunPlan run = plan_layer_run(package, plan.rules);
    clash::ClashSettings settings = program_clash_settings(plan.contact_tolerance_mm);
    settings.loader_threads = loader_threads;
    settings.mesh_cache_triangles = cache_triangles;
    // The reporter is quiet and has no stream, so the runs print nothing.
    ProgressReporter progress{std::chrono::steady_clock::now(), true, nullptr};
    LayerRun result;
    try {
        result.outcome = run_layer_rules(LayerRunInput{package, run.filtered.objects, run.group_rules.rules,
                                                       run.group_rules.rule_table, run.sides.rules, run.side_lists,
                                                       run.positions, settings, progress});
    } catch (const clash::EngineError& e) {
        result.error = e.what();
    }
    return result;
}

struct ThreadRow {
    const char* name;
    unsigned threads;
    std::uint64_t cache_triangles;
};
// 3,000 triangles hold a few of the ship's meshes: most are loaded again after eviction.
const ThreadRow kThreadRows[] = {{"four loader threads", 4, 4'000'000},
                                 {"two loader threads, meshes evicted", 2, 3'000},
                                 {"four loader threads, meshes evicted", 4, 3'000},
                                 {"one thread, meshes evicted", 1, 3'000}};

TEST(ClashRuns, LoaderThreadsGiveTheSameRecordsOnAGeneratedShip) {
    TempFolder work;
    shipgen::ShipOptions options;
    options.target_objects = 2500;
    shipgen::writeShipPackage(work.path() / "ship", options);
    // The package is opened once and shared by every run, so all runs see the same objects.
    Package package = open_package((work.path() / "ship").string());

    const struct {
        const char* name;
        std::vector<std::string> a, b;
        double clearance_mm;
    } analyses[] = {{"default rules, 10 mm", {}, {}, 10.0},
                    {"default rules", {}, {}, 0.0},
                    {"hull against hull", {"Tekne"}, {"Tekne"}, 0.0}};
    for (const auto& analysis : analyses) {
        SCOPED_TRACE(analysis.name);
        // The single-thread run with the larger cache budget is the reference for every row below.
        const LayerRun alone = run_layers(package, analysis.a, analysis.b, analysis.clearance_mm, 1, 4'000'000);
        ASSERT_TRUE(alone.outcome) << alone.error;
        // More than 50 candidate pairs ensures that the comparison covers a real amount of work.
        ASSERT_GT(alone.outcome->candidate_pairs, 50u);
        for (const ThreadRow& row : kThreadRows) {
            SCOPED_TRACE(row.name);
            const LayerRun threaded =
                run_layers(package, analysis.a, analysis.b, analysis.clearance_mm, row.threads, row.cache_triangles);
            ASSERT_TRUE(threaded.outcome) << threaded.error;
            // The records must match exactly, order included, whatever the thread count and
            // eviction.
            EXPECT_EQ(threaded.outcome->records, alone.outcome->records);
            EXPECT_EQ(threaded.outcome->candidate_pairs, alone.outcome->candidate_pairs);
            EXPECT_EQ(threaded.outcome->contact_pairs, alone.outcome->contact_pairs);
        }
    }
    // The generated ship has clashes with and without clearance: the comparison covers records.
    EXPECT_FALSE(run_layers(package, {}, {}, 10.0, 1, 4'000'000).outcome->records.empty());
}

TEST(ClashRuns, LoaderThreadsMeetAnUnreadableMeshWhereOneThreadDoes) {
    TempFolder work;
    shipgen::ShipOptions options;
    options.target_objects = 1000;
    const auto folder = work.path() / "ship";
    shipgen::writeShipPackage(folder, options);
    std::string first_loaded;  // an object of a candidate pair in the middle of the run
    {
        Package package = open_package(folder.string());
        const LayerRun alone = run_layers(package, {}, {}, 10.0, 1, 4'000'000);
        ASSERT_TRUE(alone.outcome && !alone.outcome->records.empty());
        // The second object of the last record is the one made unreadable below.
        first_loaded = to_uuid(alone.outcome->records.back().second).to_string();
    }
    // Point that object at a render id meshes.bin lacks.
    const auto lines = folder / "objects.jsonl";
    std::string text = test::read_bytes(lines);
    const std::size_t object = text.find("\"object_id\":\"" + first_loaded);
    ASSERT_NE(object, std::string::npos);
    const std::size_t line = text.rfind('\n', object) + 1;  // npos + 1 == 0 on the first line
    const std::size_t number = line + std::string("{\"render_id\":").size();
    // The line must start with the render id field, because the next step rewrites the digits
    // between that field and the next comma.
    ASSERT_EQ(text.compare(line, number - line, "{\"render_id\":"), 0);
    // 4000000000 still fits in 32 bits, and the error below confirms that meshes.bin has no such
    // record.
    text.replace(number, text.find(',', number) - number, "4000000000");
    test::write_bytes(lines, text);
    // The line length changed, which moves the offsets of all later lines, so the index must be
    // rebuilt.
    test::rebuild_index(folder);

    Package package = open_package(folder.string());
    const LayerRun alone = run_layers(package, {}, {}, 10.0, 1, 4'000'000);
    ASSERT_FALSE(alone.outcome);
    EXPECT_NE(alone.error.find("meshes.bin'de 4000000000 numaralı nesne yok"), std::string::npos) << alone.error;
    for (const ThreadRow& row : kThreadRows) {
        SCOPED_TRACE(row.name);
        const LayerRun threaded = run_layers(package, {}, {}, 10.0, row.threads, row.cache_triangles);
        EXPECT_FALSE(threaded.outcome);
        // Each threaded run must fail with the very same message as the single-thread run, rather
        // than with another error met first by a different loader.
        EXPECT_EQ(threaded.error, alone.error);
    }
}

TEST(ClashRuns, ProgramLoaderThreadsFollowTheMachine) {
    const unsigned machine = std::thread::hardware_concurrency();
    const unsigned threads = program_clash_settings(1.0).loader_threads;
    // A machine reporting 0 or 1 cores gets one thread; otherwise the core count is capped at 4.
    EXPECT_EQ(threads, machine <= 1 ? 1u : std::min(machine, 4u));
}

}  // namespace
}  // namespace kv::model
