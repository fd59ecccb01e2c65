// Package loading on a render thread with the recording renderer stand-in: colours, render ids,
// translation, hidden records, framing, append and replace, and the undo of failed, superseded and
// closed loads.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "fake_renderer.h"
#include "test_packages.h"
#include "viewport_host.h"

namespace quorvanel {
namespace {

using namespace std::chrono_literals;
using testpkg::Box;
namespace fs = std::filesystem;

// Polls once a millisecond until the limit; done() is checked once more after the loop, so a
// condition met right at the deadline still counts.
template <typename Pred>
bool WaitFor(Pred done, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    return done();
}

// A 100 mm cube with its minimum corner at x_mm, grey and visible unless told otherwise.
Box BoxAt(double x_mm, std::array<uint8_t, 4> colour = {160, 160, 160, 255}, bool visible = true) {
    return {{x_mm, 0, 0}, {x_mm + 100, 100, 100}, colour, visible};
}

// Boxes 200 mm apart, leaving 100 mm gaps. Record ids follow the order 1..count, so render ids are
// the base plus 1..count.
std::vector<Box> Row(size_t count, double x0 = 0) {
    std::vector<Box> boxes;
    for (size_t i = 0; i < count; ++i) boxes.push_back(BoxAt(x0 + 200.0 * double(i)));
    return boxes;
}

// Loads and waits for the completion.
LoadResult Load(ViewportHost& host, const fs::path& file, LoadOptions options = {}) {
    // The callback holds the promise by shared pointer, so the promise lives as long as the host
    // keeps the callback.
    auto promise = std::make_shared<std::promise<LoadResult>>();
    auto future = promise->get_future();
    host.LoadPackage(file.string(), options, [promise](const LoadResult& r) { promise->set_value(r); });
    // On a timeout this only records a failure; get() still waits for the completion.
    EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
    return future.get();
}

// Counts the fake renderer's log lines that equal line exactly.
size_t CountLines(const std::string& line) {
    size_t n = 0;
    for (const auto& l : fake::Log()) n += l == line;
    return n;
}

class PackageLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake is reset before Start, so the log begins with this host's create line. Start
        // reports whether the renderer was created, and the ASSERT ends SetUp if it was not.
        fake::Reset();
        std::promise<bool> ready;
        host.Start([&](bool created) { ready.set_value(created); }, [] {});
        ASSERT_TRUE(ready.get_future().get());
    }
    fs::path Write(const std::string& name, const std::vector<Box>& boxes) {
        return testpkg::WriteBoxes(temp.path() / name, boxes);
    }

    testpkg::TempFolder temp;
    // Members are destroyed in reverse order, so host goes before temp and its folder.
    ViewportHost host{64, 32, &fake::Api()};
};

TEST_F(PackageLoadTest, ColoursFollowTheDarkColourRule) {
    struct ColourRow {
        const char* name;
        std::array<uint8_t, 4> bytes;
        std::array<float, 4> drawn;
    };
    // The rows bracket the rule. When every colour channel is below 48, the colour becomes the
    // light grey (0.62, 0.64, 0.68) with the alpha kept. When any channel is 48 or more, the bytes
    // are kept, divided by 255.
    const std::vector<ColourRow> rows = {
        {"dark grey becomes the light grey", {40, 40, 40, 255}, {0.62f, 0.64f, 0.68f, 1.0f}},
        {"red of 48 keeps its colour", {48, 0, 0, 255}, {48 / 255.0f, 0, 0, 1.0f}},
        {"dark with alpha keeps the alpha", {10, 20, 30, 128}, {0.62f, 0.64f, 0.68f, 128 / 255.0f}},
        {"black", {0, 0, 0, 255}, {0.62f, 0.64f, 0.68f, 1.0f}},
        {"one bright channel keeps the colour",
         {47, 47, 200, 255},
         {47 / 255.0f, 47 / 255.0f, 200 / 255.0f, 1.0f}},
    };
    std::vector<Box> boxes;
    for (size_t i = 0; i < rows.size(); ++i) boxes.push_back(BoxAt(200.0 * double(i), rows[i].bytes));
    const LoadResult result = Load(host, Write("colours", boxes));
    ASSERT_TRUE(result.ok) << result.message;
    const auto objects = fake::Objects();
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        // Base 0 and record ids from 1 give render id i + 1.
        const auto& object = objects.at(uint32_t(i + 1));
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(object.rgba[c], rows[i].drawn[size_t(c)]);
    }
}

