// The clash list with a report of 100,000 clashes on a generated ship of about 100,000 parts:
// grouping on the UI thread when the list gets the report and when the filter is changed, opening
// every group, and scrolling the list a step at a time with each step painted. Prints the figures;
// goals: grouping under 500 ms, a scroll step under 16 ms.
#include <clash_report/clash_report.h>
#include <model_package/model_package.h>
#include <shipgen/ship_model.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>

#include "main/clash_list.h"

using namespace qv;

namespace {

// A report of `count` clashes between random parts: a quarter of each shape, every tenth a clearance
// clash, points spread over the ship.
QByteArray reportText(const ModelPackage& package, int count) {
    using Json = nlohmann::json;
    // The fixed seed makes every run build the same report, so figures from different runs
    // compare.
    std::mt19937_64 random(42);
    // Indices span every part of the package, so the package must hold at least one object; a
    // clash's first and second part may be the same part.
    std::uniform_int_distribution<int> pick(0, package.objectCount() - 1);
    // Indexed by i % 4 below, so each shape gets a quarter of the clashes.
    static const char* const shapes[] = {"other", "end", "crossing", "small"};
    Json clashes = Json::array();
    for (int i = 0; i < count; ++i) {
        // Every tenth clash is a clearance clash at 3.5 mm; the rest are penetrations at zero
        // distance.
        const bool clearance = i % 10 == 0;
        // x repeats every 1000 clashes from 0 to 99,900 mm; for example, i = 1234 gives 234 × 100
        // = 23,400 mm, used for both points.
        const double x = double(i % 1000) * 100.0;
        clashes.push_back(Json{{"rule", 0},
                               {"kind", clearance ? "clearance" : "penetration"},
                               {"first", package.objectAt(pick(random))->objectId.toStdString()},
                               {"second", package.objectAt(pick(random))->objectId.toStdString()},
                               {"distance_mm", clearance ? 3.5 : 0.0},
                               {"exact", false},
                               {"shape", shapes[i % 4]},
                               {"point_first_mm", {x, 0.0, 0.0}},
                               {"point_second_mm", {x, 0.0, 0.0}}});
    }
    // The summary holds only its keys, each counter set to zero.
    Json summary;
    for (const char* key :
         {"analysed_objects", "hidden_objects", "objects_without_mesh", "approximate_objects",
          "incomplete_objects", "candidate_pairs", "contact_pairs", "exact_checks",
          "mesh_penetrations_rejected", "penetrations", "clearance_violations"})
        summary[key] = 0;
    // One rule between "A" and "B" with a 10 mm clearance, matching the required clearance the
    // list is given below.
    return QByteArray::fromStdString(Json{
        {"format", 1},
        {"model_id", package.modelId().toStdString()},
        {"contact_tolerance_mm", 1.0},
        {"mesh_deviation_mm", 0.0},
        {"rules", {{{"a", "A"}, {"b", "B"}, {"clearance_mm", 10.0}}}},
        {"clashes", clashes},
        {"summary", summary}}.dump());
}

// nsecsElapsed keeps fractions of a millisecond, which the whole-millisecond elapsed() would drop
// for short scroll steps.
double ms(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Optional arguments: the target part count, then the clash count.
    const std::uint64_t target = argc > 1 ? std::stoull(argv[1]) : 100000;
    const int clashCount = argc > 2 ? std::stoi(argv[2]) : 100000;
    QTemporaryDir temp;
    kv::shipgen::ShipOptions options;
    options.target_objects = target;
    options.detail = 1;
    const QString folder = temp.filePath(QStringLiteral("ship"));
    QElapsedTimer clock;
    clock.start();
    // The printed time covers both generating the ship and loading it.
    kv::shipgen::writeShipPackage(folder.toStdString(), options);
    std::shared_ptr<ModelPackage> package = ModelPackage::load(folder);
    std::printf("generated and opened a ship of %d objects, %zu layers, in %.1f s\n", package->objectCount(),
                package->layers().size(), clock.elapsed() / 1000.0);

    const ClashReport report = ClashReport::parse(reportText(*package, clashCount).toStdString());
    // The shared owner keeps the report alive for the aliasing pointer handed to the list.
    auto owner = std::make_shared<const ClashReport>(report);

    ClashList list;
    list.resize(300, 800);
    list.show();
    // Events are run once so the shown widget is set up before anything is timed.
    QApplication::processEvents();

    ClashListInputs inputs;
    // Aliasing constructor: the pointer targets the report's clash vector but shares ownership of
    // the whole report.
    inputs.clashes = std::shared_ptr<const std::vector<Clash>>(owner, &owner->clashes());
    inputs.firstPackage = package;
    inputs.secondPackage = package;
    inputs.requiredClearance = [](const Clash&) { return 10.0; };
    clock.restart();
    // The first inputs are timed, grouping included; the print shows which filter the list starts
    // with.
    list.setInputs(inputs);
    const double grouping = ms(clock);
    std::printf("grouped %zu clashes into %zu groups (filter %s) in %.1f ms (goal: under 500 ms)\n",
                report.clashes().size(), list.groups().size(), list.filter() ? "Adaylar" : "none", grouping);

    clock.restart();
    // A null filter groups every clash, the "Tümü" case in the message.
    list.setFilter(std::nullopt);
    const double allGrouping = ms(clock);
    std::printf(
        "regrouped all %zu clashes into %zu groups for the filter \"Tümü\" in %.1f ms (goal: under 500 ms)\n",
        report.clashes().size(), list.groups().size(), allGrouping);

    clock.restart();
    // Only the selection changes; the grouping-run count shows whether the list regrouped for it.
    inputs.selected = std::size_t{5};
    list.setInputs(inputs);
    std::printf("a selection change (redraw only, %d grouping runs so far) in %.1f ms\n", list.groupingRuns(),
                ms(clock));

    // Every group opened: the longest list the user can have.
    clock.restart();
    // Each group is opened through its row id "clash-group-N".
    for (int g = 0; g < int(list.groups().size()); ++g)
        list.activateRow(QStringLiteral("clash-group-") + QString::number(g));
    std::printf("opened %zu groups (%d rows) in %.1f ms\n", list.groups().size(), list.rowModel()->rowCount(),
                ms(clock));

    // Scrolling: each step moves the view by a page fraction and paints it at once.
    QListView* view = list.view();
    // Events are run so the newly opened rows are laid out and the scroll bar's range is current
    // before the stride is taken.
    QApplication::processEvents();
    QScrollBar* bar = view->verticalScrollBar();
    const int steps = 400;
    // For example, a 40,000 px range gives 100 px per step; the floor of 1 keeps a short list
    // moving.
    const int stride = std::max(1, (bar->maximum() - bar->minimum()) / steps);
    std::vector<double> times;
    for (int i = 1; i <= steps; ++i) {
        clock.restart();
        bar->setValue(bar->minimum() + i * stride);
        // repaint paints at once, so each timed step includes the painting.
        view->viewport()->repaint();
        times.push_back(ms(clock));
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    // With 400 steps this is the sorted time at index 380.
    const double p95 = times[times.size() * 95 / 100];
    const double worst = times.back();
    std::printf(
        "scrolled %d steps of %d px over %d rows: median %.2f ms, 95th percentile %.2f ms, worst %.2f ms per "
        "step (goal: under 16 ms)\n",
        steps, stride, list.rowModel()->rowCount(), median, p95, worst);
    // Success needs both groupings under 500 ms and the 95th percentile under 16 ms; the median
    // and worst step are only printed.
    return grouping < 500 && allGrouping < 500 && p95 < 16 ? 0 : 1;
}
