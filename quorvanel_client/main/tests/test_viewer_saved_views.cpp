// Saved views of the viewer over a scripted viewport channel, on generated packages with nested
// layers and a part tree: what a view stores, where it is written, and what applying it restores.
#include <l10n/app_locale.h>
#include <model_files/model_notes.h>
#include <model_package/model_package.h>
#include <shipgen/ship_model.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include "main/naming_services.h"
#include "viewer_fixture.h"

namespace qv::testing {
namespace {

// Looks up an argument by name. at throws if the name is absent, and a value that is not an
// integer gives -1.
std::int64_t integerArgument(const EncodableMap& arguments, const char* name) {
    return arguments.at(EncodableValue(std::string(name))).IntegerValue().value_or(-1);
}

// Each layer's own default visibility, used as the expected flags after a view resets the layers.
std::vector<bool> ownFlags(const ModelPackage& package) {
    std::vector<bool> flags;
    for (const ModelLayer& layer : package.layers()) flags.push_back(layer.visible);
    return flags;
}

// An unreadable or missing file yields an empty array, so comparing a missing file with earlier
// bytes fails instead of throwing.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The saved-views fixture scripts the plug-in's camera pose in memory, so saving and applying
// views can be checked against it.
class SavedViews : public ViewerFixture {
protected:
    SavedViews() {
        adjustServices = [this](ViewerServices& services) {
            // The real part naming, so that part trees are built and kept as in the program.
            services.folderFiles = std::make_shared<PlaceholderModelFolderFiles>();
            services.showMessage = [this](const QString& text, std::chrono::milliseconds) {
                messages.push_back(text);
            };
        };
        // The previous responder is kept so every call other than the camera query still reaches
        // it.
        const auto base = channel->responder;
        // The camera query (kind 7) answers the pose the plug-in holds; with six values it sets it.
        channel->responder = [this, base](const std::string& method, const EncodableMap& arguments) {
            if (method == "query" && integerArgument(arguments, "kind") == 7) {
                const auto& args = std::get<std::vector<double>>(arguments.at(EncodableValue("args")));
                // Six values set the pose. poseSets counts how often the viewer set it.
                if (args.size() == 6) {
                    pose = CameraPose{{args[0], args[1], args[2]}, args[3], args[4], args[5]};
                    ++poseSets;
                    return EncodableValue(std::vector<double>());
                }
                // An empty answer means no camera pose is known, and saving a view must then fail.
                if (!poseAnswered) return EncodableValue(std::vector<double>());
                // The answer uses the same order as a set: target x, y, z, then distance, yaw,
                // pitch.
                return EncodableValue(std::vector<double>{pose.target[0], pose.target[1], pose.target[2],
                                                          pose.distance, pose.yaw, pose.pitch});
            }
            return base(method, arguments);
        };
    }

    // A generated ship with user strings (block, panel), nested layers and a layer off by default.
    QString writeEbmxShip(const QString& name, std::uint64_t seed = 3) {
        kv::shipgen::ShipOptions options;
        options.seed = seed;
        options.target_objects = 40;
        options.detail = 1;
        options.flavour = kv::shipgen::ShipOptions::Flavour::ebmx;
        options.source_file_name = "blok.ebmx";
        const QString folder = temp.filePath(name);
        kv::shipgen::writeShipPackage(folder.toStdString(), options);
        return folder;
    }
    void open(const QString& folder) {
        start(folder);
        ASSERT_TRUE(state->activeModel()) << state->loadError().value_or(QString()).toStdString();
    }
    std::shared_ptr<SceneModel> model() const { return state->activeModel(); }
    QStringList messages;  // the snack bar's texts
    // The views file lives in the model's own folder; other tests expect the name views.json.
    QString viewsFile(const QString& folder) const {
        return folder + QLatin1Char('/') + QString::fromLatin1(kViewsFileName);
    }
    // Hides the part with the scene id (selected, then hidden, as the user does).
    void hide(SceneId id) {
        // Subtracting the model's idBase from a scene id gives the render id inside that model's
        // package.
        const auto owner = state->openScene().modelOf(id);
        ASSERT_TRUE(owner);
        state->setActiveModel(owner);
        run(state->selectPart(int(id - owner->idBase())));
        run(state->hideSelected());
        ASSERT_TRUE(state->hiddenIds().contains(id));
    }
    QString uuidOf(const SceneModel& m, SceneId id) const {
        // Dereferences the result, so the id must belong to m.
        return *m.package()->idOfRenderId(id - m.idBase());
    }
    // View names in list order, to check where a replaced view ends up.
    std::vector<QString> names() const {
        std::vector<QString> result;
        for (const SavedView& v : state->views()) result.push_back(v.name);
        return result;
    }

