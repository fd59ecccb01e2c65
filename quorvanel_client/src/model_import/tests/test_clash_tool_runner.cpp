// The clash runner with the real clash program on generated packages, and with a stand-in program
// that misbehaves: command lines, saved copies, failure messages, cancelling and saved reports.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "clash_tool_run.h"
#include "model_import/clash_tool_runner.h"
#include "shipgen/package_writer.h"
#include "shipgen/ship_model.h"

namespace qv {
namespace {

// Runs the model and cross-model clash runners against the real clash program on generated ship
// packages, and against a scripted fake tool. The fake tool's behaviour comes from a JSON script
// file whose path is passed where a package folder would go. Each ClashRunnerTest points TMPDIR at
// its own folder, so workFolders sees every work folder a run makes, and most checks end by
// requiring none to be left. modelTest and crossTest catch ImportFailure into an Outcome, and
// expectedModelId supplies the id each run is checked against. The tests cover command lines,
// work-folder privacy and removal, saved copies and the .hatali side file, failure messages,
// finding the tool, cancelling, and reloading saved cross reports.
const QString kKvclash = QStringLiteral(KVCLASH_PATH);
const QString kFakeTool = QStringLiteral(FAKE_TOOL_PATH);

// The system temporary folder as the program started; the tests below point TMPDIR elsewhere.
const QString kSystemTemp = QDir::tempPath();

// Turns a generator id into the text form the reports carry, so report ids can be compared with
// package ids.
QString text(const kv::shipgen::Uuid& id) {
    return QString::fromStdString(id.to_string());
}

// The model a stand-in's report names unless told otherwise.
constexpr char kStandInModelId[] = "0f5e3c1a-9b7d-4e2f-8a6c-1d2e3f4a5b6c";

// A report summary whose every count is 0.
nlohmann::ordered_json zeroSummary() {
    // An ordered_json keeps the keys in insertion order when dumped. All eleven counts are
    // written, so the summary has every key the test reports list.
    nlohmann::ordered_json summary;
    for (const char* key :
         {"analysed_objects", "hidden_objects", "objects_without_mesh", "approximate_objects",
          "incomplete_objects", "candidate_pairs", "contact_pairs", "exact_checks",
          "mesh_penetrations_rejected", "penetrations", "clearance_violations"}) {
        summary[key] = 0;
    }
    return summary;
}

// A valid one-package report as the stand-in writes it.
std::string smallReport(const char* modelId = kStandInModelId) {
    // Passing another model id gives a well-formed report for a different model, which the runner
    // must refuse.
    return nlohmann::ordered_json{{"format", 1},
                                  {"model_id", modelId},
                                  {"contact_tolerance_mm", 1.0},
                                  {"mesh_deviation_mm", 0.0},
                                  {"rules", nlohmann::ordered_json::array()},
                                  {"clashes", nlohmann::ordered_json::array()},
                                  {"summary", zeroSummary()}}
        .dump(2);
}

// A valid report between two models as the stand-in writes it.
std::string crossReport(const char* firstModel, const char* secondModel) {
    // The two model ids go in as first_model and second_model in that order, which is what the
    // refusal test varies.
    return nlohmann::ordered_json{{"format", 1},
                                  {"first_model", firstModel},
                                  {"second_model", secondModel},
                                  {"contact_tolerance_mm", 1.0},
                                  {"clearance_mm", 0.0},
                                  {"clashes", nlohmann::ordered_json::array()},
                                  {"summary", zeroSummary()}}
        .dump(2);
}

// Each test gets its own system temporary folder, so that it can see every work folder a run makes.
class ClashRunnerTest : public ::testing::Test {
protected:
    // The runner's work folders then appear inside tmp, which is removed with the fixture.
    void SetUp() override {
        previousTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
    }
    void TearDown() override {
        // An empty saved value is handled as "was unset", so TMPDIR is removed instead of set to
        // the empty string.
        if (previousTmp_.isEmpty()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", previousTmp_);
        }
    }

