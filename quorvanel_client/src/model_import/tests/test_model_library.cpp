// The model library on temporary roots, with the stand-in import tool and real model files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <l10n/app_locale.h>
#include <l10n/tr.h>
#include <model_file/model_file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "library_folder.h"
#include "model_import/import_failure.h"
#include "model_import/import_job.h"
#include "model_import/local_model_library.h"

namespace qv {
namespace {

// Path fixed at build time by the FAKE_KVIMPORT_PATH macro.
const QString kFakeTool = QStringLiteral(FAKE_KVIMPORT_PATH);
// Lower-case ids; the listing test shows that upper-case forms are left out.
const QString kIdA = QStringLiteral("0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9");
const QString kIdB = QStringLiteral("11111111-2222-4333-8444-555555555555");

// A fatal assertion here only returns from the helper; the calling test keeps running.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Returns the marker "<missing>" instead of failing, so comparisons show a missing file in their
// output.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return file.readAll();
}

// Includes hidden dot entries and links, sorted by name, so leftovers such as .incoming-* folders
// show up in comparisons.
QStringList children(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Format 2 manifest with the fields that list() reads back; triangle_count must be present, since
// the listing test shows a manifest without it is left out.
QByteArray manifest(const QString& id, const char* fileName, int objects = 3) {
    return QByteArray::fromStdString(
        nlohmann::json{{"format", 2},
                       {"model_id", id.toStdString()},
                       {"source", {{"file_name", fileName}}},
                       {"summary", {{"object_count", objects}, {"triangle_count", 12}}}}
            .dump());
}

// Sets a path's own modification time (a link's, not its target's) `hours` into the past.
void age(const QString& path, int hours) {
    // For utimensat, times[0] is the access time and times[1] the modification time; both are set.
    timespec times[2];
    // For example, 25 hours is 90000 s before now.
    times[0].tv_sec = times[1].tv_sec = time(nullptr) - hours * 3600;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    // AT_SYMLINK_NOFOLLOW ages a link itself, which the sweep test relies on.
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Runs a task to its end on the event loop; returns its value or rethrows its exception.
template <typename T>
T run(QCoro::Task<T> task) {
    // A void task stores true, so a single optional can mark completion in both cases.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
    bool done = false;
    // The runner catches every exception and hands it back through the pointer, so it can be
    // rethrown here on the caller's stack; the result and the flag come back the same way.
    auto runner = [](QCoro::Task<T> t, decltype(result)* out, std::exception_ptr* failed,
                     bool* finished) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                out->emplace(true);
            } else {
                out->emplace(co_await std::move(t));
            }
        } catch (...) {
            *failed = std::current_exception();
        }
        *finished = true;
    };
    // The loop below processes events until the runner sets done or 20 s have passed.
    runner(std::move(task), &result, &error, &done);
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The error is checked first, so an ImportFailure reaches the caller as itself.
    if (error) std::rethrow_exception(error);
    // A task that is still running after 20 s becomes a runtime_error here.
    if (!done) throw std::runtime_error("task did not finish");
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// Polls for up to 10 s, for work such as the sweep of leftovers that the library finishes in the
// background after a call has returned.
bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class LibraryTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order: temp, then root, which uses temp, then
    // library, which uses root. root lies two levels down and is not created here, so each test
    // starts with a missing library root.
    LibraryTest() : root(temp.filePath(QStringLiteral("support/models"))), library(root) {}
    // Resets the switch the Road tests turn on, so a later test does not inherit plain renames.
    ~LibraryTest() override { detail::setExchangeDisabledForTests(false); }

    // A package folder with the four package files and any extra files.
    QString makePackage(const QString& name, const QString& id, const char* fileName,
                        const std::map<QString, QByteArray>& extra = {}) {
        // Package folders sit directly under temp, outside the library root.
        const QString folder = temp.filePath(name);
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/manifest.json"), manifest(id, fileName));
        writeFile(folder + QStringLiteral("/objects.jsonl"), "{}\n");
        writeFile(folder + QStringLiteral("/objects.idx"), "idx");
        writeFile(folder + QStringLiteral("/meshes.bin"), QByteArray(1000, 'm'));
        for (const auto& [file, bytes] : extra) writeFile(folder + QLatin1Char('/') + file, bytes);
        return folder;
    }

