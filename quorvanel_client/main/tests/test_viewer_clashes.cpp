// The viewer's clash state over a scripted viewport channel and generated packages: which report a
// model shows, selecting a clash (highlight, framing, pivot, isolation), tests of one model and
// between models with a scripted clash program, saved results, review marks, and one run of the
// real clash program.
#include <clash_review/clash_review.h>
#include <model_package/model_package.h>
#include <qcoro/qcorosignal.h>
#include <shipgen/package_writer.h>
#include <shipgen/ship_model.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "clash_fixture.h"

namespace qv::testing {
namespace {

// Adds nothing to ClashFixture; it gives these tests their suite name.
class Clashes : public ClashFixture {};

// Two 10 m parts (6 x 8 m), two 100 mm parts (60 x 80 mm), one part without mesh.
std::vector<Part> framingParts() {
    // Six by eight has a diagonal of ten, so the sizes give 10 m and 100 mm across.
    return {{6000, 8000}, {6000, 8000}, {60, 80}, {60, 80}, {0, 0}};
}

TEST_F(Clashes, SelectingAClashHighlightsFramesAndSetsThePivot) {
    // Render ids follow the parts' order from idBase + 1: part 0 is base + 1, part 1 is base + 2.
    const QString folder = writeParts(QStringLiteral("parcalar"), 5, framingParts(), {1000, 2000, 3000});
    {
        auto package = ModelPackage::load(folder);
        const auto id = [&](int i) { return package->objectAt(i)->objectId; };
        writeFile(
            folder + QStringLiteral("/clashes.json"),
            modelReport(package->modelId(), {{id(0), id(1), 40, {1000, 2000, 3000}, {3000, 4000, 5000}},
                                             {id(2), id(3), 40, {1000, 2000, 3000}, {1000, 2000, 3000}},
                                             {id(0), id(4), 0, {2000, 2000, 3000}, {2000, 2000, 3000}}}));
    }
    // Opens the folder with its clashes.json; clashError is printed if no report loads.
    startWithClashes(folder);
    const auto report = state->clashes();
    ASSERT_TRUE(report) << state->clashError().value_or(QString()).toStdString();
    const auto model = state->activeModel();
    // Every highlighted render id below is counted from this base.
    const SceneId base = model->idBase();

    struct Case {
        std::size_t clash;
        double radius;
        std::vector<std::int64_t> highlighted;
        bool pairStyle;
        std::array<double, 3> pivot;  // scene metres (the model origin is the scene origin)
    };
    // Each pivot is the midpoint of the two witness points, less the {1000, 2000, 3000} given to
    // writeParts, in metres. Clash 0: the midpoint (2, 3, 4) gives (1, 1, 1). The 0.02 added in
    // clashes 0 and 1 equals half of their 40, in metres.
    const std::vector<Case> cases = {
        {0, 0.02 + 2.5, {base + 1, base + 2}, true, {1.0, 1.0, 1.0}},
        {1, 0.02 + 0.4, {base + 3, base + 4}, true, {0, 0, 0}},
        // The second part has no mesh: only the first is highlighted; its 10 m box keeps the margin 2.5.
        {2, 2.5, {base + 1}, false, {1.0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Counts are taken before each selection, so exactly one new framing per clash is
        // required.
        const std::size_t framesBefore = callsNamed("frameSphere").size();
        const std::size_t opsBefore = callsNamed("cameraOp").size();
        run(state->selectClash(report->clash(c.clash)));
        ASSERT_TRUE(state->selectedClash()) << c.clash;
        EXPECT_TRUE(*state->selectedClash() == report->clash(c.clash));
        EXPECT_EQ(controller->highlightedRenderIds(), c.highlighted) << c.clash;
        const auto frames = callsNamed("frameSphere");
        ASSERT_EQ(frames.size(), framesBefore + 1) << c.clash;
        EXPECT_NEAR(number(frames.back(), "radius"), c.radius, 1e-12) << c.clash;
        EXPECT_NEAR(number(frames.back(), "x"), c.pivot[0], 1e-12) << c.clash;
        EXPECT_NEAR(number(frames.back(), "y"), c.pivot[1], 1e-12) << c.clash;
        // z is checked on the pivot call, x and y on the framing.
        const auto pivots = callsNamed("setPivot");
        ASSERT_FALSE(pivots.empty());
        EXPECT_NEAR(number(pivots.back(), "z"), c.pivot[2], 1e-12) << c.clash;
        // The pair's second part gets the second highlight style (camera op 5).
        EXPECT_EQ(callsNamed("cameraOp").size() > opsBefore, c.pairStyle) << c.clash;
    }

    // A part selection and a clash selection replace each other.
    run(state->selectPart(3));
    EXPECT_FALSE(state->selectedClash());
    ASSERT_TRUE(state->selectedObject());
    run(state->selectClash(report->clash(2)));
    EXPECT_FALSE(state->selectedObject());
    EXPECT_FALSE(state->selectedModel());

    // Selecting the selected clash again deselects: no highlight, no pivot, the camera stays.
    const std::size_t framesBefore = callsNamed("frameSphere").size();
    run(state->selectClash(report->clash(2)));
    EXPECT_FALSE(state->selectedClash());
    EXPECT_TRUE(controller->highlightedRenderIds().empty());
    // A NaN pivot means the pivot was cleared.
    EXPECT_TRUE(std::isnan(number(callsNamed("setPivot").back(), "x")));
    EXPECT_EQ(callsNamed("frameSphere").size(), framesBefore);
}

TEST_F(Clashes, WitnessPointsAtTheEdgeOfTheRangeOnlyHighlight) {
    const QString folder = writeParts(QStringLiteral("uc"), 6, {{100, 100}, {100, 100}});
    {
        auto package = ModelPackage::load(folder);
        // Both witness points sit at double's largest value; the clash is still selected and
        // highlighted, but it is neither framed nor given a pivot.
        const double huge = std::numeric_limits<double>::max();
        writeFile(folder + QStringLiteral("/clashes.json"),
                  modelReport(package->modelId(), {{package->objectAt(0)->objectId,
                                                    package->objectAt(1)->objectId,
                                                    0,
                                                    {huge, 0, 0},
                                                    {huge, 0, 0}}}));
    }
    startWithClashes(folder);
    ASSERT_TRUE(state->clashes());
    const std::size_t pivots = callsNamed("setPivot").size();
    run(state->selectClash(state->clashes()->clash(0)));
    EXPECT_TRUE(state->selectedClash());
    EXPECT_EQ(controller->highlightedRenderIds().size(), 2u);
    EXPECT_TRUE(callsNamed("frameSphere").empty());
    EXPECT_EQ(callsNamed("setPivot").size(), pivots);
}

TEST_F(Clashes, IsolationShowsOnlyTheClashPartsAndSwitchesBack) {
    const QString folder =
        writeParts(QStringLiteral("izole"), 7, {{100, 100}, {100, 100}, {100, 100}, {0, 0}});
    {
        auto package = ModelPackage::load(folder);
        const auto id = [&](int i) { return package->objectAt(i)->objectId; };
        writeFile(folder + QStringLiteral("/clashes.json"),
                  modelReport(package->modelId(), {{id(0), id(2), 0}, {id(3), id(3), 0}}));
    }
    startWithClashes(folder);
    const auto report = state->clashes();
    ASSERT_TRUE(report);
    const SceneId base = state->activeModel()->idBase();

    run(state->selectClash(report->clash(0)));
    EXPECT_FALSE(state->isolatedIds());
    run(state->setClashIsolate(true));
    ASSERT_TRUE(state->isolatedIds());
    // Parts 0 and 2 are render ids base + 1 and base + 3.
    EXPECT_EQ(*state->isolatedIds(), (QSet<SceneId>{base + 1, base + 3}));
    EXPECT_TRUE(state->selectedClash());  // reselected with isolation, not deselected

    run(state->setClashIsolate(false));
    EXPECT_FALSE(state->isolatedIds());
    EXPECT_TRUE(state->selectedClash());
    // The viewport was told to show the third part again.
    const auto visible = callsNamed("setVisible");
    // Only the call itself is checked here; its arguments are checked in the next test.
    ASSERT_FALSE(visible.empty());

    // With isolation on, a clash between parts without mesh isolates nothing (everything shows), and
    // deselecting ends the isolation.
    run(state->setClashIsolate(true));
    // With isolation on, a clash with nothing to show leaves isolation off, so every part stays
    // visible.
    run(state->selectClash(report->clash(1)));
    EXPECT_FALSE(state->isolatedIds());
    run(state->selectClash(report->clash(0)));
    EXPECT_TRUE(state->isolatedIds());
    // Selecting the selected clash again deselects it and so ends its isolation.
    run(state->selectClash(report->clash(0)));
    EXPECT_FALSE(state->isolatedIds());
}

TEST_F(Clashes, ClearingTheSelectionEndsAClashsIsolationAndShowsEveryPartAgain) {
    const QString folder = writeParts(QStringLiteral("esc"), 8, {{100, 100}, {100, 100}, {100, 100}});
    {
        auto package = ModelPackage::load(folder);
        const auto id = [&](int i) { return package->objectAt(i)->objectId; };
        writeFile(folder + QStringLiteral("/clashes.json"), modelReport(package->modelId(), {{id(0), id(2), 0}}));
    }
    startWithClashes(folder);
    const auto report = state->clashes();
    ASSERT_TRUE(report);
    const SceneId base = state->activeModel()->idBase();
    const std::vector<SceneId> everyPart{base + 1, base + 2, base + 3};
    // visibleIds lists the parts in order.
    ASSERT_EQ(state->visibleIds(), everyPart);

    run(state->setClashIsolate(true));
    run(state->selectClash(report->clash(0)));
    ASSERT_TRUE(state->selectedClash());
    ASSERT_EQ(state->visibleIds(), (std::vector<SceneId>{base + 1, base + 3}));
    const std::size_t shownBefore = callsNamed("setVisible").size();

    // Esc, or a card's clear button: the clash goes, and with it the isolation it made.
    run(state->clearSelection());
    EXPECT_FALSE(state->selectedClash());
    EXPECT_FALSE(state->isolatedIds());
    EXPECT_EQ(state->visibleIds(), everyPart);
    // The viewport was told to show the middle part again, and nothing stays highlighted.
    const auto shown = callsNamed("setVisible");
    // Exactly one call, naming only the hidden middle part.
    ASSERT_EQ(shown.size(), shownBefore + 1);
    // Arguments are an EncodableValue map; the ids travel as 32-bit integers.
    EXPECT_EQ(std::get<std::vector<std::int32_t>>(shown.back().arguments.at(EncodableValue("ids"))),
              (std::vector<std::int32_t>{std::int32_t(base + 2)}));
    EXPECT_EQ(shown.back().arguments.at(EncodableValue("visible")), EncodableValue(true));
    EXPECT_TRUE(controller->highlightedRenderIds().empty());
    EXPECT_TRUE(state->clashIsolate());  // the switch itself stays on for the next clash
}

TEST_F(Clashes, WhichReportAModelShows) {
    startWithClashes(std::nullopt);
    // An id that differs from every generated package's id.
    const QString other = QStringLiteral("7a6b5c4d-3e2f-4a1b-9c8d-7e6f5a4b3c2d");
    struct Case {
        const char* name;
        std::optional<QByteArray> clashes;  // for the package's own id when it holds "{id}"
        std::optional<QByteArray> test;
        std::chrono::seconds testAge;  // the test's time relative to the manifest
        int shownClashes;              // -1: no report
        bool custom;
        std::optional<const char*> error;  // "*": any error
    };
    // Markers for the case table: "{own}" is a one-clash report of the package's own id, "{own}2"
    // a two-clash one, "{foreign}" a report of `other`, and "{pipe}" a named pipe in place of the
    // file.
    const QByteArray own = "{own}";
    const QByteArray foreign = "{foreign}";
    const QByteArray pipe = "{pipe}";
    const std::vector<Case> cases = {
        {"no files", std::nullopt, std::nullopt, {}, -1, false, std::nullopt},
        {"analysis", own, std::nullopt, {}, 1, false, std::nullopt},
        {"current test replaces it", own, own + "2", std::chrono::seconds(10), 2, true, std::nullopt},
        {"same time counts as current", own, own + "2", std::chrono::seconds(0), 2, true, std::nullopt},
        {"test older than the manifest", own, own + "2", std::chrono::seconds(-10), 1, false, std::nullopt},
        {"damaged test falls back", own, QByteArray("{broken"), std::chrono::seconds(10), 1, false,
         std::nullopt},
        {"test of another model falls back", own, foreign, std::chrono::seconds(10), 1, false, std::nullopt},
        {"analysis of another model",
         foreign,
         std::nullopt,
         {},
         -1,
         false,
         "Çakışma raporu başka bir modele ait."},
        {"damaged analysis", QByteArray("[1,"), std::nullopt, {}, -1, false, "*"},
        // A named pipe is refused before it is opened: opening it would wait for a writer for ever.
        {"a pipe in place of the analysis", pipe, std::nullopt, {}, -1, false, "*"},
        {"a pipe in place of the test falls back", own, pipe, std::chrono::seconds(10), 1, false,
         std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        // A fresh folder and a different second argument for each case, so no case sees another's
        // files.
        const QString folder = writeParts(QStringLiteral("rapor%1").arg(n), 20 + n, {{100, 100}, {100, 100}});
        const QString id = ModelPackage::load(folder)->modelId();
        const auto text = [&](const QByteArray& spec) {
            if (spec.startsWith(own)) {
                // startsWith catches both "{own}" and "{own}2"; each entry is a default ClashSpec.
                std::vector<ClashSpec> list(spec == own ? 1 : 2);
                return modelReport(id, list);
            }
            if (spec == foreign) return modelReport(other, {{}});
            // Any other text, such as broken JSON, is written as it stands.
            return spec;
        };
        const auto put = [&](const QString& path, const QByteArray& spec) {
            if (spec == pipe)
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
            else
                writeFile(path, text(spec));
        };
        if (c.clashes) put(folder + QStringLiteral("/clashes.json"), *c.clashes);
        if (c.test) {
            put(folder + QStringLiteral("/clash-test.json"), *c.test);
            // The manifest is set 100 s back and the test at -100 + testAge: +10 makes the test 10
            // s newer, 0 the same time, -10 older.
            setModified(folder + QStringLiteral("/manifest.json"), std::chrono::seconds(-100));
            setModified(folder + QStringLiteral("/clash-test.json"), std::chrono::seconds(-100) + c.testAge);
        }
        run(state->openModel(folder));
        ASSERT_TRUE(state->activeModel()) << c.name;
        // -1 stands for no report at all.
        EXPECT_EQ(state->clashes() ? int(state->clashes()->clashes().size()) : -1, c.shownClashes) << c.name;
        EXPECT_EQ(state->customClashTest(), c.custom) << c.name;
        if (!c.error) {
            EXPECT_FALSE(state->clashError()) << c.name;
        } else if (std::string(*c.error) == "*") {
            EXPECT_TRUE(state->clashError() && !state->clashError()->isEmpty()) << c.name;
        } else {
            EXPECT_EQ(state->clashError(), QString::fromUtf8(*c.error)) << c.name;
        }
    }
}

// Opens `a` with two parts, then adds `b` with one part placed at {50000, 0, 0}, leaving `b`
// active and `a` its partner.
class CrossClashes : public Clashes {
protected:
    void SetUp() override {
        a = writeParts(QStringLiteral("a"), 31, {{100, 100}, {100, 100}});
        b = writeParts(QStringLiteral("b"), 32, {{100, 100}}, {50000, 0, 0});
        startWithClashes(a);
        // The second argument keeps `a` open, so the scene holds both models.
        run(state->openModel(b, true));
        ASSERT_EQ(state->openScene().models().size(), 2u);
        // Scene order: `a` first, `b` second.
        modelA = modelAt(0);
        modelB = modelAt(1);
        idA = modelA->package()->modelId();
        idB = modelB->package()->modelId();
        // The active model (b) is the report's first side.
        runner->crossText = crossReport(idB, idA, {{idOf(modelB, 0), idOf(modelA, 1), 0}});
    }
    // The saved result lives in a side's folder, named after the partner's model id.
    QString savedFile(const QString& folder, const QString& partnerId) const {
        return folder + QStringLiteral("/cross-clashes-") + partnerId + QStringLiteral(".json");
    }

    QString a, b, idA, idB;
    std::shared_ptr<SceneModel> modelA, modelB;
};

TEST_F(CrossClashes, DefaultTestIsSavedAndShownAgainAfterReopeningBothModels) {
    // With no choice made, the partner is the other model.
    EXPECT_EQ(state->crossClashPartner(), modelA);
    state->setClashBetweenModels(true);
    run(state->findCrossClashes());
    ASSERT_TRUE(state->crossClashes()) << state->crossClashError().value_or(QString()).toStdString();
    EXPECT_EQ(state->crossClashes()->model, modelB);
    EXPECT_EQ(state->crossClashes()->partner, modelA);
    EXPECT_FALSE(state->crossClashRunning());
    ASSERT_EQ(runner->crossRuns.size(), 1u);
    // The default test saves into the active side's folder under the partner's id.
    EXPECT_EQ(runner->crossRuns[0].savePath, savedFile(b, idA));
    // The report must name the active model first and the partner second.
    EXPECT_EQ(runner->crossRuns[0].modelIds, (QStringList{idB, idA}));
    EXPECT_TRUE(QFileInfo::exists(savedFile(b, idA)));

    // Reopened in the other order: the saved report is found under the partner and shown with the
    // partner's objects as the first side, without running the program.
    run(state->openModel(a));
    run(state->openModel(b, true));
    run(state->openModel(a, true));  // already open: only made active
    // Reopening turns the between-models mode off.
    EXPECT_FALSE(state->clashBetweenModels());
    EXPECT_EQ(state->activeModel()->path(), a);
    state->setClashBetweenModels(true);
    // The saved result is read without running the program, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return state->crossClashes().has_value(); }));
    EXPECT_EQ(state->crossClashes()->model->path(), b);
    EXPECT_EQ(state->crossClashes()->partner->path(), a);
    EXPECT_EQ(runner->crossRuns.size(), 1u);

    // A clash between models is looked up in each side's own model.
    run(state->selectClash(state->crossClashes()->report.clash(0)));
    const auto shownFirst = state->crossClashes()->model;
    const auto shownSecond = state->crossClashes()->partner;
    // The selected clash's first and second ids are looked up each in its own side's package.
    const auto firstObject = shownFirst->package()->objectById(state->selectedClash().value()->first);
    const auto secondObject = shownSecond->package()->objectById(state->selectedClash().value()->second);
    ASSERT_TRUE(firstObject && secondObject);
    // Each highlight is that side's idBase plus the object's renderId.
    EXPECT_EQ(controller->highlightedRenderIds(),
              (std::vector<std::int64_t>{shownFirst->idBase() + firstObject->renderId,
                                         shownSecond->idBase() + secondObject->renderId}));

    // The review of the shown result is kept in the first side's folder under the partner's id.
    state->setClashGroupDismissed(QStringLiteral("Parçalar ↔ Parçalar"), true);
    // The mark is stored in `b`'s review under `a`'s id.
    EXPECT_EQ(ClashReview::load(b).dismissed(idA), (QSet<QString>{QStringLiteral("Parçalar ↔ Parçalar")}));
    EXPECT_EQ(state->dismissedClashGroups(), (QSet<QString>{QStringLiteral("Parçalar ↔ Parçalar")}));
    state->setClashBetweenModels(false);
    EXPECT_TRUE(state->dismissedClashGroups().isEmpty());  // the active model's own scope
}

TEST_F(CrossClashes, APipeInPlaceOfASavedResultIsNotWaitedFor) {
    // The active side's saved result is a named pipe with no writer; the partner's is a real one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(savedFile(b, idA)).constData(), 0600), 0);
    // The partner's file names `a` as its first side.
    writeFile(savedFile(a, idB), crossReport(idA, idB, {{idOf(modelA, 1), idOf(modelB, 0), 0}}));
    const int loads = runner->loads;
    state->setClashBetweenModels(true);
    // The pipe is refused at once, so the partner's saved result is read and shown.
    ASSERT_TRUE(waitUntil([&] { return state->crossClashes().has_value(); }));
    // Two load attempts, one per side's saved file, and the program is never run.
    EXPECT_EQ(runner->loads, loads + 2);
    EXPECT_EQ(state->crossClashes()->model, modelA);
    EXPECT_TRUE(runner->crossRuns.empty());
}

TEST_F(CrossClashes, CustomTestIsNotSaved) {
    // A spec other than the default, so nothing is saved.
    const ClashTestSpec custom{{}, {}, 10.0, 1.0};
    run(state->findCrossClashes(custom));
    EXPECT_TRUE(state->crossClashes());
    ASSERT_EQ(runner->crossRuns.size(), 1u);
    EXPECT_FALSE(runner->crossRuns[0].savePath);
    EXPECT_EQ(runner->crossRuns[0].spec, custom);
    // No file is written under the default name either.
    EXPECT_FALSE(QFileInfo::exists(savedFile(b, idA)));
}

TEST_F(CrossClashes, AHostilePartnerIdNamesNoFile) {
    // A partner package whose model id is a path: its test runs and shows, nothing is saved.
    const QString hostile = writeParts(QStringLiteral("kotu"), 33, {{100, 100}}, {90000, 0, 0});
    const QString oldId = ModelPackage::load(hostile)->modelId();
    QFile manifest(hostile + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    QByteArray text = manifest.readAll();
    manifest.close();
    // Every occurrence of the old id in the manifest becomes a relative path.
    text.replace(oldId.toUtf8(), "../../kacak");
    writeFile(hostile + QStringLiteral("/manifest.json"), text);

    run(state->openModel(hostile, true));
    const auto partner = state->activeModel();
    ASSERT_EQ(partner->package()->modelId(), QStringLiteral("../../kacak"));
    state->setCrossClashPartner(modelA);
    // crossClashFile gives no file for a partner whose id is a path.
    EXPECT_FALSE(ViewerScreenState::crossClashFile(*modelA, *partner));
    // With `a` active again, the hostile package is chosen as its partner.
    run(state->openModel(a, true));  // a active, the hostile package its chosen partner
    state->setCrossClashPartner(partner);
    ASSERT_EQ(state->crossClashPartner(), partner);
    runner->crossText = crossReport(idA, QStringLiteral("../../kacak"), {});
    run(state->findCrossClashes());
    EXPECT_TRUE(state->crossClashes());
    ASSERT_EQ(runner->crossRuns.size(), 1u);
    EXPECT_FALSE(runner->crossRuns[0].savePath);
    // Searches the whole temporary tree for any file with "kacak" in its name.
    QDirIterator all(temp.path(), {QStringLiteral("*kacak*")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(all.hasNext());
}

TEST_F(CrossClashes, PartnerRemovedDuringARunDropsTheResult) {
    // The runner holds each run until `hold` is cleared, so the partner can be removed mid-run.
    runner->hold = true;
    auto running = state->findCrossClashes();
    ASSERT_TRUE(state->crossClashRunning());
    run(state->removeModel(modelA));
    runner->hold = false;
    run(std::move(running));
    EXPECT_FALSE(state->crossClashRunning());
    EXPECT_FALSE(state->crossClashes());
    EXPECT_FALSE(state->crossClashError());
    // The result is dropped without an error, and the between-models mode goes off.
    EXPECT_FALSE(state->clashBetweenModels());
}

TEST_F(CrossClashes, PartnerIsTheChosenOneOrTheFirstOther) {
    const QString c = writeParts(QStringLiteral("c"), 34, {{100, 100}}, {90000, 0, 0});
    run(state->openModel(c, true));
    ASSERT_EQ(state->openScene().models().size(), 3u);
    EXPECT_EQ(state->crossClashPartner(), modelA);  // the first other model in scene order
    state->setCrossClashPartner(modelB);
    EXPECT_EQ(state->crossClashPartner(), modelB);
    EXPECT_EQ(state->chosenPartner(), modelB);
    // Removing the chosen partner clears the choice; the first other model takes its place.
    run(state->removeModel(modelB));
    EXPECT_FALSE(state->chosenPartner());
    EXPECT_EQ(state->crossClashPartner(), modelA);
}

TEST_F(CrossClashes, FailuresEndTheRunWithAMessage) {
    struct Case {
        const char* name;
        // Called by the runner to throw in place of a result.
        std::function<void()> raise;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"import failure", [] { throw ImportFailure(QStringLiteral("Çakışma aracı çöktü."), false); },
         "Çakışma aracı çöktü."},
        {"any other failure", [] { throw std::runtime_error("disk dolu"); }, "disk dolu"},
    };
    for (const Case& c : cases) {
        runner->raise = c.raise;
        run(state->findCrossClashes());
        EXPECT_FALSE(state->crossClashRunning()) << c.name;
        EXPECT_EQ(state->crossClashError(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_FALSE(state->crossClashes()) << c.name;

        // The model's own test reports the same failure in its own error.
        run(state->runModelTest(ClashTestSpec::defaultSpec()));
        EXPECT_FALSE(state->modelTestRunning()) << c.name;
        EXPECT_EQ(state->modelTestError(), QString::fromUtf8(c.message)) << c.name;
    }
    runner->raise = nullptr;
    // With no tool the run is refused with kClashToolNotFound before it is recorded, so only the
    // two earlier runs appear.
    runner->tool.reset();
    run(state->findCrossClashes());
    EXPECT_EQ(state->crossClashError(), QString::fromUtf8(kClashToolNotFound));
    EXPECT_TRUE(runner->crossRuns.size() == 2u);
}

TEST_F(CrossClashes, ClosingTheScreenCancelsRunsAndDropsTheirResults) {
    runner->hold = true;
    auto cross = state->findCrossClashes();
    auto own = state->runModelTest(ClashTestSpec::defaultSpec());
    // lastCancel is the cancel token of the latest run started.
    ASSERT_TRUE(runner->lastCancel);
    EXPECT_FALSE(runner->lastCancel->isCancelled());
    // dispose cancels the pending runs; when they finish, neither a result nor an error is kept.
    state->dispose();
    EXPECT_TRUE(runner->lastCancel->isCancelled());
    run(std::move(cross));
    run(std::move(own));
    EXPECT_FALSE(state->crossClashes());
    EXPECT_FALSE(state->crossClashError());  // a dropped result says nothing
}

TEST_F(Clashes, UserTestOfTheModelAndBackToTheAnalysis) {
    const QString folder = writeParts(QStringLiteral("kendi"), 40, {{100, 100}, {100, 100}});
    const QString id = ModelPackage::load(folder)->modelId();
    writeFile(folder + QStringLiteral("/clashes.json"), modelReport(id, {{}}));
    startWithClashes(folder);
    ASSERT_EQ(state->clashes()->clashes().size(), 1u);

    // The dialog opens with the remembered test settings, and its answer is remembered and run.
    const ClashTestSpec asked{{QStringLiteral("Parçalar")}, {}, 25.0, 2.5};
    // The dialog's answer; reset below stands for cancelling it.
    dialogs->answer = asked;
    runner->modelText = modelReport(id, {{}, {}, {}});
    run(state->setupClashTest());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    // The dialog starts from the default spec, and for a test of one model both of its packages
    // are the same.
    EXPECT_EQ(dialogs->shown[0].start, ClashTestSpec::defaultSpec());
    EXPECT_EQ(dialogs->shown[0].first, dialogs->shown[0].second);
    EXPECT_EQ(state->modelTestSpec(), asked);
    ASSERT_EQ(runner->modelRuns.size(), 1u);
    EXPECT_EQ(runner->modelRuns[0].spec, asked);
    // A test of one model saves to clash-test.json in its folder.
    EXPECT_EQ(runner->modelRuns[0].savePath, folder + QStringLiteral("/clash-test.json"));
    EXPECT_EQ(runner->modelRuns[0].modelIds, QStringList{id});
    EXPECT_TRUE(state->customClashTest());
    EXPECT_EQ(state->clashes()->clashes().size(), 3u);

    // A cancelled dialog changes nothing; the next dialog starts from the remembered test settings.
    dialogs->answer.reset();
    run(state->setupClashTest());
    EXPECT_EQ(dialogs->shown.back().start, asked);
    EXPECT_EQ(runner->modelRuns.size(), 1u);

    // The test survives reopening while current.
    run(state->openModel(folder));
    EXPECT_TRUE(state->customClashTest());
    EXPECT_EQ(state->clashes()->clashes().size(), 3u);

    // A failed run keeps the shown report.
    runner->raise = [] { throw ImportFailure(QStringLiteral("Çakışma aracı çöktü."), false); };
    run(state->runModelTest(ClashTestSpec::defaultSpec()));
    EXPECT_EQ(state->modelTestError(), QStringLiteral("Çakışma aracı çöktü."));
    EXPECT_EQ(state->clashes()->clashes().size(), 3u);

    // Resetting deletes clash-test.json and goes back to the one-clash analysis.
    run(state->resetClashTest());
    EXPECT_FALSE(state->customClashTest());
    EXPECT_FALSE(state->modelTestError());
    EXPECT_EQ(state->clashes()->clashes().size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/clash-test.json")));

    // Own-report review marks go to the model's folder under "self".
    state->setClashGroupDismissed(QStringLiteral("Parçalar ↔ Parçalar"), true);
    EXPECT_EQ(ClashReview::load(folder).dismissed(QStringLiteral("self")).size(), 1);
}

// A stand-in clash program: writes `report` (when given) to the path after "--output", then exits with
// `exitCode`.
QString writeStandInClashProgram(const QString& folder, const std::optional<QByteArray>& report, int exitCode) {
    const QString reportSource = folder + QStringLiteral("/report-to-write");
    const QString program = folder + QStringLiteral("/kvclash");
    if (report) writeFile(reportSource, *report);
    // The loop shifts one argument per pass and keeps the one after "--output" as the output path.
    QByteArray script = "#!/bin/sh\nout=\"\"\n"
                        "while [ $# -gt 0 ]; do [ \"$1\" = --output ] && out=\"$2\"; shift; done\n";
    // The report is copied from a file written beside the script; with no report the output is
    // left unwritten.
    if (report) script += "cat '" + reportSource.toUtf8() + "' > \"$out\"\n";
    script += "exit " + QByteArray::number(exitCode) + "\n";
    writeFile(program, script);
    // Owner read, write and run only; each call rewrites the same script and report file.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

// The user's own test stays in force when a later run fails or brings a report that is not this
// model's: the saved file is untouched, the error shows, and after a restart the own test is shown.
TEST_F(Clashes, AFailedOrForeignRunKeepsTheUsersOwnTest) {
    const QString folder = writeParts(QStringLiteral("kendi"), 41, {{100, 100}, {100, 100}});
    const QString id = ModelPackage::load(folder)->modelId();
    const QString other = QStringLiteral("7a6b5c4d-3e2f-4a1b-9c8d-7e6f5a4b3c2d");
    writeFile(folder + QStringLiteral("/clashes.json"), modelReport(id, {{}}));
    const QString testFile = folder + QStringLiteral("/clash-test.json");
    const QByteArray ownTest = modelReport(id, {{}, {}, {}});
    writeFile(testFile, ownTest);
    // Ten seconds ahead, so the test counts as newer than the manifest.
    setModified(testFile, std::chrono::seconds(10));

    QTemporaryDir programs;
    // Saved so the variable can be set back at the end.
    const QByteArray before = qgetenv("QUORVANEL_KVCLASH");
    // Builds the screen state anew with the runner from makeClashRunner, so the saved files are
    // read from disk again, as after a restart.
    const auto restart = [&] {
        start(std::nullopt);
        // The old state is destroyed before the new one opens the folder.
        state.reset();
        ViewerServices services = makeServices();
        services.clashRunner = makeClashRunner();
        state = std::make_unique<ViewerScreenState>(folder, std::move(services));
        run(state->onReady(controller.get()));
    };
    struct Row {
        const char* name;
        std::optional<QByteArray> report;
        int exitCode;
        QString error;  // the start of the error shown
        bool keptAside;  // the program's report is kept beside the saved test
    };
    // Unreadable or foreign reports are kept aside in ".hatali"; a non-zero exit fails even after
    // a good report, and keeps nothing aside.
    const Row rows[] = {
        {"garbage", QByteArray("çöp \x01\x02"), 0, QStringLiteral("Çakışma raporu okunamadı: "), true},
        {"another model's report", modelReport(other, {{}}), 0,
         QStringLiteral("Çakışma raporu başka bir modele ait."), true},
        {"exit 3", std::nullopt, 3, QStringLiteral("Çakışma aracı beklenmedik biçimde durdu (kod 3)."), false},
        {"exit 3 after a good report", modelReport(id, {{}}), 3,
         QStringLiteral("Çakışma aracı beklenmedik biçimde durdu (kod 3)."), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the previous row's aside file so each row checks only its own.
        QFile::remove(testFile + QStringLiteral(".hatali"));
        qputenv("QUORVANEL_KVCLASH", writeStandInClashProgram(programs.path(), row.report, row.exitCode).toUtf8());
        restart();
        ASSERT_TRUE(state->customClashTest());
        ASSERT_EQ(state->clashes()->clashes().size(), 3u);

        run(state->runModelTest(ClashTestSpec::defaultSpec()));
        ASSERT_TRUE(state->modelTestError());
        EXPECT_TRUE(state->modelTestError()->startsWith(row.error)) << state->modelTestError()->toStdString();
        EXPECT_TRUE(state->customClashTest());
        EXPECT_EQ(state->clashes()->clashes().size(), 3u);
        QFile saved(testFile);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // The saved own test is unchanged, byte for byte.
        EXPECT_EQ(saved.readAll(), ownTest);
        if (row.keptAside) {
            QFile aside(testFile + QStringLiteral(".hatali"));
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
            EXPECT_EQ(aside.readAll(), *row.report);
        } else {
            EXPECT_FALSE(QFileInfo::exists(testFile + QStringLiteral(".hatali")));
        }

        // Started again after the failure, the own test still shows.
        restart();
        EXPECT_TRUE(state->customClashTest());
        ASSERT_TRUE(state->clashes());
        EXPECT_EQ(state->clashes()->clashes().size(), 3u);
    }

    // A good report of this model replaces the own test.
    const QByteArray fresh = modelReport(id, {{}, {}});
    qputenv("QUORVANEL_KVCLASH", writeStandInClashProgram(programs.path(), fresh, 0).toUtf8());
    run(state->runModelTest(ClashTestSpec::defaultSpec()));
    EXPECT_FALSE(state->modelTestError());
    EXPECT_EQ(state->clashes()->clashes().size(), 2u);
    QFile saved(testFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), fresh);
    qputenv("QUORVANEL_KVCLASH", before);
}

TEST_F(CrossClashes, SetupBetweenModelsAsksWithBothPackages) {
    // The dialog gets the active model's package first and the partner's second.
    state->setClashBetweenModels(true);
    const ClashTestSpec asked{{}, {}, 0.0, 2.0};
    dialogs->answer = asked;
    run(state->setupClashTest());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].first, modelB->package());
    EXPECT_EQ(dialogs->shown[0].second, modelA->package());
    // The answer becomes the between-models spec and runs at once.
    EXPECT_EQ(state->crossTestSpec(), asked);
    ASSERT_EQ(runner->crossRuns.size(), 1u);
    EXPECT_EQ(runner->crossRuns[0].spec, asked);
    EXPECT_TRUE(state->crossClashes());
}

#ifdef KVCLASH_PATH
TEST_F(Clashes, RealClashProgramShowsTheDesignedPenetration) {
    const QString folder = temp.filePath(QStringLiteral("gemi"));
    kv::shipgen::ShipOptions options;
    // A generated ship whose list of designed clashes must not be empty.
    options.target_objects = 150;
    options.detail = 1;
    const kv::shipgen::ShipPackage ship = kv::shipgen::writeShipPackage(folder.toStdString(), options);
    ASSERT_FALSE(ship.clashes.empty());
    const QByteArray before = qgetenv("QUORVANEL_KVCLASH");
    qputenv("QUORVANEL_KVCLASH", KVCLASH_PATH);
    // The fixture's runner is dropped; the state gets the runner from makeClashRunner.
    runner.reset();
    start(std::nullopt);
    state.reset();
    ViewerServices services = makeServices();
    services.clashRunner = makeClashRunner();
    state = std::make_unique<ViewerScreenState>(folder, std::move(services));
    run(state->onReady(controller.get()));
    run(state->runModelTest(ClashTestSpec::defaultSpec()));
    qputenv("QUORVANEL_KVCLASH", before);
    ASSERT_FALSE(state->modelTestError()) << state->modelTestError()->toStdString();
    ASSERT_TRUE(state->clashes());
    EXPECT_TRUE(state->customClashTest());
    const auto& designed = ship.clashes.front();
    const auto& found = state->clashes()->clashes();
    // Looks for a clash with penetration whose ids match the first designed clash, in the same
    // order.
    const bool shown = std::any_of(found.begin(), found.end(), [&](const Clash& c) {
        return c.penetration && c.first == QString::fromStdString(designed.first.to_string()) &&
               c.second == QString::fromStdString(designed.second.to_string());
    });
    EXPECT_TRUE(shown);
    // Selecting it highlights the two parts.
    run(state->selectClash(state->clashes()->clash(0)));
    EXPECT_EQ(controller->highlightedRenderIds().size(), 2u);
}
#endif

}  // namespace
}  // namespace qv::testing
