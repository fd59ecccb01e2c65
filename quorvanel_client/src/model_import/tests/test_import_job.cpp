/*
 * Drives ImportJob end to end by running the executable at FAKE_KVIMPORT_PATH, whose behaviour
 * each test sets through a JSON script: stderr chunks, exit code, signal, sleep, stdout volume, or
 * recording its own arguments. The fixture writes each script into a temporary folder and starts a
 * job on it. It then spins a local event loop until the job has ended, so progressChanged and
 * finished are delivered through the QCoreApplication created in main. Tests check the sequence of
 * progress changes, the choice of failure message, cancellation, how done() resolves under QCoro,
 * and how findImporter picks the tool path from the environment variable or the program folder.
 */
#include "model_import/find_importer.h"
#include "model_import/import_job.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace qv {
namespace {

// Path fixed at build time by the FAKE_KVIMPORT_PATH macro; every fixture test runs this
// executable unless it copies it elsewhere first.
const QString kFakeTool = QStringLiteral(FAKE_KVIMPORT_PATH);

// Runs the stand-in tool with a script and returns the ended job.
class ImportJobTest : public ::testing::Test {
protected:
    // Each call writes a new file numbered by the counter, e.g. script-1.json and then
    // script-2.json, so scripts within one test never overwrite each other; the ofstream temporary
    // is flushed and closed at the end of the statement, before the path is returned.
    QString scriptPath(const nlohmann::json& script) {
        const QString path = dir.filePath(QStringLiteral("script-%1.json").arg(++scripts));
        std::ofstream(path.toStdString()) << script.dump();
        return path;
    }

    // The script path is passed where a source file goes, and the work folder is always "work"
    // inside the temporary folder; CommandLineIsSourceWorkFolderProgressFlagAndClashLast checks
    // how these arguments reach the tool.
    std::unique_ptr<ImportJob> start(const nlohmann::json& script, bool clash = false) {
        return ImportJob::start(clash, kFakeTool, scriptPath(script), dir.filePath(QStringLiteral("work")));
    }

    // Checking ended() first avoids waiting for a finished signal that was already emitted before
    // the connection below was made.
    static void waitUntilEnded(ImportJob& job) {
        if (job.ended()) return;
        QEventLoop loop;
        QObject::connect(&job, &ImportJob::finished, &loop, &QEventLoop::quit);
        // A 20 s limit quits the loop even if finished never comes; the assert below then tells
        // the two outcomes apart.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        // A fatal assertion in this helper only returns from the helper, so the calling test keeps
        // running after it fails.
        ASSERT_TRUE(job.ended()) << "the job did not end";
    }

    // Builds the stderr chunk list the script format expects, one chunk per text with a line feed
    // appended, e.g. {"a","b"} becomes [{"text":"a\n"},{"text":"b\n"}].
    static nlohmann::json lines(std::initializer_list<const char*> texts) {
        nlohmann::json chunks = nlohmann::json::array();
        for (const char* text : texts) chunks.push_back({{"text", std::string(text) + "\n"}});
        return chunks;
    }

