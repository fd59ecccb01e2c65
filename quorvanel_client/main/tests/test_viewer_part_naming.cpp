// The viewer's part tree and part names over a scripted viewport channel with scripted dialogs, on
// packages written by the ship generator (EBMX-flavoured) and on small hand-made ones; the part naming
// of each opened package is applied for real, as in the program.
#include <model_package/model_package.h>
#include <part_naming/part_naming.h>
#include <shipgen/package_writer.h>
#include <shipgen/ship_model.h>

#include <QFile>

#include "main/naming_services.h"
#include "pool_gate.h"
#include "viewer_fixture.h"

// PrintTo sits in Qt's namespace so googletest finds it by argument-dependent lookup and prints a
// failing QString in quotes as readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace qv::testing {
namespace {

// The exact text the viewer shows when a part tree cannot be built. It is compared whole against
// the collected messages, so it must follow the viewer's wording.
const QString kTreeFailure = QString::fromUtf8("Ağaç kurulamadı; dosyadaki katmanlar kullanılıyor.");

// Scripted dialogs: each call records what the viewer offered, then answers with the preset value.
// The tests then check both what was asked and what the viewer did with the answer.
class ScriptedNamingDialogs : public PartNamingDialogs {
public:
    // What the tree dialog was given: the tree in force (empty when none) and the attribute
    // examples offered for it.
    struct TreeAsk {
        QStringList current;
        UserStrings examples;
    };
    // What the part-name dialog was given: the attribute in force (nullopt when none), the object
    // name used as sample and the attribute examples.
    struct NameAsk {
        std::optional<QString> current;
        QString sample;
        UserStrings examples;
    };

    // The ask is recorded before the answer is taken, so a test can inspect treeAsks even when it
    // cancels.
    QCoro::Task<std::optional<QStringList>> chooseTree(QStringList current, UserStrings examples) override {
        treeAsks.push_back({std::move(current), std::move(examples)});
        std::optional<QStringList> answer = treeAnswer;
        co_return answer;
    }
    // The outer optional of the answer means cancel; an inner nullopt chooses the names stored in
    // the file rather than an attribute.
    QCoro::Task<std::optional<std::optional<QString>>> choosePartName(std::optional<QString> current,
                                                                      QString sample,
                                                                      UserStrings examples) override {
        nameAsks.push_back({std::move(current), std::move(sample), std::move(examples)});
        std::optional<std::optional<QString>> answer = nameAnswer;
        co_return answer;
    }

    // nullopt cancels the dialog; an empty list drops the tree and goes back to the file's layers.
    std::optional<QStringList> treeAnswer;
    // Outer nullopt cancels; an engaged but empty inner optional selects the objects' own names; a
    // string selects that user-string attribute.
    std::optional<std::optional<QString>> nameAnswer;
    std::vector<TreeAsk> treeAsks;
    std::vector<NameAsk> nameAsks;
};

// Layer names in package order, so tests can tell the file's layers apart from a regrouped tree.
QStringList layerNames(const ModelPackage& package) {
    QStringList names;
    for (const ModelLayer& layer : package.layers()) names << layer.name;
    return names;
}

// Each layer's own default visibility. After a regroup or a reset, the viewer's layerVisible is
// expected to equal this.
std::vector<bool> ownFlags(const ModelPackage& package) {
    std::vector<bool> flags;
    for (const ModelLayer& layer : package.layers()) flags.push_back(layer.visible);
    return flags;
}

// The fixture uses the real part naming over real folder files, with scripted dialogs and a
// collected message list.
class PartNamingInViewer : public ViewerFixture {
protected:
    PartNamingInViewer() {
        // adjustServices is applied when start builds the services. Sharing the dialogs pointer
        // lets the tests set answers and read asks after the viewer holds it.
        adjustServices = [this](ViewerServices& services) {
            services.folderFiles = std::make_shared<PlaceholderModelFolderFiles>();
            services.namingDialogs = dialogs;
            // The display time is ignored. Collecting the texts lets tests assert that no message
            // appeared, or exactly one.
            services.showMessage = [this](const QString& text, std::chrono::milliseconds) {
                messages << text;
            };
        };
    }

    // The seed is a parameter so two ships written for one test differ (3 and 4 are used). The
    // other options fix a small EBMX ship of about 40 objects.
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

