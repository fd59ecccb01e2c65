// The app's file-dialog client against the host's real file-dialog plug-in over an in-process
// messenger, with the platform's dialogs replaced by scripted answers.
#include <embedding/event_loop_messenger.h>
#include <embedding/plugin_registrar.h>
#include <file_dialog/file_dialogs.h>
#include <file_dialog_plugin/file_dialog_plugin.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <deque>

namespace qv {
namespace {

// The plug-in side: records each request and answers it with the next path, or keeps it open.
struct PlatformScript {
    // Every request the platform side received, in order, so tests can check what crossed the
    // channel.
    std::vector<file_dialog_plugin::FileDialogRequest> requests;
    // Answers for the coming dialogs. An entry of nullopt is a cancel, and an empty queue also
    // answers nullopt.
    std::deque<std::optional<std::string>> answers;
    // The completion of the dialog being held open. The test calls it to answer that dialog.
    std::function<void(std::optional<std::string>)> open;
    // While set, Show keeps its completion in `open` instead of answering.
    bool hold = false;
};

class PlatformDialogs : public file_dialog_plugin::FileDialogs {
public:
    explicit PlatformDialogs(std::shared_ptr<PlatformScript> script) : script_(std::move(script)) {}
    // Records the request, then either stores the completion (hold) or calls it at once with the
    // next scripted answer.
    void Show(const file_dialog_plugin::FileDialogRequest& request,
              std::function<void(std::optional<std::string>)> done) override {
        script_->requests.push_back(request);
        if (script_->hold) {
            script_->open = std::move(done);
            return;
        }
        std::optional<std::string> answer;
        if (!script_->answers.empty()) {
            answer = script_->answers.front();
            script_->answers.pop_front();
        }
        done(answer);
    }

private:
    std::shared_ptr<PlatformScript> script_;
};

// The outcome of a task run from the event loop.
template <typename T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        outcome->value = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

template <typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task) {
    // The outcome is shared with the capturing coroutine, so it stays valid after `running` goes
    // out of scope.
    auto outcome = std::make_shared<Outcome<T>>();
    QCoro::Task<> running = capture(std::move(task), outcome);
    (void)running;  // runs eagerly; completes from the event loop
    return outcome;
}

// Pumps the event loop in 10 ms slices until `done` holds or about 3 seconds pass. It returns the
// final check, so a timeout fails the caller's assertion.
bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class FileDialogsTest : public ::testing::Test {
protected:
    // The body runs after every member is initialised, so `script` already exists when
    // PlatformDialogs takes its share of it.
    FileDialogsTest() {
        // The plug-in is registered on the same messenger the client uses, so each call travels in
        // process.
        file_dialog_plugin::RegisterFileDialogPlugin(&registrar, std::make_unique<PlatformDialogs>(script));
    }

    embedding::EventLoopMessenger messenger;
    embedding::PluginRegistrar registrar{"FileDialogPlugin", &messenger, nullptr};
    std::shared_ptr<PlatformScript> script = std::make_shared<PlatformScript>();
    // Declared last so it is destroyed first; the client keeps the messenger's pointer, and the
    // messenger must outlive it.
    std::shared_ptr<FileDialogs> dialogs = makeChannelFileDialogs(&messenger);
};

TEST_F(FileDialogsTest, OpenSendsTheTypeGroupsAndGivesTheChosenPath) {
    script->answers.push_back("/home/ayşe/gemiler/blok 12.3dm");
    auto outcome = start(dialogs->openFile({{QStringLiteral("Model dosyası (3DM, EBMX)"), {"3dm", "ebmx"}},
                                            {QStringLiteral("Rhino 3DM"), {"3dm"}}}));
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    ASSERT_FALSE(outcome->error);
    // The outer optional says the task returned, the inner one holds the chosen path.
    EXPECT_EQ(outcome->value->value_or(QString()), QStringLiteral("/home/ayşe/gemiler/blok 12.3dm"));
    ASSERT_EQ(script->requests.size(), 1u);
    const auto& request = script->requests[0];
    EXPECT_EQ(request.kind, file_dialog_plugin::FileDialogRequest::Kind::OpenFile);
    const std::vector<file_dialog_plugin::TypeGroup> groups{{"Model dosyası (3DM, EBMX)", {"3dm", "ebmx"}},
                                                            {"Rhino 3DM", {"3dm"}}};
    EXPECT_EQ(request.type_groups, groups);
    // An open call sends no "suggestedName", and the plug-in then reports an empty name.
    EXPECT_EQ(request.suggested_name, "");
}

TEST_F(FileDialogsTest, SaveSendsTheSuggestedName) {
    script->answers.push_back("/tmp/görünüm.png");
    auto outcome =
        start(dialogs->saveFile(QStringLiteral("görünüm.png"), {{QStringLiteral("PNG"), {"png"}}}));
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    ASSERT_FALSE(outcome->error);
    EXPECT_EQ(outcome->value->value_or(QString()), QStringLiteral("/tmp/görünüm.png"));
    ASSERT_EQ(script->requests.size(), 1u);
    EXPECT_EQ(script->requests[0].kind, file_dialog_plugin::FileDialogRequest::Kind::SaveFile);
    EXPECT_EQ(script->requests[0].suggested_name, "görünüm.png");
    EXPECT_EQ(script->requests[0].type_groups,
              (std::vector<file_dialog_plugin::TypeGroup>{{"PNG", {"png"}}}));
}

TEST_F(FileDialogsTest, CancellingGivesNone) {
    script->answers.push_back(std::nullopt);
    auto outcome = start(dialogs->openFile({}));
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    ASSERT_FALSE(outcome->error);
    // The task returned (outer optional set) without a path (inner one empty): a cancel is not an
    // error.
    ASSERT_TRUE(outcome->value.has_value());
    EXPECT_FALSE(outcome->value->has_value());
}

TEST_F(FileDialogsTest, ASecondDialogWhileOneIsOpenFailsAsBusyAndTheFirstStillAnswers) {
    // Holding keeps the first dialog open on the platform side.
    script->hold = true;
    auto first = start(dialogs->openFile({}));
    // Waits until the platform side holds the first request, so the second call really meets an
    // open dialog.
    ASSERT_TRUE(runUntil([&] { return bool(script->open); }));
    auto second = start(dialogs->saveFile(QStringLiteral("a.png"), {}));
    ASSERT_TRUE(runUntil([&] { return second->done; }));
    // The busy failure comes from the plug-in while the held dialog stays untouched.
    ASSERT_TRUE(second->error);
    try {
        std::rethrow_exception(second->error);
    } catch (const FileDialogError& error) {
        EXPECT_EQ(error.code(), "busy");
    }
    EXPECT_FALSE(first->done);
    // Answering the held dialog afterwards still completes the first task with that path.
    script->open(std::string("/tmp/x.quenmoor"));
    ASSERT_TRUE(runUntil([&] { return first->done; }));
    EXPECT_EQ(first->value->value_or(QString()), QStringLiteral("/tmp/x.quenmoor"));
}

TEST(FileDialogsWithoutPlugin, FailsAsNotImplemented) {
    // No plug-in is registered on this messenger, so the call ends in the client's not-implemented
    // callback.
    embedding::EventLoopMessenger messenger;
    auto outcome = start(makeChannelFileDialogs(&messenger)->openFile({}));
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->error);
    try {
        std::rethrow_exception(outcome->error);
    } catch (const FileDialogError& error) {
        EXPECT_EQ(error.code(), "not_implemented");
    }
}

