/*
 * Tests the model folder files end to end through ModelNotes and ModelOrientation. They check the
 * exact bytes of saved files and their round trips, and show that damaged, wrong-format, oversized
 * or non-regular files load as empty without writing anything. They also check that empty lists
 * remove their files, and that writes into a missing or blocked folder fail and leave nothing
 * behind. Later tests fork processes to show that a crash before the rename keeps the previous
 * file, and that two concurrent writers never leave mixed content. Further tests show that links
 * at the file name or at the temporary name are replaced, not written through.
 */
#include <app_data/safe_file_write.h>
#include <gtest/gtest.h>
#include <model_files/model_file_io.h>
#include <model_files/model_notes.h>
#include <model_orientation/model_orientation.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

// gtest finds PrintTo by argument-dependent lookup, so it is declared in Qt's namespace, the
// namespace of QString.
QT_BEGIN_NAMESPACE
// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using qv::CameraPose;
using qv::EntityKind;
using qv::MeasureEntity;
using qv::Measurement;
using qv::MeasurementPtr;
using qv::MeasureTool;
using qv::ModelNotes;
using qv::SavedView;

// A failed ASSERT returns only from this helper; the calling test continues.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A missing or unopenable file reads as empty bytes.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry below `folder` with its size and modification time, to prove nothing was written. A
// folder's own time is left out: a temporary file created and removed again touches it.
std::map<QString, std::pair<qint64, qint64>> snapshot(const QString& folder) {
    // Keyed by path, so two snapshots compare equal only with the same entries, sizes and times.
    std::map<QString, std::pair<qint64, qint64>> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Directories record 0 for both values, so only their presence is compared.
        entries[info.filePath()] = {info.isDir() ? 0 : info.size(),
                                    info.isDir() ? 0 : info.lastModified().toMSecsSinceEpoch()};
    }
    return entries;
}

// Hidden and system entries are included, so a leftover dot-file or temporary file shows up.
QStringList entryNames(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Sets every optional field, so its record covers tree and isolated being written.
SavedView bowView() {
    SavedView view;
    view.name = QStringLiteral("Baş görünüşü");
    view.camera = CameraPose{{1.5, -2, 0.25}, 40, 0.5, -0.25};
    view.parallel = true;
    view.layersOff = {0, 3};
    view.tree = {QStringLiteral("Blok"), QStringLiteral("Güverte")};
    view.hidden = {QStringLiteral("a1")};
    view.isolated = std::vector<QString>{QStringLiteral("b2"), QStringLiteral("c3")};
    return view;
}

// Keeps the defaults, so its record shows which keys are written when empty: layers_off and hidden
// are, tree and isolated are not.
SavedView plainView() {
    SavedView view;
    view.name = QStringLiteral("Üst");
    view.camera = CameraPose{{0, 0, 0}, 10, 0, 1};
    return view;
}

// The second measurement carries extras, so the golden bytes cover kinds and entities as well.
std::vector<MeasurementPtr> twoMeasurements() {
    Measurement::Extras extras;
    extras.entityKinds = std::array<EntityKind, 2>{EntityKind::point, EntityKind::line};
    extras.entities = std::array<MeasureEntity, 2>{MeasureEntity::atPoint({0, 0, 0}),
                                                   MeasureEntity::line({0, 0, 5}, {-1, 0, 5}, {1, 0, 5})};
    return {std::make_shared<const Measurement>(MeasureTool::length,
                                                std::vector<qv::Vec3d>{{0, 0, 0}, {1, 2, 3}}),
            std::make_shared<const Measurement>(MeasureTool::distance,
                                                std::vector<qv::Vec3d>{{0, 0, 0}, {0, 0, 5}}, extras)};
}

// Dereferenced so the lists compare by value; loaded pointers are new objects.
std::vector<Measurement> values(const std::vector<MeasurementPtr>& list) {
    std::vector<Measurement> result;
    for (const auto& m : list) {
        result.push_back(*m);
    }
    return result;
}

// ---- Golden bytes ----------------------------------------------------------------------------------

TEST(ModelFiles, GoldenBytesAndRoundTrips) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();

    ASSERT_TRUE(ModelNotes::saveMeasurements(folder, twoMeasurements()));
    // The golden bytes fix the format: key order follows insertion, doubles keep a fraction such
    // as 0.0, and the compact dump has no spaces.
    EXPECT_EQ(
        readBytes(dir.filePath("measurements.json")),
        QByteArray(
            R"({"format":1,"measurements":[{"tool":"length","points":[[0.0,0.0,0.0],[1.0,2.0,3.0]]},)"
            R"({"tool":"distance","points":[[0.0,0.0,0.0],[0.0,0.0,5.0]],"kinds":["point","line"],)"
            R"("entities":[{"kind":"point","point":[0.0,0.0,0.0]},{"kind":"line","point":[0.0,0.0,5.0],)"
            R"("direction":[1.0,0.0,0.0],"segment":[[-1.0,0.0,5.0],[1.0,0.0,5.0]]}]}]})"));
    // The loaded measurements must equal those saved, field for field.
    EXPECT_EQ(values(ModelNotes::loadMeasurements(folder)), values(twoMeasurements()));

    ASSERT_TRUE(ModelNotes::saveViews(folder, {bowView(), plainView()}));
    // Whole numbers in the camera come back as 40.0 and 10.0, and plainView shows "tree" and
    // "isolated" left out.
    EXPECT_EQ(
        readBytes(dir.filePath("views.json")),
        QByteArray(R"({"format":1,"views":[{"name":"Baş görünüşü","camera":{"target":[1.5,-2.0,0.25],)"
                   R"("distance":40.0,"yaw":0.5,"pitch":-0.25},"parallel":true,"layers_off":[0,3],)"
                   R"("tree":["Blok","Güverte"],"hidden":["a1"],"isolated":["b2","c3"]},)"
                   R"({"name":"Üst","camera":{"target":[0.0,0.0,0.0],"distance":10.0,"yaw":0.0,"pitch":1.0},)"
                   R"("parallel":false,"layers_off":[],"hidden":[]}]})"));
    EXPECT_EQ(ModelNotes::loadViews(folder), (std::vector<SavedView>{bowView(), plainView()}));

    // A folder without an orientation file loads with no bow; setBow then saves the file at once.
    qv::ModelOrientation orientation = qv::ModelOrientation::load(folder);
    EXPECT_FALSE(orientation.bow());
    EXPECT_EQ(orientation.file(), dir.filePath("orientation.json"));
    orientation.setBow(qv::BowAxis::minusY);
    EXPECT_EQ(readBytes(dir.filePath("orientation.json")), QByteArray(R"({"format":1,"bow":"minusY"})"));
    EXPECT_EQ(qv::ModelOrientation::load(folder).bow(), qv::BowAxis::minusY);

    // Only the three files; no temporary file left behind.
    EXPECT_EQ(entryNames(folder), (QStringList{"measurements.json", "orientation.json", "views.json"}));
}