    // ASSERT inside a void helper only leaves the helper. The load error is streamed so a failed
    // open says why.
    void open(const QString& folder) {
        start(folder);
        ASSERT_TRUE(state->activeModel()) << state->loadError().value_or(QString()).toStdString();
        // Opening an EBMX ship says that its frame system was read from the part names; what the
        // tests look at are the messages of the naming choices after it.
        messages.clear();
    }

    std::shared_ptr<SceneModel> model() const { return state->activeModel(); }
    // Dereferences the active model's package, so it is only valid after a successful open.
    const ModelPackage& package() const { return *state->activeModel()->package(); }

    // The member initializer runs before the constructor body, so the lambda in adjustServices
    // already sees a live dialogs object.
    std::shared_ptr<ScriptedNamingDialogs> dialogs = std::make_shared<ScriptedNamingDialogs>();
    QStringList messages;
};

TEST_F(PartNamingInViewer, ATreeChosenFromTheMenuRegroupsTheLayersAndComesBackOnReopening) {
    const QString folder = writeEbmxShip(QStringLiteral("ebmx"));
    open(folder);
    // An EBMX ship opens named by its NCG_Part user string without any dialog.
    EXPECT_EQ(package().nameAttribute(), QStringLiteral("NCG_Part"));
    const QStringList fileLayers = layerNames(package());

    // A selected part follows the tree: its layer is read again.
    run(state->selectPart(1));
    ASSERT_TRUE(state->selectedObject());
    // The layer the file gives this part, kept to show that the tree moves it.
    const std::optional<int> fileLayer = state->selectedObject()->layer;

    // A two-level tree: block values on top, panel values beneath.
    dialogs->treeAnswer = QStringList{QStringLiteral("block"), QStringLiteral("panel")};
    run(state->chooseTree());
    ASSERT_EQ(dialogs->treeAsks.size(), 1u);
    // No tree was in force yet, so the dialog starts empty. Its examples are the package's own.
    EXPECT_TRUE(dialogs->treeAsks[0].current.isEmpty());
    EXPECT_EQ(dialogs->treeAsks[0].examples, package().attributeExamples());
    ASSERT_NE(package().grouping(), nullptr);
    // With a tree, layer names are attribute values rather than the file's layer names.
    EXPECT_EQ(layerNames(package()).front(), QStringLiteral("B12"));
    EXPECT_TRUE(layerNames(package()).contains(QStringLiteral("P01")));
    // Regrouping resets each layer's visibility to the new layer's own flag.
    EXPECT_EQ(model()->layerVisible(), ownFlags(package()));
    ASSERT_TRUE(state->selectedObject());
    EXPECT_NE(state->selectedObject()->layer, fileLayer);
    // The part's new layer hangs under layer 0, the first top-level layer of the tree.
    EXPECT_EQ(package().layers()[std::size_t(*state->selectedObject()->layer)].parent, 0);
    EXPECT_TRUE(messages.isEmpty());

    // Asked again, the dialog starts from the tree in force.
    dialogs->treeAnswer.reset();
    // With treeAnswer reset the dialog cancels, which leaves the tree in force untouched.
    run(state->chooseTree());
    ASSERT_EQ(dialogs->treeAsks.size(), 2u);
    EXPECT_EQ(dialogs->treeAsks[1].current, (QStringList{QStringLiteral("block"), QStringLiteral("panel")}));

    // Opening the model again brings the tree back.
    run(state->openModel(folder));
    ASSERT_TRUE(state->activeModel());
    ASSERT_NE(package().grouping(), nullptr);
    EXPECT_EQ(package().grouping()->keys, (QStringList{QStringLiteral("block"), QStringLiteral("panel")}));
    EXPECT_NE(layerNames(package()), fileLayers);
}

TEST_F(PartNamingInViewer, AnEmptyTreeReturnsToTheFileLayersKeepingHiddenParts) {
    const QString folder = writeEbmxShip(QStringLiteral("ebmx"));
    open(folder);
    const std::vector<bool> fileFlags = ownFlags(package());
    ASSERT_NE(std::count(fileFlags.begin(), fileFlags.end(), false), 0);  // "Boru::Yakıt" is off
    // setTree skips the dialog and reports whether the tree was built.
    ASSERT_TRUE(run(state->setTree(model(), {QStringLiteral("panel")})));

    // State that dropping the tree must deal with: a hidden part, layer 0 turned off and layer 1
    // focused.
    run(state->selectPart(2));
    run(state->hideSelected());
    ASSERT_EQ(state->hiddenIds().size(), 1);
    const SceneId hidden = *state->hiddenIds().begin();
    run(state->setLayerVisible(0, false));
    run(state->focusLayer(1));
    ASSERT_TRUE(state->focusedLayer());

    // An empty list, not nullopt: the tree is removed rather than the dialog cancelled.
    dialogs->treeAnswer = QStringList();
    run(state->chooseTree());
    EXPECT_EQ(package().grouping(), nullptr);
    // The change to layer 0 made under the tree is gone; the file's defaults return.
    EXPECT_EQ(model()->layerVisible(), fileFlags);
    // The focus is dropped because its layer index belonged to the tree.
    EXPECT_FALSE(state->focusedLayer());
    EXPECT_EQ(state->hiddenIds(), QSet<SceneId>{hidden});
    const auto& shown = state->visibleIds();
    // binary_search relies on visibleIds being sorted.
    EXPECT_FALSE(std::binary_search(shown.begin(), shown.end(), hidden));
    // What the viewport was told equals what the scene computes from the hidden and isolated sets.
    EXPECT_EQ(state->visibleIds(), state->openScene().shownIds(state->hiddenIds(), state->isolatedIds()));
    // The saved tree is now an empty list, so a reopening shows the file's layers.
    EXPECT_EQ(PartNaming::savedTree(folder), QStringList());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PartNamingInViewer, ATreeThatCannotBeBuiltSaysSoAndShowsTheFileLayers) {
    const QString folder = writeEbmxShip(QStringLiteral("ebmx"));
    open(folder);
    // A tree is saved first, so the failure below has an earlier choice to keep.
    ASSERT_TRUE(run(state->setTree(model(), {QStringLiteral("block")})));

    // The last line of objects.jsonl becomes an array of the same length, so the package's own
    // offsets still hold.
    const QString objects = folder + QStringLiteral("/objects.jsonl");
    QFile file(objects);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray lines = file.readAll();
    file.close();
    // end stops before a trailing newline, and start is one past the previous newline (0 for a
    // single line). For a 10-byte last line, "[" plus 8 spaces plus "]" is again 10 bytes.
    const qsizetype end = lines.endsWith('\n') ? lines.size() - 1 : lines.size();
    const qsizetype start = lines.lastIndexOf('\n', end - 1) + 1;
    lines.replace(start, end - start, "[" + QByteArray(end - start - 2, ' ') + "]");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines);
    file.close();

