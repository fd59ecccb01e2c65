/*
 * Runs the clash program end to end. run parses the command line and opens one or two packages. It
 * then hands them to run_one (layer rules inside one model) or run_two (one clearance between two
 * models). Each of these plans and filters the objects, runs the clash engine, prints a short
 * summary to `out` and builds the JSON report into `document`; run writes that report only after
 * everything before it has succeeded. Failures travel as one text: parse, model and engine errors
 * are caught at different levels and turned into strings, which program_main prints on `err`
 * before returning 1.
 */
#include "program.h"

#include <chrono>
#include <variant>

#include "clash_report.h"
#include "command_line.h"
#include "json_layout.h"
#include "mesh_file.h"
#include "model_manager/clash_plan.h"
#include "model_manager/clash_runs.h"
#include "number_format.h"

namespace kv::kvclash {

namespace {

using Clock = std::chrono::steady_clock;
using model::Package;

// A steady clock, so wall-clock changes do not alter the reported durations.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}


void run_one(const Options& o, std::ostream& out, std::ostream& err, Package& package, Clock::time_point start,
             std::string& document) {
    // With no layers given on either side, the manifest's default rules apply. Otherwise the
    // user's layer lists become rules, and the 1.0 contact tolerance set here is replaced two
    // lines below.
    model::ClashPlan plan = o.a_layers.empty() && o.b_layers.empty()
                                ? model::default_rules(package.header)
                                : model::ClashPlan{model::user_rules(o.a_layers, o.b_layers, package.header.layers), 1.0};
    // The command line's single clearance overrides whatever each planned rule carried, so every
    // rule in the report shows the same clearance_mm.
    for (auto& rule : plan.rules) rule.clearance_mm = o.clearance_mm;
    plan.contact_tolerance_mm = o.contact_mm;

    model::ProgressReporter progress{Clock::now(), o.quiet, &err};
    std::vector<double> clearances;
    for (const auto& rule : plan.rules) clearances.push_back(rule.clearance_mm);
    // Settings are checked before any planning or mesh reading, so a bad tolerance or clearance
    // fails early with an engine error, which run turns into its analysis-failed text.
    clash::validate_settings(plan.contact_tolerance_mm, clearances);

    const model::LayerRunPlan run = model::plan_layer_run(package, plan.rules);

    const clash::ClashOutcome outcome = model::run_layer_rules(model::LayerRunInput{
        package, run.filtered.objects, run.group_rules.rules, run.group_rules.rule_table, run.sides.rules,
        run.side_lists, run.positions,
        model::program_clash_settings(plan.contact_tolerance_mm), progress});

    const ReportSummary summary = summarise(run.filtered.counters, outcome, true);
    out << "model      " << package.header.source.file_name << " (" << package.objects.size() << " nesne)\n";
    out << "çakışma    " << summary.penetrations << " delip geçme, " << summary.clearance_violations
        << " açıklık ihlali (" << plan.rules.size() << " kural, " << summary.objects.analysed_objects << " nesne, "
        << summary.candidate_pairs << " aday çift, " << summary.contact_pairs << " temas)\n";
    // The time also covers opening the package, because `start` is taken in run before
    // open_package.
    out << "süre       " << one_decimal(seconds_since(start)) << " s\n";
    // Flushed before the JSON is built, so the summary is already out even if building or writing
    // the report fails.
    out.flush();

    JsonLayout json;
    json.begin_object();
    json.key("format");
    json.integer(1);
    json.key("model_id");
    json.uuid(package.header.model_id);
    json.key("contact_tolerance_mm");
    json.number(plan.contact_tolerance_mm);
    json.key("mesh_deviation_mm");
    // Meshes are taken as stored: program_clash_settings sets a zero mesh deviation, and the
    // report states the same.
    json.number(0.0);
    json.key("rules");
    json.begin_array();
    for (const auto& rule : plan.rules) {
        json.begin_object();
        json.key("a");
        json.string(rule.a);
        json.key("b");
        json.string(rule.b);
        json.key("clearance_mm");
        json.number(rule.clearance_mm);
        json.end_object();
    }
    json.end_array();
    write_clashes(json, outcome.records);
    write_summary(json, summary);
    json.end_object();
    // The text goes back through `document`; run writes it out only after the package and the
    // analysis have succeeded.
    document = json.text();
}

void run_two(const Options& o, std::ostream& out, std::ostream& err, Package& first, Package& second,
             Clock::time_point start, std::string& document) {
    // The reading time runs from the start taken in run, so it includes opening both packages; the
    // analysis time restarts here.
    const double reading = seconds_since(start);
    const Clock::time_point analysis_start = Clock::now();
    model::ProgressReporter progress{analysis_start, o.quiet, &err};
    const double clearance = o.clearance_mm;
    clash::validate_settings(o.contact_mm, std::span(&clearance, 1));
    // A model is not compared with itself. This is raised as an engine settings error, so run
    // reports it with the analysis-failed prefix.
    if (first.header.model_id == second.header.model_id) {
        throw clash::EngineError::invalid_settings("the two models must be different");
    }

    std::vector<clash::BroadObject> objects;
    model::OriginMap origins;
    model::ObjectCounters counters;
    Package* packages[2] = {&first, &second};
    const std::vector<std::string>* values[2] = {&o.a_layers, &o.b_layers};
    // Each model is selected and filtered with its own layer list and its model index m, and the
    // objects are joined into one list. `origins` maps each object id to its model and its
    // position in that model's objects, which is how the mesh loader picks the package.
    for (std::uint32_t m = 0; m < 2; ++m) {
        const auto& layers = packages[m]->header.layers;
        const auto visibility = model::effective_layer_visibility(layers);
        auto selection = model::select_layers(*values[m], layers, model::layer_path(layers), m);
        const auto filtered =
            model::filter_objects(*packages[m], model::selection_group_finder(std::move(selection), m), visibility);
        for (std::size_t k = 0; k < filtered.objects.size(); ++k) {
            objects.push_back(filtered.objects[k]);
            origins[model::to_uuid(filtered.objects[k].id)] = model::ObjectOrigin{m, filtered.positions[k]};
        }
        // Counters are summed over both models, so each warning below counts objects of either
        // model.
        counters += filtered.counters;
    }

    const clash::ClashOutcome outcome = model::run_two_models(model::TwoModelRunInput{
        first, second, objects, clearance, origins, model::program_clash_settings(o.contact_mm), progress});
    const ReportSummary summary = summarise(counters, outcome, false);

    out << "birinci    " << first.header.source.file_name << " (" << first.objects.size() << " nesne)\n";
    out << "ikinci     " << second.header.source.file_name << " (" << second.objects.size() << " nesne)\n";
    out << "çakışma    " << summary.penetrations << " delip geçme, " << summary.clearance_violations
        << " açıklık ihlali (" << summary.objects.analysed_objects << " nesne, " << summary.candidate_pairs
        << " aday çift, " << summary.contact_pairs << " temas)\n";
    const auto first_map = model::object_index_map(first.objects);
    const auto second_map = model::object_index_map(second.objects);
    // Only the first 20 records are listed by name; the rest are counted in the line after the
    // loop.
    constexpr std::size_t kListed = 20;
    for (std::size_t k = 0; k < outcome.records.size() && k < kListed; ++k) {
        const clash::ClashRecord& r = outcome.records[k];
        // run_two_models orients the records so that `first` belongs to the first model, so each
        // id is looked up in its own model's map.
        const auto& a = first.objects[first_map.at(model::to_uuid(r.first))];
        const auto& b = second.objects[second_map.at(model::to_uuid(r.second))];
        out << "  " << object_label(first.header.layers, a) << " ↔ " << object_label(second.header.layers, b) << ": ";
        if (r.kind == clash::RecordKind::Penetration) {
            out << "delip geçiyor\n";
        } else {
            // Example line: "9.8 mm (istenen 10 mm)". The measured distance is rounded to one
            // decimal, and the wanted clearance is written in its shortest form.
            out << one_decimal(r.distance_mm) << " mm (istenen " << plain_number(clearance) << " mm)\n";
        }
    }
    if (outcome.records.size() > kListed) out << "  … ve " << outcome.records.size() - kListed << " çakışma daha\n";
    const std::pair<std::uint32_t, const char*> warnings[] = {
        {counters.objects_without_mesh, "nesne meshi olmadığı için SINANMADI"},
        {counters.approximate_objects, "SubD nesnesi yalnızca kaba ağı olduğu için SINANMADI"},
        {counters.incomplete_objects, "nesnenin meshi eksik; eksik yüzlerdeki çakışmalar görülmez"},
        {counters.hidden_objects, "gizli nesne sınanmadı"},
    };
    // A warning line is printed only for a count that is not zero.
    for (const auto& [count, text] : warnings) {
        if (count != 0) out << "UYARI      " << count << " " << text << "\n";
    }
    out << "süre       paketleri okuma " << one_decimal(reading) << " s, çakışma analizi "
        << one_decimal(seconds_since(analysis_start)) << " s\n";
    out.flush();

    JsonLayout json;
    json.begin_object();
    json.key("format");
    json.integer(1);
    json.key("first_model");
    json.uuid(first.header.model_id);
    json.key("second_model");
    json.uuid(second.header.model_id);
    json.key("contact_tolerance_mm");
    json.number(o.contact_mm);
    json.key("clearance_mm");
    json.number(clearance);
    // Layer lists appear in the report only when given; an empty list leaves its key out.
    for (const auto& [key, list] : {std::pair{"first_layers", &o.a_layers}, std::pair{"second_layers", &o.b_layers}}) {
        if (list->empty()) continue;
        json.key(key);
        json.begin_array();
        for (const auto& v : *list) json.string(v);
        json.end_array();
    }
    write_clashes(json, outcome.records);
    write_summary(json, summary);
    json.end_object();
    document = json.text();
}

}  // namespace

std::string object_label(const std::vector<model::ManifestLayer>& layers, const model::ManifestObject& object) {
    std::string base;
    if (object.instance_name) {
        // With both names the label is "{instance} / {name}"; an empty object name leaves the
        // instance name alone.
        base = object.name.empty() ? *object.instance_name : *object.instance_name + " / " + object.name;
    } else {
        base = object.name.empty() ? "(adsız)" : object.name;
    }
    // A layer index outside the manifest's table adds no suffix.
    if (object.layer && *object.layer < layers.size()) base += " [" + layers[*object.layer].name + "]";
    return base;
}

std::optional<std::string> run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto parsed = parse_command_line(args);
    // A parse failure is returned as it is, before the clock starts or any package is opened.
    if (auto* failure = std::get_if<std::string>(&parsed)) return *failure;
    const Options& o = std::get<Options>(parsed);

