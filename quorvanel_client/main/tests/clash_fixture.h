/*
 * Supplies the clash tests with hand-built report JSON, a scripted clash runner and dialog, and a
 * viewer fixture that writes generated ship packages and starts a viewer state using those two.
 * Each test fills the runner's texts and the dialog's answer, then calls `startWithClashes`, which
 * replaces the state made by the base fixture with one that uses the scripted services. The runner
 * and the dialog record every call, so tests can check what was asked, and the runner can hold a
 * run until the test clears `hold` or cancels it.
 */
#pragma once

// What the clash tests share: hand-made clash reports, a scripted clash program and test dialog, and
// a viewer state over generated packages that uses them.
#include <clash_review/clash_review.h>
#include <gtest/gtest.h>
#include <model_package/model_package.h>
#include <qcoro/qcorosignal.h>
#include <shipgen/package_writer.h>
#include <shipgen/ship_model.h>

#include <QFile>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "main/clash_services.h"
#include "viewer_fixture.h"

namespace qv::testing {

using Json = nlohmann::ordered_json;

struct ClashSpec {
    QString first;
    QString second;
    // A positive distance makes the clash a clearance clash in the report, and zero or less a
    // penetration.
    double distanceMm = 0;
    std::array<double, 3> pointFirst{0, 0, 0};
    std::array<double, 3> pointSecond{0, 0, 0};
};

inline Json summaryJson() {
    Json s;
    for (const char* key :
         {"analysed_objects", "hidden_objects", "objects_without_mesh", "approximate_objects",
          "incomplete_objects", "candidate_pairs", "contact_pairs", "exact_checks",
          "mesh_penetrations_rejected", "penetrations", "clearance_violations"})
        s[key] = 0;
    return s;
}

inline Json clashesJson(const std::vector<ClashSpec>& clashes, bool withRule) {
    Json list = Json::array();
    for (const ClashSpec& c : clashes) {
        // Each clash refers to rule 0 and is marked not exact; both points are written in
        // millimetres as given.
        list.push_back(Json{{"rule", 0},
                            {"kind", c.distanceMm > 0 ? "clearance" : "penetration"},
                            {"first", c.first.toStdString()},
                            {"second", c.second.toStdString()},
                            {"distance_mm", c.distanceMm},
                            {"exact", false},
                            {"point_first_mm", c.pointFirst},
                            {"point_second_mm", c.pointSecond}});
    }
    (void)withRule;
    return list;
}

inline QByteArray modelReport(const QString& modelId, const std::vector<ClashSpec>& clashes) {
    return QByteArray::fromStdString(Json{
        {"format", 1},
        {"model_id", modelId.toStdString()},
        {"contact_tolerance_mm", 1.0},
        {"mesh_deviation_mm", 0.0},
        {"rules", {{{"a", "A"}, {"b", "B"}, {"clearance_mm", 50.0}}}},
        {"clashes", clashesJson(clashes, true)},
        {"summary", summaryJson()}}.dump());
}

inline QByteArray crossReport(const QString& first, const QString& second,
                              const std::vector<ClashSpec>& clashes) {
    return QByteArray::fromStdString(Json{
        {"format", 1},
        {"first_model", first.toStdString()},
        {"second_model", second.toStdString()},
        {"contact_tolerance_mm", 1.0},
        {"clearance_mm", 0.0},
        {"clashes", clashesJson(clashes, false)},
        {"summary", summaryJson()}}.dump());
}

inline void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    // On failure the assertion returns from this function and nothing is written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

inline void setModified(const QString& path, std::chrono::seconds offset) {
    // The time is set relative to now, e.g. an offset of -60 seconds makes the file a minute old.
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(path.toStdString(), now + offset);
}

// A clash program that answers with given texts, optionally holding a run until released or
// cancelled, and writing the saved copy of a report it could read. (Which reports the real runner
// refuses is its own tests' matter.)
class ScriptedClashRunner : public ClashRunner {
public:
    // A test sets `tool` to nothing to make the clash program appear absent.
    std::optional<QString> findTool() override { return tool; }