    // Building the panel tree now reads the corrupted object line and fails.
    EXPECT_FALSE(run(state->setTree(model(), {QStringLiteral("panel")})));
    EXPECT_EQ(messages, QStringList{kTreeFailure});
    // On failure nothing of the tree stays: the file's layers and their own flags are shown.
    EXPECT_EQ(package().grouping(), nullptr);
    EXPECT_EQ(model()->layerVisible(), ownFlags(package()));
    // The visibility vector is sized to the manifest's layers, not to a half-built tree.
    EXPECT_EQ(model()->layerVisible().size(), package().manifestLayers().size());
    // The file keeps the tree that was in force, for the next opening.
    EXPECT_EQ(PartNaming::savedTree(folder), QStringList{QStringLiteral("block")});
}

TEST_F(PartNamingInViewer, ANameChangeRelabelsOnlyTheActiveModelsSelection) {
    const QString first = writeEbmxShip(QStringLiteral("first"), 3);
    const QString second = writeEbmxShip(QStringLiteral("second"), 4);
    open(first);
    const auto firstModel = model();
    run(state->selectPart(1));
    const QString firstLabel = state->selectedObject()->label;
    // Under the NCG_Part naming, a part's label is its value of that attribute.
    EXPECT_EQ(firstLabel, state->selectedObject()->userString(QStringLiteral("NCG_Part")));

    // The second ship opens beside the first, which stays in the scene and keeps the selection.
    run(state->openModel(second, true));
    ASSERT_NE(model(), firstModel);
    dialogs->nameAnswer = std::optional<QString>();  // the name in the file
    run(state->choosePartName());
    // Only the active (second) model switched to file names.
    EXPECT_EQ(package().nameAttribute(), std::nullopt);
    // The selection belongs to the first model and keeps its name.
    EXPECT_EQ(state->selectedModel(), firstModel);
    EXPECT_EQ(state->selectedObject()->label, firstLabel);
    EXPECT_EQ(firstModel->package()->nameAttribute(), QStringLiteral("NCG_Part"));

    // With the first model active, the same inner-nullopt answer switches it to file names too.
    state->setActiveModel(firstModel);
    run(state->choosePartName());
    ASSERT_TRUE(state->selectedObject());
    // Under file names, the label is the object's own name.
    EXPECT_EQ(state->selectedObject()->label, state->selectedObject()->name);
    EXPECT_NE(state->selectedObject()->label, firstLabel);
    EXPECT_TRUE(state->selectedIds().empty());
    // found with no attribute records the choice of file names, which differs from nothing having
    // been saved.
    EXPECT_EQ(PartNaming::saved(first).found, true);
    EXPECT_EQ(PartNaming::saved(first).attribute, std::nullopt);

    // And back: the attribute names it again.
    dialogs->nameAnswer = std::optional<QString>(QStringLiteral("NCG_Part"));
    run(state->choosePartName());
    EXPECT_EQ(state->selectedObject()->label, firstLabel);
    EXPECT_EQ(PartNaming::saved(first).attribute, QStringLiteral("NCG_Part"));
}