    // Deleted with its contents when the fixture is destroyed, so scripts, work folders and
    // recorded arguments never outlive the test.
    QTemporaryDir dir;
    // Counter behind the numbered script names.
    int scripts = 0;
};

// The second meshing line has done 12.7, cut to 12 and so equal to the first after conversion, and
// "free text" is not progress; five lines therefore yield only three signalled changes.
TEST_F(ImportJobTest, FollowsProgressAndNotifiesOnlyOnChange) {
    auto job = start({{"stderr", lines({R"({"stage":"reading"})", R"({"stage":"meshing","done":12.7,"total":40})",
                                        R"({"stage":"meshing","done":12,"total":40})", "free text",
                                        R"({"stage":"writing"})"})}});
    std::vector<ImportProgress> seen;
    // Connecting after start still sees every change, because progress only moves once the event
    // loop runs, as the check of the starting state below confirms.
    QObject::connect(job.get(), &ImportJob::progressChanged, [&] { seen.push_back(job->progress()); });
    EXPECT_EQ(job->progress(), (ImportProgress{ImportStage::starting, 0, 0}));
    waitUntilEnded(*job);

    const std::vector<ImportProgress> expected{{ImportStage::reading, 0, 0},
                                               {ImportStage::meshing, 12, 40},
                                               {ImportStage::writing, 0, 0}};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(job->failure().has_value());
    // Progress keeps its last value after the job ends instead of being reset.
    EXPECT_EQ(job->progress(), (ImportProgress{ImportStage::writing, 0, 0}));
}

TEST_F(ImportJobTest, FailureMessages) {
    struct Row {
        const char* name;
        nlohmann::json script;
        const char* message;
    };
    // Rows pin the message precedence: the last JSON error line wins over any free text after it;
    // otherwise a nonzero exit code gives the generic stop message, followed by the last non-blank
    // free line trimmed (e.g. "  son satır  " then "   " gives ": son satır."), or by a bare full
    // stop when no such line exists. A final line without a line break still counts, an unknown
    // stage makes the line free text, and a signal 9 is reported with 9 as the code.
    const Row rows[] = {
        {"last error line wins over later free text",
         {{"stderr", lines({R"({"error":"ilk"})", R"({"error":"Dosya okunamadı"})", "more text"})},
          {"exit_code", 3}},
         "Dosya okunamadı"},
        {"exit code and last free line",
         {{"stderr", lines({"first", "  son satır  ", "   "})}, {"exit_code", 3}},
         "İçe aktarma aracı beklenmedik biçimde durdu (kod 3): son satır."},
        {"exit code alone", {{"exit_code", 3}}, "İçe aktarma aracı beklenmedik biçimde durdu (kod 3)."},
        {"object with an unknown stage is a free line",
         {{"stderr", lines({R"({"stage":"packing"})"})}, {"exit_code", 2}},
         R"(İçe aktarma aracı beklenmedik biçimde durdu (kod 2): {"stage":"packing"}.)"},
        {"last line without a line break",
         {{"stderr", {{{"text", "{\"error\":\"yarım\"}"}}}}, {"exit_code", 1}},
         "yarım"},
        {"killed by a signal is never success",
         {{"raise_signal", 9}},
         "İçe aktarma aracı beklenmedik biçimde durdu (kod 9)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto job = start(row.script);
        waitUntilEnded(*job);
        // ASSERT leaves the whole test body, so rows after one that unexpectedly succeeds are not
        // run.
        ASSERT_TRUE(job->failure().has_value());
        EXPECT_EQ(job->failure()->message(), QString::fromUtf8(row.message));
        // Only cancel() marks a failure as cancelled; a tool that fails on its own never does.
        EXPECT_FALSE(job->failure()->cancelled());
    }
}

// An error line alone does not make the job fail; exit code 0 decides success.
TEST_F(ImportJobTest, ErrorLineWithExitCodeZeroIsSuccess) {
    auto job = start({{"stderr", lines({R"({"error":"uyarı"})"})}, {"exit_code", 0}});
    waitUntilEnded(*job);
    EXPECT_FALSE(job->failure().has_value());
}

TEST_F(ImportJobTest, CommandLineIsSourceWorkFolderProgressFlagAndClashLast) {
    // The same record file serves both rounds, and each round parses it only after its own run has
    // ended.
    const QString record = dir.filePath(QStringLiteral("args.json"));
    for (const bool clash : {false, true}) {
        SCOPED_TRACE(clash);
        const QString script = scriptPath({{"record_args", record.toStdString()}});
        // A folder name with a space and a non-ASCII letter checks that the path reaches the tool
        // as one argument, byte for byte as its UTF-8 form.
        const QString work = dir.filePath(QStringLiteral("iş klasörü"));
        auto job = ImportJob::start(clash, kFakeTool, script, work);
        waitUntilEnded(*job);
        std::ifstream in(record.toStdString());
        const auto args = nlohmann::json::parse(in);
        // Expected argument list: source, work folder, --progress-json, and --clash appended last
        // only when requested.
        nlohmann::json expected = {script.toStdString(), work.toStdString(), "--progress-json"};
        if (clash) expected.push_back("--clash");
        EXPECT_EQ(args, expected);
    }
}

// start throws ImportFailure at once when the process cannot be launched, instead of returning a
// job that fails later.
TEST_F(ImportJobTest, ToolThatCannotStartThrows) {
    try {
        ImportJob::start(false, dir.filePath(QStringLiteral("missing-tool")), QStringLiteral("a.3dm"),
                         dir.filePath(QStringLiteral("work")));
        FAIL() << "expected ImportFailure";
    } catch (const ImportFailure& failure) {
        EXPECT_TRUE(failure.message().startsWith(QStringLiteral("İçe aktarma aracı başlatılamadı: ")))
            << failure.message().toStdString();
        // The message must carry a reason after the prefix, not the prefix alone.
        EXPECT_GT(failure.message().size(), QStringLiteral("İçe aktarma aracı başlatılamadı: ").size());
        EXPECT_FALSE(failure.cancelled());
    }
}

// 4 MiB on stdout is far more than a pipe buffer holds, so the tool only gets to exit, and its
// final stderr progress only arrives, if the job keeps draining stdout.
TEST_F(ImportJobTest, MegabytesOnStandardOutputDoNotBlockTheTool) {
    auto job = start({{"stdout_bytes", 4 * 1024 * 1024},
                      {"stderr", lines({R"({"stage":"writing","done":1,"total":1})"})}});
    waitUntilEnded(*job);
    EXPECT_FALSE(job->failure().has_value());
    EXPECT_EQ(job->progress(), (ImportProgress{ImportStage::writing, 1, 1}));
}

// The chunks cover lines ended by CR alone, a CR at the end of one chunk paired with the LF that
// opens the next chunk, and a free line containing a byte that is not valid UTF-8.
TEST_F(ImportJobTest, ChunkedCarriageReturnsAndMalformedUtf8) {
    auto job = start({{"stderr",
                       {{{"text", "{\"stage\":\"meshing\",\"done\":1,\"total\":4}\r"}},
                        {{"text", "\n{\"stage\":\"meshing\",\"done\":2,\"total\":4}\r"}, {"delay_ms", 30}},
                        {{"hex", "0a4b6972696b20ff2073617469720d"}, {"delay_ms", 30}}}},
                      {"exit_code", 5}});
    std::vector<ImportProgress> seen;
    QObject::connect(job.get(), &ImportJob::progressChanged, [&] { seen.push_back(job->progress()); });
    waitUntilEnded(*job);
    // Exactly two changes, meshing 1/4 and then 2/4; the free line and the split CR/LF pair add
    // none.
    EXPECT_EQ(seen.size(), 2u);
    ASSERT_TRUE(job->failure().has_value());
    // The expected message shows the invalid byte replaced by U+FFFD and the line's trailing CR
    // removed.
    EXPECT_EQ(job->failure()->message(), QStringLiteral("İçe aktarma aracı beklenmedik biçimde durdu (kod 5): Kirik ") +
                                             QChar(QChar::ReplacementCharacter) + QStringLiteral(" satir."));
}

// The tool would sleep 30 s and then exit 0; cancelling after 100 ms must end the job quickly and
// as cancelled, not as a success.
TEST_F(ImportJobTest, CancelKillsTheToolAndWinsOverItsExitCode) {
    auto job = start({{"stderr", lines({R"({"stage":"reading"})"})}, {"sleep_ms", 30000}, {"exit_code", 0}});
    // The job is the timer's context object, so the lambda is dropped if the job is destroyed
    // before the timer fires.
    QTimer::singleShot(100, job.get(), [&] { job->cancel(); });
    waitUntilEnded(*job);
    ASSERT_TRUE(job->failure().has_value());
    EXPECT_EQ(job->failure()->message(), QStringLiteral("İçe aktarma iptal edildi."));
    EXPECT_TRUE(job->failure()->cancelled());
    EXPECT_TRUE(job->cancelled());
    // Well below the 30 s sleep, which shows the tool was killed rather than waited for.
    EXPECT_LT(job->elapsed().count(), 10000);

    // Frozen once ended; a second cancel changes nothing.
    const auto elapsed = job->elapsed();
    // A cancel after the end must leave the failure and the elapsed time as they are.
    job->cancel();
    QThread::msleep(20);
    // The 20 ms pause would show up here if elapsed() kept running after the end.
    EXPECT_EQ(job->elapsed(), elapsed);
}

// QCoro::waitFor does not pass exceptions on, so the outcome is caught inside the awaited coroutine.
QCoro::Task<QString> outcomeOf(ImportJob& job) {
    try {
        // Returns normally when the job succeeded and throws its ImportFailure otherwise.
        co_await job.done();
        co_return QStringLiteral("ok");
    } catch (const ImportFailure& failure) {
        co_return failure.message();
    }
}

// Each job is awaited twice; the second await, made after the job has ended, must give the same
// outcome again.
TEST_F(ImportJobTest, DoneReturnsOrThrowsTheFailure) {
    auto ok = start({{"exit_code", 0}});
    EXPECT_EQ(QCoro::waitFor(outcomeOf(*ok)), QStringLiteral("ok"));
    EXPECT_EQ(QCoro::waitFor(outcomeOf(*ok)), QStringLiteral("ok"));  // awaiting again after the end

    auto failing = start({{"stderr", lines({R"({"error":"bozuk dosya"})"})}, {"exit_code", 1}});
    EXPECT_EQ(QCoro::waitFor(outcomeOf(*failing)), QStringLiteral("bozuk dosya"));
    EXPECT_EQ(QCoro::waitFor(outcomeOf(*failing)), QStringLiteral("bozuk dosya"));
}

// The order under test: a file named by QUORVANEL_KVIMPORT wins if it exists, then
// program/importer/kvimport, and otherwise nullopt; a variable naming a missing file falls through
// to the program folder.
TEST(FindImporter, EnvironmentFileThenProgramFolderThenNone) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("bin"));
    const QString besideProgram = program + QStringLiteral("/importer/kvimport");
    const QString fromEnvironment = dir.filePath(QStringLiteral("tools/kvimport-custom"));
    QDir().mkpath(program + QStringLiteral("/importer"));
    QDir().mkpath(dir.filePath(QStringLiteral("tools")));

