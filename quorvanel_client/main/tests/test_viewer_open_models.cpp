// Opening, adding, removing and closing models in the viewer: what reaches the viewport channel and
// what the screen state shows afterwards.
#include <model_package/model_package.h>

#include "main/app_support_folder.h"
#include "viewer_fixture.h"

namespace qv::testing {
namespace {

using Open = ViewerFixture;

// Gives the integer an EncodableValue holds, or -1 when it holds none, so a missing or non-integer
// argument fails the comparison it is used in instead of throwing.
std::int64_t integer(const EncodableValue& value) {
    return value.IntegerValue() ? *value.IntegerValue() : -1;
}

// Gives the string an EncodableValue holds, or an empty string otherwise; an empty result never
// equals a meshes() path, because that always ends in "/meshes.bin".
std::string text(const EncodableValue& value) {
    const auto* s = std::get_if<std::string>(&value);
    return s ? *s : std::string();
}

// Builds the mesh file path the viewport is expected to receive for a package folder, as a
// std::string so it compares directly with a recorded "path" argument.
std::string meshes(const QString& folder) {
    return (folder + QStringLiteral("/meshes.bin")).toStdString();
}

// Looks a named argument up in a recorded channel call. A missing name gives a function-static
// default value, so the returned reference stays valid. A check such as IsNull() on the result
// therefore passes both when the argument is absent and when it is null.
const EncodableValue& arg(const FakeViewportChannel::Call& call, const char* name) {
    static const EncodableValue missing;
    auto it = call.arguments.find(EncodableValue(std::string(name)));
    return it == call.arguments.end() ? missing : it->second;
}

// Started with no path, the fixture extracts the sample once and opens it with a single
// non-appending load.
TEST_F(Open, WithoutInitialPathTheSampleIsCopiedAndOpenedWithoutModelFiles) {
    start();
    EXPECT_EQ(samplesExtracted, 1);
    ASSERT_EQ(loads().size(), 1u);
    EXPECT_EQ(text(arg(loads()[0], "path")), meshes(sampleFolder));
    EXPECT_FALSE(std::get<bool>(arg(loads()[0], "append")));
    ASSERT_TRUE(state->activeModel());
    EXPECT_TRUE(ViewerScreenState::samePath(state->activeModel()->path(), sampleFolder));
    EXPECT_FALSE(state->loading());
    EXPECT_FALSE(state->loadError());
    // The sample keeps no notes, measurements or views.
    ASSERT_EQ(files->opened.size(), 1u);
    // The one model-files open is made with no folder, so notes, measurements and views have no
    // folder behind them.
    EXPECT_FALSE(files->opened[0].has_value());
    EXPECT_FALSE(state->notesFolder());
}

TEST_F(Open, InitialPackageFolderIsOpenedDirectly) {
    const QString ship = writeShip(QStringLiteral("blok"), 3);
    // Started on a package folder, the viewer opens it as it is: nothing is extracted, and that
    // same folder also becomes the notes folder.
    start(ship);
    EXPECT_EQ(samplesExtracted, 0);
    ASSERT_EQ(loads().size(), 1u);
    EXPECT_EQ(text(arg(loads()[0], "path")), meshes(ship));
    EXPECT_EQ(state->openScene().models().size(), 1u);
    ASSERT_EQ(files->opened.size(), 1u);
    EXPECT_EQ(files->opened[0], ship);
    EXPECT_EQ(state->notesFolder(), ship);
    EXPECT_EQ(files->namingApplied, 1);
    const auto info = state->modelInfo(state->activeModel().get());
    ASSERT_TRUE(info);
    EXPECT_DOUBLE_EQ(info->stats.loadMs, 2.5);
    // The screen's visible ids are those of its only model.
    EXPECT_EQ(state->visibleIds().size(), state->activeModel()->visibleIds().size());
}

TEST_F(Open, InitialModelFileGoesThroughTheLibrary) {
    // The fake library reports this folder as the place the model file was installed. The load
    // must use its meshes, not the downloaded file's path.
    library->installFolder = writeShip(QStringLiteral("library/0f1e"), 4);
    // The upper-case extension is still taken as a model file and handed to the library.
    start(QStringLiteral("/downloads/blok.QUENMOOR"));
    ASSERT_EQ(library->modelFiles.size(), 1u);
    EXPECT_EQ(library->modelFiles[0], QStringLiteral("/downloads/blok.QUENMOOR"));
    EXPECT_EQ(samplesExtracted, 0);
    ASSERT_EQ(loads().size(), 1u);
    EXPECT_EQ(text(arg(loads()[0], "path")), meshes(library->installFolder));
}

TEST_F(Open, InitialModelFileThatFailsOpensTheSampleAndKeepsItsError) {
    // The library's failure text ends up in the status line. loadError stays unset because the
    // sample was opened in the model's place.
    library->failure = ImportFailure(QStringLiteral("Model dosyası bozuk."), false);
    start(QStringLiteral("/downloads/blok.quorvanel"));
    EXPECT_EQ(samplesExtracted, 1);
    ASSERT_EQ(loads().size(), 1u);
    EXPECT_EQ(text(arg(loads()[0], "path")), meshes(sampleFolder));
    EXPECT_EQ(state->statusMessage(), QStringLiteral("Model dosyası bozuk."));
    EXPECT_FALSE(state->loadError());
}

TEST_F(Open, InitialImportSourceOpensTheSampleThenTheImportedModelInItsPlace) {
    library->installFolder = writeShip(QStringLiteral("library/77aa"), 5);
    // An import source first opens the sample. The import then finishes asynchronously, so the
    // test waits for its result instead of checking at once.
    start(QStringLiteral("/cizimler/blok.3DM"));
    EXPECT_EQ(samplesExtracted, 1);
    // Done only when no import is running any more and the active model is the library's install
    // folder. A timeout prints the status line to show why.
    const auto importedOpen = [&] {
        return !state->currentImport() && state->activeModel() &&
               ViewerScreenState::samePath(state->activeModel()->path(), library->installFolder);
    };
    ASSERT_TRUE(waitUntil(importedOpen)) << state->statusMessage().value_or(QString()).toStdString();
    ASSERT_EQ(library->importedSources.size(), 1u);
    EXPECT_EQ(library->importedSources[0], QStringLiteral("/cizimler/blok.3DM"));
    ASSERT_EQ(loads().size(), 2u);
    EXPECT_EQ(text(arg(loads()[0], "path")), meshes(sampleFolder));
    EXPECT_EQ(text(arg(loads()[1], "path")), meshes(library->installFolder));
    // The imported model's load does not append, so it replaces the sample instead of joining it;
    // one model remains.
    EXPECT_FALSE(std::get<bool>(arg(loads()[1], "append")));
    EXPECT_EQ(state->openScene().models().size(), 1u);
    EXPECT_EQ(state->importName(), QStringLiteral("blok.3DM"));
    EXPECT_EQ(state->notesFolder(), library->installFolder);
}

TEST_F(Open, ImportWithoutTheToolSaysSo) {
    // With no importer, the import is refused before it starts and nothing reaches the library.
    importer.reset();
    start(QStringLiteral("/cizimler/blok.ebmx"));
    ASSERT_TRUE(waitUntil([&] { return state->statusMessage().has_value(); }));
    EXPECT_EQ(state->statusMessage(), QStringLiteral("Bu cihazda 3DM dosyası içe aktarılamıyor."));
    // A refusal before the start is still about that file's import.
    EXPECT_EQ(state->statusImportSource(), QStringLiteral("blok.ebmx"));
    EXPECT_TRUE(library->importedSources.empty());
    EXPECT_EQ(state->openScene().models().size(), 1u);  // the sample
}

TEST_F(Open, AddingPlacesTheModelWithItsIdBaseAndTranslation) {
    // The second argument is the model's origin in mm (compare the origin check in the next test);
    // 5 and 3 are the objects each model gets.
    const QString first = writePlates(QStringLiteral("a"), {1000, 2000, 3000}, 5);
    const QString second = writePlates(QStringLiteral("b"), {4000, 1500, 3500}, 3);
    start(first);
    run(state->openModel(second, true));

    ASSERT_EQ(loads().size(), 2u);
    // loads() is copied once so that `add` refers into a vector that outlives the statement.
    const auto calls = loads();
    const auto& add = calls[1];
    EXPECT_EQ(text(arg(add, "path")), meshes(second));
    EXPECT_TRUE(std::get<bool>(arg(add, "append")));
    // idBase is the first model's object count: ids 1 to 5 belong to it, and the added model's
    // three objects take 6 to 8.
    EXPECT_EQ(integer(arg(add, "idBase")), 5);
    const auto& translation = std::get<std::vector<double>>(arg(add, "translation"));
    // The translation is the origin difference in metres: (4000−1000, 1500−2000, 3500−3000)/1000 =
    // (3, −0.5, 0.5).
    EXPECT_EQ(translation, (std::vector<double>{3.0, -0.5, 0.5}));

    ASSERT_EQ(state->openScene().models().size(), 2u);
    EXPECT_TRUE(ViewerScreenState::samePath(state->activeModel()->path(), second));
    EXPECT_EQ(state->visibleIds(), (std::vector<SceneId>{1, 2, 3, 4, 5, 6, 7, 8}));
    // An added model opens no model files of its own: the first model's stay.
    EXPECT_EQ(files->opened.size(), 1u);
    EXPECT_EQ(state->notesFolder(), first);
}

TEST_F(Open, ReplacingLoadsAloneAtIdBaseZeroWithoutTranslation) {
    const QString first = writePlates(QStringLiteral("a"), {0, 0, 0}, 5);
    const QString second = writePlates(QStringLiteral("b"), {9000, 0, 0}, 3);
    const QString third = writePlates(QStringLiteral("c"), {-4000, 0, 0}, 4);
    start(first);
    run(state->openModel(second, true));
    // No append flag: the third model replaces both open models.
    run(state->openModel(third));

    ASSERT_EQ(loads().size(), 3u);
    const auto calls = loads();
    const auto& replace = calls[2];
    EXPECT_FALSE(std::get<bool>(arg(replace, "append")));
    EXPECT_EQ(integer(arg(replace, "idBase")), 0);
    // Either absent or null passes this check, through arg()'s default value.
    EXPECT_TRUE(arg(replace, "translation").IsNull());
    ASSERT_EQ(state->openScene().models().size(), 1u);
    EXPECT_EQ(state->openScene().models()[0]->idBase(), 0);
    // After a replace, the scene origin is the new model's own origin, (-4000, 0, 0).
    EXPECT_EQ(state->openScene().origin(), (std::optional<Vec3>{Vec3{-4000, 0, 0}}));
    EXPECT_EQ(state->visibleIds(), (std::vector<SceneId>{1, 2, 3, 4}));
    EXPECT_EQ(state->notesFolder(), third);
    // The section planes were cleared before the new load.
    const auto planes = callsOf("setSectionPlanes");
    ASSERT_FALSE(planes.empty());
    EXPECT_LT(planes.back(), callsOf("loadPackage").back());
}

TEST_F(Open, AddingAnOpenFolderOnlyMakesItActive) {
    const QString first = writePlates(QStringLiteral("a"), {0, 0, 0}, 2);
    const QString second = writePlates(QStringLiteral("b"), {0, 0, 0}, 2);
    start(first);
    run(state->openModel(second, true));
    // The same folder written another way.
    run(state->openModel(first + QStringLiteral("/./"), true));
    EXPECT_EQ(loads().size(), 2u);
    EXPECT_EQ(state->openScene().models().size(), 2u);
    EXPECT_TRUE(ViewerScreenState::samePath(state->activeModel()->path(), first));
}

TEST_F(Open, AddingToAnEmptyViewerReplaces) {
    // The broken package leaves the scene empty, which is the precondition for the add below.
    start(writeBrokenPackage(QStringLiteral("broken")));
    ASSERT_TRUE(state->openScene().isEmpty());
    const QString ship = writePlates(QStringLiteral("a"), {0, 0, 0}, 2);
    run(state->openModel(ship, true));
    ASSERT_EQ(loads().size(), 1u);
    // Adding to an empty scene is sent as a plain load, without append.
    EXPECT_FALSE(std::get<bool>(arg(loads()[0], "append")));
    EXPECT_FALSE(state->loadError());
}

TEST_F(Open, ObjectsWithoutTheVisibleFlagStayHiddenWithoutExtraCalls) {
    // Of six objects, only ids 1, 3 and 5 are expected visible. The hidden ones must come out of
    // the load itself, since no setVisible call is made.
    start(writePlates(QStringLiteral("a"), {0, 0, 0}, 6, 2));
    EXPECT_EQ(state->visibleIds(), (std::vector<SceneId>{1, 3, 5}));
    EXPECT_TRUE(callsOf("setVisible").empty());
}

TEST_F(Open, RemovingOneOfTwoModelsRemovesItsIdBlock) {
    const QString first = writePlates(QStringLiteral("a"), {0, 0, 0}, 5);
    const QString second = writePlates(QStringLiteral("b"), {0, 0, 0}, 3);
    start(first);
    run(state->openModel(second, true));
    run(state->removeModel(state->activeModel()));

    const auto removes = callsOf("removeObjects");
    ASSERT_EQ(removes.size(), 1u);
    // The removed block is the second model's: idBase 5 + 1 = 6, for its 3 objects.
    EXPECT_EQ(integer(channel->argument(removes[0], "first")), 6);
    EXPECT_EQ(integer(channel->argument(removes[0], "count")), 3);
    ASSERT_EQ(state->openScene().models().size(), 1u);
    EXPECT_TRUE(ViewerScreenState::samePath(state->activeModel()->path(), first));
    EXPECT_EQ(state->visibleIds(), (std::vector<SceneId>{1, 2, 3, 4, 5}));
}

TEST_F(Open, RemovingTheLastModelClosesEverythingAndClearsTheSections) {
    start(writePlates(QStringLiteral("a"), {0, 0, 0}, 5));
    // Only calls made from here on are checked, so the start-up calls don't count.
    const std::size_t before = channel->calls.size();
    run(state->removeModel(state->activeModel()));

    std::vector<std::string> after;
    for (std::size_t i = before; i < channel->calls.size(); ++i) after.push_back(channel->calls[i].method);
    // Exactly these two calls, in this order: the objects go first, then the section planes are
    // sent as an empty list.
    EXPECT_EQ(after, (std::vector<std::string>{"removeObjects", "setSectionPlanes"}));
    EXPECT_EQ(integer(channel->argument(before, "first")), 1);
    EXPECT_EQ(integer(channel->argument(before, "count")), 5);
    EXPECT_TRUE(std::get<std::vector<double>>(channel->argument(before + 1, "planes")).empty());
    EXPECT_TRUE(state->openScene().isEmpty());
    EXPECT_FALSE(state->activeModel());
    EXPECT_TRUE(state->visibleIds().empty());
    EXPECT_FALSE(state->notesFolder());
    // With nothing open, the id base counter starts again at 0.
    EXPECT_EQ(state->openScene().nextIdBase(), 0);
}

// A replacing open that fails must leave the viewer empty with its error, and the viewport empty too:
// no meshes of the old models, nor of a half-done load, drawn over an empty scene.
TEST_F(Open, FailingReplaceLeavesAnEmptyViewportAndTheError) {
    struct Row {
        const char* name;
        // false means the package opens, but the fake plug-in refuses its meshes file through
        // failingMeshFiles.
        bool brokenPackage;  // else the plug-in refuses the mesh file
        const char* errorStart;
        // The lower bound on the count of the single removeObjects call.
        std::int64_t minimumCleared;
    };
    // 8 covers the 5 + 3 objects of the two open models. For a refused mesh load, 20 also covers
    // the half-loaded new model, whose 20 objects replace the others from id 1.
    const Row rows[] = {
        {"unreadable package", true, "manifest.json", 8},
        {"mesh load refused", false, "Görüntüleyici modeli yükleyemedi", 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fixture is reused across rows, so the recorded calls and failing files are reset.
        // Folder names carry the row name so the rows never share a folder.
        channel->calls.clear();
        failingMeshFiles.clear();
        const QString first = writePlates(QStringLiteral("a-%1").arg(row.name), {0, 0, 0}, 5);
        const QString second = writePlates(QStringLiteral("b-%1").arg(row.name), {0, 0, 0}, 3);
        const QString next = row.brokenPackage
                                 ? writeBrokenPackage(QStringLiteral("x-%1").arg(row.name))
                                 : writePlates(QStringLiteral("y-%1").arg(row.name), {0, 0, 0}, 20);
        if (!row.brokenPackage) failingMeshFiles.insert(meshes(next));
        start(first);
        run(state->openModel(second, true));
        // Only calls made by the failing open are inspected.
        const std::size_t before = channel->calls.size();
        run(state->openModel(next));

        EXPECT_TRUE(state->openScene().isEmpty());
        EXPECT_FALSE(state->activeModel());
        EXPECT_FALSE(state->loading());
        ASSERT_TRUE(state->loadError());
        EXPECT_TRUE(state->loadError()->contains(QString::fromUtf8(row.errorStart)))
            << state->loadError()->toStdString();
        EXPECT_TRUE(state->visibleIds().empty());
        EXPECT_FALSE(state->statusMessage());

        std::vector<std::size_t> removes;
        for (std::size_t i = before; i < channel->calls.size(); ++i)
            if (channel->calls[i].method == "removeObjects") removes.push_back(i);
        ASSERT_EQ(removes.size(), 1u);
        EXPECT_EQ(integer(channel->argument(removes[0], "first")), 1);
        EXPECT_GE(integer(channel->argument(removes[0], "count")), row.minimumCleared);
        // Dropping the state and controller lets the next row's start() build a fresh viewer.
        state.reset();
        controller.reset();
    }
}

TEST_F(Open, FailingAddKeepsTheOpenModelsAndSetsTheStatusLine) {
    const QString first = writePlates(QStringLiteral("a"), {0, 0, 0}, 5);
    const QString second = writePlates(QStringLiteral("b"), {0, 0, 0}, 3);
    // Only the added model's meshes fail; the first model loads normally.
    failingMeshFiles.insert(meshes(second));
    start(first);
    run(state->openModel(second, true));

    ASSERT_EQ(state->openScene().models().size(), 1u);
    EXPECT_TRUE(ViewerScreenState::samePath(state->activeModel()->path(), first));
    EXPECT_FALSE(state->loadError());
    ASSERT_TRUE(state->statusMessage());
    EXPECT_TRUE(state->statusMessage()->startsWith(QStringLiteral("Model eklenemedi: ")));
    // What the failed load may have drawn is taken out again.
    const auto removes = callsOf("removeObjects");
    ASSERT_EQ(removes.size(), 1u);
    // Ids 6 to 8, which the failed add could have drawn at idBase 5, are removed again.
    EXPECT_EQ(integer(channel->argument(removes[0], "first")), 6);
    EXPECT_EQ(integer(channel->argument(removes[0], "count")), 3);
}

TEST_F(Open, FailedReimportReopensTheModelItReplaced) {
    const QString first = writePlates(QStringLiteral("a"), {0, 0, 0}, 5);
    start(first);
    // The library names a folder that is never written, and it reports the import as replacing the
    // open model.
    library->installFolder = temp.filePath(QStringLiteral("never"));
    library->replaces = first;
    library->failure = ImportFailure(QStringLiteral("İçe aktarma başarısız."), false);
    EXPECT_FALSE(run(state->importFile(QStringLiteral("/cizimler/a.3dm"))));

    EXPECT_EQ(state->statusMessage(), QStringLiteral("İçe aktarma başarısız."));
    EXPECT_FALSE(state->currentImport());
    ASSERT_EQ(state->openScene().models().size(), 1u);
    EXPECT_TRUE(ViewerScreenState::samePath(state->activeModel()->path(), first));
    // The replaced model is closed once; the second load is its reopening after the failure, so 2
    // loads in all.
    EXPECT_EQ(callsOf("removeObjects").size(), 1u);
    EXPECT_EQ(loads().size(), 2u);
}

TEST_F(Open, OnlyMessagesOfAnImportNameItsSource) {
    const QString first = writePlates(QStringLiteral("a"), {0, 0, 0}, 5);
    const QString broken = writePlates(QStringLiteral("b"), {0, 0, 0}, 3);
    failingMeshFiles.insert(meshes(broken));
    start(first);
    // A failed import names the file it was importing.
    library->failure = ImportFailure(QStringLiteral("İçe aktarma başarısız."), false);
    EXPECT_FALSE(run(state->importFile(QStringLiteral("/cizimler/hull.3dm"))));
    EXPECT_EQ(state->statusMessage(), QStringLiteral("İçe aktarma başarısız."));
    // Only the file name is kept as the import source, not its full path.
    EXPECT_EQ(state->statusImportSource(), QStringLiteral("hull.3dm"));
    // A failed folder add afterwards is no import: it must not be shown as hull.3dm's failure.
    run(state->openModel(broken, true));
    ASSERT_TRUE(state->statusMessage());
    EXPECT_TRUE(state->statusMessage()->startsWith(QStringLiteral("Model eklenemedi: ")));
    EXPECT_FALSE(state->statusImportSource());
    // Closing the message drops both.
    state->clearStatusMessage();
    EXPECT_FALSE(state->statusMessage());
    EXPECT_FALSE(state->statusImportSource());
}

TEST_F(Open, ImportThatFailsOtherwiseEndsLikeAFailedImport) {
    const QString first = writePlates(QStringLiteral("a"), {0, 0, 0}, 5);
    start(first);
    library->replaces = first;
    // The library throws instead of reporting a failure; the exception's text becomes the status
    // line unchanged.
    library->raise = [] { throw std::runtime_error("disk dolu"); };
    EXPECT_FALSE(run(state->importFile(QStringLiteral("/cizimler/a.3dm"))));
    EXPECT_EQ(state->statusMessage(), QStringLiteral("disk dolu"));
    EXPECT_FALSE(state->currentImport());
    ASSERT_TRUE(state->activeModel());
    EXPECT_TRUE(ViewerScreenState::samePath(state->activeModel()->path(), first));  // reopened

    // The next import is not refused as if one were still running.
    library->raise = nullptr;
    library->replaces.reset();
    library->installFolder = writeShip(QStringLiteral("library/5b5b"), 6);
    EXPECT_TRUE(run(state->importFile(QStringLiteral("/cizimler/b.3dm"))));
    // Both imports reached the library, so the failed one did not leave the viewer marked as
    // importing.
    EXPECT_EQ(library->importedSources.size(), 2u);
}

TEST_F(Open, DisposingCancelsTheRunningImport) {
    start(writePlates(QStringLiteral("a"), {0, 0, 0}, 2));
    // The fake library keeps imports pending, so the import is still running when dispose() is
    // called.
    library->holdImports = true;
    bool finished = false;
    // The coroutine takes its inputs as parameters, not lambda captures. Parameters are stored in
    // the coroutine frame, while captures would die with the temporary lambda once it first
    // suspends.
    auto import = [](ViewerScreenState* viewer, bool* done) -> QCoro::Task<> {
        QString source = QStringLiteral("/cizimler/b.3dm");
        co_await viewer->importFile(std::move(source));
        *done = true;
    };
    import(state.get(), &finished);
    ASSERT_TRUE(waitUntil([&] { return state->currentImport() != nullptr; }));
    EXPECT_FALSE(finished);
    state->dispose();
    ASSERT_NE(library->lastImport, nullptr);
    EXPECT_TRUE(library->lastImport->cancelled);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // The cancelled import opened nothing; only the first model remains.
    EXPECT_EQ(state->openScene().models().size(), 1u);
}

TEST_F(Open, AfterDisposeOperationsChangeNothing) {
    start(writePlates(QStringLiteral("a"), {0, 0, 0}, 2));
    state->dispose();
    // Any call to the viewport after dispose() would raise the count past this baseline.
    const std::size_t before = channel->calls.size();
    run(state->openModel(writePlates(QStringLiteral("b"), {0, 0, 0}, 2)));
    EXPECT_EQ(channel->calls.size(), before);
    EXPECT_EQ(state->openScene().models().size(), 1u);
}

// A library that cannot be made, for whatever reason, never leaves the viewer loading: every step
// that needs it says why in the status line and the viewer goes on.
struct LibraryErrorRow {
    // Also used as the name suffix of each instantiated test.
    const char* name;
    // Set as the fixture's libraryFailure, so it runs, and throws, when the library is needed.
    std::function<void()> raise;
    QString message;  // the error's own text
};

class LibraryUnusable : public ViewerFixture, public ::testing::WithParamInterface<LibraryErrorRow> {
protected:
    // Set in the constructor so the failure is in place before a test body calls start().
    LibraryUnusable() { libraryFailure = GetParam().raise; }
};

TEST_P(LibraryUnusable, InitialModelFileFallsBackToTheSample) {
    start(QStringLiteral("/downloads/blok.quenmoor"));
    EXPECT_FALSE(state->loading());
    EXPECT_FALSE(state->loadError());
    // The status line is the fixed prefix followed by the error's own text.
    EXPECT_EQ(state->statusMessage(), QStringLiteral("Model dosyası açılamadı: ") + GetParam().message);
    EXPECT_EQ(samplesExtracted, 1);
    ASSERT_EQ(loads().size(), 1u);
    EXPECT_EQ(text(arg(loads()[0], "path")), meshes(sampleFolder));
    // The library never received the file, since it could not be made.
    EXPECT_TRUE(library->modelFiles.empty());
}

TEST_P(LibraryUnusable, ImportSaysTheLibraryIsUnusable) {
    start();
    EXPECT_FALSE(run(state->importFile(QStringLiteral("/cizimler/a.3dm"))));
    EXPECT_EQ(state->statusMessage(),
              QStringLiteral("Model kitaplığı kullanılamıyor: ") + GetParam().message);
    EXPECT_FALSE(state->currentImport());
    EXPECT_TRUE(library->importedSources.empty());
    // The failed import leaves the open sample untouched.
    EXPECT_EQ(state->openScene().models().size(), 1u);  // the sample stays
}

TEST_P(LibraryUnusable, OpenDialogIsNotShownAndTheReasonIs) {
    start();
    run(state->showOpenDialog());
    // No dialog request at all: the library is needed before the dialog is shown.
    EXPECT_TRUE(dialog->requests.empty());
    EXPECT_EQ(state->statusMessage(),
              QStringLiteral("Model kitaplığı kullanılamıyor: ") + GetParam().message);
}

// One instance per error kind. The last lambda names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Open, LibraryUnusable,
    ::testing::Values(
        LibraryErrorRow{"support_folder",
                        [] {
                            throw AppSupportFolderError(
                                QStringLiteral("Uygulama klasörü oluşturulamadı: /salt/okunur"));
                        },
                        QStringLiteral("Uygulama klasörü oluşturulamadı: /salt/okunur")},
        LibraryErrorRow{"library_folder",
                        [] { throw LibraryFolderError(QStringLiteral("Model kitaplığı klasörü okunamadı")); },
                        QStringLiteral("Model kitaplığı klasörü okunamadı")},
        LibraryErrorRow{"other_failure", [] { throw std::runtime_error("disk dolu"); },
                        QStringLiteral("disk dolu")}),
    [](const ::testing::TestParamInfo<LibraryErrorRow>& info) { return std::string(info.param.name); });

TEST_F(Open, OpenDialogChoiceIsCarriedOut) {
    start();
    const QString ship = writeShip(QStringLiteral("secilen"), 8);
    // The dialog is scripted to choose this package folder; the run below must end with it open.
    dialog->choice = OpenChoice{OpenChoice::Kind::folder, ship, false, true};
    run(state->showOpenDialog());
    ASSERT_EQ(dialog->requests.size(), 1u);
    EXPECT_EQ(dialog->requests[0].library.get(), library.get());
    // A model, the sample, is already open when the dialog is requested.
    EXPECT_TRUE(dialog->requests[0].anyOpen);
    ASSERT_TRUE(state->activeModel());
    EXPECT_TRUE(ViewerScreenState::samePath(state->activeModel()->path(), ship));
    EXPECT_FALSE(state->statusMessage());
}

// Paths are compared after being made absolute and cleaned: a trailing slash and "." or ".."
// segments don't matter, but letter case does.
TEST(SamePath, ComparesAbsoluteCleanForms) {
    struct Row {
        const char* name;
        QString a;
        QString b;
        bool same;
    };
    const Row rows[] = {
        {"identical", QStringLiteral("/m/a"), QStringLiteral("/m/a"), true},
        {"trailing slash", QStringLiteral("/m/a/"), QStringLiteral("/m/a"), true},
        {"dot segments", QStringLiteral("/m/x/../a/."), QStringLiteral("/m/a"), true},
        {"case differs", QStringLiteral("/m/A"), QStringLiteral("/m/a"), false},
        {"other folder", QStringLiteral("/m/b"), QStringLiteral("/m/a"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ViewerScreenState::samePath(row.a, row.b), row.same);
    }
}

}  // namespace
}  // namespace qv::testing
