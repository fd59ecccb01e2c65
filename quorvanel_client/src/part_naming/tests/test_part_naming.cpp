// naming.json read and rewritten, the name attribute applied to packages (with the EBMX default), and
// part trees grouped on packages written by the ship generator, including overlapping requests.
#include <app_data/safe_file_write.h>
#include <gtest/gtest.h>
#include <model_package/model_package.h>
#include <part_naming/part_naming.h>
#include <shipgen/package_writer.h>
#include <shipgen/ship_model.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "pool_gate.h"

// Same QString printer as in the dialog tests, found by argument-dependent lookup in Qt's
// namespace.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace qv {
namespace {

using Json = nlohmann::ordered_json;

// Drives a coroutine to its end from plain test code. A wrapping coroutine stores the result and
// raises a flag, while the event loop is spun in 10 ms slices. After 10 s it throws, so a grouping
// that never finishes fails the test instead of hanging it. The result is an optional because T
// need not be default-constructible.
template <typename T>
T run(QCoro::Task<T> task) {
    std::optional<T> result;
    bool done = false;
    auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> {
        result = co_await std::move(t);
        done = true;
    };
    // QCoro tasks start eagerly, so the wrapper runs up to its first suspension right here; its
    // returned task is not kept.
    runner(std::move(task));
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!done) throw std::runtime_error("task did not finish");
    return std::move(*result);
}

// The same driver for tasks without a result; it only waits for the flag.
void run(QCoro::Task<> task) {
    bool done = false;
    auto runner = [&](QCoro::Task<> t) -> QCoro::Task<> {
        co_await std::move(t);
        done = true;
    };
    runner(std::move(task));
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!done) throw std::runtime_error("task did not finish");
}

