// The load's timing trace with QUENMOOR_TIMING_TRACE set: a load of a few slices writes, in order,
// its start, the first frame that shows its geometry, its end with the objects it added, and the first
// still frame after it; every frame writes its duration.

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_renderer.h"
#include "test_packages.h"
#include "viewport_host.h"

namespace quorvanel {
namespace {

// The events of the trace lines in `text`, frames left out; the details of the "loaded" line.
std::vector<std::string> Events(const std::string& text, std::string* loaded_detail) {
    std::vector<std::string> events;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string tag, event;
        double ms = 0;
        if (!(words >> tag >> event >> ms) || tag != "quenmoor-timing" || event == "frame") continue;
        events.push_back(event);
        if (event == "loaded") std::getline(words >> std::ws, *loaded_detail);
    }
    return events;
}

TEST(LoadTrace, ALoadWritesItsStagesInOrder) {
    // Read once per library, at the first trace point: set before any.
    setenv("QUENMOOR_TIMING_TRACE", "1", 1);
    fake::Reset();
    testpkg::TempFolder temp;
    std::vector<testpkg::Box> boxes;
    for (int i = 0; i < 6; ++i)
        boxes.push_back({{200.0 * i, 0, 0}, {200.0 * i + 100, 100, 100}, {160, 160, 160, 255}, true});
    const auto file = testpkg::WriteBoxes(temp.path() / "trace", boxes);
    // 18 ms of adds: more than one 8 ms slice, so the first frame with geometry comes before the end.
    fake::control().add_delay_us = 3000;
    testing::internal::CaptureStderr();
    {
        ViewportHost host{64, 32, &fake::Api()};
        std::promise<bool> ready;
        host.Start([&](bool created) { ready.set_value(created); }, [] {});
        ASSERT_TRUE(ready.get_future().get());
        std::promise<LoadResult> done;
        int renders_at_end = 0;  // written on the render thread before the promise is kept
        host.LoadPackage(file.string(), {}, [&](const LoadResult& r) {
            renders_at_end = fake::control().renders.load();
            done.set_value(r);
        });
        ASSERT_TRUE(done.get_future().get().ok);
        // The frame after the load (the camera's framing) is drawn before the host stops.
        for (int i = 0; i < 400 && fake::control().renders.load() == renders_at_end; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        host.Stop();
    }
    const std::string text = testing::internal::GetCapturedStderr();
    std::string loaded;
    EXPECT_EQ(Events(text, &loaded),
              (std::vector<std::string>{"load-start", "first-geometry-frame", "loaded", "framed"}))
        << text;
    EXPECT_EQ(loaded.rfind("ok=1 objects=6 frames=", 0), 0u) << loaded;
    EXPECT_NE(text.find("quenmoor-timing frame "), std::string::npos) << "every frame with its duration";
}

}  // namespace
}  // namespace quorvanel