    // Clears any value inherited from the environment the tests were started in.
    qunsetenv("QUORVANEL_KVIMPORT");
    EXPECT_EQ(findImporter(program), std::nullopt);

    // Opening for writing creates an empty file, and an empty file is enough to be found.
    QFile(besideProgram).open(QIODevice::WriteOnly);
    EXPECT_EQ(findImporter(program), besideProgram);

    qputenv("QUORVANEL_KVIMPORT", fromEnvironment.toUtf8());  // names a file that does not exist
    EXPECT_EQ(findImporter(program), besideProgram);

    QFile(fromEnvironment).open(QIODevice::WriteOnly);
    EXPECT_EQ(findImporter(program), fromEnvironment);
    // Cleared so later tests do not pick up this value.
    qunsetenv("QUORVANEL_KVIMPORT");
}

TEST_F(ImportJobTest, RelativeToolPathRunsTheCheckedFileNotOneOnPath) {
    // The working folder holds the tool as "kvimport"; a folder earlier on PATH holds another program
    // of that name, which fails loudly if it is the one that runs.
    const QString workingFolder = dir.filePath(QStringLiteral("calisma"));
    const QString decoyFolder = dir.filePath(QStringLiteral("yol"));
    QDir().mkpath(workingFolder);
    QDir().mkpath(decoyFolder);
    // The real tool is copied under the plain name that the environment variable gives below.
    ASSERT_TRUE(QFile::copy(kFakeTool, workingFolder + QStringLiteral("/kvimport")));
    const QString decoy = decoyFolder + QStringLiteral("/kvimport");
    {
        QFile file(decoy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The decoy prints an error line and exits 7, so if it ran, the job would fail with that
        // message.
        file.write("#!/bin/sh\necho '{\"error\":\"PATH uzerindeki baska bir arac\"}' >&2\nexit 7\n");
    }
    QFile::setPermissions(decoy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString previousFolder = QDir::currentPath();
    const QByteArray previousPath = qgetenv("PATH");
    ASSERT_TRUE(QDir::setCurrent(workingFolder));
    // The decoy folder goes first, ahead of the inherited PATH.
    qputenv("PATH", decoyFolder.toUtf8() + ':' + previousPath);
    qputenv("QUORVANEL_KVIMPORT", "kvimport");
    // This program folder does not exist, so only the relative name in the environment variable
    // can match.
    const std::optional<QString> tool = findImporter(dir.filePath(QStringLiteral("no-program-folder")));
    std::unique_ptr<ImportJob> job;
    if (tool) {
        // The job is started while the working folder and PATH are still changed, so a launch that
        // searched PATH would reach the decoy.
        job = ImportJob::start(false, *tool, scriptPath({{"exit_code", 0}}), dir.filePath(QStringLiteral("work")));
    }
    // Everything is restored before any ASSERT, so a failing check cannot leave the process in the
    // changed folder or with the changed PATH.
    qunsetenv("QUORVANEL_KVIMPORT");
    qputenv("PATH", previousPath);
    QDir::setCurrent(previousFolder);

    ASSERT_TRUE(tool.has_value());
    // The relative name comes back resolved against the working folder into an absolute path.
    EXPECT_EQ(*tool, QDir(workingFolder).absoluteFilePath(QStringLiteral("kvimport")));
    waitUntilEnded(*job);
    // On failure the message is printed, which shows whether the decoy ran.
    EXPECT_FALSE(job->failure().has_value()) << job->failure()->message().toStdString();
}

}  // namespace
}  // namespace qv

// The QCoreApplication is created before any test runs, because the jobs' processes, timers and
// event loops need an application instance.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