// The file as it is once the writes asked so far are done.
QByteArray readBytes(const QString& path) {
    // Waiting first makes the read see every write asked before it, as PartNaming's own reads do;
    // a missing file reads as empty bytes.
    PartNaming::waitForWrites();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Writes straight to disk, bypassing PartNaming's background writer, so tests can plant any
// content, even broken JSON.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

Json readJson(const QString& path) {
    const QByteArray bytes = readBytes(path);
    // parse throws on empty or broken bytes, so this is only used where a valid file must exist.
    return Json::parse(bytes.toStdString());
}

// The keys of a JSON object in file order.
std::vector<std::string> keysOf(const Json& object) {
    // ordered_json keeps keys in insertion order, which after parsing is their order in the file.
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

class PartNamingTest : public ::testing::Test {
protected:
    // A package of two plates whose first object carries `firstUserStrings`.
    QString writePlates(const QString& name, const std::string& sourceName,
                        std::vector<std::pair<std::string, std::string>> firstUserStrings) {
        // Each package goes in its own subfolder of the fixture's temporary directory, which is
        // removed after the test.
        const QString folder = temp.filePath(name);
        kv::shipgen::PackageInfo info;
        info.source_file_name = sourceName;
        info.layers.push_back(kv::shipgen::LayerSpec{"Saclar", std::nullopt, {128, 128, 128, 255}, true});
        kv::shipgen::PackageWriter writer(folder.toStdString(), info);
        for (int i = 0; i < 2; ++i) {
            kv::shipgen::ObjectSpec object;
            object.name = "Sac " + std::to_string(i + 1);
            object.layer = 0;
            // One triangle per object, in millimetres, each lifted by its index along the third
            // axis so the two plates do not coincide.
            object.positions_mm = {0, 0, double(i), 500, 0, double(i), 0, 500, double(i)};
            object.indices = {0, 1, 2};
            if (i == 0)
                object.user_strings = firstUserStrings;
            else
                object.user_strings = {{"NCG_Part", "B-2"}, {"block", "B1"}};
            writer.add(object);
        }
        writer.finish();
        return folder;
    }

    QString writeShip(const QString& name, kv::shipgen::ShipOptions::Flavour flavour) {
        const QString folder = temp.filePath(name);
        kv::shipgen::ShipOptions options;
        options.target_objects = 40;
        options.detail = 1;
        options.flavour = flavour;
        // Only the EBMX flavour gets a source file name, and that name is what makes the EBMX
        // default apply.
        if (flavour == kv::shipgen::ShipOptions::Flavour::ebmx) options.source_file_name = "blok.ebmx";
        kv::shipgen::writeShipPackage(folder.toStdString(), options);
        return folder;
    }

    QTemporaryDir temp;
};

TEST_F(PartNamingTest, NameAttributeComesFromTheFileOrTheEbmxDefault) {
    struct Case {
        const char* what;
        std::optional<const char*> file;  // naming.json content, none: no file
        std::string source;
        std::vector<std::pair<std::string, std::string>> first;
        std::optional<QString> expected;
    };
    const std::vector<std::pair<std::string, std::string>> ncg = {{"NCG_Part", "B-1"}};
    // A stored string wins, and an explicit null also beats the EBMX default. An empty or
    // non-string value counts as missing, and so does a file that does not read: wrong or missing
    // format, not JSON, or not an object. Then the default applies: only for a .ebmx source in any
    // case, and only if the first object's NCG_Part is not blank.
    const std::vector<Case> cases = {
        {"no file, EBMX", std::nullopt, "blok.ebmx", ncg, QStringLiteral("NCG_Part")},
        {"no file, upper-case extension", std::nullopt, "BLOK.EBMX", ncg, QStringLiteral("NCG_Part")},
        {"no file, 3DM", std::nullopt, "blok.3dm", ncg, std::nullopt},
        {"explicit null beats the default", R"({"format":1,"name_attribute":null})", "blok.ebmx", ncg,
         std::nullopt},
        {"empty text counts as missing", R"({"format":1,"name_attribute":""})", "blok.ebmx", ncg,
         QStringLiteral("NCG_Part")},
        {"a number counts as missing", R"({"format":1,"name_attribute":5})", "blok.ebmx", ncg,
         QStringLiteral("NCG_Part")},
        {"stored text", R"({"format":1,"name_attribute":"Poz"})", "blok.ebmx", ncg, QStringLiteral("Poz")},
        {"stored text on 3DM",
         R"({"format":1,"name_attribute":"Poz"})",
         "blok.3dm",
         {},
         QStringLiteral("Poz")},
        {"blank NCG_Part gives none", std::nullopt, "blok.ebmx", {{"NCG_Part", "  "}}, std::nullopt},
        {"only the first object counts", std::nullopt, "blok.ebmx", {{"block", "B1"}}, std::nullopt},
        {"format 2 reads as empty", R"({"format":2,"name_attribute":"Poz"})", "blok.ebmx", ncg,
         QStringLiteral("NCG_Part")},
        {"missing format reads as empty", R"({"name_attribute":"Poz"})", "blok.ebmx", ncg,
         QStringLiteral("NCG_Part")},
        {"not JSON reads as empty", "{\"format\":1,\"name_attr", "blok.ebmx", ncg,
         QStringLiteral("NCG_Part")},
        {"an array reads as empty", R"([{"format":1,"name_attribute":"Poz"}])", "blok.3dm", ncg,
         std::nullopt},
    };
    // Numbering gives every case a fresh package folder with no naming.json left by the case
    // before.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = writePlates(QStringLiteral("p%1").arg(++n), c.source, c.first);
        if (c.file) writeBytes(PartNaming::file(folder), QByteArray(*c.file));
        auto package = ModelPackage::load(folder);
        package->setNameAttribute(QStringLiteral("before"));
        PartNaming::apply(*package, folder);
        EXPECT_EQ(package->nameAttribute(), c.expected);
    }
}

TEST_F(PartNamingTest, SavedTreeTakesFiveThenKeepsNonEmptyTexts) {
    struct Case {
        const char* tree;
        QStringList expected;
    };
    // The first case shows the order: five elements are taken ("" through "d") before the empty
    // text is dropped, so "e" never makes it in. A tree that is not an array gives an empty list.
    const std::vector<Case> cases = {
        {R"(["", "a", "b", "c", "d", "e"])", {"a", "b", "c", "d"}},
        {R"(["a", "b", "c", "d", "e", "f"])", {"a", "b", "c", "d", "e"}},
        {R"(["a", 3, null, "b"])", {"a", "b"}},
        {R"("block")", {}},
        {R"({"0": "block"})", {}},
        {R"([])", {}},
    };
    const QString folder = temp.path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        writeBytes(PartNaming::file(folder), QByteArray(R"({"format":1,"tree":)") + c.tree + '}');
        EXPECT_EQ(PartNaming::savedTree(folder), c.expected);
    }
    QFile::remove(PartNaming::file(folder));
    // With no file at all the saved tree is empty too.
    EXPECT_EQ(PartNaming::savedTree(folder), QStringList());
}