    QString script(const nlohmann::json& value) {
        // The script is passed to startImport in the place of the source model file.
        const QString path = temp.filePath(QStringLiteral("script-%1.3dm").arg(++scripts));
        std::ofstream(path.toStdString()) << value.dump();
        return path;
    }

    // Installs a package folder through the stand-in import tool.
    QString importPackage(const QString& package, OnReplace onReplace = {}) {
        // copy_package_from makes the tool produce the given package folder.
        auto import =
            library.startImport(false, kFakeTool, script({{"copy_package_from", package.toStdString()}}));
        // finish installs the package and returns the installed folder; onReplace is called only
        // when a model with the same id is already installed.
        return run(import->finish(std::move(onReplace)));
    }

    // Installs a package folder through a model file written from it.
    QString importAsModelFile(const QString& package, OnReplace onReplace = {}) {
        const QString file = temp.filePath(QStringLiteral("m%1.quenmoor").arg(++scripts));
        // Exports the package into a .quenmoor file first, then imports that file.
        run(ModelFile::write(package, file));  // the export as the app runs it, on a worker
        return run(library.importModelFile(file, std::move(onReplace)));
    }

    // Returns the ImportFailure the action throws, or one with the message "<no failure>", so the
    // message check fails visibly when nothing is thrown.
    template <typename F>
    ImportFailure failureOf(F&& run) {
        try {
            run();
        } catch (const ImportFailure& failure) {
            return failure;
        }
        return ImportFailure(QStringLiteral("<no failure>"), false);
    }

    QTemporaryDir temp;
    QString root;
    LocalModelLibrary library;
    int scripts = 0;
};

// list() on a missing root and on an empty root returns empty without error; the first import
// creates the root and leaves only the folder named by the model id.
TEST_F(LibraryTest, AMissingOrEmptyRootListsEmptyAndTheFirstImportCreatesIt) {
    EXPECT_TRUE(run(library.list()).empty());
    QDir().mkpath(root);
    EXPECT_TRUE(run(library.list()).empty());
    QDir(root).removeRecursively();

    const QString installed = importPackage(makePackage("a", kIdA, "gemi.3dm"));
    // A model is installed at root/<model id>.
    EXPECT_EQ(installed, root + QLatin1Char('/') + kIdA);
    const auto entries = run(library.list());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, installed);
    EXPECT_EQ(entries[0].modelId, kIdA);
    EXPECT_EQ(entries[0].fileName, QStringLiteral("gemi.3dm"));
    EXPECT_EQ(entries[0].objectCount, 3);
    EXPECT_EQ(children(root), QStringList{kIdA});  // no work or old folder left
}

TEST_F(LibraryTest, ARootThatIsNoFolderListsNothing) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
    };
    const Row rows[] = {
        {"missing", [] {}},
        {"a plain file",
         [&] {
             QFile file(root);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
        {"a link to nothing", [&] { ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("gone")), root)); }},
        {"a link to a plain file",
         [&] {
             QFile file(temp.filePath(QStringLiteral("plain")));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(QFile::link(file.fileName(), root));
         }},
    };
    // The parent is created once, so each row can place a file or a link at the root path.
    QDir().mkpath(QFileInfo(root).path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the previous row's file or link (a link itself, never its target); when nothing
        // is there it simply does nothing.
        QFile::remove(root);
        row.arrange();
        // Starts non-empty, so the check below proves list() really returned an empty vector.
        std::vector<LibraryEntry> entries{LibraryEntry{}};
        EXPECT_NO_THROW(entries = run(library.list()));
        EXPECT_TRUE(entries.empty());
    }
}