    // Only directories with the runner's prefix are counted. An empty list right after a run means
    // the runner removed its work folder.
    QStringList workFolders() const {
        return QDir(tmp.path())
            .entryList({QStringLiteral("quorvanel-clash-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // The counter gives each script its own file name, so several scripts in one test never
    // overwrite each other. The temporary ofstream is flushed and closed at the end of its
    // statement, before the path is returned.
    QString script(const nlohmann::json& content) {
        const QString path = files.filePath(QStringLiteral("script-%1.json").arg(++scripts_));
        std::ofstream(path.toStdString()) << content.dump();
        return path;
    }

    // tmp stands in for the system temporary folder through TMPDIR, and files holds everything a
    // test creates on purpose, so the two never mix in workFolders.
    QTemporaryDir tmp;    // the system temporary folder of the test
    QTemporaryDir files;  // scripts, packages and save paths

private:
    QByteArray previousTmp_;
    int scripts_ = 0;
};

// QCoro::waitFor does not pass exceptions on: the outcome is caught inside the awaited coroutine.
template <typename Report>
struct Outcome {
    // After modelTest or crossTest returns normally, exactly one of the two is set: the report
    // when the run succeeded, the failure when it threw ImportFailure.
    std::optional<Report> report;
    std::optional<ImportFailure> failure;
};

// The model id a run on `folder` must report: the package's own, or the stand-in's for a script.
QString expectedModelId(const QString& folder) {
    // A script path is a file, so opening "<path>/manifest.json" fails and the fake tool's default
    // id is used, matching smallReport's default. A manifest that does not parse becomes a
    // discarded value, which is not an object and also falls back.
    std::ifstream in((folder + QStringLiteral("/manifest.json")).toStdString());
    const auto manifest = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    if (manifest.is_object() && manifest.contains("model_id") && manifest["model_id"].is_string())
        return QString::fromStdString(manifest["model_id"].get<std::string>());
    return QString::fromLatin1(kStandInModelId);
}

QCoro::Task<Outcome<ClashReport>> modelTest(QString folder, std::optional<QString> savePath,
                                            ClashTestSpec spec, QString program,
                                            ClashRunCancel* cancel = nullptr) {
    Outcome<ClashReport> outcome;
    try {
        // Both the call and the co_await sit inside the try, so an ImportFailure raised at either
        // point ends up in outcome.failure.
        auto running = runModelClashTest(folder, expectedModelId(folder), savePath, spec, program, cancel);
        outcome.report.emplace(co_await std::move(running));
    } catch (const ImportFailure& failure) {
        outcome.failure = failure;
    }
    co_return outcome;
}

QCoro::Task<Outcome<CrossClashReport>> crossTest(QString first, std::optional<QString> savePath,
                                                 QString second, ClashTestSpec spec, QString program) {
    Outcome<CrossClashReport> outcome;
    try {
        // Each side is checked against its own manifest's id; with the same script path on both
        // sides, both expect the fake tool's id.
        auto running = runCrossClash(first, expectedModelId(first), savePath, second,
                                     expectedModelId(second), spec, program);
        outcome.report.emplace(co_await std::move(running));
    } catch (const ImportFailure& failure) {
        outcome.failure = failure;
    }
    co_return outcome;
}

std::string messageOf(const std::optional<ImportFailure>& failure) {
    // Used in assertion messages, so a run that failed when it should have succeeded shows why.
    return failure ? failure->message().toStdString() : std::string("(no failure)");
}

// ---- Command lines -----------------------------------------------------------------------------

TEST_F(ClashRunnerTest, CommandLinesOfDefaultAndLayerSpecs) {
    // The fake tool writes its arguments, without the program name, to this file as a JSON array.
    const QString record = files.filePath(QStringLiteral("args.json"));
    const ClashTestSpec layered{
        {QStringLiteral("Boru"), QStringLiteral("Boru::Balast")}, {QStringLiteral("Tekne")}, 12.5, 0.5};
    struct Row {
        const char* name;
        ClashTestSpec spec;
        std::vector<std::string> options;
    };
    const Row rows[] = {
        {"default", ClashTestSpec::defaultSpec(), {"--clearance-mm", "0.0", "--contact-mm", "1.0"}},
        {"layers",
         layered,
         {"--a", "Boru", "--a", "Boru::Balast", "--b", "Tekne", "--clearance-mm", "12.5", "--contact-mm",
          "0.5"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new script is written for each row, and the record file is read back right after that
        // row's run.
        const QString folder =
            script({{"record_args", record.toStdString()}, {"output_text", smallReport()}});
        const auto outcome = QCoro::waitFor(modelTest(folder, std::nullopt, row.spec, kFakeTool));
        ASSERT_TRUE(outcome.report.has_value()) << messageOf(outcome.failure);

        std::ifstream in(record.toStdString());
        const auto args = nlohmann::json::parse(in).get<std::vector<std::string>>();
        // For the default row the expected list is folder, the four number options, --quiet and
        // --output, which makes 7 entries. The recorded list has 8 because the output path comes
        // last and is checked separately.
        std::vector<std::string> expected{folder.toStdString()};
        expected.insert(expected.end(), row.options.begin(), row.options.end());
        expected.insert(expected.end(), {"--quiet", "--output"});
        ASSERT_EQ(args.size(), expected.size() + 1);
        EXPECT_EQ(std::vector<std::string>(args.begin(), args.end() - 1), expected);
        // The report goes into a private folder in the system temporary folder.
        const QFileInfo output(QString::fromStdString(args.back()));
        EXPECT_EQ(output.fileName(), QStringLiteral("clashes.json"));
        // The parent of clashes.json must carry the work-folder prefix, and its own parent must be
        // tmp, so the report is written directly inside TMPDIR.
        EXPECT_EQ(output.dir().dirName().left(16), QStringLiteral("quorvanel-clash-"));
        EXPECT_EQ(QFileInfo(output.dir().absolutePath()).dir().absolutePath(),
                  QDir(tmp.path()).absolutePath());
        EXPECT_TRUE(workFolders().isEmpty());
    }
}

TEST_F(ClashRunnerTest, WorkFolderIsPrivateWhileTheProgramRuns) {
    // The 400 ms sleep keeps the program running long enough to inspect the work folder before the
    // run ends.
    const QString folder = script({{"sleep_ms", 400}, {"output_text", smallReport()}});
    auto running = modelTest(folder, std::nullopt, ClashTestSpec::defaultSpec(), kFakeTool);
    // The runner only progresses while events are processed, so the loop pumps them until the work
    // folder appears, giving up after 5 seconds.
    QElapsedTimer clock;
    clock.start();
    while (workFolders().isEmpty() && clock.elapsed() < 5000) QCoreApplication::processEvents();
    ASSERT_EQ(workFolders().size(), 1);
    const QFileInfo work(QDir(tmp.path()).filePath(workFolders().front()));
    // No group or other permission bits may be set while the program runs, and the owner must be
    // able to write.
    EXPECT_EQ(work.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_TRUE(work.permissions().testFlag(QFile::WriteOwner));
    // Finishing the task must also remove the folder checked above.
    const auto outcome = QCoro::waitFor(std::move(running));
    EXPECT_TRUE(outcome.report.has_value()) << messageOf(outcome.failure);
    EXPECT_TRUE(workFolders().isEmpty());
}

// ---- The real clash program --------------------------------------------------------------------

struct Ship {
    // The ship lives under the temporary folder recorded at start-up rather than the fixture's
    // tmp, because the shared ship outlives each test, whose tmp is deleted.
    QTemporaryDir dir{kSystemTemp + QStringLiteral("/clash-runner-ship-XXXXXX")};
    kv::shipgen::ShipPackage package;
    QString folder;
};

const Ship& smallShip() {
    // Built on the first call only and shared by every test that uses it. The generated package
    // records the clashes it was designed to contain.
    static Ship ship = [] {
        Ship s;
        s.folder = s.dir.filePath(QStringLiteral("gemi"));
        kv::shipgen::ShipOptions options;
        options.target_objects = 150;
        options.detail = 1;
        s.package = kv::shipgen::writeShipPackage(s.folder.toStdString(), options);
        return s;
    }();
    return ship;
}

TEST_F(ClashRunnerTest, RealProgramOnAShipWithDefaultAndLayerSpecs) {
    const Ship& ship = smallShip();
    // The first designed clash, whose two object ids and layers the checks below use.
    const auto& pipeThroughFrame = ship.package.clashes.at(0);

    const QString saved = files.filePath(QStringLiteral("model/clash-test.json"));
    // The save path lies in a subfolder that is created first, so the save can succeed.
    QDir().mkpath(QFileInfo(saved).path());
    const auto plain = QCoro::waitFor(modelTest(ship.folder, saved, ClashTestSpec::defaultSpec(), kKvclash));
    ASSERT_TRUE(plain.report.has_value()) << messageOf(plain.failure);
    EXPECT_EQ(plain.report->modelId(), text(ship.package.model_id));
    // With the default spec the whole ship yields exactly the one designed clash.
    ASSERT_EQ(plain.report->clashes().size(), 1u);
    EXPECT_EQ(plain.report->clashes()[0].first, text(pipeThroughFrame.first));
    EXPECT_EQ(plain.report->clashes()[0].second, text(pipeThroughFrame.second));
    // The saved copy is the report itself, written safely (no ".yeni" left).
    QFile copy(saved);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The saved copy must parse to a report equal to the returned one, and no ".yeni" file may be
    // left beside it.
    EXPECT_EQ(ClashReport::parse(copy.readAll().toStdString()), *plain.report);
    EXPECT_FALSE(QFileInfo::exists(saved + QStringLiteral(".yeni")));

    // One rule between the two layers of the designed penetration, with a clearance.
    const ClashTestSpec layered{{QString::fromStdString(pipeThroughFrame.first_layer)},
                                {QString::fromStdString(pipeThroughFrame.second_layer)},
                                10.0,
                                1.0};
    // A spec with one layer on each side gives exactly one rule, which carries the 10 mm
    // clearance.
    const auto limited = QCoro::waitFor(modelTest(ship.folder, std::nullopt, layered, kKvclash));
    ASSERT_TRUE(limited.report.has_value()) << messageOf(limited.failure);
    ASSERT_EQ(limited.report->rules().size(), 1u);
    EXPECT_EQ(limited.report->rules()[0].clearanceMm, 10.0);
    // The designed clash must come first among the clashes found and be a penetration.
    ASSERT_GE(limited.report->clashes().size(), 1u);
    EXPECT_EQ(limited.report->clashes()[0].first, text(pipeThroughFrame.first));
    EXPECT_TRUE(limited.report->clashes()[0].penetration);
    EXPECT_TRUE(workFolders().isEmpty());
}

TEST_F(ClashRunnerTest, SaveFailuresDoNotFailTheTest) {
    // Two cases that must not break the run: a parent path that is a file, and a folder this user
    // cannot write to.
    const Ship& ship = smallShip();
    // A save path below a regular file cannot be written by anyone, root included.
    const QString blocker = files.filePath(QStringLiteral("not-a-folder"));
    QFile(blocker).open(QIODevice::WriteOnly);
    QStringList savePaths{blocker + QStringLiteral("/clash-test.json")};
    // A read-only folder, where permissions apply to this user.
    const QString readOnly = files.filePath(QStringLiteral("read-only"));
    QDir().mkpath(readOnly);
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    // The read-only case is added only if a probe file really cannot be created, since some users
    // are not bound by folder permissions.
    if (!QFile(readOnly + QStringLiteral("/probe")).open(QIODevice::WriteOnly)) {
        savePaths << readOnly + QStringLiteral("/clash-test.json");
    }
    for (const QString& savePath : savePaths) {
        SCOPED_TRACE(savePath.toStdString());
        const auto outcome =
            QCoro::waitFor(modelTest(ship.folder, savePath, ClashTestSpec::defaultSpec(), kKvclash));
        EXPECT_TRUE(outcome.report.has_value()) << messageOf(outcome.failure);
        // The run still returns its report, but nothing appears at the save path.
        EXPECT_FALSE(QFileInfo::exists(savePath));
    }
    // Write access is given back so the temporary folder can delete the read-only folder.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(workFolders().isEmpty());
}

// Builds a closed cube with its low corner at lo and edge size, e.g. lo {50, 50, 50} and size 100
// span 50 to 150 on each axis. The eight corners list the bottom face at z0 first, then the top
// face at z1, and the 36 indices make two triangles for each of the six faces. Layer 0 is the
// package's only layer.
kv::shipgen::ObjectSpec box(const char* name, std::array<double, 3> lo, double size) {
    kv::shipgen::ObjectSpec spec;
    spec.name = name;
    spec.layer = 0;
    const double x0 = lo[0], y0 = lo[1], z0 = lo[2];
    const double x1 = x0 + size, y1 = y0 + size, z1 = z0 + size;
    spec.positions_mm = {x0, y0, z0, x1, y0, z0, x1, y1, z0, x0, y1, z0,
                         x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1};
    spec.indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                    1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    return spec;
}

// The plate spans 0 to 100 and the pipe 50 to 150 on each axis, so they overlap in a 50 mm cube.
// That gives exactly one penetrating clash, with the hull's plate first because the hull is the
// first model.
TEST_F(ClashRunnerTest, CrossRunWithTheRealProgram) {
    const QString hullFolder = files.filePath(QStringLiteral("tekne"));
    const QString outfitFolder = files.filePath(QStringLiteral("donatim"));
    kv::shipgen::PackageInfo hullInfo;
    hullInfo.seed = 11;
    hullInfo.layers = {{"Tekne", std::nullopt, {1, 1, 1, 255}, true}};
    kv::shipgen::PackageWriter hull(hullFolder.toStdString(), hullInfo);
    const auto plate = hull.add(box("Sac", {0, 0, 0}, 100)).id;
    hull.finish();
    kv::shipgen::PackageInfo outfitInfo;
    outfitInfo.seed = 22;
    outfitInfo.layers = {{"Boru", std::nullopt, {2, 2, 2, 255}, true}};
    kv::shipgen::PackageWriter outfit(outfitFolder.toStdString(), outfitInfo);
    const auto pipe = outfit.add(box("Boru", {50, 50, 50}, 100)).id;
    outfit.finish();

    // The saved copy goes into the hull's folder and is named after the second model's id.
    const QString saved =
        hullFolder + QStringLiteral("/cross-clashes-") + text(outfit.model_id()) + QStringLiteral(".json");
    const auto outcome =
        QCoro::waitFor(crossTest(hullFolder, saved, outfitFolder, ClashTestSpec::defaultSpec(), kKvclash));
    ASSERT_TRUE(outcome.report.has_value()) << messageOf(outcome.failure);
    const CrossClashReport& report = *outcome.report;
    EXPECT_EQ(report.firstModel(), text(hull.model_id()));
    EXPECT_EQ(report.secondModel(), text(outfit.model_id()));
    ASSERT_EQ(report.clashes().size(), 1u);
    EXPECT_EQ(report.clashes()[0].first, text(plate));
    EXPECT_EQ(report.clashes()[0].second, text(pipe));
    EXPECT_TRUE(report.clashes()[0].penetration);

    // The saved copy is current for both manifests and reads back as the same report.
    const auto restored =
        QCoro::waitFor(loadSavedCrossClash(saved, {hullFolder + QStringLiteral("/manifest.json"),
                                                   outfitFolder + QStringLiteral("/manifest.json")}));
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(*restored, report);
    EXPECT_TRUE(workFolders().isEmpty());
}

// ---- Failures ------------------------------------------------------------------------------------

nlohmann::json lines(std::initializer_list<const char*> texts) {
    // A newline is added to each text, so each chunk reaches standard error as a separate line.
    nlohmann::json chunks = nlohmann::json::array();
    for (const char* t : texts) chunks.push_back({{"text", std::string(t) + "\n"}});
    return chunks;
}

TEST_F(ClashRunnerTest, FailureMessages) {
    struct Row {
        const char* name;
        nlohmann::json script;
        std::string message;
        bool keptAside = false;  // the refused report is kept beside the saved one
    };
    // 20000 lines of under 100 bytes each are far more than the kept error size, and the final
    // line has no newline.
    const std::string manyLines = [] {
        std::string text;
        for (int i = 0; i < 20000; ++i) text += "satır " + std::to_string(i) + " hata ayrıntısı\n";
        return text + "son satır";
    }();
    // In these rows progress lines never become the message. The error line is taken with its
    // surrounding spaces trimmed, and a multi-line error keeps its blank line. A signal is
    // reported as its number (SIGKILL gives 9). An error line wins over a signal, and an exit code
    // other than 0 fails the run even when a good report was written. Only a report that was read
    // and refused, as unreadable or as another model's, is kept aside.
    const Row rows[] = {
        {"exit 1 without a word", {{"exit_code", 1}}, "Çakışma aracı beklenmedik biçimde durdu (kod 1)."},
        {"progress lines and an error",
         {{"stderr", lines({"çakışma analizi 10/400 aday çift", "çakışma analizi 200/400 aday çift",
                            "  çakışma analizi yapılamadı: meshes.bin'de 17 numaralı nesne yok  "})},
          {"exit_code", 1}},
         "çakışma analizi yapılamadı: meshes.bin'de 17 numaralı nesne yok"},
        {"only progress lines",
         {{"stderr", lines({"çakışma analizi 1/2 aday çift"})}, {"exit_code", 4}},
         "Çakışma aracı beklenmedik biçimde durdu (kod 4)."},
        {"an error over several lines keeps its lines",
         {{"stderr", lines({"bilinmeyen seçenek: --x", "", "Kullanım: kvclash"})}, {"exit_code", 1}},
         "bilinmeyen seçenek: --x\n\nKullanım: kvclash"},
        {"killed by a signal, silent",
         {{"raise_signal", SIGKILL}},
         "Çakışma aracı beklenmedik biçimde durdu (kod 9)."},
        {"ended by a signal after an error line",
         {{"stderr", lines({"bellek yetmedi"})}, {"raise_signal", SIGABRT}, {"output_text", smallReport()}},
         "bellek yetmedi"},
        {"success without a report", {{"exit_code", 0}}, "Çakışma raporu okunamadı: "},
        {"success with a report the app cannot read",
         {{"exit_code", 0}, {"output_text", "{\"format\": 2}"}},
         "Çakışma raporu okunamadı: Desteklenmeyen çakışma raporu biçimi: 2",
         true},
        {"success with garbage", {{"exit_code", 0}, {"output_text", "çöp"}}, "Çakışma raporu okunamadı: ", true},
        {"success with another model's report",
         {{"exit_code", 0}, {"output_text", smallReport("7a6b5c4d-3e2f-4a1b-9c8d-7e6f5a4b3c2d")}},
         "Çakışma raporu başka bir modele ait.",
         true},
        {"exit 3 after writing a good report", {{"exit_code", 3}, {"output_text", smallReport()}},
         "Çakışma aracı beklenmedik biçimde durdu (kod 3)."},
    };
    // The user's saved test is in force: no failed or refused run replaces it.
    const QString savePath = files.filePath(QStringLiteral("saved.json"));
    // A refused report is kept at the save path plus ".hatali", never over the saved one.
    const QString aside = savePath + QStringLiteral(".hatali");
    // The previous saved report is written again before each row, so every row starts from the
    // same saved copy.
    const QByteArray previous = QByteArray::fromStdString(smallReport());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            QFile saved(savePath);
            ASSERT_TRUE(saved.open(QIODevice::WriteOnly | QIODevice::Truncate));
            saved.write(previous);
        }
        // Removed before each row, so an aside file can only come from that row's run.
        QFile::remove(aside);
        const auto outcome =
            QCoro::waitFor(modelTest(script(row.script), savePath, ClashTestSpec::defaultSpec(), kFakeTool));
        ASSERT_TRUE(outcome.failure.has_value());
        // Rows ending in a space expect that prefix followed by a non-empty file-system message,
        // whose exact text varies.
        if (row.message.back() == ' ') {
            // A file-system message follows the prefix.
            EXPECT_EQ(outcome.failure->message().left(int(QString::fromStdString(row.message).size())),
                      QString::fromStdString(row.message));
            EXPECT_GT(outcome.failure->message().size(), QString::fromStdString(row.message).size());
        } else {
            EXPECT_EQ(messageOf(outcome.failure), row.message);
        }
        EXPECT_FALSE(outcome.failure->cancelled());
        QFile saved(savePath);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), previous);
        EXPECT_EQ(QFileInfo::exists(aside), row.keptAside);
        // A kept-aside copy holds exactly the bytes the program wrote.
        if (row.keptAside && row.script.contains("output_text")) {
            QFile kept(aside);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll().toStdString(), row.script["output_text"].get<std::string>());
        }
        EXPECT_TRUE(workFolders().isEmpty());
    }

    // Standard error is kept to its last 64 KiB, from a line start.
    const auto flood =
        QCoro::waitFor(modelTest(script({{"stderr", {{{"text", manyLines}}}}, {"exit_code", 1}}),
                                 std::nullopt, ClashTestSpec::defaultSpec(), kFakeTool));
    ASSERT_TRUE(flood.failure.has_value());
    const QByteArray kept = flood.failure->message().toUtf8();
    // The kept text must fit in kKeptErrorBytes and fall short of it by less than 100 bytes. Since
    // every line is shorter than that, starting at a line boundary costs under one line. It must
    // begin at a line start and end with the last line.
    EXPECT_LE(kept.size(), detail::ClashToolRun::kKeptErrorBytes);
    EXPECT_GT(kept.size(), detail::ClashToolRun::kKeptErrorBytes - 100);
    EXPECT_TRUE(kept.startsWith("satır ")) << kept.left(40).toStdString();
    EXPECT_TRUE(kept.endsWith("son satır"));
}

// A report between models is kept only when it names the two models in their order.
TEST_F(ClashRunnerTest, CrossReportsOfOtherModelsAreRefused) {
    // The script path is passed as both models, so both sides expect the fake tool's id. Only a
    // report naming that id first and second is accepted and saved; any other is refused and kept
    // in the .hatali file instead.
    const char* other = "7a6b5c4d-3e2f-4a1b-9c8d-7e6f5a4b3c2d";
    const QString savePath = files.filePath(QStringLiteral("cross-clashes.json"));
    struct Row {
        const char* name;
        std::string report;
        bool accepted;
    };
    const Row rows[] = {
        {"both models", crossReport(kStandInModelId, kStandInModelId), true},
        {"another first model", crossReport(other, kStandInModelId), false},
        {"another second model", crossReport(kStandInModelId, other), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(savePath);
        QFile::remove(savePath + QStringLiteral(".hatali"));
        const QString program = script({{"exit_code", 0}, {"output_text", row.report}});
        const auto outcome =
            QCoro::waitFor(crossTest(program, savePath, program, ClashTestSpec::defaultSpec(), kFakeTool));
        EXPECT_EQ(outcome.report.has_value(), row.accepted) << messageOf(outcome.failure);
        if (!row.accepted) EXPECT_EQ(messageOf(outcome.failure), "Çakışma raporu başka bir modele ait.");
        EXPECT_EQ(QFileInfo::exists(savePath), row.accepted);
        EXPECT_EQ(QFileInfo::exists(savePath + QStringLiteral(".hatali")), !row.accepted);
        EXPECT_TRUE(workFolders().isEmpty());
    }
}

TEST_F(ClashRunnerTest, ProgramOrWorkFolderThatCannotBeMade) {
    // The program's folder does not exist, so starting fails and the system's reason follows the
    // "could not be started" prefix.
    const QString program = files.filePath(QStringLiteral("yok/kvclash"));
    const auto missing =
        QCoro::waitFor(modelTest(smallShip().folder, std::nullopt, ClashTestSpec::defaultSpec(), program));
    ASSERT_TRUE(missing.failure.has_value());
    EXPECT_TRUE(missing.failure->message().startsWith(QStringLiteral("Çakışma aracı başlatılamadı: ")));
    EXPECT_GT(missing.failure->message().size(), QStringLiteral("Çakışma aracı başlatılamadı: ").size());
    EXPECT_TRUE(workFolders().isEmpty());

    // The system temporary folder is gone: the failure is a message like every other, not a lost error.
    qputenv("TMPDIR", files.filePath(QStringLiteral("no-such-temp")).toUtf8());
    const auto noTemp =
        QCoro::waitFor(modelTest(smallShip().folder, std::nullopt, ClashTestSpec::defaultSpec(), kKvclash));
    ASSERT_TRUE(noTemp.failure.has_value());
    EXPECT_TRUE(noTemp.failure->message().startsWith(QStringLiteral("Çakışma aracı başlatılamadı: ")))
        << messageOf(noTemp.failure);
    EXPECT_GT(noTemp.failure->message().size(), QStringLiteral("Çakışma aracı başlatılamadı: ").size());
    EXPECT_FALSE(noTemp.failure->cancelled());
    // Qt reports such a temp folder as an empty path: the work folder must not go to the root instead.
    EXPECT_TRUE(
        QDir(QStringLiteral("/")).entryList({QStringLiteral("quorvanel-clash-*")}, QDir::Dirs).isEmpty());
}

// Not a fixture test, so TMPDIR is left alone. The lookup order shown is: an existing file named
// by QUORVANEL_KVCLASH, then importer/kvclash below the program folder, then nothing. A variable
// naming a file that does not exist falls through to the next choice.
TEST(FindClashTool, EnvironmentFileThenProgramFolderThenNone) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("bin"));
    const QString besideProgram = program + QStringLiteral("/importer/kvclash");
    const QString fromEnvironment = dir.filePath(QStringLiteral("tools/kvclash-custom"));
    QDir().mkpath(program + QStringLiteral("/importer"));
    QDir().mkpath(dir.filePath(QStringLiteral("tools")));

    qunsetenv("QUORVANEL_KVCLASH");
    EXPECT_EQ(findClashTool(program), std::nullopt);
    EXPECT_EQ(QString::fromUtf8(kClashToolNotFound),
              QStringLiteral("Çakışma aracı bulunamadı (importer/kvclash)."));

    QFile(besideProgram).open(QIODevice::WriteOnly);
    EXPECT_EQ(findClashTool(program), besideProgram);

    qputenv("QUORVANEL_KVCLASH", fromEnvironment.toUtf8());  // names a file that does not exist
    EXPECT_EQ(findClashTool(program), besideProgram);

    QFile(fromEnvironment).open(QIODevice::WriteOnly);
    EXPECT_EQ(findClashTool(program), fromEnvironment);

    // Checked on every call: the file going away is noticed.
    QFile::remove(fromEnvironment);
    QFile::remove(besideProgram);
    EXPECT_EQ(findClashTool(program), std::nullopt);
    qunsetenv("QUORVANEL_KVCLASH");
}

// ---- Cancelling ------------------------------------------------------------------------------------

// The clash program children of this process.
std::vector<pid_t> kvclashChildren() {
    // Reads pid, command name, state and parent pid from each /proc/<entry>/stat. Entries that are
    // not processes fail the read and are skipped, and only children of this process named kvclash
    // are kept.
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        long parent = 0;
        if (!(stat >> pid >> comm >> state >> parent)) continue;
        if (parent == ::getpid() && comm == "(kvclash)") found.push_back(pid_t(std::stol(pid)));
    }
    return found;
}

TEST_F(ClashRunnerTest, CancelOnALargeShipEndsAtOnceAndLeavesNothing) {
    // 100000 objects keep the real program busy long enough to be cancelled mid-run, and the
    // folder name has a space and a Turkish letter.
    const QString folder = files.filePath(QStringLiteral("büyük gemi"));
    kv::shipgen::ShipOptions options;
    options.target_objects = 100000;
    kv::shipgen::writeShipPackage(folder.toStdString(), options);
    const QString savePath = files.filePath(QStringLiteral("clash-test.json"));

    // Once by cancel(), once by the cancel object going away with the screen that owned it.
    for (const bool byDestruction : {false, true}) {
        SCOPED_TRACE(byDestruction ? "cancel object destroyed" : "cancel()");
        // Each pass makes a fresh cancel object, since the destruction pass consumes it.
        auto cancel = std::make_unique<ClashRunCancel>();
        auto running = modelTest(folder, savePath, ClashTestSpec::defaultSpec(), kKvclash, cancel.get());
        QElapsedTimer clock;
        clock.start();
        while (kvclashChildren().empty() && clock.elapsed() < 10000) QCoreApplication::processEvents();
        // Waits up to 10 seconds for exactly one clash program child and one work folder, so the
        // cancel hits a running process.
        const std::vector<pid_t> children = kvclashChildren();
        ASSERT_EQ(children.size(), 1u);
        ASSERT_EQ(workFolders().size(), 1);
        QCoreApplication::processEvents();

        clock.restart();
        if (byDestruction) {
            cancel.reset();
        } else {
            cancel->cancel();
        }
        const auto outcome = QCoro::waitFor(std::move(running));
        // From cancel to finished task must take under a second, even on this large ship.
        EXPECT_LT(clock.elapsed(), 1000);
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_TRUE(outcome.failure->cancelled());
        EXPECT_EQ(outcome.failure->message(), QStringLiteral("Çakışma testi iptal edildi."));
        // Reaped, not only killed: no process of that id is left, not even a zombie.
        EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(children.front())));
        EXPECT_TRUE(kvclashChildren().empty());
        EXPECT_TRUE(workFolders().isEmpty());
        // A cancelled run writes nothing at the save path.
        EXPECT_FALSE(QFileInfo::exists(savePath));
    }