TEST_F(PartNamingInViewer, PartNameDialogSamplesTheFirstObjectOrTheSelectedOne) {
    const QString folder = writeEbmxShip(QStringLiteral("ebmx"));
    open(folder);
    dialogs->nameAnswer.reset();  // cancelled: nothing changes
    run(state->choosePartName());
    ASSERT_EQ(dialogs->nameAsks.size(), 1u);
    const auto& ask = dialogs->nameAsks[0];
    EXPECT_EQ(ask.current, QStringLiteral("NCG_Part"));
    // With nothing selected, the sample is the package's first object.
    EXPECT_EQ(ask.sample, package().objectAt(0)->name);
    EXPECT_EQ(ask.examples, package().attributeExamples());
    EXPECT_EQ(package().nameAttribute(), QStringLiteral("NCG_Part"));
    // A cancelled dialog writes no part-naming file.
    EXPECT_FALSE(QFile::exists(PartNaming::file(folder)));

    // With a part selected, its own values come first and it is the sample.
    const int renderId = package().objectCount() - 1;
    run(state->selectPart(renderId));
    const ModelObject selected = *state->selectedObject();
    run(state->choosePartName());
    ASSERT_EQ(dialogs->nameAsks.size(), 2u);
    EXPECT_EQ(dialogs->nameAsks[1].sample, selected.name);
    // Each non-blank user string of the selected part must appear among the examples with that
    // part's own value; blank ones are skipped here as the dialog skips them.
    for (const auto& [key, value] : selected.userStrings) {
        if (value.trimmed().isEmpty()) continue;
        const auto& examples = dialogs->nameAsks[1].examples;
        const auto found = std::find_if(examples.begin(), examples.end(),
                                        [&key = key](const auto& example) { return example.first == key; });
        ASSERT_NE(found, examples.end()) << key.toStdString();
        EXPECT_EQ(found->second, value);
    }
}