// Only the first two folders qualify. Left out are: no triangle_count, a fractional object_count,
// an upper-case id in the manifest or in the folder name, bad JSON, JSON that is not an object, no
// manifest, a plain file and a link. Entries are sorted newest first by the aged manifests, 1 hour
// against 5 hours.
TEST_F(LibraryTest, ListsValidModelFoldersNewestFirstAndLeavesOthersOut) {
    QDir().mkpath(root);
    const auto model = [&](const QString& name, const QByteArray& manifestText, int hoursOld) {
        const QString folder = root + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/manifest.json"), manifestText);
        age(folder + QStringLiteral("/manifest.json"), hoursOld);
        return folder;
    };
    const QString older = model(kIdA, manifest(kIdA, "eski.3dm"), 5);
    // Listed under its own folder although the manifest names another model.
    const QString newer = model(kIdB, manifest(kIdA, "yeni.ebmx"), 1);
    auto json = nlohmann::json::parse(manifest(kIdA, "x").toStdString());
    // A copy of the manifest with one inner key erased.
    const auto without = [&](const char* outer, const char* key) {
        auto copy = json;
        copy[outer].erase(key);
        return QByteArray::fromStdString(copy.dump());
    };
    auto fractional = json;
    fractional["summary"]["object_count"] = 1.5;
    model(QStringLiteral("22222222-3333-4444-8555-666666666666"), without("summary", "triangle_count"), 0);
    model(QStringLiteral("33333333-3333-4444-8555-666666666666"),
          QByteArray::fromStdString(fractional.dump()), 0);
    model(QStringLiteral("44444444-3333-4444-8555-666666666666"), manifest(kIdA.toUpper(), "x"), 0);
    model(QStringLiteral("55555555-3333-4444-8555-666666666666"), "{ not json", 0);
    model(QStringLiteral("66666666-3333-4444-8555-666666666666"), "[1, 2]", 0);
    model(QStringLiteral("ABCDEF00-3333-4444-8555-666666666666"), manifest(kIdA, "x"), 0);
    QDir().mkpath(root + QStringLiteral("/77777777-3333-4444-8555-666666666666"));  // no manifest
    writeFile(root + QStringLiteral("/88888888-3333-4444-8555-666666666666"), "a plain file");
    // A link named like a model is not a model folder of this library.
    QFile::link(older, root + QStringLiteral("/99999999-3333-4444-8555-666666666666"));

    const auto entries = run(library.list());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, newer);
    // modelId comes from the manifest while path comes from the folder, so the two may disagree.
    EXPECT_EQ(entries[0].modelId, kIdA);
    EXPECT_EQ(entries[0].fileName, QStringLiteral("yeni.ebmx"));
    EXPECT_EQ(entries[1].path, older);
    EXPECT_GT(entries[0].modified, entries[1].modified);
}

// remove throws NotInLibraryError, naming the path and the argument "entry", for anything that is
// not a model-named entry directly in the root: an outside model folder, a name that is no model
// id, a nested path, or a path that climbs through "..".
TEST_F(LibraryTest, RemoveDeletesOnlyModelFoldersDirectlyInTheLibrary) {
    const QString installed = importPackage(makePackage("a", kIdA, "gemi.3dm"));
    const QString outside = makePackage(kIdB, kIdB, "dis.3dm");  // a model folder, not in the library
    QDir().mkpath(root + QStringLiteral("/not-a-model"));
    const QString refused[] = {outside, root + QStringLiteral("/not-a-model"),
                               root + QStringLiteral("/sub/") + kIdA, root + QStringLiteral("/../") + kIdB};
    for (const QString& path : refused) {
        SCOPED_TRACE(path.toStdString());
        LibraryEntry entry;
        entry.path = path;
        try {
            run(library.remove(entry));
            ADD_FAILURE() << "removed";
        } catch (const NotInLibraryError& error) {
            EXPECT_EQ(error.path(), path);
            EXPECT_STREQ(error.argumentName(), "entry");
        }
    }
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/manifest.json")));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/not-a-model")));

    // A link with a model's name goes alone; the folder it points to stays.
    const QString link = root + QLatin1Char('/') + kIdB;
    ASSERT_TRUE(QFile::link(outside, link));
    LibraryEntry linked;
    linked.path = link;
    // Removing a link deletes only the link; the folder it points to stays.
    run(library.remove(linked));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/manifest.json")));

    // Removes the one installed model as list() reports it.
    run(library.remove(run(library.list()).at(0)));
    EXPECT_FALSE(QFileInfo::exists(installed));
    EXPECT_TRUE(run(library.list()).empty());
}