// ---- Reading ---------------------------------------------------------------------------------------

struct ViewsRow {
    const char* name;
    std::optional<QByteArray> content;  // none: a folder in the file's place
    std::vector<SavedView> expected;
};

// These values equal plainView's camera, so a view read with it compares equal to plainView().
constexpr char kCamera[] = R"({"target":[0,0,0],"distance":10,"yaw":0,"pitch":1})";

QByteArray viewsFile(const std::string& views) {
    return QByteArray::fromStdString(R"({"format":1,"views":[)" + views + "]}");
}

// extraKeys must begin with a comma, because they are appended right after the camera value.
QByteArray viewWith(const std::string& extraKeys) {
    return QByteArray::fromStdString(R"({"name":"Üst","camera":)" + std::string(kCamera) + extraKeys + "}");
}

// Starts from plainView and applies one change, so each row states only how its expected view
// differs.
SavedView plainWith(const std::function<void(SavedView&)>& change) {
    SavedView view = plainView();
    change(view);
    return view;
}

TEST(ModelFiles, ReadingViews) {
    const std::string valid = viewWith("").toStdString();
    // Each row writes views.json and gives the list expected from loading it; rows that make the
    // whole file unreadable expect nothing, even where a valid view is present.
    const ViewsRow rows[] = {
        {"valid view with absent tree and isolated", viewsFile(valid), {plainView()}},
        {"format 2", QByteArray::fromStdString(R"({"format":2,"views":[)" + valid + "]}"), {}},
        {"format as a text", QByteArray::fromStdString(R"({"format":"1","views":[)" + valid + "]}"), {}},
        {"format missing", QByteArray::fromStdString(R"({"views":[)" + valid + "]}"), {}},
        {"views not a list", QByteArray::fromStdString(R"({"format":1,"views":{"a":)" + valid + "}}"), {}},
        {"top level a list", QByteArray::fromStdString("[" + valid + "]"), {}},
        {"top level a text", R"("views")", {}},
        {"truncated file", viewsFile(valid).left(40), {}},
        {"empty file", "", {}},
        {"not JSON", "\xff\xfe garbage", {}},
        {"nested 100,000 levels deep after a valid view",
         QByteArray::fromStdString(R"({"format":1,"views":[)" + valid + "," + std::string(100000, '[') +
                                   std::string(100000, ']') + "]}"),
         {}},
        {"a folder in the file's place", std::nullopt, {}},
        {"invalid views are skipped, the others load",
         viewsFile(R"({"camera":)" + std::string(kCamera) + "}," + R"({"name":"","camera":)" + kCamera +
                   "}," + R"({"name":"Sıfır","camera":{"target":[0,0,0],"distance":0,"yaw":0,"pitch":0}},)" +
                   R"({"name":5,"camera":)" + kCamera + "}," + R"({"name":"Kamerasız","camera":[0,0,0]},)" +
                   valid + ",7,null"),
         {plainView()}},
        {"layers_off keeps whole numbers only",
         viewsFile(viewWith(R"(,"layers_off":[0,"x",2])").toStdString()),
         {plainWith([](SavedView& v) {
             v.layersOff = {0, 2};
         })}},
        {"layers_off beyond 32 bits, fractions, texts and booleans",
         viewsFile(
             viewWith(
                 R"(,"layers_off":[1,4294967296,2.5,-1,"3",2147483647,2147483648,-2147483649,2.0,true,null])")
                 .toStdString()),
         {plainWith([](SavedView& v) {
             // Of the eleven elements only 1, -1 and 2147483647 survive: 4294967296 and 2147483648
             // exceed int, -2147483649 is below it, 2.5 and 2.0 are reals, and "3", true and null
             // are not numbers.
             v.layersOff = {1, -1, 2147483647};
         })}},
        {"wrong types at every optional key",
         viewsFile(
             viewWith(
                 R"(,"parallel":"true","layers_off":{"0":1},"tree":"Blok","hidden":[1,"x",null],"isolated":"y")")
                 .toStdString()),
         {plainWith([](SavedView& v) { v.hidden = {QStringLiteral("x")}; })}},
        {"parallel 1 is not true", viewsFile(viewWith(R"(,"parallel":1)").toStdString()), {plainView()}},
        {"an empty isolated list is present",
         viewsFile(viewWith(R"(,"isolated":[],"tree":["K",3])").toStdString()),
         {plainWith([](SavedView& v) {
             // An empty isolated array still counts as present, and the 3 in tree is dropped.
             v.isolated = std::vector<QString>{};
             v.tree = {QStringLiteral("K")};
         })}},
        {"a number beyond the double range makes the file unreadable",
         viewsFile(R"({"name":"Uzak","camera":{"target":[0,0,0],"distance":1e400,"yaw":0,"pitch":0}})"),
         {}},
    };
    for (const ViewsRow& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("views.json");
        if (row.content) {
            writeBytes(path, *row.content);
        } else {
            // A folder at the file's path is not a regular file, so it is never opened.
            ASSERT_TRUE(QDir().mkpath(path));
        }
        // Taken before loading, because loading, even a file it marks, must change nothing on
        // disk.
        const auto before = snapshot(dir.path());
        std::vector<SavedView> views;
        // Also covers the deeply nested row, which must be refused without an exception.
        ASSERT_NO_THROW(views = ModelNotes::loadViews(dir.path()));
        EXPECT_EQ(views, row.expected);
        EXPECT_EQ(snapshot(dir.path()), before) << "loading must not write";
    }
}

