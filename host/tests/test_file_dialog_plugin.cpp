/*
 * Tests the file-dialog plug-in over its method channel with scripted dialogs, and the default
 * suffix the Qt dialogs set. FileDialogPluginTest registers the plug-in on an EventLoopMessenger
 * with a ScriptedFileDialogs that shares its Shared state with the test. The test can thus queue
 * answers, read the requests the plug-in built, or hold a dialog open and finish it later. Call
 * sends one method call and returns a Reply that any of the three result callbacks marks done;
 * RunUntil pumps events until it is.
 */
#include <embedding/event_loop_messenger.h>
#include <embedding/method_channel.h>
#include <file_dialog_plugin/file_dialog_plugin.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QElapsedTimer>
#include <deque>

namespace file_dialog_plugin {
namespace {

using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;

template <typename Pred>
bool RunUntil(Pred done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // done is checked once more after the two-second loop, so a reply landing on the last round
    // still counts.
    return done();
}

// Answers each dialog with the next scripted choice; keeps the dialog "open" when told to.
class ScriptedFileDialogs : public FileDialogs {
public:
    // Owned jointly by the fixture and the dialogs object handed to the plug-in, so the test keeps
    // access after giving the dialogs away.
    struct Shared {
        // Every request Show received, in order, whether answered or held.
        std::vector<FileDialogRequest> requests;
        // Taken front first, one per Show while hold is false; std::nullopt stands for a cancelled
        // dialog.
        std::deque<std::optional<std::string>> answers;
        // The done callback of the dialog being held, for the test to call when it chooses.
        std::function<void(std::optional<std::string>)> open_dialog;
        // While true, Show stores done instead of answering, so the dialog stays open.
        bool hold = false;
    };
    explicit ScriptedFileDialogs(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    void Show(const FileDialogRequest& request,
              std::function<void(std::optional<std::string>)> done) override {
        shared_->requests.push_back(request);
        if (shared_->hold) {
            shared_->open_dialog = std::move(done);
            return;
        }
        // The answer is copied and removed before done runs, so anything done triggers sees the
        // queue already advanced.
        auto answer = shared_->answers.front();
        shared_->answers.pop_front();
        done(answer);
    }

private:
    std::shared_ptr<Shared> shared_;
};

// Filled by whichever result callback fires: value on success, code on an error or for an unknown
// method.
struct Reply {
    bool done = false;
    std::string code;
    EncodableValue value;
};

class FileDialogPluginTest : public ::testing::Test {
protected:
    FileDialogPluginTest() {
        // The constructor body runs after every member is built, so script and registrar already
        // exist here.
        RegisterFileDialogPlugin(&registrar, std::make_unique<ScriptedFileDialogs>(script));
    }

    std::shared_ptr<Reply> Call(const std::string& method, EncodableValue args) {
        // The callbacks hold copies of this shared pointer, so the Reply stays valid after Call
        // returns, while replies arrive later.
        auto reply = std::make_shared<Reply>();
        channel.InvokeMethod(method, std::move(args),
                             std::make_unique<embedding::MethodResultFunctions>(
                                 [reply](const EncodableValue& v) {
                                     reply->done = true;
                                     reply->value = v;
                                 },
                                 [reply](const std::string& code, const std::string&, const EncodableValue&) {
                                     reply->done = true;
                                     reply->code = code;
                                 },
                                 [reply] {
                                     reply->done = true;
                                     // Recorded as a code so that one field covers unknown methods
                                     // as well as errors.
                                     reply->code = "not_implemented";
                                 }));
        return reply;
    }