// Dot-prefixed .incoming-* and .old-* entries older than a day, and an old link, are swept after
// an import; entries 23 hours old stay, and the link's target is untouched.
TEST_F(LibraryTest, AnImportSweepsLeftoversOlderThanADay) {
    QDir().mkpath(root);
    const QString outside = makePackage("outside", kIdB, "dis.3dm");
    const QStringList stale{".incoming-1-100", ".old-1-100"};
    const QStringList fresh{".incoming-1-200", ".old-1-200"};
    for (const QString& name : stale + fresh) {
        QDir().mkpath(root + QLatin1Char('/') + name + QStringLiteral("/inner"));
        writeFile(root + QLatin1Char('/') + name + QStringLiteral("/inner/f"), "x");
        // 25 hours is past one day, and 23 hours is not yet.
        age(root + QLatin1Char('/') + name, stale.contains(name) ? 25 : 23);
    }
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/.old-link")));
    age(root + QStringLiteral("/.old-link"), 30);

    importPackage(makePackage("a", kIdA, "gemi.3dm"));
    // The sweep may finish after the import has returned, so the test polls.
    EXPECT_TRUE(waitUntil([&] {
        return !QFileInfo::exists(root + QStringLiteral("/.old-1-100")) &&
               !QFileInfo::exists(root + QStringLiteral("/.incoming-1-100")) &&
               !QFileInfo(root + QStringLiteral("/.old-link")).isSymLink();
    }));
    EXPECT_EQ(children(root), (QStringList{".incoming-1-200", ".old-1-200", kIdA}));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/manifest.json")));
}

// Both roads into the library, with the atomic exchange and with the plain two renames.
struct Road {
    const char* name;
    bool modelFile;
    bool exchangeDisabled;
};
const Road kRoads[] = {
    {"import tool", false, false},
    {"model file", true, false},
    {"import tool, plain renames", false, true},
    {"model file, plain renames", true, true},
};

// Reimporting an id replaces the model in place. onReplace gets the installed folder once, before
// the swap. Files named by keptUserFiles carry over unless the new package ships its own
// (views.json), a write made during onReplace survives, and package-owned files such as
// clashes.json do not come back.
TEST_F(LibraryTest, ReimportKeepsTheUsersFilesAndTheNewPackagesOwnWin) {
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.name);
        // Chooses between the atomic exchange and two plain renames for this road.
        detail::setExchangeDisabledForTests(road.exchangeDisabled);
        // Each road starts from an empty library.
        QDir(root).removeRecursively();
        const auto install = [&](const QString& package, OnReplace onReplace = {}) {
            return road.modelFile ? importAsModelFile(package, std::move(onReplace))
                                  : importPackage(package, std::move(onReplace));
        };
        // Package names carry the road name, so each road builds fresh folders under temp.
        const QString first = install(makePackage(QStringLiteral("v1-%1").arg(road.name), kIdA, "v1.3dm",
                                                  {{"clashes.json", "old clashes"}}));
        for (const QString& name : detail::keptUserFiles())
            writeFile(first + QLatin1Char('/') + name, "old " + name.toUtf8());

        std::vector<QString> announced;
        OnReplace onReplace = [&](QString folder) -> QCoro::Task<> {
            announced.push_back(folder);
            // The viewer may still save while it closes the model: that last write is kept.
            writeFile(folder + QStringLiteral("/measurements.json"), "saved while closing");
            co_return;
        };
        const QString second = install(makePackage(QStringLiteral("v2-%1").arg(road.name), kIdA, "v2.3dm",
                                                   {{"views.json", "new views"}}),
                                       onReplace);
        // Same id, same folder.
        EXPECT_EQ(second, first);
        EXPECT_EQ(announced, std::vector<QString>{first});
        EXPECT_TRUE(readFile(second + QStringLiteral("/manifest.json")).contains("v2.3dm"));
        for (const QString& name : detail::keptUserFiles()) {
            const QByteArray expected = name == QLatin1String("views.json") ? QByteArray("new views")
                                        : name == QLatin1String("measurements.json")
                                            ? QByteArray("saved while closing")
                                            : "old " + name.toUtf8();
            EXPECT_EQ(readFile(second + QLatin1Char('/') + name), expected) << name.toStdString();
        }
        // The clash report belongs to the package: the old one does not come back.
        EXPECT_FALSE(QFileInfo::exists(second + QStringLiteral("/clashes.json")));
        // No work or old folder is left beside the model.
        EXPECT_EQ(children(root), QStringList{kIdA});
    }
}

