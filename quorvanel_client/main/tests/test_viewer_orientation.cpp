// The bow direction and ship reference of the open models over a scripted viewport channel: the bow
// prompt, the reference read from EBMX part names (and when it is not), the reference dialog through a
// scripted stand-in, plate normals and part locations, and models closed while a worker or the dialog
// was busy.
#include <shipgen/package_writer.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cmath>
#include <numbers>

#include "pool_gate.h"
#include "viewer_fixture.h"

namespace qv::testing {
namespace {

// A dialog stand-in: records what it was shown with, runs `during` while it is "open", answers `answer`.
class ScriptedReferenceDialogs : public ShipReferenceDialogs {
public:
    // Holds the arguments of one show() call.
    struct Shown {
        std::optional<BoundsMm> bounds;
        BowAxis bow;
        std::optional<ShipReference> reference;
        std::optional<BoundsMm> partBox;
    };
    // Records the call, awaits `during` if one is set, so a test can act while the dialog is open,
    // then replies with `answer`.
    QCoro::Task<std::optional<ShipReference>> show(std::optional<BoundsMm> boundsMm, BowAxis bow,
                                                   std::optional<ShipReference> reference,
                                                   std::optional<BoundsMm> partBoxMm) override {
        shown.push_back(Shown{boundsMm, bow, reference, partBoxMm});
        if (during) co_await during();
        // `answer` is read only after `during` has run, so a `during` that changes it decides the
        // reply.
        std::optional<ShipReference> given = answer;
        co_return given;
    }
    std::vector<Shown> shown;
    std::optional<ShipReference> answer;
    // Empty means the dialog answers at once.
    std::function<QCoro::Task<>()> during;
};

struct NamedShip {
    // The source name's extension decides whether part names are read; see the 3DM and capitals
    // cases below.
    const char* sourceName = "blok_B12.ebmx";
    // Port and starboard longitudinals, which make the bow side certain.
    bool sides = true;
};

class Orientation : public ViewerFixture {
protected:
    // Replaces the fixture's message service with a recorder and installs the scripted dialogs,
    // both before start() builds the viewer.
    Orientation() {
        adjustServices = [this](ViewerServices& services) {
            services.showMessage = [this](const QString& text, std::chrono::milliseconds duration) {
                messages.push_back(text);
                durations.push_back(duration);
            };
            services.referenceDialogs = dialogs;
        };
        auto base = channel->responder;
        // Wraps the existing responder: a "query" of kind 11 is answered with normalReply, and
        // every other call falls through to it unchanged.
        channel->responder = [this, base](const std::string& method, const EncodableMap& arguments) {
            if (method == "query" && *arguments.at(EncodableValue("kind")).IntegerValue() == 11)
                return EncodableValue(normalReply);
            return base(method, arguments);
        };
    }

    // Frames 0 … 9 every 700 mm along +X as transverse plates named "FR<n>", with longitudinals
    // named by their distance from the centre line on port (+Y) and starboard (−Y) when asked.
    QString writeNamedShip(const QString& name, NamedShip ship = {}) {
        const QString folder = temp.filePath(name);
        kv::shipgen::PackageInfo info;
        info.source_file_name = ship.sourceName;
        info.layers.push_back(kv::shipgen::LayerSpec{"Yapı", std::nullopt, {128, 128, 128, 255}, true});
        kv::shipgen::PackageWriter writer(folder.toStdString(), info);
        // Each object is one two-triangle quad, running from lo to hi across the box diagonal, so
        // its bounding box is exactly lo..hi.
        const auto box = [&](const std::string& label, std::array<double, 3> lo, std::array<double, 3> hi) {
            kv::shipgen::ObjectSpec object;
            object.name = label;
            object.layer = 0;
            object.user_strings = {{"subpanel", label}};
            object.positions_mm = {lo[0], lo[1], lo[2], hi[0], lo[1], lo[2],
                                   lo[0], hi[1], hi[2], hi[0], hi[1], hi[2]};
            object.indices = {0, 1, 2, 1, 3, 2};
            writer.add(object);
        };
        for (int n = 0; n <= 9; ++n)
            box("FR" + std::to_string(n), {700.0 * n, -5000, 0}, {700.0 * n + 10, 5000, 3000});
        if (ship.sides) {
            for (int d : {1500, 3000, 4500}) {
                // L1500P lies at y = 1495 to 1505 and its mirror L1500S at −1505 to −1495. Both
                // run from x = 0 to 6300, that is 700 × 9, across all the frames.
                box("L" + std::to_string(d) + "P", {0, d - 5.0, 0}, {6300, d + 5.0, 200});
                box("L" + std::to_string(d) + "S", {0, -d - 5.0, 0}, {6300, -d + 5.0, 200});
            }
        }
        writer.finish();
        return folder;
    }