TEST_F(PackageLoadTest, ACompletedLoadReportsItsCountsAndFramesTheModel) {
    std::vector<Box> boxes = Row(3);
    // The middle box, record 2, is hidden.
    boxes[1].visible = false;
    const LoadResult result = Load(host, Write("p", boxes));
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(result.objects, 3u) << "a hidden record counts";
    // 36 triangles are 3 boxes × 12, the hidden one included.
    EXPECT_EQ(result.triangles, 36u);
    EXPECT_GT(result.load_ms, 0.0);
    const auto objects = fake::Objects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_FALSE(objects.at(2).visible);
    EXPECT_TRUE(objects.at(1).visible);
    // The hidden record is added and then hidden once with set_visible.
    EXPECT_EQ(CountLines("set_visible 2 0"), 1u);
    const auto log = fake::Log();
    // The 64×32 size given to the host reaches the renderer's create call.
    EXPECT_EQ(log.front(), "create 0 64 32");
    EXPECT_EQ(std::count(log.begin(), log.end(), "clear"), 1) << "a fresh load empties the viewport first";
    EXPECT_EQ(log.back(), "frame_all") << "the completed load frames everything";
}

TEST_F(PackageLoadTest, AnEmptyMeshFileCompletesWithNoObjects) {
    // Zero records are still a success, and the empty viewport is framed all the same.
    const LoadResult result = Load(host, Write("empty", {}));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.objects, 0u);
    EXPECT_EQ(result.triangles, 0u);
    EXPECT_EQ(fake::Log().back(), "frame_all");
}

TEST_F(PackageLoadTest, RenderIdsAreTheBasePlusTheRecordId) {
    // The same file serves every row; each load runs without append and replaces the previous
    // one's objects.
    const fs::path one = Write("one", Row(1));
    struct IdRow {
        const char* name;
        uint32_t id_base;
        const char* message;
        uint32_t render_id;
    };
    // Base 4294967294 plus record id 1 is 4294967295, the largest 32-bit value. Base 4294967295
    // plus 1 would wrap to 0, so that load is refused before it adds anything.
    const std::vector<IdRow> rows = {
        {"base 0", 0, "", 1},
        {"base 1000", 1000, "", 1001},
        {"largest render id", 4294967294u, "", 4294967295u},
        {"base at the top", 4294967295u, "render id out of range", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LoadOptions options;
        options.id_base = row.id_base;
        const LoadResult result = Load(host, one, options);
        EXPECT_EQ(result.message, row.message);
        // A load is expected to succeed exactly when its row has a render id.
        EXPECT_EQ(result.ok, row.render_id != 0);
        const auto objects = fake::Objects();
        if (row.render_id) {
            ASSERT_EQ(objects.size(), 1u);
            EXPECT_EQ(objects.begin()->first, row.render_id);
        } else {
            EXPECT_TRUE(objects.empty());
            EXPECT_EQ(result.load_ms, 0.0) << "failed before the first slice";
        }
    }
}

TEST_F(PackageLoadTest, TheTranslationMovesEveryVertex) {
    const fs::path file = Write("p", Row(2));
    LoadOptions none;
    ASSERT_TRUE(Load(host, file, none).ok);
    const auto untouched = fake::Objects();
    LoadOptions moved;
    // The translation is in metres and is added to the stored metre coordinates; the checks below
    // compare exactly.
    moved.translation[0] = 1;
    moved.translation[2] = -0.5f;
    ASSERT_TRUE(Load(host, file, moved).ok);
    const auto shifted = fake::Objects();
    for (uint32_t id : {1u, 2u}) {
        const auto& a = untouched.at(id).xyz;
        const auto& b = shifted.at(id).xyz;
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); i += 3) {
            EXPECT_EQ(b[i], a[i] + 1.0f);
            EXPECT_EQ(b[i + 1], a[i + 1]);
            EXPECT_EQ(b[i + 2], a[i + 2] - 0.5f);
        }
    }
    // Box 2 starts at 200 mm, which is stored as 0.2 m.
    EXPECT_FLOAT_EQ(untouched.at(2).xyz[0], 0.2f) << "no translation leaves the stored metres";

    struct BadRow {
        const char* name;
        float value;
    };
    // A non-finite value in any single component of the translation refuses the load.
    for (const BadRow& row :
         {BadRow{"NaN", NAN}, BadRow{"infinity", INFINITY}, BadRow{"minus infinity", -INFINITY}}) {
        SCOPED_TRACE(row.name);
        LoadOptions bad;
        bad.translation[1] = row.value;
        const LoadResult result = Load(host, file, bad);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, "translation is not finite");
        EXPECT_TRUE(fake::Objects().empty()) << "the replace load emptied the viewport first";
    }
    LoadOptions both;
    both.translation[0] = NAN;
    both.id_base = 4294967295u;
    EXPECT_EQ(Load(host, file, both).message, "render id out of range") << "the later check's message wins";
}