// The file size limit is set inside onReplace, after unpacking, so only the copy of the 20000-byte
// views.json runs into it; the failure must leave the old manifest and user files exactly as they
// were.
TEST_F(LibraryTest, AUserFileThatCannotBeCopiedLeavesTheOldModelUntouched) {
    const QString first = importAsModelFile(makePackage("v1", kIdA, "v1.3dm"));
    const QByteArray bigViews(20000, 'v');
    writeFile(first + QStringLiteral("/views.json"), bigViews);
    writeFile(first + QStringLiteral("/notes.json"), "notes");

    // Once the new package is unpacked, no file may grow past 4 KiB: copying views.json fails.
    std::signal(SIGXFSZ, SIG_IGN);
    // Keeps the current limits so they can be restored after the import.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    OnReplace limit = [&](QString) -> QCoro::Task<> {
        rlimit small = saved;
        small.rlim_cur = 4096;
        // The limit applies to the whole test process until it is restored below.
        setrlimit(RLIMIT_FSIZE, &small);
        co_return;
    };
    const QString file = temp.filePath(QStringLiteral("v2.quenmoor"));
    // Called without run, so the file is complete before the import starts.
    ModelFile::writeNow(makePackage("v2", kIdA, "v2.3dm"), file);
    const ImportFailure failure = failureOf([&] { run(library.importModelFile(file, limit)); });
    // Restored before any check, so later writes in this test and in later tests are not limited.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_TRUE(failure.message().startsWith(QStringLiteral("Model dosyası açılamadı: ")));
    // The message names the user file whose copy failed.
    EXPECT_TRUE(failure.message().contains(QStringLiteral("views.json"))) << failure.message().toStdString();
    EXPECT_TRUE(readFile(first + QStringLiteral("/manifest.json")).contains("v1.3dm"));
    EXPECT_EQ(readFile(first + QStringLiteral("/views.json")), bigViews);
    EXPECT_EQ(readFile(first + QStringLiteral("/notes.json")), "notes");
    EXPECT_EQ(children(root), QStringList{kIdA});
}