    // Members are built in declaration order: registrar needs messenger and textures, and channel
    // talks on the same messenger the plug-in listens on.
    embedding::EventLoopMessenger messenger;
    embedding::TextureRegistrar textures;
    std::shared_ptr<ScriptedFileDialogs::Shared> script = std::make_shared<ScriptedFileDialogs::Shared>();
    embedding::PluginRegistrar registrar{"FileDialogPlugin", &messenger, &textures};
    embedding::MethodChannel channel{&messenger, "quenmoor/file_dialog"};
};

// One group with a non-ASCII label and two extensions, in the list-of-maps shape the plug-in
// reads.
EncodableValue TypeGroups() {
    EncodableMap model;
    model[EncodableValue("label")] = EncodableValue("Model dosyası (3DM, EBMX)");
    model[EncodableValue("extensions")] =
        EncodableValue(EncodableList{EncodableValue("3dm"), EncodableValue("ebmx")});
    return EncodableValue(EncodableList{EncodableValue(model)});
}

TEST_F(FileDialogPluginTest, RequestsReachTheDialogsAndChoicesComeBack) {
    // Three answers for three calls, in order: a chosen file, a cancel and a save path.
    script->answers = {std::string("/home/ayşe/gemi.3dm"), std::nullopt, std::string("/tmp/out.png")};
    EncodableMap open_args;
    open_args[EncodableValue("typeGroups")] = TypeGroups();
    auto opened = Call("openFile", EncodableValue(open_args));
    ASSERT_TRUE(RunUntil([&] { return opened->done; }));
    EXPECT_EQ(opened->value, EncodableValue("/home/ayşe/gemi.3dm"));

    auto cancelled = Call("getDirectoryPath", EncodableValue());
    ASSERT_TRUE(RunUntil([&] { return cancelled->done; }));
    // A cancelled dialog is a success with a null value, not an error.
    EXPECT_TRUE(cancelled->code.empty());
    EXPECT_TRUE(cancelled->value.IsNull());

    EncodableMap save_args;
    save_args[EncodableValue("suggestedName")] = EncodableValue("gemi 2026.png");
    auto saved = Call("saveFile", EncodableValue(save_args));
    ASSERT_TRUE(RunUntil([&] { return saved->done; }));
    EXPECT_EQ(saved->value, EncodableValue("/tmp/out.png"));

    ASSERT_EQ(script->requests.size(), 3u);
    EXPECT_EQ(script->requests[0].kind, FileDialogRequest::Kind::OpenFile);
    // The encoded group comes back as a TypeGroup with its label and extensions unchanged.
    EXPECT_EQ(script->requests[0].type_groups,
              (std::vector<TypeGroup>{{"Model dosyası (3DM, EBMX)", {"3dm", "ebmx"}}}));
    EXPECT_EQ(script->requests[1].kind, FileDialogRequest::Kind::Directory);
    EXPECT_EQ(script->requests[2].kind, FileDialogRequest::Kind::SaveFile);
    EXPECT_EQ(script->requests[2].suggested_name, "gemi 2026.png");
}

TEST_F(FileDialogPluginTest, BadArgumentsUnknownMethodsAndASecondDialog) {
    EncodableMap bad;
    // typeGroups as an integer is refused before any dialog is shown, which the empty requests
    // list confirms.
    bad[EncodableValue("typeGroups")] = EncodableValue(int32_t(3));
    auto bad_reply = Call("openFile", EncodableValue(bad));
    auto unknown = Call("pickColour", EncodableValue());
    ASSERT_TRUE(RunUntil([&] { return bad_reply->done && unknown->done; }));
    EXPECT_EQ(bad_reply->code, "bad_args");
    EXPECT_EQ(unknown->code, "not_implemented");
    EXPECT_TRUE(script->requests.empty());

    // From here on, Show keeps each dialog open instead of answering.
    script->hold = true;
    auto first = Call("openFile", EncodableValue());
    // This call arrives while the first dialog is still held, so the plug-in answers busy and the
    // first call stays unanswered.
    auto second = Call("openFile", EncodableValue());
    ASSERT_TRUE(RunUntil([&] { return second->done; }));
    EXPECT_EQ(second->code, "busy");
    EXPECT_FALSE(first->done);
    // Completing the held dialog answers the first call with the chosen path.
    script->open_dialog(std::string("/a"));
    ASSERT_TRUE(RunUntil([&] { return first->done; }));
    EXPECT_EQ(first->value, EncodableValue("/a"));
}

// The platform's save dialog adds the first type's extension to a bare name (and asks before it
// replaces that file); an open dialog adds none.
TEST(QtFileDialogsTest, SaveDialogsAddTheFirstTypesExtension) {
    struct Case {
        FileDialogRequest::Kind kind;
        std::vector<TypeGroup> groups;
        QString suffix;
    };
    // The first group's first extension becomes the suffix; a group without extensions, no groups
    // at all, or an open dialog give none.
    const Case cases[] = {
        {FileDialogRequest::Kind::SaveFile, {{"PNG görüntüsü", {"png", "PNG"}}, {"Hepsi", {"jpg"}}}, "png"},
        {FileDialogRequest::Kind::SaveFile, {{"Her şey", {}}}, ""},
        {FileDialogRequest::Kind::SaveFile, {}, ""},
        {FileDialogRequest::Kind::OpenFile, {{"PNG görüntüsü", {"png"}}}, ""},
    };
    // The real Qt dialogs, not the scripted ones.
    const auto dialogs = MakeQtFileDialogs();
    for (const Case& c : cases) {
        // The trace names the case by its expected suffix and group count.
        SCOPED_TRACE(c.suffix.toStdString() + " " + std::to_string(c.groups.size()));
        FileDialogRequest request;
        request.kind = c.kind;
        request.type_groups = c.groups;
        request.suggested_name = "gemi 2026-01-02 03.04.05.png";
        bool answered = false;
        // Starts as a real value, so EXPECT_FALSE(answer) proves the callback replaced it with
        // std::nullopt.
        std::optional<std::string> answer = std::string("unset");
        dialogs->Show(request, [&](std::optional<std::string> path) {
            answered = true;
            answer = std::move(path);
        });
        QFileDialog* shown = nullptr;
        // The dialog may open only after events run, so the top-level widgets are polled until a
        // visible QFileDialog appears.
        ASSERT_TRUE(RunUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                    shown = dialog;
            return shown != nullptr;
        }));
        EXPECT_EQ(shown->defaultSuffix(), c.suffix);
        // Rejecting stands for the user's cancel, which must answer std::nullopt.
        shown->reject();
        ASSERT_TRUE(RunUntil([&] { return answered; }));
        EXPECT_FALSE(answer);
        // Pending deferred deletions are run, so a dialog scheduled for deletion is gone before
        // the next case searches the top-level widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace file_dialog_plugin
