// Section drawings of the generated ship through the real viewport plug-in and renderer: the viewer
// state asks the plug-in for the section and sight lines of a frame plane and builds the drawing.
// Needs an X display (run under Xvfb).
#include <embedding/event_loop_messenger.h>
#include <embedding/plugin_registrar.h>
#include <embedding/texture_registrar.h>
#include <gtest/gtest.h>
#include <shipgen/ship_model.h>
#include <viewport/viewport_channel.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <set>

#include "main/viewer_screen_state.h"
#include "quorvanel_viewport_plugin.h"

namespace qv {
namespace {

// Passes every call on to the plug-in and keeps the query arguments.
class RecordingChannel : public ViewportChannel {
public:
    explicit RecordingChannel(std::shared_ptr<ViewportChannel> inner) : inner_(std::move(inner)) {}

    // Only "query" calls are recorded: the integer "kind" and the "args" double list. Every call,
    // recorded or not, is then forwarded unchanged to the wrapped channel and its reply returned.
    // A query without both keys, or whose args are not a vector of doubles, throws before
    // forwarding.
    QCoro::Task<embedding::EncodableValue> invoke(std::string method,
                                                  embedding::EncodableMap arguments) override {
        if (method == "query") {
            const auto& kind = arguments.at(embedding::EncodableValue("kind"));
            const auto& args = arguments.at(embedding::EncodableValue("args"));
            queries.emplace_back(*kind.IntegerValue(), std::get<std::vector<double>>(args));
        }
        co_return co_await inner_->invoke(std::move(method), std::move(arguments));
    }