struct MeasurementsRow {
    const char* name;
    QByteArray content;
    std::size_t expectedCount;
};

TEST(ModelFiles, ReadingMeasurements) {
    const std::string valid = R"({"tool":"length","points":[[0,0,0],[1,2,3]]})";
    // Format 1.0 loads because the reader compares the number with 1 by value; a list under
    // another file's key is not read.
    const MeasurementsRow rows[] = {
        {"valid", QByteArray::fromStdString(R"({"format":1,"measurements":[)" + valid + "]}"), 1},
        {"invalid records are skipped",
         QByteArray::fromStdString(R"({"format":1,"measurements":[)" + valid +
                                   R"(,{"tool":"distance","points":[[0,0,0],[1,2,3],[4,5,6]]},"x",)" + valid +
                                   "]}"),
         2},
        {"format 1.0 is format 1",
         QByteArray::fromStdString(R"({"format":1.0,"measurements":[)" + valid + "]}"), 1},
        {"format 2", QByteArray::fromStdString(R"({"format":2,"measurements":[)" + valid + "]}"), 0},
        {"the key of another file", QByteArray::fromStdString(R"({"format":1,"views":[)" + valid + "]}"), 0},
        {"truncated", QByteArray::fromStdString(R"({"format":1,"measurements":[)" + valid).chopped(3), 0},
    };
    for (const MeasurementsRow& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        writeBytes(dir.filePath("measurements.json"), row.content);
        // Only counts are checked, since the skipped records simply leave the valid ones.
        EXPECT_EQ(ModelNotes::loadMeasurements(dir.path()).size(), row.expectedCount);
    }
}