// The append load uses base 100, giving ids 101..103 beside the earlier 1 and 2. The final load
// without append leaves only its own id 1.
TEST_F(PackageLoadTest, AppendKeepsEarlierObjectsAndReplaceEmptiesTheViewport) {
    ASSERT_TRUE(Load(host, Write("a", Row(2))).ok);
    LoadOptions append;
    append.append = true;
    append.id_base = 100;
    ASSERT_TRUE(Load(host, Write("b", Row(3)), append).ok);
    auto objects = fake::Objects();
    EXPECT_EQ(objects.size(), 5u);
    EXPECT_TRUE(objects.count(1) && objects.count(2) && objects.count(101) && objects.count(103));
    ASSERT_TRUE(Load(host, Write("c", Row(1))).ok);
    objects = fake::Objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects.begin()->first, 1u);
}

TEST_F(PackageLoadTest, AFailedLoadIsUndone) {
    struct UndoRow {
        const char* name;
        bool append;
        std::function<void(const fs::path&)> damage;
        int fail_add_at;  // counted over this load's adds
        const char* message;
    };
    const std::vector<UndoRow> rows = {
        {"append: fifth record rejected", true, nullptr, 5,
         "renderer rejected a mesh (duplicate id or invalid data)"},
        {"replace: fifth record rejected", false, nullptr, 5,
         "renderer rejected a mesh (duplicate id or invalid data)"},
        {"append: duplicate id", true,
         [](const fs::path& f) { testpkg::Patch<uint32_t>(f, testpkg::RecordOffset(4), 2); }, 0,
         "renderer rejected a mesh (duplicate id or invalid data)"},
        {"replace: duplicate id", false,
         [](const fs::path& f) { testpkg::Patch<uint32_t>(f, testpkg::RecordOffset(4), 2); }, 0,
         "renderer rejected a mesh (duplicate id or invalid data)"},
        {"append: corrupt record", true,
         [](const fs::path& f) {
             // Record 4 is the fifth record; the first float of its block becomes infinite.
             const auto offset = testpkg::ReadValue<uint64_t>(f, testpkg::RecordOffset(4) + 24);
             testpkg::Patch<float>(f, offset, INFINITY);
         },
         0, "corrupt mesh file: non-finite coordinate"},
        {"replace: index out of range", false,
         [](const fs::path& f) {
             const auto offset = testpkg::ReadValue<uint64_t>(f, testpkg::RecordOffset(4) + 24);
             // Its index array starts after 8 vertices × 12 bytes = 96; the first index becomes 9,
             // past the 8 vertices.
             testpkg::Patch<uint32_t>(f, offset + 96, 9);
         },
         0, "corrupt mesh file: index out of range"},
    };
    // Each row writes into its own subfolder, so the files of different rows never share a path.
    int folder = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // 0 switches failing adds off, so the earlier two-object load succeeds.
        fake::control().fail_add_at = 0;
        const fs::path row_folder = fs::path("row") / std::to_string(folder++);
        ASSERT_TRUE(Load(host, Write((row_folder / "earlier").string(), Row(2))).ok);
        const fs::path file = Write((row_folder / "p").string(), Row(6));
        if (row.damage) row.damage(file);
        LoadOptions options;
        options.append = row.append;
        options.id_base = 1000;
        // The fake counts adds over its whole life, so the fifth add of this load is the count so
        // far plus five. Rows that damage the file leave failing adds off.
        fake::control().fail_add_at = row.fail_add_at ? fake::control().adds.load() + row.fail_add_at : 0;
        const size_t log_before = fake::Log().size();
        const LoadResult result = Load(host, file, options);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, row.message);
        EXPECT_EQ(result.objects, 0u);
        EXPECT_EQ(result.triangles, 0u);
        const auto objects = fake::Objects();
        if (row.append) {
            EXPECT_EQ(objects.size(), 2u) << "only this load's objects are removed";
            EXPECT_TRUE(objects.count(1) && objects.count(2));
            const auto log = fake::Log();
            std::vector<std::string> removed;
            for (size_t i = log_before; i < log.size(); ++i)
                if (log[i].rfind("remove_object", 0) == 0) removed.push_back(log[i]);
            // Every row fails at the fifth record, after render ids 1001..1004 were added. An
            // append undo removes just those four and keeps 1 and 2.
            ASSERT_EQ(removed.size(), 4u);
            EXPECT_EQ(removed.front(), "remove_object 1001");
            EXPECT_EQ(removed.back(), "remove_object 1004");
        } else {
            // Replace cleared the earlier objects at its start, and the undo removes its own,
            // leaving nothing.
            EXPECT_TRUE(objects.empty());
        }
    }
}