    static void writeBow(const QString& folder, BowAxis axis) {
        // The loaded orientation is dropped, so the bow reaches the folder only through what
        // setBow stores.
        ModelOrientation orientation = ModelOrientation::load(folder);
        orientation.setBow(axis);
    }

    // Gives the two angles a and b of every cameraOp call whose op is 1, in call order.
    std::vector<std::pair<double, double>> setViews() const {
        std::vector<std::pair<double, double>> views;
        for (std::size_t i : callsOf("cameraOp")) {
            if (*channel->argument(i, "op").IntegerValue() != 1) continue;
            views.emplace_back(std::get<double>(channel->argument(i, "a")),
                               std::get<double>(channel->argument(i, "b")));
        }
        return views;
    }

    // The render id of the active package's first part with a mesh.
    int firstMeshPart() const { return int(state->activeModel()->package()->meshIndexes().front()) + 1; }

    std::shared_ptr<ScriptedReferenceDialogs> dialogs = std::make_shared<ScriptedReferenceDialogs>();
    std::vector<QString> messages;
    std::vector<std::chrono::milliseconds> durations;
    // The three normal components and a fraction. Going by the plate normal test, a fraction of
    // 0.3 or more keeps the normal and 0.29 drops it.
    std::vector<double> normalReply{0, 0, 1, 0.8};
};

TEST_F(Orientation, AnEmptyViewerNeverAsksForTheBow) {
    start(writeBrokenPackage(QStringLiteral("kırık")));
    ASSERT_FALSE(state->activeModel());
    // With no model open, the orientation counts as known, so neither step below asks anything.
    EXPECT_TRUE(state->orientationKnown());
    EXPECT_FALSE(state->activeReference());
    run(state->startOrientation());
    run(state->setupReference());
    EXPECT_FALSE(state->choosingBow());
    EXPECT_TRUE(callsOf("frameAll").empty());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(Orientation, ThePromptShowsTheTopViewAndTheChosenBowIsStoredWithTheModel) {
    start();
    ASSERT_TRUE(state->activeModel());
    EXPECT_FALSE(state->orientationKnown());
    run(state->startOrientation());
    EXPECT_TRUE(state->choosingBow());
    ASSERT_EQ(callsOf("frameAll").size(), 1u);
    ASSERT_FALSE(setViews().empty());
    // The top view is set after the framing, so framing cannot undo it.
    EXPECT_LT(callsOf("frameAll").front(), callsOf("cameraOp").back());
    EXPECT_EQ(setViews().back(), std::make_pair(-std::numbers::pi / 2, std::numbers::pi / 2));

    // "Sonra" leaves the mode and stores nothing.
    state->cancelOrientation();
    EXPECT_FALSE(state->choosingBow());
    EXPECT_FALSE(ModelOrientation::load(sampleFolder).bow());

    run(state->startOrientation());
    run(state->chooseBow(BowAxis::minusY));
    EXPECT_FALSE(state->choosingBow());
    EXPECT_TRUE(state->orientationKnown());
    EXPECT_EQ(ModelOrientation::load(sampleFolder).bow(), BowAxis::minusY);
    // The isometric view, turned with the bow.
    const StandardViewInfo& iso = standardViewInfo(StandardView::isometric);
    // The isometric view's yaw is turned by the chosen bow's angle; its pitch stays unchanged.
    EXPECT_EQ(setViews().back(), std::make_pair(iso.yaw + angle(BowAxis::minusY), iso.pitch));
}

TEST_F(Orientation, AnEbmxModelGetsItsBowAndReferenceFromItsNamesOnceAndSaysSo) {
    const QString ship = writeNamedShip(QStringLiteral("ebmx"));
    start(ship);
    ASSERT_TRUE(state->activeModel()) << state->loadError().value_or(QString()).toStdString();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              QStringLiteral("Ölçü sistemi dosyadan okundu: baş +X, posta aralığı 700 mm (FR 0–9)"));
    EXPECT_EQ(durations[0], std::chrono::seconds(8));
    EXPECT_TRUE(state->orientationKnown());
    const std::optional<ShipReference> reference = state->activeReference();
    ASSERT_TRUE(reference);
    // One zone from frame 0, spaced 700 mm as the FR plates are written; frame 0 lies within 10 mm
    // of 0.
    EXPECT_EQ(reference->zones, (std::vector<FrameZone>{FrameZone{0, 700}}));
    EXPECT_NEAR(reference->frameMm(0), 0, 10);
    // Both records are in the model folder.
    EXPECT_EQ(ShipReference::load(ship), reference);
    EXPECT_EQ(ModelOrientation::load(ship).bow(), BowAxis::plusX);

    // Opened again, the stored reference agrees with the names: nothing is said.
    run(state->openModel(ship));
    ASSERT_TRUE(state->activeModel());
    // On reopening, the stored reference matches the names, so no second message is shown.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(state->activeReference(), reference);
}

TEST_F(Orientation, WhatTheNamesChangeDependsOnTheStoredRecordsAndTheirCertainty) {
    struct Case {
        const char* name;
        NamedShip ship;
        std::optional<BowAxis> storedBow;
        std::optional<double> storedSpacing;
        std::optional<BowAxis> bowAfter;
        std::optional<double> spacingAfter;
        const char* message;  // none: nothing said
    };
    const std::vector<Case> cases = {
        {"uncertain names keep the user's bow",
         {.sides = false},
         BowAxis::minusX,
         std::nullopt,
         BowAxis::minusX,
         std::nullopt,
         nullptr},
        {"certain names override the user's bow",
         {},
         BowAxis::minusX,
         std::nullopt,
         BowAxis::plusX,
         700.0,
         "Ölçü sistemi dosyadan okundu: baş +X, posta aralığı 700 mm (FR 0–9)"},
        {"uncertain names agreeing with the bow set it",
         {.sides = false},
         std::nullopt,
         std::nullopt,
         BowAxis::plusX,
         700.0,
         "Ölçü sistemi dosyadan okundu: baş +X, posta aralığı 700 mm (FR 0–9)"},
        {"a stored reference that disagrees is corrected",
         {},
         BowAxis::plusX,
         600.0,
         BowAxis::plusX,
         700.0,
         "Kayıtlı ölçü sistemi parça adlarıyla uyuşmuyordu; dosyadan düzeltildi: baş +X, posta aralığı 700 "
         "mm "
         "(FR 0–9)"},
        {"a 3DM model is never guessed",
         {.sourceName = "blok_B12.3dm"},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         nullptr},
        {"the extension in capitals still counts",
         {.sourceName = "BLOK.EBMX"},
         std::nullopt,
         std::nullopt,
         BowAxis::plusX,
         700.0,
         "Ölçü sistemi dosyadan okundu: baş +X, posta aralığı 700 mm (FR 0–9)"},
    };
    // Numbers the folders so every case writes a fresh one.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ship = writeNamedShip(QStringLiteral("case%1").arg(++n), c.ship);
        if (c.storedBow) writeBow(ship, *c.storedBow);
        if (c.storedSpacing) {
            ShipReference stored;
            stored.zones = {FrameZone{0, *c.storedSpacing}};
            ASSERT_TRUE(stored.save(ship));
        }
        messages.clear();
        // The first case starts the viewer; later cases open their ship in the same viewer.
        if (!state) {
            start(ship);
        } else {
            run(state->openModel(ship));
        }
        ASSERT_TRUE(state->activeModel());
        EXPECT_EQ(state->orientationOf(*state->activeModel()).bow(), c.bowAfter);
        const std::optional<ShipReference> reference = state->referenceOf(*state->activeModel());
        // With no spacing from the names, the stored spacing is expected. In the first case both
        // are empty, so no reference is expected.
        EXPECT_EQ(reference ? std::optional(reference->zones.front().spacingMm) : std::nullopt,
                  c.spacingAfter ? c.spacingAfter : c.storedSpacing);
        if (c.message) {
            EXPECT_EQ(messages, std::vector<QString>{QString::fromUtf8(c.message)});
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
}

TEST_F(Orientation, AModelClosedWhileItsNamesAreReadTakesNothing) {
    const QString ship = writeNamedShip(QStringLiteral("first"));
    start(ship);
    ASSERT_EQ(messages.size(), 1u);
    const std::shared_ptr<SceneModel> model = state->activeModel();
    // A stored reference the names disagree with: read again, the names would correct it.
    ShipReference other;
    // 600 mm disagrees with the 700 mm of the names, so a completed read would change it.
    other.zones = {FrameZone{0, 600}};
    state->setReference(model, other);
    // The pool is held, so the worker cannot finish (and the reading go on at once) before the close.
    PoolGate gate;
    QCoro::Task<bool> reading = state->readReferenceFromNames(model);
    // The model is closed while the worker reads (its removal takes it out of the scene at once).
    run(state->removeModel(model));
    gate.open();
    // The read returns false for a closed model. Neither the message list nor the stored 600 mm
    // reference changes.
    EXPECT_FALSE(run(std::move(reading)));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(ShipReference::load(ship), other);
}

TEST_F(Orientation, TheReferenceDialogWaitsForTheBowAndStoresWhatIsSaved) {
    start();
    // No bow is stored for the sample, so the bow prompt opens instead of the dialog.
    run(state->setupReference());
    // Without a bow the prompt comes first.
    EXPECT_TRUE(state->choosingBow());
    EXPECT_TRUE(dialogs->shown.empty());
    run(state->chooseBow(BowAxis::plusX));

    ShipReference entered;
    entered.zones = {FrameZone{0, 650}};
    entered.frame0Mm = 4400;
    dialogs->answer = entered;
    // A selected part makes the dialog receive that part's world box.
    run(state->selectPart(firstMeshPart()));
    ASSERT_TRUE(state->selectedObject());
    run(state->setupReference());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].bounds, state->openScene().boundsMm());
    EXPECT_EQ(dialogs->shown[0].bow, BowAxis::plusX);
    EXPECT_FALSE(dialogs->shown[0].reference);
    EXPECT_EQ(dialogs->shown[0].partBox, state->_worldBox(*state->activeModel(), *state->selectedObject()));
    ASSERT_TRUE(dialogs->shown[0].partBox);
    EXPECT_EQ(state->activeReference(), entered);
    EXPECT_EQ(ShipReference::load(sampleFolder), entered);