TEST(ModelFiles, FileOverTheSizeLimitIsNotRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("views.json");
    // Valid JSON padded with blanks past the limit: it would parse if it were read.
    const QByteArray content = viewsFile(viewWith("").toStdString());
    // With a limit of L bytes, the file is padded to L + 1 bytes, one past the limit, so
    // decodeModelFile refuses it by size alone.
    writeBytes(path, content + QByteArray(qv::kModelFileByteLimit + 1 - content.size(), ' '));
    EXPECT_TRUE(ModelNotes::loadViews(dir.path()).empty());
    // Cut back to its JSON, the same file loads: only its size kept it from being read.
    ASSERT_TRUE(QFile(path).resize(content.size()));
    EXPECT_EQ(ModelNotes::loadViews(dir.path()).size(), 1u);
}

TEST(ModelFiles, PipesAndDevicesAreNotOpened) {
    // Opening a pipe for reading blocks until a writer comes; a device may never end.
    QTemporaryDir dir;
    // A named pipe at views.json; if the reader opened it, the test would hang waiting for a
    // writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("views.json")).constData(), 0600), 0);
    // QFileInfo follows this link to /dev/zero, a device and not a regular file, so it is not
    // read.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath("measurements.json")));
    EXPECT_TRUE(ModelNotes::loadViews(dir.path()).empty());
    EXPECT_TRUE(ModelNotes::loadMeasurements(dir.path()).empty());
}

struct BowRow {
    const char* name;
    std::optional<QByteArray> content;  // none: no file
    std::optional<qv::BowAxis> expected;
};

TEST(ModelFiles, ReadingOrientation) {
    // Only the exact names are accepted; another case, a label or a number gives no bow.
    const BowRow rows[] = {
        {"no file", std::nullopt, std::nullopt},
        {"plusX", R"({"format":1,"bow":"plusX"})", qv::BowAxis::plusX},
        {"minusX", R"({"format":1,"bow":"minusX"})", qv::BowAxis::minusX},
        {"a name in another case", R"({"format":1,"bow":"PlusX"})", std::nullopt},
        {"the label instead of the name", R"({"format":1,"bow":"+X"})", std::nullopt},
        {"bow a number", R"({"format":1,"bow":0})", std::nullopt},
        {"format 2", R"({"format":2,"bow":"plusY"})", std::nullopt},
        {"not an object", R"(["plusY"])", std::nullopt},
        {"truncated", R"({"format":1,"bow":"plu)", std::nullopt},
        {"nested 100,000 levels deep", QByteArray(R"({"format":1,"bow":"plusX","x":)") +
                                           QByteArray(100000, '[') + QByteArray(100000, ']') + "}",
         std::nullopt},
    };
    for (const BowRow& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        if (row.content) {
            writeBytes(dir.filePath("orientation.json"), *row.content);
        }
        const auto before = snapshot(dir.path());
        // Loading must leave the folder unchanged, also in the row without a file.
        EXPECT_EQ(qv::ModelOrientation::load(dir.path()).bow(), row.expected);
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

// ---- Writing ---------------------------------------------------------------------------------------

TEST(ModelFiles, EmptyListsDeleteTheirFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(ModelNotes::saveViews(dir.path(), {plainView()}));
    ASSERT_TRUE(ModelNotes::saveMeasurements(dir.path(), twoMeasurements()));
    ASSERT_EQ(entryNames(dir.path()).size(), 2);
    EXPECT_TRUE(ModelNotes::saveViews(dir.path(), {}));
    EXPECT_TRUE(ModelNotes::saveMeasurements(dir.path(), {}));
    // Both files are gone after their lists are emptied.
    EXPECT_TRUE(entryNames(dir.path()).isEmpty());
    // Nothing to delete is no failure.
    EXPECT_TRUE(ModelNotes::saveViews(dir.path(), {}));
}

struct BrokenFolderRow {
    const char* name;
    std::function<void(const QString& parent, const QString& folder)> prepare;
};

TEST(ModelFiles, WritesIntoAMissingOrBlockedPlaceFailAndLeaveNothing) {
    // In every row no model folder exists to write into: it is missing, is a file, or has folders
    // in place of the files.
    const BrokenFolderRow rows[] = {
        {"model folder removed", [](const QString&, const QString&) {}},
        {"a file in the folder's place",
         [](const QString&, const QString& folder) { writeBytes(folder, "x"); }},
        {"folders in the files' places",
         [](const QString&, const QString& folder) {
             for (const char* name : {"measurements.json", "views.json", "orientation.json"}) {
                 // A file inside each folder keeps it from being removed and replaced by a rename.
                 ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath(name) + "/keep"));
             }
         }},
    };
    for (const BrokenFolderRow& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath("model");
        // The first row prepares nothing, so the folder does not exist.
        row.prepare(dir.path(), folder);
        const auto before = snapshot(dir.path());
        EXPECT_FALSE(ModelNotes::saveMeasurements(folder, twoMeasurements()));
        EXPECT_FALSE(ModelNotes::saveViews(folder, {plainView()}));
        qv::ModelOrientation orientation = qv::ModelOrientation::load(folder);
        // setBow returns nothing; only the unchanged snapshot shows that its write failed.
        orientation.setBow(qv::BowAxis::plusY);
        EXPECT_EQ(orientation.bow(), qv::BowAxis::plusY) << "the choice stays in memory";
        EXPECT_EQ(snapshot(dir.path()), before) << "no folder recreated, no file or temporary file left";
    }
}