    // Each entry is a query kind and its argument list, in call order. The fixture clears this
    // before a drawing request, so tests see only that drawing's queries.
    std::vector<std::pair<std::int64_t, std::vector<double>>> queries;

private:
    std::shared_ptr<ViewportChannel> inner_;
};

// Drives a coroutine to completion without a running event loop. It spins Qt events in 10 ms
// slices for up to 60 s, then returns the value, rethrows the task's exception, or throws if
// neither arrived.
template <typename T>
T awaitTask(QCoro::Task<T> task) {
    std::optional<T> result;
    std::exception_ptr error;
    // The runner writes the outcome through pointers into this frame's locals, which the polling
    // loop below checks.
    auto runner = [](QCoro::Task<T> t, std::optional<T>* out, std::exception_ptr* failed) -> QCoro::Task<> {
        try {
            *out = co_await std::move(t);
        } catch (...) {
            *failed = std::current_exception();
        }
    };
    // Held in a local so the running coroutine stays alive while the loop spins.
    QCoro::Task<> running = runner(std::move(task), &result, &error);
    QElapsedTimer clock;
    clock.start();
    while (!result && !error && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (error) std::rethrow_exception(error);
    if (!result) throw std::runtime_error("task did not finish");
    return std::move(*result);
}

// Same polling as awaitTask, with a 60 s limit. It checks done() once more at the end, so a
// condition met just at the limit still counts.
bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Boxes touch when on every axis the gap between them is at most 3 mm; overlapping boxes give
// negative gaps. Example: a.min 10 against b.max 6 is a 4 mm gap, so false.
bool touch(const kv::shipgen::WrittenObject& a, const kv::shipgen::WrittenObject& b) {
    for (int i = 0; i < 3; ++i)
        if (a.min_mm[i] - b.max_mm[i] > 3 || b.min_mm[i] - a.max_mm[i] > 3) return false;
    return true;
}

class SectionDrawingRender : public ::testing::Test {
protected:
    // The fixed seed and object count make part names and render ids repeat across runs. That lets
    // the tests name parts such as "FR41 ".
    void SetUp() override {
        kv::shipgen::ShipOptions options;
        options.target_objects = 400;  // the program's sample model
        options.seed = 12;
        ship = kv::shipgen::writeShipPackage(temp.filePath(QStringLiteral("ship")).toStdString(), options);

        ViewerServices services;
        // Each call builds a fresh RecordingChannel, so channel always refers to the most recently
        // made controller's channel.
        services.makeController = [this](int width, int height) {
            channel = std::make_shared<RecordingChannel>(makeMessengerViewportChannel(&messenger));
            return QuorVanelViewportController::create(channel, width, height);
        };
        // One hour is far longer than any test run.
        services.statsInterval = std::chrono::hours(1);
        controller = awaitTask(services.makeController(320, 240));
        ASSERT_TRUE(controller);
        state = std::make_unique<ViewerScreenState>(QString::fromStdString(ship.folder.string()),
                                                    std::move(services));
        awaitTask(awaitable(state->onReady(controller.get())));
        // The second assertion reports the load error when loading ended without a model.
        ASSERT_TRUE(runUntil([&] { return state->activeModel() && !state->loading(); }));
        ASSERT_TRUE(state->activeModel()) << state->loadError().value_or(QString()).toStdString();
    }

    // The state goes first because it was handed the controller as a raw pointer.
    void TearDown() override {
        state.reset();
        controller.reset();
    }

    // A task without a value as one with a value, for awaitTask.
    static QCoro::Task<bool> awaitable(QCoro::Task<> task) {
        co_await std::move(task);
        co_return true;
    }

    // Queries are cleared after setSections, so only the drawing request's queries remain. A
    // negative depth selects the attached mode, and 0 gives section lines only.
    std::shared_ptr<const SectionDrawing> draw(SectionCut cut, double depth) {
        awaitTask(awaitable(state->setSections({cut})));
        channel->queries.clear();
        return awaitTask(state->sectionDrawing(0, depth));
    }

    // cut true collects section-line parts; false collects sight-line parts.
    std::set<PartId> idsOf(const SectionDrawing& drawing, bool cut) const {
        std::set<PartId> ids;
        for (const DrawingLine& line : drawing.lines())
            if (line.cut == cut) ids.insert(line.id);
        return ids;
    }

    // rfind at position 0 is a starts-with test. Only visible parts with a mesh are kept, and
    // optionally only those that pass keep.
    std::set<PartId> named(
        const std::string& prefix,
        const std::function<bool(const kv::shipgen::WrittenObject&)>& keep = nullptr) const {
        std::set<PartId> ids;
        for (const auto& object : ship.objects)
            if (object.has_mesh && object.visible && object.name.rfind(prefix, 0) == 0 &&
                (!keep || keep(object)))
                ids.insert(object.render_id);
        return ids;
    }

    QTemporaryDir temp;
    kv::shipgen::ShipPackage ship;
    embedding::EventLoopMessenger messenger;
    embedding::TextureRegistrar textures;
    // Members are built in declaration order, so the messenger and textures exist before the
    // registrar, and the registrar before the plug-in. Destruction runs in reverse.
    embedding::PluginRegistrar registrar{"QuorvanelViewportPluginCApi", &messenger, &textures};
    std::unique_ptr<quorvanel::QuorvanelViewportPlugin> plugin =
        std::make_unique<quorvanel::QuorvanelViewportPlugin>(&registrar);
    std::shared_ptr<RecordingChannel> channel;
    std::unique_ptr<QuorVanelViewportController> controller;
    std::unique_ptr<ViewerScreenState> state;
};

// Frame 41 lies at 41 × 700 mm; its 12 mm web spans the plane.
constexpr double kFrame41 = 41 * 700.0;

TEST_F(SectionDrawingRender, AFramePlaneInTheAttachedModeCutsTheFrameAndListsItsStiffeners) {
    const std::set<PartId> frames = named("FR41 ");
    ASSERT_EQ(frames.size(), 2u);
    const auto drawing = draw(SectionCut(0, kFrame41), -5);
    ASSERT_TRUE(drawing);
    EXPECT_TRUE(drawing->attached());

    // The frame's web is cut: its lines are section lines.
    const std::set<PartId> cut = idsOf(*drawing, true);
    for (PartId frame : frames) EXPECT_TRUE(cut.count(frame)) << frame;

    // The sight query lists every stiffener welded to the frame, beside the frame's shell plates.
    ASSERT_EQ(channel->queries.size(), 2u);
    ASSERT_EQ(channel->queries[1].first, 12);
    const std::vector<double>& args = channel->queries[1].second;
    std::set<PartId> listed;
    for (std::size_t i = 8; i < args.size(); ++i) listed.insert(PartId(args[i]));
    // A part counts as on the frame when it lies within 3 mm of either of the frame's two parts.
    const auto onFrame = [&](const kv::shipgen::WrittenObject& object) {
        for (const auto& other : ship.objects)
            if (frames.count(other.render_id) && touch(object, other)) return true;
        return false;
    };
    const std::set<PartId> stiffeners = named("Boyuna ", onFrame);
    ASSERT_FALSE(stiffeners.empty());
    for (PartId stiffener : stiffeners) EXPECT_TRUE(listed.count(stiffener)) << stiffener;
    // The frame parts are already cut, so they must not be listed again for sight lines.
    for (PartId frame : frames) EXPECT_FALSE(listed.count(frame));

    // The listed parts are drawn from the sight lines, the stiffeners among them.
    const std::set<PartId> seen = idsOf(*drawing, false);
    EXPECT_TRUE(std::any_of(stiffeners.begin(), stiffeners.end(), [&](PartId id) { return seen.count(id); }));
}

TEST_F(SectionDrawingRender, APlaneBetweenFramesCutsShellPlatesAndStiffeners) {
    // The plane lies 350 mm past frame 41, halfway to frame 42. With depth 0 only the section
    // query is made.
    const auto drawing = draw(SectionCut(0, kFrame41 + 350), 0);
    ASSERT_TRUE(drawing);
    EXPECT_FALSE(drawing->hasSight());
    ASSERT_EQ(channel->queries.size(), 1u);
    const std::set<PartId> cut = idsOf(*drawing, true);
    const auto inBay = [](const kv::shipgen::WrittenObject& object) {
        // Only parts strictly spanning the plane along X are expected to be cut.
        return object.min_mm[0] < kFrame41 + 350 && object.max_mm[0] > kFrame41 + 350;
    };
    const std::set<PartId> shell = named("Kabuk ", inBay);
    const std::set<PartId> stiffeners = named("Boyuna ", inBay);
    ASSERT_FALSE(shell.empty());
    for (PartId plate : shell) EXPECT_TRUE(cut.count(plate)) << plate;
    for (PartId stiffener : stiffeners) EXPECT_TRUE(cut.count(stiffener)) << stiffener;
    // 41 × 700 + 350 = 29050 mm, shown as 29.050 m.
    EXPECT_EQ(drawing->title(), QStringLiteral("Kesit çizimi · X = 29.050 m"));
}

}  // namespace
}  // namespace qv