    QCoro::Task<ClashReport> runModelTest(QString folder, QString modelId, std::optional<QString> savePath,
                                          ClashTestSpec spec, QString, ClashRunCancel* cancel) override {
        // The run is recorded before waiting, so a test sees it while the run is held.
        modelRuns.push_back({folder, savePath, spec, {modelId}});
        lastCancel = cancel;
        co_await wait(cancel);
        // `raise`, when set, is called after the wait and before parsing, so a test can make a run
        // fail at that point.
        if (raise) raise();
        ClashReport report = ClashReport::parse(modelText.toStdString());
        // The saved copy is written only after `modelText` has parsed, so a text that fails to
        // parse leaves no file.
        if (savePath) writeFile(*savePath, modelText);
        co_return report;
    }
    QCoro::Task<CrossClashReport> runCross(QString first, QString firstModelId, std::optional<QString> savePath,
                                           QString second, QString secondModelId, ClashTestSpec spec, QString,
                                           ClashRunCancel* cancel) override {
        // Both folders are kept as one text joined by "|".
        crossRuns.push_back({first + QStringLiteral("|") + second, savePath, spec, {firstModelId, secondModelId}});
        lastCancel = cancel;
        co_await wait(cancel);
        if (raise) raise();
        CrossClashReport report = CrossClashReport::parse(crossText.toStdString());
        if (savePath) writeFile(*savePath, crossText);
        co_return report;
    }
    QCoro::Task<std::optional<CrossClashReport>> loadSaved(QString reportPath,
                                                           QStringList manifests) override {
        // Counts the loads and then hands the work to the real `loadSavedCrossClash`.
        ++loads;
        return loadSavedCrossClash(std::move(reportPath), std::move(manifests));
    }

    struct Run {
        QString folders;
        std::optional<QString> savePath;
        ClashTestSpec spec;
        QStringList modelIds;  // the ids the report must name
    };
    std::optional<QString> tool = QStringLiteral("/opt/importer/kvclash");
    QByteArray modelText;
    QByteArray crossText;
    std::function<void()> raise;
    bool hold = false;
    std::vector<Run> modelRuns;
    std::vector<Run> crossRuns;
    ClashRunCancel* lastCancel = nullptr;
    int loads = 0;

private:
    // While `hold` is set, checks for cancellation every 5 ms and throws the same import failure a
    // cancelled run gives; with `hold` unset it returns without waiting.
    QCoro::Task<> wait(ClashRunCancel* cancel) {
        QTimer tick;
        tick.start(5);
        while (hold) {
            if (cancel && cancel->isCancelled())
                throw ImportFailure(QStringLiteral("Çakışma testi iptal edildi."), true);
            auto ticked = qCoro(&tick, &QTimer::timeout);
            co_await ticked;
        }
    }
};

class ScriptedClashDialogs : public ClashTestDialogs {
public:
    QCoro::Task<std::optional<ClashTestSpec>> show(std::shared_ptr<ModelPackage> first, ClashTestSpec start,
                                                   std::shared_ptr<ModelPackage> second) override {
        shown.push_back({first, start, second});
        // Records the showing and answers with whatever `answer` holds at the time of the call.
        std::optional<ClashTestSpec> reply = answer;
        co_return reply;
    }
    struct Shown {
        std::shared_ptr<ModelPackage> first;
        ClashTestSpec start;
        std::shared_ptr<ModelPackage> second;
    };
    std::optional<ClashTestSpec> answer;
    std::vector<Shown> shown;
};

struct Part {
    double widthMm;  // 0: no mesh
    double heightMm;
};

class ClashFixture : public ViewerFixture {
protected:
    // A package of triangles spanning `widthMm` x `heightMm` (the box diagonal is their hypotenuse).
    QString writeParts(const QString& name, std::uint64_t seed, const std::vector<Part>& parts,
                       std::array<double, 3> origin = {0, 0, 0}) {
        const QString folder = temp.filePath(name);
        kv::shipgen::PackageInfo info;
        info.seed = seed;
        info.origin_mm = origin;
        info.layers.push_back(kv::shipgen::LayerSpec{"Parçalar", std::nullopt, {128, 128, 128, 255}, true});
        kv::shipgen::PackageWriter writer(folder.toStdString(), info);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            kv::shipgen::ObjectSpec object;
            object.name = "Parça " + std::to_string(i + 1);
            object.layer = 0;
            // Parts lie 20000 mm apart along x, e.g. the third part starts at the origin's x plus
            // 40000.
            const double x = origin[0] + 20000.0 * double(i);
            if (parts[i].widthMm > 0) {
                // One triangle with corners (x, y), (x+w, y+h) and (x, y+h), all at the origin's
                // z.
                object.positions_mm = {x,
                                       origin[1],
                                       origin[2],
                                       x + parts[i].widthMm,
                                       origin[1] + parts[i].heightMm,
                                       origin[2],
                                       x,
                                       origin[1] + parts[i].heightMm,
                                       origin[2]};
                object.indices = {0, 1, 2};
            } else {
                object.has_mesh = false;
            }
            writer.add(object);
        }
        writer.finish();
        return folder;
    }