// Each bad model file must give its message, leave the root empty and create nothing under support
// besides models.
TEST_F(LibraryTest, ModelFileFailuresGiveTheirMessagesAndLeaveNothingBehind) {
    const QString good = temp.filePath(QStringLiteral("good.quenmoor"));
    ModelFile::writeNow(makePackage("pkg", kIdA, "gemi.3dm"), good);
    // Bytes of a good file, cut short or extended in the rows below.
    const QByteArray bytes = readFile(good);
    const QString badId = temp.filePath(QStringLiteral("badid.quenmoor"));
    ModelFile::writeNow(makePackage("upper", kIdA.toUpper(), "gemi.3dm"), badId);
    const QString traversal = temp.filePath(QStringLiteral("traversal.quenmoor"));
    ModelFile::writeNow(makePackage("dots", QStringLiteral("../../escape"), "gemi.3dm"), traversal);
    const auto write = [&](const char* name, const QByteArray& content) {
        const QString path = temp.filePath(QString::fromUtf8(name));
        writeFile(path, content);
        return path;
    };
    const QString missing = temp.filePath(QStringLiteral("nowhere.quenmoor"));
    struct Row {
        const char* name;
        QString file;
        QString message;
    };
    // The rows: one byte short, one byte extra, bytes of no model file at all, an upper-case id
    // and a path-like id (both read back as an unreadable package), and a missing file whose
    // message carries the system error text.
    const Row rows[] = {
        {"short", write("short.quenmoor", bytes.first(bytes.size() - 1)), "Model dosyası yarım."},
        {"extra", write("extra.quenmoor", bytes + "!"), "Model dosyası bozuk (fazla veri)."},
        {"foreign", write("foreign.quenmoor", QByteArray(100, 'z')), "Quenmoor model dosyası değil."},
        {"upper-case model id", badId, "İçe aktarma bitti ama üretilen paket okunamadı."},
        {"model id that is a path", traversal, "İçe aktarma bitti ama üretilen paket okunamadı."},
        {"missing file", missing, "Model dosyası açılamadı: " + missing + ": No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ImportFailure failure = failureOf([&] { run(library.importModelFile(row.file, {})); });
        EXPECT_EQ(failure.message(), row.message);
        EXPECT_FALSE(failure.cancelled());
        EXPECT_EQ(children(root), QStringList());
    }
    // The root folder itself may be created, but nothing else appears beside it.
    EXPECT_EQ(children(temp.path() + QStringLiteral("/support")), QStringList{"models"});
}

// Exporting a folder with no manifest fails with the missing-manifest message and leaves no output
// file behind.
TEST_F(LibraryTest, AnExportOnAWorkerReportsItsFailure) {
    const ImportFailure failure = failureOf([&] {
        run(ModelFile::write(temp.filePath(QStringLiteral("empty")),
                             temp.filePath(QStringLiteral("x.quenmoor"))));
    });
    EXPECT_EQ(failure.message(), QStringLiteral("Model paketi eksik: manifest.json yok."));
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("x.quenmoor"))));
}