TEST_F(PartNamingTest, PositionNumberModes) {
    const QString folder = temp.path();
    writeBytes(PartNaming::file(folder),
               R"({"format":1,"poz":{"Braketler":"never","Güverte":"sometimes","Kabuk":"always","X":1}})");
    // "sometimes" is not a known mode and 1 is not a string, so both layers are dropped while the
    // rest are kept.
    const QMap<QString, PozMode> modes = PartNaming::savedPoz(folder);
    EXPECT_EQ(modes, (QMap<QString, PozMode>{{QStringLiteral("Braketler"), PozMode::never},
                                             {QStringLiteral("Kabuk"), PozMode::always}}));
    writeBytes(PartNaming::file(folder), R"({"format":1,"poz":["never"]})");
    // A poz entry that is not an object gives no modes.
    EXPECT_TRUE(PartNaming::savedPoz(folder).isEmpty());

    // The defaults match substrings of the lower-cased name: "Face Plates" holds "face plate",
    // "Stiffeners" holds "stif", and "BRACKETS" lowers to hold "bracket". "Facing plate" holds no
    // listed word, and neither does the empty name, so both stay seen.
    const std::vector<std::pair<const char*, PozMode>> defaults = {
        {"Face Plates", PozMode::never}, {"Deck", PozMode::seen},         {"BRACKETS", PozMode::never},
        {"Lama 100x10", PozMode::never}, {"Dış kabuk", PozMode::seen},    {"Stiffeners", PozMode::never},
        {"Pillar 3", PozMode::never},    {"Facing plate", PozMode::seen}, {"", PozMode::seen},
    };
    for (const auto& [layer, mode] : defaults)
        EXPECT_EQ(PartNaming::defaultPoz(QString::fromUtf8(layer)), mode) << layer;
}

TEST_F(PartNamingTest, RewriteKeepsUnknownKeysInTheirPlace) {
    const QString folder = temp.path();
    writeBytes(PartNaming::file(folder),
               R"({"note":"x","format":1,"tree":["block"],"extra":[1,2],"name_attribute":"Poz"})");
    auto package = ModelPackage::load(writePlates(QStringLiteral("p"), "blok.3dm", {}));
    PartNaming::choose(*package, folder, std::nullopt);
    Json stored = readJson(PartNaming::file(folder));
    // The entry is replaced where it stood, and format keeps its place because it was already
    // present.
    EXPECT_EQ(keysOf(stored),
              (std::vector<std::string>{"note", "format", "tree", "extra", "name_attribute"}));
    EXPECT_TRUE(stored["name_attribute"].is_null());
    EXPECT_EQ(stored["extra"], Json::parse("[1,2]"));
    EXPECT_EQ(package->nameAttribute(), std::nullopt);

    QMap<QString, PozMode> modes{{QStringLiteral("Kabuk"), PozMode::always}};
    PartNaming::choosePoz(folder, modes);
    stored = readJson(PartNaming::file(folder));
    EXPECT_EQ(keysOf(stored),
              (std::vector<std::string>{"note", "format", "tree", "extra", "name_attribute", "poz"}));
    EXPECT_EQ(stored["poz"], Json::parse(R"({"Kabuk":"always"})"));
    // Written without indentation.
    EXPECT_FALSE(readBytes(PartNaming::file(folder)).contains('\n'));
}