TEST_F(PartNamingInViewer, BlankExamplesAreNotOffered) {
    const QString folder = temp.filePath(QStringLiteral("plates"));
    kv::shipgen::PackageInfo info;
    info.source_file_name = "plates.3dm";
    // A hand-made package with a single layer holding both plates.
    info.layers.push_back(kv::shipgen::LayerSpec{"Saclar", std::nullopt, {128, 128, 128, 255}, true});
    kv::shipgen::PackageWriter writer(folder.toStdString(), info);
    // "Boş" is blank on both plates, "Poz" is filled on both, and "Not" is filled only on the
    // first.
    const std::vector<std::vector<std::pair<std::string, std::string>>> strings = {
        {{"Boş", "   "}, {"Poz", "A-1"}, {"Not", "var"}},
        {{"Boş", ""}, {"Poz", "A-2"}, {"Not", "  "}},
    };
    for (std::size_t i = 0; i < strings.size(); ++i) {
        kv::shipgen::ObjectSpec object;
        object.name = "Sac " + std::to_string(i + 1);
        object.layer = 0;
        // Each plate is one triangle, placed 1000 mm further along x than the previous one.
        const double x = 1000.0 * double(i);
        object.positions_mm = {x, 0, 0, x + 500, 0, 0, x, 500, 0};
        object.indices = {0, 1, 2};
        object.user_strings = strings[i];
        writer.add(object);
    }
    writer.finish();
    open(folder);

    // Nothing is selected, so the examples come from the package. Blank "Boş" is dropped, and
    // "Not" keeps the first plate's value.
    run(state->choosePartName());
    ASSERT_EQ(dialogs->nameAsks.size(), 1u);
    EXPECT_EQ(dialogs->nameAsks[0].examples, (UserStrings{{QStringLiteral("Poz"), QStringLiteral("A-1")},
                                                          {QStringLiteral("Not"), QStringLiteral("var")}}));
    EXPECT_EQ(dialogs->nameAsks[0].sample, QStringLiteral("Sac 1"));
    // A hand-made package has no naming attribute in force.
    EXPECT_EQ(dialogs->nameAsks[0].current, std::nullopt);

    // The second plate's blank note wins over the package's example and is then left out.
    run(state->selectPart(2));
    run(state->choosePartName());
    ASSERT_EQ(dialogs->nameAsks.size(), 2u);
    EXPECT_EQ(dialogs->nameAsks[1].examples, (UserStrings{{QStringLiteral("Poz"), QStringLiteral("A-2")}}));
}

TEST_F(PartNamingInViewer, OnlyTheLatestOfOverlappingTreesIsShownAndStored) {
    const QString folder = writeEbmxShip(QStringLiteral("ebmx"));
    open(folder);
    // The workers wait until both requests are made.
    PoolGate gate;
    // Both requests start while the gate holds the workers, so they overlap.
    QCoro::Task<bool> older = state->setTree(model(), {QStringLiteral("panel")});
    QCoro::Task<bool> newer = state->setTree(model(), {QStringLiteral("block"), QStringLiteral("subpanel")});
    gate.open();
    // The newer request wins, and the older one reports false without applying anything.
    EXPECT_TRUE(run(std::move(newer)));
    EXPECT_FALSE(run(std::move(older)));
    ASSERT_NE(package().grouping(), nullptr);
    EXPECT_EQ(package().grouping()->keys, (QStringList{QStringLiteral("block"), QStringLiteral("subpanel")}));
    // The visibility vector matches the layers of the tree that won.
    EXPECT_EQ(model()->layerVisible().size(), package().layers().size());
    EXPECT_EQ(PartNaming::savedTree(folder),
              (QStringList{QStringLiteral("block"), QStringLiteral("subpanel")}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PartNamingInViewer, ATreeForAModelClosedMeanwhileTouchesNoScreenState) {
    const QString first = writeEbmxShip(QStringLiteral("first"), 3);
    const QString second = writeEbmxShip(QStringLiteral("second"), 4);
    open(first);
    const auto firstModel = model();
    run(state->openModel(second, true));
    messages.clear();  // the second ship's frame system read from its names
    // A focus on the remaining model that the stale tree must not clear.
    run(state->focusLayer(0));
    ASSERT_TRUE(state->focusedLayer());
    const std::size_t callsBefore = callsOf("setVisible").size();

    PoolGate gate;
    // A tree for the first model is started while the workers are held, then that model is
    // removed.
    QCoro::Task<bool> pending = state->setTree(firstModel, {QStringLiteral("panel")});
    run(state->removeModel(firstModel));
    gate.open();
    // Removing a model may itself tell the viewport what to show, so the baseline is taken after
    // removal.
    const std::size_t callsAfterRemove = callsOf("setVisible").size();
    EXPECT_FALSE(run(std::move(pending)));
    EXPECT_TRUE(state->focusedLayer());
    // The stale result made no setVisible call of its own.
    EXPECT_EQ(callsOf("setVisible").size(), callsAfterRemove);
    EXPECT_GE(callsAfterRemove, callsBefore);
    EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
}  // namespace qv::testing