// A tool that creates its work folder and then fails, or exits 0 without producing a package, must
// leave the root empty; the same holds after a cancel.
TEST_F(LibraryTest, ImportToolFailuresDeleteTheWorkFolder) {
    struct Row {
        const char* name;
        nlohmann::json script;
        QString message;
    };
    const Row rows[] = {
        {"tool error",
         {{"create_workdir", true},
          {"stderr", {{{"text", "{\"error\":\"Dosya bozuk\"}\n"}}}},
          {"exit_code", 2}},
         "Dosya bozuk"},
        {"no package produced",
         {{"create_workdir", true}},
         "İçe aktarma bitti ama üretilen paket okunamadı."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto import = library.startImport(true, kFakeTool, script(row.script));
        const ImportFailure failure = failureOf([&] { run(import->finish({})); });
        EXPECT_EQ(failure.message(), row.message);
        EXPECT_EQ(children(root), QStringList());
    }

    auto import =
        library.startImport(false, kFakeTool, script({{"create_workdir", true}, {"sleep_ms", 5000}}));
    import->cancel();
    // Calling finish after cancel throws an ImportFailure marked as cancelled.
    const ImportFailure cancelled = failureOf([&] { run(import->finish({})); });
    EXPECT_TRUE(cancelled.cancelled());
    EXPECT_EQ(children(root), QStringList());
}

// A failed reimport leaves the installed model and its user file alone.
TEST_F(LibraryTest, AFailedReimportKeepsTheInstalledModel) {
    const QString first = importPackage(makePackage("v1", kIdA, "v1.3dm", {{"views.json", "mine"}}));
    auto import = library.startImport(false, kFakeTool, script({{"create_workdir", true}, {"exit_code", 1}}));
    failureOf([&] { run(import->finish({})); });
    EXPECT_EQ(readFile(first + QStringLiteral("/views.json")), "mine");
    EXPECT_EQ(children(root), QStringList{kIdA});
}

// adoptLegacy moves model folders out of an old root and returns how many it moved: 1 here,
// because kIdA is already installed and is not overwritten, and not-a-model is skipped. Both stay
// in the old root, while kIdB has moved.
TEST_F(LibraryTest, AdoptsOldModelFoldersWithoutOverwriting) {
    const QString old = temp.filePath(QStringLiteral("old-models"));
    makePackage(QStringLiteral("old-models/") + kIdA, kIdA, "eski-a.3dm");
    makePackage(QStringLiteral("old-models/") + kIdB, kIdB, "eski-b.3dm");
    QDir().mkpath(old + QStringLiteral("/not-a-model"));
    const QString kept = importPackage(makePackage("mine", kIdA, "benim.3dm"));

    EXPECT_EQ(run(library.adoptLegacy(old)), 1);
    EXPECT_TRUE(readFile(kept + QStringLiteral("/manifest.json")).contains("benim.3dm"));
    EXPECT_TRUE(
        readFile(root + QLatin1Char('/') + kIdB + QStringLiteral("/manifest.json")).contains("eski-b.3dm"));
    EXPECT_EQ(children(old), (QStringList{kIdA, "not-a-model"}));
    // Adopting from the library root itself, or from a folder that does not exist, moves nothing.
    EXPECT_EQ(run(library.adoptLegacy(root)), 0);
    EXPECT_EQ(run(library.adoptLegacy(temp.filePath(QStringLiteral("none")))), 0);
    // No legacy Windows root is reported on this platform.
    EXPECT_FALSE(LocalModelLibrary::legacyWindowsRoot().has_value());
}

// With English selected, tr maps each Turkish message to English, including messages that contain
// an inserted path, file name or system error text.
TEST(LibraryMessages, ReadInEnglish) {
    const std::pair<const char*, const char*> rows[] = {
        {"Model dosyası yarım.", "The model file is truncated."},
        {"Model dosyası bozuk (fazla veri).", "The model file is corrupt (extra data)."},
        {"Desteklenmeyen model dosyası sürümü: 7.", "Unsupported model file version: 7."},
        {"Model dosyasında beklenmeyen içerik: notes-cache.json.",
         "Unexpected content in the model file: notes-cache.json."},
        {"Model dosyası açılamadı: /a/b: normal bir dosya değil",
         "The model file could not be opened: /a/b: not a regular file"},
        {"Model dosyası yazılamadı: /p/meshes.bin: dosya okunurken değişti",
         "The model file could not be written: /p/meshes.bin: the file changed while it was read"},
        {"Model kitaplığa yazılamadı: /m: No space left on device",
         "The model could not be written to the library: /m: No space left on device"},
        {"Model paketi eksik: objects.idx yok.", "The model package is incomplete: objects.idx is missing."},
        {"İçe aktarma bitti ama üretilen paket okunamadı.",
         "The import finished but the package it produced could not be read."},
    };
    AppLocale::instance().setLanguage(AppLanguage::en);
    for (const auto& [turkish, english] : rows)
        EXPECT_EQ(tr(QString::fromUtf8(turkish)).toStdString(), english);
    // Switched back to Turkish, so later tests compare Turkish messages.
    AppLocale::instance().setLanguage(AppLanguage::tr);
}

// modelTitle drops .3dm, .quenmoor, .ebmx, .step or .stp in any letter case, and only the last
// one, when it ends the string and a name comes before it; a bare ".3dm", another extension, a
// trailing newline or "3dmx" are left as they are.
TEST(ModelTitle, DropsOnlyAKnownExtensionAfterAName) {
    const std::pair<const char*, const char*> rows[] = {
        {"gemi_blok.3dm", "gemi_blok"},
        {"GEMI.3DM", "GEMI"},
        {"a.b.Quenmoor", "a.b"},
        {"tekne.ebmx", "tekne"},
        {"x.step", "x"},
        {"x.stp", "x"},
        {".3dm", ".3dm"},
        {"rapor.pdf", "rapor.pdf"},
        {"x.3dm\n", "x.3dm\n"},
        {"3dm", "3dm"},
        {"x.3dmx", "x.3dmx"},
    };
    for (const auto& [name, title] : rows)
        EXPECT_EQ(ModelLibrary::modelTitle(QString::fromUtf8(name)), QString::fromUtf8(title)) << name;
}

}  // namespace
}  // namespace qv

// The QCoreApplication is created before any test runs, since imports and exports run through its
// event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