TEST_F(PackageLoadTest, ANewerLoadSupersedesARunningOne) {
    ASSERT_TRUE(Load(host, Write("earlier", Row(2))).ok);
    // Each add takes 10 ms, so the 100-record load runs for a second: long enough to be caught running.
    fake::control().add_delay_us = 10000;
    LoadOptions append;
    append.append = true;
    append.id_base = 500;
    std::promise<LoadResult> first;
    host.LoadPackage(Write("slow", Row(100)).string(), append,
                     [&](const LoadResult& r) { first.set_value(r); });
    // The first object of the slow load has arrived, so the load is running when the next one is
    // posted.
    ASSERT_TRUE(WaitFor([] { return fake::Objects().count(501) == 1; }));
    const size_t log_before = fake::Log().size();
    LoadOptions second_options;
    second_options.append = true;
    second_options.id_base = 900;
    const LoadResult second = Load(host, Write("next", Row(3)), second_options);
    const LoadResult superseded = first.get_future().get();
    EXPECT_FALSE(superseded.ok);
    EXPECT_EQ(superseded.message, "superseded by another load");
    EXPECT_EQ(superseded.objects, 0u);
    // The superseded load ran some slices before it was stopped, so its time is above zero.
    EXPECT_GT(superseded.load_ms, 0.0);
    ASSERT_TRUE(second.ok) << second.message;
    const auto objects = fake::Objects();
    // Two earlier objects plus the three of the newer load.
    EXPECT_EQ(objects.size(), 5u) << "earlier objects and the newer load's stay";
    EXPECT_EQ(objects.count(501), 0u);
    // The superseded load was undone before the newer one added anything.
    const auto log = fake::Log();
    // last_remove stays 0 unless the removal of 501 is logged after the newer load was posted.
    size_t last_remove = 0;
    for (size_t i = log_before; i < log.size(); ++i)
        if (log[i] == "remove_object 501") last_remove = i;
    EXPECT_GT(last_remove, 0u);
}

TEST_F(PackageLoadTest, TwoLoadsQueuedTogetherAnswerTheFirstAsSuperseded) {
    std::promise<void> gate;
    // A shared future is copied into the task, so the task can wait on the gate while the test
    // still holds it.
    auto opened = gate.get_future().share();
    // The render thread is held inside this task before the loads are posted, so both reach it in one
    // batch: otherwise it could take the first load with the held task and finish it before the
    // second arrives.
    std::promise<void> held;
    // The task runs on the render thread; it signals that it has started, then blocks until the
    // gate opens.
    host.PostTask([opened, &held](KvRenderer*) {
        held.set_value();
        opened.wait();
    });
    // Both loads are posted only once the render thread is inside the task.
    held.get_future().wait();
    std::promise<LoadResult> first;
    host.LoadPackage(Write("a", Row(2)).string(), {}, [&](const LoadResult& r) { first.set_value(r); });
    std::promise<LoadResult> second;
    host.LoadPackage(Write("b", Row(3)).string(), {}, [&](const LoadResult& r) { second.set_value(r); });
    gate.set_value();
    EXPECT_EQ(first.get_future().get().message, "superseded by another load");
    const LoadResult result = second.get_future().get();
    EXPECT_TRUE(result.ok);
    // Neither load appends: the first is answered as superseded and the second leaves only its
    // three objects.
    EXPECT_EQ(fake::Objects().size(), 3u);
}