    void startWithClashes(std::optional<QString> path) {
        // The services are made by the fixture; the clash ones are added before the state exists.
        start(std::nullopt);
        // The state made by `start` is dropped before the new one is built, so only one exists at
        // a time.
        state.reset();
        ViewerServices services = makeServices();
        // The clash runner and dialog are shared with the test, which keeps its pointers to script
        // them and read their records.
        services.clashRunner = runner;
        services.clashDialogs = dialogs;
        state = std::make_unique<ViewerScreenState>(std::move(path), std::move(services));
        run(state->onReady(controller.get()));
    }

    ViewerServices makeServices() {
        ViewerServices services;
        services.makeController = [this](int w, int h) {
            return QuorVanelViewportController::create(channel, w, h);
        };
        services.extractSample = [this]() -> QCoro::Task<QString> {
            QString folder = sampleFolder;
            co_return folder;
        };
        services.makeLibrary = [this]() -> QCoro::Task<std::shared_ptr<ModelLibrary>> {
            std::shared_ptr<ModelLibrary> made = library;
            co_return made;
        };
        services.findImporter = [this] { return importer; };
        services.folderFiles = files;
        services.openDialog = dialog;
        services.statsInterval = std::chrono::hours(1);
        return services;
    }

    QString idOf(const std::shared_ptr<SceneModel>& model, int index) {
        return model->package()->objectAt(index)->objectId;
    }
    std::shared_ptr<SceneModel> modelAt(int index) {
        // `at` throws for an index past the open models instead of reading outside them.
        return state->openScene().models().at(std::size_t(index));
    }

    std::vector<FakeViewportChannel::Call> callsNamed(const std::string& method) const {
        std::vector<FakeViewportChannel::Call> out;
        for (const auto& call : channel->calls)
            if (call.method == method) out.push_back(call);
        return out;
    }
    // Like `real` in the call texts, but an absent argument also gives NaN.
    static double number(const FakeViewportChannel::Call& call, const char* name) {
        auto it = call.arguments.find(EncodableValue(std::string(name)));
        if (it == call.arguments.end()) return std::nan("");
        if (auto d = std::get_if<double>(&it->second)) return *d;
        return it->second.IntegerValue() ? double(*it->second.IntegerValue()) : std::nan("");
    }

    std::shared_ptr<ScriptedClashRunner> runner = std::make_shared<ScriptedClashRunner>();
    std::shared_ptr<ScriptedClashDialogs> dialogs = std::make_shared<ScriptedClashDialogs>();
};

}  // namespace qv::testing