    const Clock::time_point start = Clock::now();
    std::string document;
    try {
        // The report never shows user strings, so they are checked and not kept.
        Package first = model::open_package(o.packages[0], model::UserStrings::CheckOnly);
        if (o.packages.size() == 1) {
            try {
                // Engine errors are caught around each run so they get the analysis prefix, while
                // errors from opening a package reach the outer handler with their own text.
                run_one(o, out, err, first, start, document);
            } catch (const clash::EngineError& e) {
                return std::string("çakışma analizi yapılamadı: ") + e.what();
            }
        } else {
            // The second package opens only after the first succeeded, so a bad first package is
            // reported without touching the second.
            Package second = model::open_package(o.packages[1], model::UserStrings::CheckOnly);
            try {
                run_two(o, out, err, first, second, start, document);
            } catch (const clash::EngineError& e) {
                return std::string("çakışma analizi yapılamadı: ") + e.what();
            }
        }
    } catch (const model::ModelError& e) {
        return std::string(e.what());
    }
    // write_report's result becomes run's result: an empty optional on success, or its failure
    // text.
    return write_report(o.output, document, out);
}

int program_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<std::string> failure;
    try {
        failure = run(args, out, err);
    } catch (const std::exception& e) {
        // Not expected: the readers turn bad input into their own errors. Still one line and exit 1.
        failure = e.what();
    }
    if (!failure) return 0;
    // `out` is flushed before the error line so that, when both streams reach one terminal, the
    // summary lines come before the failure text.
    out.flush();
    err << *failure << "\n";
    err.flush();
    return 1;
}

}  // namespace kv::kvclash