// ---- Crash safety and concurrent writers -------------------------------------------------------------

[[noreturn]] void abortBeforeRename(const QString&) {
    // Ends the forked child between writing the temporary file and renaming it over the real one.
    std::abort();
}

TEST(ModelFilesDeathTest, CrashBeforeTheRenameKeepsThePreviousFile) {
    // The default "fast" style forks here, so the child writes into this test's folder.
    QTemporaryDir dir;
    ASSERT_TRUE(ModelNotes::saveMeasurements(dir.path(), twoMeasurements()));
    const QByteArray previous = readBytes(dir.filePath("measurements.json"));
    // The hook is set inside the death-test child only, so the parent's later saves run without
    // it.
    EXPECT_EXIT(
        {
            qv::detail::setBeforeReplaceHookForTests(&abortBeforeRename);
            ModelNotes::saveMeasurements(dir.path(), {twoMeasurements()[0]});
        },
        testing::KilledBySignal(SIGABRT), "");
    EXPECT_EQ(readBytes(dir.filePath("measurements.json")), previous);
    EXPECT_EQ(values(ModelNotes::loadMeasurements(dir.path())), values(twoMeasurements()));
    // The crash left its temporary file; the next save still works and replaces the file.
    const QStringList names = entryNames(dir.path());
    // The file and one leftover temporary file; measurements.json sorts first because it is a
    // prefix of the temporary name.
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(names[1].startsWith("measurements.json.") && names[1].endsWith(".yeni"))
        << names[1].toStdString();
    // The leftover temporary does not stop the next save from replacing the file.
    ASSERT_TRUE(ModelNotes::saveMeasurements(dir.path(), {twoMeasurements()[0]}));
    EXPECT_EQ(ModelNotes::loadMeasurements(dir.path()).size(), 1u);
}