TEST_F(PackageLoadTest, StoppingTheViewportDuringALoadEndsItAndUndoesIt) {
    fake::control().add_delay_us = 10000;
    std::promise<LoadResult> done;
    host.LoadPackage(Write("slow", Row(100)).string(), {}, [&](const LoadResult& r) { done.set_value(r); });
    // Waits until at least one add has happened, so Stop interrupts a load that has added objects.
    ASSERT_TRUE(WaitFor([] { return !fake::Objects().empty(); }));
    host.Stop();
    const LoadResult result = done.get_future().get();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "viewport was closed during loading");
    EXPECT_TRUE(fake::Objects().empty());
    const auto log = fake::Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "clear") << "undone before the renderer was destroyed";
    EXPECT_EQ(log.back(), "destroy");
}

TEST_F(PackageLoadTest, ALongLoadAdvancesInSlicesWithFramesBetween) {
    fake::control().add_delay_us = 1000;
    const int renders_before = fake::control().renders.load();
    const LoadResult result = Load(host, Write("slices", Row(60)));
    ASSERT_TRUE(result.ok);
    // 60 ms of adds in 8 ms slices: at least six frames, and the first slice framed what had arrived.
    EXPECT_GE(fake::control().renders.load() - renders_before, 6);
    // frame_all follows the first slice and the end of the load, so there are at least two.
    EXPECT_GE(CountLines("frame_all"), 2u);
}

TEST_F(PackageLoadTest, FramesThatCostMoreThanSlicesGetAQuarterOfTheLoad) {
    // 300 ms of adds in 8 ms slices, and frames of 20 ms: a frame after every slice would take more
    // than two thirds of the time. The load still shows progress between its first and last frame.
    fake::control().add_delay_us = 1000;
    fake::control().render_delay_us = 20000;
    const int renders_before = fake::control().renders.load();
    // The host's frame statistics before the load; the difference below gives the frame time spent
    // during it.
    const quorvanel::FrameStats before = host.FrameStats();
    const LoadResult result = Load(host, Write("slow-frames", Row(300)));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.objects, 300u);
    EXPECT_EQ(fake::Objects().size(), 300u);
    const quorvanel::FrameStats after = host.FrameStats();
    // Average times count gives the total frame time; subtracting the earlier total leaves the
    // frames drawn during this load.
    const double frame_ms =
        after.average_frame_ms * double(after.frames) - before.average_frame_ms * double(before.frames);
    // Frame time must stay under 0.45 of the load's time, well below the two thirds that a frame
    // after every slice would take.
    EXPECT_LT(frame_ms, 0.45 * result.load_ms) << "frames " << after.frames - before.frames;
    EXPECT_GE(fake::control().renders.load() - renders_before, 3) << "first slice, progress, end";
    // Exactly two framings: progress frames between them do not reframe.
    EXPECT_EQ(CountLines("frame_all"), 2u) << "after the first slice and at the end";
}

TEST_F(PackageLoadTest, TaskPostedDuringALoadRunsBeforeItEnds) {
    fake::control().add_delay_us = 2000;
    std::promise<LoadResult> done;
    host.LoadPackage(Write("slow", Row(100)).string(), {}, [&](const LoadResult& r) { done.set_value(r); });
    ASSERT_TRUE(WaitFor([] { return !fake::Objects().empty(); }));
    // Atomic because the task writes it on the render thread while this thread reads it.
    std::atomic<size_t> seen{0};
    // The task records how many objects exist at the moment it runs.
    host.PostTask([&](KvRenderer*) { seen = fake::Objects().size(); });
    auto future = done.get_future();
    ASSERT_TRUE(future.get().ok);
    EXPECT_GT(seen.load(), 0u);
    EXPECT_LT(seen.load(), 100u) << "the task ran between slices";
}

}  // namespace
}  // namespace quorvanel