    // A cancel object already cancelled starts nothing.
    ClashRunCancel cancelled;
    // Cancelled before the run starts, so the run must fail as cancelled without making a work
    // folder.
    cancelled.cancel();
    const auto outcome =
        QCoro::waitFor(modelTest(folder, savePath, ClashTestSpec::defaultSpec(), kKvclash, &cancelled));
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_TRUE(outcome.failure->cancelled());
    EXPECT_TRUE(workFolders().isEmpty());
}

// ---- Saved reports between models ----------------------------------------------------------------

TEST_F(ClashRunnerTest, SavedCrossReportOnlyWhileCurrent) {
    const std::string crossText = crossReport(kStandInModelId, "7a6b5c4d-3e2f-4a1b-9c8d-7e6f5a4b3c2d");
    const QString report = files.filePath(QStringLiteral("cross.json"));
    const QString first = files.filePath(QStringLiteral("first-manifest.json"));
    const QString second = files.filePath(QStringLiteral("second-manifest.json"));
    // All three files are first created as "{}", then the report is rewritten with a real cross
    // report.
    for (const QString& path : {report, first, second}) std::ofstream(path.toStdString()) << "{}";
    std::ofstream(report.toStdString()) << crossText;

    namespace fs = std::filesystem;
    // The manifests' times are set relative to the report's own write time. The rows show that a
    // report as new as or newer than both manifests loads, while one a second older than either
    // manifest, a missing manifest or a missing report does not.
    const auto base = fs::last_write_time(report.toStdString());
    const auto setTimes = [&](int firstOffset, int secondOffset) {
        fs::last_write_time(first.toStdString(), base + std::chrono::seconds(firstOffset));
        fs::last_write_time(second.toStdString(), base + std::chrono::seconds(secondOffset));
    };
    const auto load = [&](const QStringList& manifests) {
        return QCoro::waitFor(loadSavedCrossClash(report, manifests)).has_value();
    };

    setTimes(0, 0);
    EXPECT_TRUE(load({first, second})) << "as old as both manifests";
    setTimes(-5, -1);
    EXPECT_TRUE(load({first, second})) << "newer than both";
    setTimes(1, 0);
    EXPECT_FALSE(load({first, second})) << "a second older than the first manifest";
    setTimes(0, 1);
    EXPECT_FALSE(load({first, second})) << "a second older than the second manifest";
    setTimes(0, 0);
    EXPECT_FALSE(load({first, files.filePath(QStringLiteral("missing.json"))})) << "a manifest is missing";
    EXPECT_FALSE(QCoro::waitFor(loadSavedCrossClash(files.filePath(QStringLiteral("none.json")), {first}))
                     .has_value());

    // The report's time is reset to base, so only its malformed content can cause the refusal.
    std::ofstream(report.toStdString()) << "{\"format\": 1}";
    fs::last_write_time(report.toStdString(), base);
    EXPECT_FALSE(load({first, second})) << "malformed";
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // The application object supplies the event loop that QCoro::waitFor and the processEvents
    // calls rely on, and it exists before any test runs.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