    // A non-default pose, so a saved camera is seen to come from the responder.
    CameraPose pose{{1.5, -2.25, 0.5}, 42, 0.75, -0.3};
    bool poseAnswered = true;
    int poseSets = 0;
};

// A minimal view: only a name and a fixed camera; everything else keeps its default.
SavedView named(const QString& name) {
    SavedView view;
    view.name = name;
    view.camera = CameraPose{{0, 0, 0}, 10, 0, 0};
    return view;
}

TEST(SavedViewNames, TheProposalSkipsTakenNumbers) {
    struct Row {
        std::vector<int> taken;
        QString proposed;
    };
    // The proposal starts at the view count plus one and steps past taken numbers. {1, 3}: 3 is
    // taken, so 4. {5, 2, 3}: 4 is free. {2}: 2 is taken, so 3.
    const Row rows[] = {
        {{}, QStringLiteral("Görünüm 1")},        {{1, 3}, QStringLiteral("Görünüm 4")},
        {{1, 2}, QStringLiteral("Görünüm 3")},    {{2}, QStringLiteral("Görünüm 3")},
        {{5, 2, 3}, QStringLiteral("Görünüm 4")},
    };
    for (const Row& row : rows) {
        std::vector<SavedView> views;
        for (int n : row.taken) views.push_back(named(QStringLiteral("Görünüm %1").arg(n)));
        // Streaming the row's size tells which row failed.
        EXPECT_EQ(ViewerScreenState::proposedViewName(views), row.proposed) << row.taken.size();
    }
    // In English the proposal is in English, and English names are the ones it skips.
    AppLocale& locale = AppLocale::instance();
    const AppLanguage before = locale.language();
    locale.setLanguage(AppLanguage::en);
    EXPECT_EQ(ViewerScreenState::proposedViewName({named(QStringLiteral("View 2"))}),
              QStringLiteral("View 3"));
    EXPECT_EQ(ViewerScreenState::proposedViewName(
                  {named(QStringLiteral("View 2")), named(QStringLiteral("View 3"))}),
              QStringLiteral("View 4"));
    // EXPECT failures do not abort, so the original language is always restored for later tests.
    locale.setLanguage(before);
    // Other names count toward the number but take none.
    EXPECT_EQ(ViewerScreenState::proposedViewName(
                  {named(QStringLiteral("Pruva")), named(QStringLiteral("Görünüm"))}),
              QStringLiteral("Görünüm 3"));
}

TEST_F(SavedViews, ASavedViewIsTrimmedReplacesItsNamesakeAndIsWrittenInKeyOrder) {
    const QString folder = writeEbmxShip(QStringLiteral("ship"));
    open(folder);
    const SceneId first = model()->visibleIds().at(2);
    hide(first);

    // Leading and trailing spaces and the tab are trimmed from the stored name.
    const std::optional<SavedView> saved = run(state->saveCurrentView(QStringLiteral("  Pruva \t")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, QStringLiteral("Pruva"));
    EXPECT_EQ(saved->camera, pose);
    EXPECT_FALSE(saved->parallel);
    EXPECT_EQ(saved->hidden, std::vector<QString>{uuidOf(*model(), first)});
    EXPECT_FALSE(saved->isolated);
    EXPECT_TRUE(saved->tree.empty());
    // The layers off by default in the file are stored as off.
    std::vector<int> off;
    for (std::size_t i = 0; i < model()->layerVisible().size(); ++i)
        if (!model()->layerVisible()[i]) off.push_back(int(i));
    ASSERT_FALSE(off.empty());
    EXPECT_EQ(saved->layersOff, off);

    // ordered_json keeps the file's key order, so the written order can be checked.
    const auto json = nlohmann::ordered_json::parse(readAll(viewsFile(folder)).toStdString());
    EXPECT_EQ(json.at("format"), 1);
    std::vector<std::string> keys;
    for (const auto& item : json.at("views").at(0).items()) keys.push_back(item.key());
    // An empty tree and no isolation leave their keys out entirely.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "camera", "parallel", "layers_off", "hidden"}));

    // An isolation and a part tree are stored; the same name again replaces the first and goes last.
    run(state->setParallelView(true));
    const SceneId isolated = model()->visibleIds().at(0);
    run(state->selectPart(int(isolated - model()->idBase())));
    run(state->isolateSelected());
    ASSERT_TRUE(run(state->setTree(model(), {QStringLiteral("block")})));
    ASSERT_TRUE(run(state->saveCurrentView(QStringLiteral("Kıç"))));
    // A new yaw, so the replacement view shows it took the current camera.
    pose.yaw = 2;
    const std::optional<SavedView> again = run(state->saveCurrentView(QStringLiteral("Pruva")));
    ASSERT_TRUE(again);
    // Saving "Pruva" again removed the first one and appended the new one after "Kıç".
    EXPECT_EQ(names(), (std::vector<QString>{QStringLiteral("Kıç"), QStringLiteral("Pruva")}));
    EXPECT_EQ(again->camera.yaw, 2);
    EXPECT_TRUE(again->parallel);
    EXPECT_EQ(again->tree, std::vector<QString>{QStringLiteral("block")});
    EXPECT_EQ(again->isolated, std::vector<QString>{uuidOf(*model(), isolated)});
    const auto second = nlohmann::ordered_json::parse(readAll(viewsFile(folder)).toStdString());
    keys.clear();
    for (const auto& item : second.at("views").at(1).items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "camera", "parallel", "layers_off", "tree", "hidden",
                                              "isolated"}));