    // Cancelled: the stored reference stays, and the dialog was shown it.
    dialogs->answer.reset();
    run(state->clearSelection());
    run(state->setupReference());
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1].reference, entered);
    // With the selection cleared, no part box is passed.
    EXPECT_FALSE(dialogs->shown[1].partBox);
    EXPECT_EQ(state->activeReference(), entered);
}

TEST_F(Orientation, ADialogAnswerForAModelClosedMeanwhileIsDropped) {
    start();
    run(state->chooseBow(BowAxis::plusX));
    const std::shared_ptr<SceneModel> model = state->activeModel();
    ShipReference entered;
    entered.zones = {FrameZone{0, 650}};
    dialogs->answer = entered;
    // Closes the model while the dialog is open, so the answer arrives for a model that is gone.
    dialogs->during = [this, model]() -> QCoro::Task<> { co_await state->removeModel(model); };
    run(state->setupReference());
    EXPECT_FALSE(state->activeModel());
    // Nothing was written into the closed model's folder.
    EXPECT_FALSE(QFile::exists(QDir(sampleFolder).filePath(ShipReference::fileName())));
}

TEST_F(Orientation, AReferenceThatCannotBeWrittenIsStillUsedAndTheStatusLineSaysSo) {
    start();
    run(state->chooseBow(BowAxis::plusX));
    // A folder where the file should be: the write fails.
    ASSERT_TRUE(QDir(sampleFolder).mkdir(ShipReference::fileName()));
    ShipReference entered;
    entered.zones = {FrameZone{0, 650}};
    // setReference applies the reference even though its file cannot be written.
    state->setReference(state->activeModel(), entered);
    EXPECT_EQ(state->activeReference(), entered);
    EXPECT_EQ(state->statusMessage(),
              QStringLiteral("Geminin ölçü sistemi kaydedilemedi; yalnız bu oturumda kullanılıyor."));
}