TEST_F(PartNamingTest, AFileOfAnotherFormatIsReplacedByFormatAndTheNewEntry) {
    const QString folder = temp.path();
    // Format 2 does not read, so its tree and name are not carried over into the new content.
    writeBytes(PartNaming::file(folder), R"({"format":2,"tree":["block"],"name_attribute":"Poz"})");
    PartNaming::choosePoz(folder, {{QStringLiteral("Deck"), PozMode::never}});
    // The rewrite holds only format, placed first, and the new entry.
    EXPECT_EQ(readBytes(PartNaming::file(folder)), QByteArray(R"({"format":1,"poz":{"Deck":"never"}})"));

    // A new file starts with the format too.
    const QString fresh = temp.filePath(QStringLiteral("fresh"));
    QDir().mkpath(fresh);
    auto package = ModelPackage::load(writePlates(QStringLiteral("p"), "blok.3dm", {}));
    PartNaming::choose(*package, fresh, QStringLiteral("Poz"));
    // A file written into an empty folder also begins with format.
    EXPECT_EQ(readBytes(PartNaming::file(fresh)), QByteArray(R"({"format":1,"name_attribute":"Poz"})"));
}

TEST_F(PartNamingTest, QuickSuccessiveChoicesLandInTheOrderMade) {
    const QString folder = temp.path();
    auto package = ModelPackage::load(writePlates(QStringLiteral("p"), "blok.3dm", {}));
    // Forty-one writes are queued without waiting for any of them. Each choosePoz replaces the
    // whole poz object, so only the last layer remains in it.
    for (int i = 0; i < 20; ++i) {
        PartNaming::choose(*package, folder, QStringLiteral("Poz%1").arg(i));
        PartNaming::choosePoz(folder, {{QStringLiteral("Katman%1").arg(i), PozMode::always}});
    }
    PartNaming::choose(*package, folder, std::nullopt);
    // Each write starts from the one before, so nothing asked is lost and the last choice wins.
    EXPECT_EQ(readBytes(PartNaming::file(folder)),
              QByteArray(R"({"format":1,"name_attribute":null,"poz":{"Katman19":"always"}})"));
    // An explicit null is a saved choice (found) whose attribute is empty, unlike a missing key.
    EXPECT_EQ(PartNaming::saved(folder).found, true);
    EXPECT_EQ(PartNaming::saved(folder).attribute, std::nullopt);
}

// Seen by the write hook: what naming.json held while the new content waited to replace it.
QByteArray g_contentDuringWrite;
// The hook lambda captures nothing, so it reads the path from this global and leaves its result in
// the one above.
QString g_namingFile;

TEST_F(PartNamingTest, TheFileIsReplacedWholeNotRewrittenInPlace) {
    // The Rhino flavour has no EBMX default, so only the planted naming.json is in play.
    const QString folder = writeShip(QStringLiteral("ship"), kv::shipgen::ShipOptions::Flavour::rhino);
    auto package = ModelPackage::load(folder);
    const QByteArray before = R"({"format":1,"tree":["Posta"],"name_attribute":"Poz","poz":{"A":"never"}})";
    writeBytes(PartNaming::file(folder), before);
    g_namingFile = PartNaming::file(folder);
    // The hook runs on the writer thread, inside the write: the file is read directly there.
    detail::setBeforeReplaceHookForTests([](const QString&) {
        QFile file(g_namingFile);
        if (file.open(QIODevice::ReadOnly)) g_contentDuringWrite = file.readAll();
    });
    PartNaming::choose(*package, folder, QStringLiteral("Etiket"));
    // Waiting before clearing the hook keeps it installed while the queued write runs on the
    // writer thread.
    PartNaming::waitForWrites();
    detail::setBeforeReplaceHookForTests(nullptr);
    // Until the rename the old file is whole, so a crash mid-write loses nothing.
    EXPECT_EQ(g_contentDuringWrite, before);
    // The replacement keeps the tree and the poz modes, changing only the name attribute.
    EXPECT_EQ(PartNaming::saved(folder).attribute, QStringLiteral("Etiket"));
    EXPECT_EQ(PartNaming::savedTree(folder), QStringList{QStringLiteral("Posta")});
    EXPECT_EQ(PartNaming::savedPoz(folder).value(QStringLiteral("A")), PozMode::never);
}

