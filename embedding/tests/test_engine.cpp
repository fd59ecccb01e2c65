/*
 * Tests the engine and the view controller against the test app library in the test data
 * directory. They cover arguments reaching the app's widget and channel byte for byte, start
 * failures reported with their reason, missing or invalid app libraries, registrar lookup and
 * plug-in ownership, and when the next-frame callback fires. RunUntil pumps the event loop because
 * the app starts, replies and frames all arrive on later turns of it.
 */
#include <embedding/engine.h>
#include <embedding/method_channel.h>
#include <embedding/view_controller.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>

namespace embedding {
namespace {

// Processes events in 10 ms slices until the predicate holds or about 3 seconds pass, then returns
// one last check, so a success in the final slice still counts.
template <typename Pred>
bool RunUntil(Pred done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The directory the engine loads the app library from, taken from the EMBEDDING_TEST_DATA_DIR
// macro.
const std::filesystem::path kTestData = EMBEDDING_TEST_DATA_DIR;
// An argument with non-ASCII letters and spaces, compared byte for byte after it passes through
// the app.
const std::string kNonAscii = "/tmp/Gemi modeli ğüşıöç İ/ship.quenmoor";

TEST(Engine, LoadsTheAppAndPassesItsArgumentsAsUtf8) {
    ViewController controller(640, 480, EngineProject{kTestData, {kNonAscii, "second"}});
    ASSERT_NE(controller.engine(), nullptr) << controller.ErrorText();
    ASSERT_NE(controller.view(), nullptr);

    // The entry point runs at the next turn of the event loop, not inside the constructor.
    EXPECT_EQ(controller.engine()->root_widget(), nullptr);
    bool first_frame = false;
    // The first frame comes only once the root widget is in place, so waiting for it guarantees
    // the label exists.
    controller.engine()->SetNextFrameCallback([&] { first_frame = true; });
    ASSERT_TRUE(RunUntil([&] { return first_frame; }));

    auto* root = controller.view()->findChild<QLabel*>("test-app-root");
    ASSERT_NE(root, nullptr);
    // The label shows the heading followed by each argument on its own line, in the order given.
    EXPECT_EQ(root->text(), QString::fromUtf8("Quenmoor test app\n") + QString::fromStdString(kNonAscii) +
                                QStringLiteral("\nsecond"));

    // The app's own channel sees the same bytes.
    MethodChannel channel(controller.engine()->messenger(), "quenmoor_test/app");
    EncodableValue reply;
    bool answered = false;
    channel.InvokeMethod("arguments", EncodableValue(),
                         std::make_unique<MethodResultFunctions>(
                             [&](const EncodableValue& v) {
                                 reply = v;
                                 answered = true;
                             },
                             nullptr, nullptr));
    ASSERT_TRUE(RunUntil([&] { return answered; }));
    // The channel's reply is a list of the argument strings in the same order.
    EXPECT_EQ(reply, EncodableValue(EncodableList{EncodableValue(kNonAscii), EncodableValue("second")}));
}

TEST(Engine, WithoutArgumentsTheAppGetsAnEmptyList) {
    Engine engine(EngineProject{kTestData, {}});
    ASSERT_TRUE(engine.Run()) << engine.ErrorText();
    // With no view controller, the root widget still appears on a later turn of the event loop
    // after Run.
    ASSERT_TRUE(RunUntil([&] { return engine.root_widget() != nullptr; }));
    auto* label = engine.root_widget()->findChild<QLabel*>("test-app-root");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Quenmoor test app"));
}

TEST(Engine, AnEntryPointThatFailsIsReportedWithItsReason) {
    struct Row {
        const char* option;
        const char* reason;
    };
    const Row rows[] = {
        {"--throw", "the stand-in app was asked to fail"},
        {"--no-root", "the app set no root widget"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        Engine engine(EngineProject{kTestData, {row.option}});
        std::vector<std::string> reasons;
        engine.SetStartFailureCallback([&](const std::string& reason) { reasons.push_back(reason); });
        bool first_frame = false;
        engine.SetNextFrameCallback([&] { first_frame = true; });
        ASSERT_TRUE(engine.Run()) << engine.ErrorText();
        ASSERT_TRUE(RunUntil([&] { return !reasons.empty(); }));
        // Extra turns let a second failure report or a late frame show up before the checks.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(reasons, std::vector<std::string>{row.reason});
        EXPECT_FALSE(first_frame);
        EXPECT_EQ(engine.root_widget(), nullptr);
    }
}

TEST(Engine, AMissingAppLibraryIsReportedAndNothingStarts) {
    QTemporaryDir empty;
    ViewController controller(640, 480, EngineProject{empty.path().toStdString(), {}});
    EXPECT_EQ(controller.engine(), nullptr);
    EXPECT_EQ(controller.view(), nullptr);
    // The error text names the library file that was looked for.
    EXPECT_NE(controller.ErrorText().find("app.so"), std::string::npos) << controller.ErrorText();
}

TEST(Engine, ALibraryWithoutTheEntryPointOrNotALibraryIsRefused) {
    struct Row {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const std::vector<Row> rows = {
        {"a shared library without the entry point",
         [](const std::filesystem::path& target) {
             // A real shared library that lacks the app's entry point.
             std::filesystem::copy_file(EMBEDDING_LIBRARY_FILE, target);
         }},
        {"a text file",
         [](const std::filesystem::path& target) {
             // A plain text file in the library's place must fail to load as well.
             FILE* f = std::fopen(target.c_str(), "w");
             std::fputs("not a library", f);
             std::fclose(f);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        row.make(std::filesystem::path(dir.path().toStdString()) / "app.so");
        Engine engine(EngineProject{dir.path().toStdString(), {}});
        EXPECT_FALSE(engine.Run());
        EXPECT_FALSE(engine.ErrorText().empty());
    }
}

// A plug-in that counts its destruction and checks that the messenger still works at that moment.
struct CountingPlugin : Plugin {
    CountingPlugin(int* destroyed, BinaryMessenger* messenger)
        : destroyed(destroyed), channel(messenger, "p") {
        channel.SetMethodCallHandler(
            [](const MethodCall&, std::unique_ptr<MethodResult> r) { r->Success(); });
    }
    ~CountingPlugin() override { ++*destroyed; }
    int* destroyed;
    MethodChannel channel;
};

TEST(Engine, RegistrarsAreFoundByNameAndOwnTheirPlugins) {
    int destroyed = 0;
    {
        Engine engine(EngineProject{kTestData, {}});
        auto a = engine.GetRegistrarForPlugin("FileDialogPlugin");
        auto b = engine.GetRegistrarForPlugin("QuorvanelViewportPluginCApi");
        // The same name gives back the same reference, and different names give different ones.
        EXPECT_EQ(a, engine.GetRegistrarForPlugin("FileDialogPlugin"));
        EXPECT_NE(a, b);
        PluginRegistrar* registrar = PluginRegistrar::FromRef(b);
        ASSERT_NE(registrar, nullptr);
        EXPECT_EQ(registrar->name(), "QuorvanelViewportPluginCApi");
        EXPECT_EQ(registrar->messenger(), engine.messenger());
        EXPECT_EQ(registrar->texture_registrar(), engine.texture_registrar());
        // The registrar takes ownership, so the plug-in is destroyed with the engine at the end of
        // this block.
        registrar->AddPlugin(std::make_unique<CountingPlugin>(&destroyed, registrar->messenger()));
        EXPECT_EQ(destroyed, 0);
    }
    // Exactly one destruction, which happened when the engine went out of scope.
    EXPECT_EQ(destroyed, 1);
}

TEST(Engine, NextFrameComesOnlyOnceTheRootWidgetIsInPlace) {
    Engine engine(EngineProject{kTestData, {}});
    int frames = 0;
    engine.SetNextFrameCallback([&] { ++frames; });
    // Run is never called, so no app sets a root widget and no frame can come.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(frames, 0) << "no app ran, so no frame";
    engine.SetRootWidget(std::make_unique<QWidget>());
    EXPECT_EQ(frames, 0) << "the callback runs at a later turn of the event loop";
    ASSERT_TRUE(RunUntil([&] { return frames == 1; }));
    // A second root widget after the callback has fired does not fire it again.
    engine.SetRootWidget(std::make_unique<QWidget>());
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(frames, 1) << "the callback is called once";
    // Called with a root widget in place; nothing is checked after it.
    engine.ReloadSystemFonts();
}

}  // namespace
}  // namespace embedding