TEST_F(Orientation, HostileRecordFilesReadAsAbsent) {
    for (const char* file : {"orientation.json", "reference.json"}) {
        QFile out(QDir(sampleFolder).filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The same content goes into both record files; each must then read as if it were missing.
        out.write(R"({"format":1,"bow":"PlusX","zones":[{"from":0,"spacing_mm":1e-300}],"frame0_mm":"x"})");
    }
    start();
    ASSERT_TRUE(state->activeModel());
    EXPECT_FALSE(state->orientationKnown());
    EXPECT_FALSE(state->referenceOf(*state->activeModel()));
}

TEST_F(Orientation, PlateNormalsAreAskedOnceAndKeptOnlyForAPlate) {
    struct Case {
        double fraction;
        bool kept;
    };
    // 0.3 and 0.8 keep the normal; 0.29 drops it.
    for (const Case& c : {Case{0.8, true}, Case{0.3, true}, Case{0.29, false}}) {
        SCOPED_TRACE(c.fraction);
        normalReply = {0, 0.6, 0.8, c.fraction};
        // The first case starts the viewer and later cases reopen the sample, so each case gets a
        // fresh model and an empty cache.
        if (!state)
            start();
        else
            run(state->openModel(sampleFolder));
        const std::shared_ptr<SceneModel> model = state->activeModel();
        const std::optional<ModelObject> part = model->package()->objectByRenderId(firstMeshPart());
        ASSERT_TRUE(part && part->hasMesh);
        const std::size_t before = callsOf("query").size();
        const std::optional<Vec3d> normal = run(state->plateNormalOf(model, *part));
        EXPECT_EQ(normal.has_value(), c.kept);
        if (normal) {
            EXPECT_EQ(*normal, (Vec3d{0, 0.6, 0.8}));
        }
        EXPECT_EQ(run(state->plateNormalOf(model, *part)), normal);
        // The second call is answered without a new query, and this holds when no normal was kept
        // as well.
        ASSERT_EQ(callsOf("query").size(), before + 1);
        const std::size_t asked = callsOf("query").back();
        EXPECT_EQ(*channel->argument(asked, "kind").IntegerValue(), 11);
    }
}

TEST_F(Orientation, LocationRowsNeedTheActiveModelsReferenceAndUseThePlateNormal) {
    start();
    const std::shared_ptr<SceneModel> model = state->activeModel();
    const ModelObject part = *model->package()->objectByRenderId(firstMeshPart());
    ShipReference reference;
    reference.zones = {FrameZone{0, 700}};
    state->setReference(model, reference);
    // No bow yet: no active reference, no rows, no question to the viewport.
    EXPECT_TRUE(state->locationOf(model, part).empty());
    EXPECT_TRUE(callsOf("query").empty());
    run(state->chooseBow(BowAxis::plusX));

    normalReply = {0, 0, 1, 0.9};
    int changes = 0;
    // The guard is the connection's context object, so the connection ends when the guard goes out
    // of scope.
    QObject guard;
    QObject::connect(state.get(), &ViewerScreenState::changed, &guard, [&] { ++changes; });
    // The first call already gives three rows while the normal is still being asked for.
    const std::vector<LocationRow> first = state->locationOf(model, part);
    const std::optional<BoundsMm> box = state->_worldBox(*model, part);
    ASSERT_TRUE(box);
    double thickness = 0;
    // The thickness is the smallest extent of the part, or 0 when it has none.
    if (part.extentMm && !part.extentMm->empty())
        thickness = *std::min_element(part.extentMm->begin(), part.extentMm->end());
    ASSERT_EQ(first.size(), 3u);
    // The answer came and redrew the screen; the rows now use the normal.
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }));
    // Once the reply has come in and triggered a redraw, the rows are those of describe() with the
    // answered normal (0, 0, 1).
    EXPECT_EQ(state->locationOf(model, part),
              reference.describe(box->min, box->max, BowAxis::plusX, Vec3d{0, 0, 1}, thickness));
    // Both location calls together made one query.
    EXPECT_EQ(callsOf("query").size(), 1u);
}

}  // namespace
}  // namespace qv::testing