TEST_F(PartNamingTest, ChoosingATreeGroupsAndStoresIt) {
    const QString folder = writeShip(QStringLiteral("ship"), kv::shipgen::ShipOptions::Flavour::ebmx);
    auto package = ModelPackage::load(folder);
    const QStringList keys{QStringLiteral("block"), QStringLiteral("panel")};
    // chooseTree groups first and stores the keys only once the grouping is built.
    EXPECT_EQ(run(PartNaming::chooseTree(package, folder, keys)), TreeOutcome::built);
    ASSERT_NE(package->grouping(), nullptr);
    EXPECT_EQ(package->grouping()->keys, keys);
    // After grouping, the package's layers are the values of the first level; B12 is the block the
    // generator's first layer carries.
    EXPECT_EQ(package->layers().front().name, QStringLiteral("B12"));
    EXPECT_EQ(PartNaming::savedTree(folder), keys);

    // A reopened package gets the tree back, and the EBMX name attribute.
    auto reopened = ModelPackage::load(folder);
    PartNaming::apply(*reopened, folder);
    // applyTree reads the stored keys and regroups, with no choice made again.
    run(PartNaming::applyTree(reopened, folder));
    ASSERT_NE(reopened->grouping(), nullptr);
    EXPECT_EQ(reopened->grouping()->keys, keys);
    EXPECT_EQ(reopened->nameAttribute(), QStringLiteral("NCG_Part"));
    // With the EBMX default applied, an object's label is its NCG_Part value.
    EXPECT_EQ(reopened->objectAt(0)->label, reopened->objectAt(0)->userString(QStringLiteral("NCG_Part")));

    // No keys: the file's layers, stored as an empty tree.
    EXPECT_EQ(run(PartNaming::chooseTree(package, folder, {})), TreeOutcome::built);
    EXPECT_EQ(package->grouping(), nullptr);
    EXPECT_EQ(readJson(PartNaming::file(folder))["tree"], Json::array());
}

TEST_F(PartNamingTest, AGroupingThatFailsLeavesTheFileLayersAndStoresNothing) {
    const QString folder = writeShip(QStringLiteral("ship"), kv::shipgen::ShipOptions::Flavour::ebmx);
    auto package = ModelPackage::load(folder);
    ASSERT_EQ(run(PartNaming::chooseTree(package, folder, {QStringLiteral("block")})), TreeOutcome::built);
    const QByteArray stored = readBytes(PartNaming::file(folder));

    // A line that is not an object.
    const QString objects = QDir(folder).filePath(QStringLiteral("objects.jsonl"));
    QByteArray lines = readBytes(objects);
    // second is the offset just past the first newline. The replaced length runs to the next
    // newline, so only the second line's content becomes "[1]" and every line break stays.
    const qsizetype second = lines.indexOf('\n') + 1;
    lines.replace(second, lines.indexOf('\n', second) - second, "[1]");
    writeBytes(objects, lines);
    EXPECT_EQ(run(PartNaming::chooseTree(package, folder, {QStringLiteral("panel")})), TreeOutcome::failed);
    EXPECT_EQ(package->grouping(), nullptr);
    // A failed grouping writes nothing, so the file still holds the earlier "block" tree.
    EXPECT_EQ(readBytes(PartNaming::file(folder)), stored);

    // A missing objects.jsonl fails the same way.
    QFile::remove(objects);
    // group, called directly, fails the same way and also clears the grouping.
    EXPECT_EQ(run(PartNaming::group(package, folder, {QStringLiteral("block")})), TreeOutcome::failed);
    EXPECT_EQ(package->grouping(), nullptr);
}