TEST(LastPathSegment, IsTheTextAfterTheLastSlash) {
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("/home/a/blok.3dm"), QStringLiteral("blok.3dm")},
        {QStringLiteral("blok.3dm"), QStringLiteral("blok.3dm")},
        {QStringLiteral("/a/b\\c.ebmx"), QStringLiteral("b\\c.ebmx")},
        {QStringLiteral("/a/"), QString()},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(lastPathSegment(path), name) << path.toStdString();
}

TEST(BareFileName, DropsFoldersWrittenWithEitherSeparator) {
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("../../../home/x/.config/autostart/hull.3dm"), QStringLiteral("hull.3dm")},
        {QStringLiteral("C:\\gemiler\\blok B12.ebmx"), QStringLiteral("blok B12.ebmx")},
        {QStringLiteral("a/b\\c.3dm"), QStringLiteral("c.3dm")},
        {QStringLiteral("a\\b/c.3dm"), QStringLiteral("c.3dm")},
        {QStringLiteral("blok.3dm"), QStringLiteral("blok.3dm")},
        {QStringLiteral("/a/"), QString()},
    };
    for (const auto& [name, bare] : cases) EXPECT_EQ(bareFileName(name), bare) << name.toStdString();
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // The QCoreApplication supplies the event loop that runUntil pumps and the messenger delivers
    // on.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