TEST(ModelFiles, TwoProcessesSavingTheSameFileLeaveOneWholeContent) {
    QTemporaryDir dir;
    const QString path = dir.filePath("views.json");
    // Two different contents of different sizes, large enough that mixed writes would show.
    std::vector<SavedView> first, second;
    // 300 and 200 views with names of different lengths give two contents of different sizes.
    for (int i = 0; i < 300; ++i) {
        first.push_back(plainWith([i](SavedView& v) { v.name = QStringLiteral("A%1").arg(i); }));
    }
    for (int i = 0; i < 200; ++i) {
        second.push_back(plainWith([i](SavedView& v) { v.name = QStringLiteral("Bb%1").arg(i); }));
    }
    ASSERT_TRUE(ModelNotes::saveViews(dir.path(), first));
    const QByteArray firstBytes = readBytes(path);
    ASSERT_TRUE(ModelNotes::saveViews(dir.path(), second));
    const QByteArray secondBytes = readBytes(path);

    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        // A fork failure returns -1 and stops the test in the parent.
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            bool ok = true;
            for (int i = 0; i < 200; ++i) {
                // Placing the call before && ok keeps it running after a failed save, and ok still
                // records the failure.
                ok = ModelNotes::saveViews(dir.path(), c == 0 ? first : second) && ok;
            }
            // _exit ends the child without running exit handlers; its status says whether every
            // save succeeded.
            _exit(ok ? 0 : 1);
        }
    }
    // Meanwhile every read sees one whole content.
    bool done[2] = {false, false};
    int statuses[2] = {0, 0};
    int reads = 0;
    // The parent keeps reading until both children are reaped; every read must equal one of the
    // two whole contents, so a partly written file would fail.
    while (!done[0] || !done[1]) {
        for (int c = 0; c < 2; ++c) {
            // WNOHANG polls without blocking, so reads continue while the children run.
            if (!done[c] && waitpid(children[c], &statuses[c], WNOHANG) == children[c]) {
                done[c] = true;
            }
        }
        const QByteArray seen = readBytes(path);
        ASSERT_TRUE(seen == firstBytes || seen == secondBytes)
            << "mixed content of " << seen.size() << " bytes";
        ++reads;
    }
    for (int c = 0; c < 2; ++c) {
        EXPECT_TRUE(WIFEXITED(statuses[c]) && WEXITSTATUS(statuses[c]) == 0) << "every save of child " << c;
    }
    const QByteArray final = readBytes(path);
    EXPECT_TRUE(final == firstBytes || final == secondBytes);
    // All the children's temporary files are gone once every save has finished.
    EXPECT_EQ(entryNames(dir.path()), QStringList{"views.json"}) << "no temporary files left";
    EXPECT_GT(reads, 0);
}

TEST(ModelFiles, PlantedLinkAtTheOldTemporaryNameIsNotFollowed) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("model");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString outside = dir.filePath("outside.txt");
    writeBytes(outside, "precious");
    // A link at the temporary name, pointing outside the model folder; the save must not write
    // through it.
    const QString planted = QDir(folder).filePath("measurements.json.yeni");
    ASSERT_TRUE(QFile::link(outside, planted));
    const QString dangling = QDir(folder).filePath("views.json.yeni");
    // A dangling link; following it would create a file outside the folder.
    ASSERT_TRUE(QFile::link(dir.filePath("would-be-created"), dangling));

    ASSERT_TRUE(ModelNotes::saveMeasurements(folder, twoMeasurements()));
    ASSERT_TRUE(ModelNotes::saveViews(folder, {plainView()}));

    EXPECT_EQ(readBytes(outside), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("would-be-created")));
    // The planted link itself is left as it was, still pointing at the outside file.
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    EXPECT_EQ(QFileInfo(planted).symLinkTarget(), outside);
    const QFileInfo written(QDir(folder).filePath("measurements.json"));
    // The saved file is a regular file, not a link.
    EXPECT_TRUE(written.isFile() && !written.isSymLink());
    EXPECT_EQ(values(ModelNotes::loadMeasurements(folder)), values(twoMeasurements()));
    EXPECT_EQ(ModelNotes::loadViews(folder), std::vector<SavedView>{plainView()});
}

TEST(ModelFiles, LinkedFileIsReplacedNotWrittenThrough) {
    // A model file that is itself a link into another folder: saving replaces the link in the model
    // folder and leaves the other file alone; clearing removes the link only.
    QTemporaryDir dir;
    const QString other = dir.filePath("other.json");
    writeBytes(other, "other");
    const QString folder = dir.filePath("model");
    ASSERT_TRUE(QDir().mkpath(folder));
    // views.json is a link to a file outside the folder; saving replaces the link and leaves that
    // file unchanged.
    ASSERT_TRUE(QFile::link(other, QDir(folder).filePath("views.json")));
    ASSERT_TRUE(ModelNotes::saveViews(folder, {plainView()}));
    EXPECT_EQ(readBytes(other), QByteArray("other"));
    ASSERT_TRUE(QFile::link(other, QDir(folder).filePath("measurements.json")));
    // An empty list removes the measurements link only, not the file it points to.
    ASSERT_TRUE(ModelNotes::saveMeasurements(folder, {}));
    EXPECT_EQ(readBytes(other), QByteArray("other"));
    EXPECT_EQ(entryNames(folder), QStringList{"views.json"});
}

}  // namespace