    // Opening the model again brings the views back from its folder.
    const std::vector<SavedView> before = state->views();
    run(state->openModel(folder));
    EXPECT_EQ(state->views(), before);
    // A file this program wrote is replaced in place, never set aside.
    ASSERT_TRUE(run(state->saveCurrentView(QStringLiteral("Üst"))));
    // No backup of any kind sits beside the file.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("views.json*")}, QDir::Files),
              QStringList{QStringLiteral("views.json")});
}

TEST_F(SavedViews, NothingIsSavedWithoutACameraAnswerAModelOrAName) {
    const QString folder = writeEbmxShip(QStringLiteral("ship"));
    open(folder);
    // A blank name fails before the camera is asked.
    EXPECT_FALSE(run(state->saveCurrentView(QStringLiteral(" \t "))));
    // Without a camera answer the save fails, and nothing is kept or written.
    poseAnswered = false;
    EXPECT_FALSE(run(state->saveCurrentView(QStringLiteral("A"))));
    EXPECT_TRUE(state->views().empty());
    EXPECT_FALSE(QFile::exists(viewsFile(folder)));
}

TEST_F(SavedViews, ApplyingRestoresLayersPartsProjectionAndCamera) {
    const QString folder = writeEbmxShip(QStringLiteral("ship"));
    open(folder);
    ASSERT_TRUE(run(state->setTree(model(), {QStringLiteral("block")})));
    ASSERT_GT(model()->layerVisible().size(), 1u);
    // Layer 1 is off under the block tree when the view is saved.
    run(state->setLayerVisible(1, false));
    const SceneId hidden = model()->visibleIds().at(0);
    hide(hidden);
    const std::optional<SavedView> view = run(state->saveCurrentView(QStringLiteral("A")));
    ASSERT_TRUE(view);
    // A copy, since each row moves the pose before applying.
    const CameraPose savedPose = pose;

    struct Row {
        const char* name;
        std::function<void()> change;
        // Whether the tree in force at apply time equals the view's block tree. Only then does the
        // saved off layer come back; otherwise the package's own flags are expected.
        bool treeMatches;
    };
    const Row rows[] = {
        {"same tree",
         [&] {
             run(state->setLayerVisible(1, true));
             if (model()->layerVisible().size() > 2) run(state->setLayerVisible(2, false));
         },
         true},
        {"another tree", [&] { ASSERT_TRUE(run(state->setTree(model(), {QStringLiteral("panel")}))); },
         false},
        {"the file's layers", [&] { ASSERT_TRUE(run(state->setTree(model(), {}))); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the previous row's hidden part, so each row starts alike.
        run(state->showAllObjects());
        row.change();
        // A part hidden after saving, which applying must show again.
        hide(model()->visibleIds().back());
        run(state->setParallelView(true));
        pose = CameraPose{{9, 9, 9}, 3, 0, 0};
        // The selection before applying, to check that the view leaves it as it was.
        const std::size_t selected = state->selectedObject() ? 1 : 0;

        run(state->applyView(*view));
        std::vector<bool> expected = ownFlags(*model()->package());
        if (row.treeMatches) expected[1] = false;
        EXPECT_EQ(model()->layerVisible(), expected);
        EXPECT_EQ(state->hiddenIds(), QSet<SceneId>{hidden});
        EXPECT_FALSE(state->isolatedIds());
        EXPECT_FALSE(state->parallel());
        EXPECT_EQ(pose, savedPose);
        // The viewport was told: the saved part is not shown, the one hidden since is again.
        EXPECT_FALSE(std::binary_search(state->visibleIds().begin(), state->visibleIds().end(), hidden));
        // The viewport shows exactly what the scene computes for the saved hidden part with no
        // isolation.
        EXPECT_EQ(state->visibleIds(), state->openScene().shownIds({hidden}, std::nullopt));
        EXPECT_EQ(state->selectedObject() ? 1u : 0u, selected) << "the selection is not touched";
    }
}

TEST_F(SavedViews, PartsAndLayersTheModelNoLongerHasAreSkipped) {
    const QString folder = writeEbmxShip(QStringLiteral("ship"));
    open(folder);
    const auto& m = *model();
    const SceneId kept = m.visibleIds().at(1);
    const SceneId isolated = m.visibleIds().at(3);
    SavedView view = named(QStringLiteral("old"));
    // Unknown, malformed and empty ids match no part; only the kept part's id takes effect.
    view.hidden = {QStringLiteral("00000000-0000-0000-0000-000000000001"), uuidOf(m, kept),
                   QStringLiteral("not-a-uuid"), QString()};
    // The upper-case id still finds its part, while the other id matches none.
    view.isolated = std::vector<QString>{uuidOf(m, isolated).toUpper(),
                                         QStringLiteral("ffffffffffffffffffffffffffffffff")};
    // The out-of-range indices -1 and 100000 are skipped, so only layer 0 turns off.
    view.layersOff = {-1, 0, 100000};
    run(state->applyView(view));
    EXPECT_EQ(state->hiddenIds(), QSet<SceneId>{kept});
    EXPECT_EQ(state->isolatedIds(), QSet<SceneId>{isolated});
    std::vector<bool> expected(m.layerVisible().size(), true);
    expected[0] = false;
    EXPECT_EQ(m.layerVisible(), expected);
    EXPECT_EQ(pose, view.camera);
}

TEST_F(SavedViews, OnlyTheActiveModelsPartsAreStored) {
    const QString a = writeEbmxShip(QStringLiteral("a"), 3);
    // A second package placed apart from the ship along x.
    const QString b = writePlates(QStringLiteral("b"), {90000, 0, 0}, 5);
    open(a);
    run(state->openModel(b, true));
    const auto modelA = state->modelAt(a);
    const auto modelB = state->modelAt(b);
    const SceneId inA = modelA->visibleIds().at(0);
    const SceneId inB = modelB->visibleIds().at(2);
    // hide makes each owner active in turn, so both models have a hidden part.
    hide(inA);
    hide(inB);
    state->setActiveModel(modelA);
    const auto fromA = run(state->saveCurrentView(QStringLiteral("A")));
    ASSERT_TRUE(fromA);
    // Only the active model's hidden part is stored.
    EXPECT_EQ(fromA->hidden, std::vector<QString>{uuidOf(*modelA, inA)});
    state->setActiveModel(modelB);
    const auto fromB = run(state->saveCurrentView(QStringLiteral("B")));
    ASSERT_TRUE(fromB);
    EXPECT_EQ(fromB->hidden, std::vector<QString>{uuidOf(*modelB, inB)});
    // Both are kept with the model opened on its own.
    EXPECT_EQ(ModelNotes::loadViews(a).size(), 2u);
    // Model B opened alongside A gets no views file of its own.
    EXPECT_FALSE(QFile::exists(viewsFile(b)));

    // Applied to B, A's view finds none of its parts there: B's hidden parts are shown again.
    run(state->applyView(*fromA));
    EXPECT_TRUE(state->hiddenIds().isEmpty());
}

TEST_F(SavedViews, TheSampleKeepsItsViewsInMemory) {
    // Without a folder, start opens the sample model.
    start();
    ASSERT_TRUE(state->activeModel());
    ASSERT_TRUE(run(state->saveCurrentView(QStringLiteral("A"))));
    EXPECT_EQ(state->views().size(), 1u);
    // Views of the sample stay in memory and are never written into its folder.
    EXPECT_FALSE(QFile::exists(viewsFile(sampleFolder)));
    run(state->deleteView(state->views().front()));
    EXPECT_TRUE(state->views().empty());
}

TEST_F(SavedViews, DeletingRewritesTheFileAndTheLastRemovesIt) {
    const QString folder = writeEbmxShip(QStringLiteral("ship"));
    open(folder);
    ASSERT_TRUE(run(state->saveCurrentView(QStringLiteral("A"))));
    ASSERT_TRUE(run(state->saveCurrentView(QStringLiteral("B"))));
    run(state->deleteView(state->views().front()));
    EXPECT_EQ(names(), std::vector<QString>{QStringLiteral("B")});
    // After a deletion the file holds exactly the remaining list.
    EXPECT_EQ(ModelNotes::loadViews(folder), state->views());
    // A view not in the list changes nothing.
    run(state->deleteView(named(QStringLiteral("B"))));
    EXPECT_EQ(state->views().size(), 1u);
    run(state->deleteView(state->views().front()));
    EXPECT_TRUE(state->views().empty());
    // The last deletion removes the file instead of writing an empty list.
    EXPECT_FALSE(QFile::exists(viewsFile(folder)));
}

// Views saved after the notes folder's model left the scene reach no folder.
TEST_F(SavedViews, NoFolderIsWrittenOnceItsModelHasLeft) {
    const QString a = writeEbmxShip(QStringLiteral("a"));
    const QString b = writePlates(QStringLiteral("b"), {90000, 0, 0}, 5);
    open(a);
    ASSERT_TRUE(run(state->saveCurrentView(QStringLiteral("A"))));
    // A snapshot of a's file, to prove later saves leave it untouched.
    const QByteArray bytes = readAll(viewsFile(a));
    run(state->openModel(b, true));
    run(state->removeModel(state->modelAt(a)));
    ASSERT_TRUE(state->activeModel());
    ASSERT_TRUE(run(state->saveCurrentView(QStringLiteral("B"))));
    // Both views stay in the list in memory.
    EXPECT_EQ(state->views().size(), 2u);
    EXPECT_EQ(readAll(viewsFile(a)), bytes);
    EXPECT_FALSE(QFile::exists(viewsFile(b)));
}

// A views.json that is broken, hostile or of another format opens as no views (or as the valid
// ones) and leaves the model's measurements and the model itself alone.
TEST_F(SavedViews, ABadViewsFileOpensWithoutHarm) {
    const QString folder = writeEbmxShip(QStringLiteral("ship"));
    SavedView good = named(QStringLiteral("İyi"));
    good.layersOff = {0};
    // The valid entry is produced by the view's own serializer, so it matches the current format.
    const QByteArray goodJson = QByteArray::fromStdString(good.toJson().dump());
    struct Row {
        const char* name;
        QByteArray bytes;
        std::size_t views;
    };
    // views is how many entries must survive opening. In "bad entries skipped" only the good view
    // passes; the number, the empty name and the zero-distance camera are all rejected.
    const Row rows[] = {
        {"not JSON", "{\"format\": 1, \"views\": [", 0},
        {"another format", "{\"format\": 2, \"views\": [" + goodJson + "]}", 0},
        {"views not a list", "{\"format\": 1, \"views\": {}}", 0},
        {"bad entries skipped",
         "{\"format\": 1, \"views\": [1, {\"name\": \"\"}, {\"name\": \"x\", \"camera\": {\"target\": "
         "[0,0,0], "
         "\"distance\": 0, \"yaw\": 0, \"pitch\": 0}}, " +
             goodJson + "]}",
         1},
        {"deeply nested", QByteArray(100000, '[') + QByteArray(100000, ']'), 0},
    };
    // A saved measurement, so each row can check that a bad views file leaves the other notes
    // alone.
    const std::vector<MeasurementPtr> measured{std::make_shared<const Measurement>(
        MeasureTool::distance, std::vector<Vec3d>{{0, 0, 0}, {100, 0, 0}})};
    ASSERT_TRUE(ModelNotes::saveMeasurements(folder, measured));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile file(viewsFile(folder));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.bytes);
        file.close();
        // Each row reopens from a fresh state that reads the file written just before.
        state.reset();
        messages.clear();
        open(folder);
        EXPECT_EQ(state->views().size(), row.views);
        EXPECT_EQ(state->notesFolder(), folder);
        EXPECT_EQ(state->measureSession().measurements().size(), 1u);
        // The first save sets the file aside whole instead of losing what it held; later saves
        // replace the new file.
        ASSERT_TRUE(run(state->saveCurrentView(QStringLiteral("Yeni"))));
        ASSERT_TRUE(run(state->saveCurrentView(QStringLiteral("Yeni 2"))));
        // The set-aside copy takes the name views.json.eski.
        const QString aside = viewsFile(folder) + QStringLiteral(".eski");
        EXPECT_EQ(readAll(aside), row.bytes);
        // The second save makes no second copy.
        EXPECT_FALSE(QFile::exists(aside + QStringLiteral("2")));
        // The user learns once which file was kept (among the other messages of opening); the notice
        // comes through the event loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.filter(QStringLiteral("views.json")), QStringList{QStringLiteral(
                                "views.json tam okunamadı; üzerine yazılmadan önce views.json.eski olarak "
                                "saklandı.")});
        EXPECT_EQ(ModelNotes::loadViews(folder), state->views());
        // The copy is removed so the next row's set-aside starts from nothing.
        ASSERT_TRUE(QFile::remove(aside));
    }
}

}  // namespace
}  // namespace qv::testing