TEST_F(PartNamingTest, AGroupingOfAnotherObjectCountIsNotKept) {
    const QString folder = writeShip(QStringLiteral("ship"), kv::shipgen::ShipOptions::Flavour::ebmx);
    const QString other = writePlates(QStringLiteral("plates"), "blok.ebmx", {{"block", "B1"}});
    auto package = ModelPackage::load(folder);
    // The other folder's objects.jsonl has two objects.
    EXPECT_EQ(run(PartNaming::chooseTree(package, other, {QStringLiteral("block")})), TreeOutcome::failed);
    EXPECT_EQ(package->grouping(), nullptr);
    // chooseTree stores into the folder it is given, and nothing is stored there after a failure.
    EXPECT_FALSE(QFile::exists(PartNaming::file(other)));
}

TEST_F(PartNamingTest, AnOvertakenGroupingIsDroppedWithoutWriting) {
    const QString folder = writeShip(QStringLiteral("ship"), kv::shipgen::ShipOptions::Flavour::ebmx);
    auto package = ModelPackage::load(folder);
    const QStringList first{QStringLiteral("panel")};
    const QStringList second{QStringLiteral("block"), QStringLiteral("subpanel")};
    // Both run at once; whichever worker ends first, the later request wins.
    testing::PoolGate gate;
    QCoro::Task<TreeOutcome> older = PartNaming::chooseTree(package, folder, first);
    QCoro::Task<TreeOutcome> newer = PartNaming::chooseTree(package, folder, second);
    gate.open();
    // newer is driven first, yet older is still the one dropped, because only the latest request
    // for the package is kept.
    EXPECT_EQ(run(std::move(newer)), TreeOutcome::built);
    EXPECT_EQ(run(std::move(older)), TreeOutcome::superseded);
    ASSERT_NE(package->grouping(), nullptr);
    EXPECT_EQ(package->grouping()->keys, second);
    EXPECT_EQ(PartNaming::savedTree(folder), second);

    // Removing the tree overtakes a grouping still running.
    testing::PoolGate held;
    QCoro::Task<TreeOutcome> running = PartNaming::chooseTree(package, folder, first);
    // Removing the tree needs no worker, so it finishes while the held grouping waits. It also
    // raises the package's latest number, which overtakes the running request.
    EXPECT_EQ(run(PartNaming::chooseTree(package, folder, {})), TreeOutcome::built);
    held.open();
    EXPECT_EQ(run(std::move(running)), TreeOutcome::superseded);
    EXPECT_EQ(package->grouping(), nullptr);
    // The overtaken request wrote nothing, so the stored tree stays empty.
    EXPECT_EQ(PartNaming::savedTree(folder), QStringList());

    // Requests of another package do not overtake this one's.
    auto twin = ModelPackage::load(folder);
    QCoro::Task<TreeOutcome> mine = PartNaming::group(package, folder, first);
    QCoro::Task<TreeOutcome> theirs = PartNaming::group(twin, folder, second);
    EXPECT_EQ(run(std::move(theirs)), TreeOutcome::built);
    EXPECT_EQ(run(std::move(mine)), TreeOutcome::built);
    // Neither request overtakes the other, so package keeps its own first-level grouping.
    EXPECT_EQ(package->grouping()->keys, first);
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // The tests use no widgets, so a QCoreApplication is enough; it provides the event loop that
    // run() spins for the QCoro signals.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
