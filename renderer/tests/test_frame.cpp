// Creation, frames and read-back, output changes and section planes, drawn with the OpenGL back end
// under Xvfb.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "render_support.h"

namespace {

using kvtest::clearColour;
using kvtest::Image;
using kvtest::makeRenderer;
using kvtest::renderAndRead;
using kvtest::RendererPtr;
using kvtest::Rgba;

// One case of the creation table: the config passed to kv_renderer_create, and whether a non-null
// renderer must come back.
struct CreationRow {
    const char* name;
    RendererConfig config;
    bool created;
};

// Each row creates its renderer inside the loop body, so a renderer created for one row is never
// reused by the next.
TEST(Creation, Table) {
    const CreationRow rows[] = {
        {"back end 4 is refused", {0, 64, 48, 4}, false},
        {"Metal is refused on this platform", {0, 64, 48, 3}, false},
        {"width 0", {0, 0, 48, 0}, false},
        {"height 0", {0, 64, 0, 0}, false},
        {"engine default", {0, 64, 48, 0}, true},
        {"OpenGL", {0, 64, 48, 1}, true},
    };
    for (const CreationRow& row : rows) {
        SCOPED_TRACE(row.name);
        RendererPtr renderer(kv_renderer_create(&row.config));
        EXPECT_EQ(renderer != nullptr, row.created);
        if (renderer) {
            const int backend = kv_renderer_backend(renderer.get());
            // The engine reports back end 1 or 2 whichever it chose; when a row asks for a
            // specific back end, that exact one must be reported.
            EXPECT_TRUE(backend == 1 || backend == 2) << backend;
            if (row.config.backend != 0) {
                EXPECT_EQ(backend, int(row.config.backend));
            }
        }
    }
}

TEST(Creation, VulkanIsNullWithoutADeviceAndNeverDrawn) {
    // Mesa's software Vulkan driver crashes on the first draw: this renderer is created and destroyed
    // only.
    const RendererConfig config{0, 64, 48, 2};
    // Creation may return null where no Vulkan device exists, so a null renderer is not a failure
    // here; only a created one is checked, and it must report back end 2.
    RendererPtr renderer(kv_renderer_create(&config));
    if (renderer) {
        EXPECT_EQ(kv_renderer_backend(renderer.get()), 2);
    }
}

TEST(Frame, NewRendererShowsTheClearColourAt64x48) {
    RendererPtr renderer = makeRenderer(64, 48);
    ASSERT_TRUE(renderer);
    const Image image = renderAndRead(renderer.get(), 64, 48);
    ASSERT_FALSE(image.pixels.empty());
    // 64 x 48 = 3072 pixels, every one of which must equal the clear colour, since nothing has
    // been added.
    EXPECT_EQ(image.count(clearColour()), 64u * 48u);
}

TEST(Frame, ByteCountTable) {
    RendererPtr renderer = makeRenderer(16, 8);
    ASSERT_TRUE(renderer);
    // 16 x 8 pixels at 4 bytes each gives 512 bytes; the buffer is always 64 bytes longer, so that
    // a write past the image shows up.
    const size_t exact = 16 * 8 * 4;
    struct Row {
        const char* name;
        size_t byteCount;
        int expected;
    };
    const Row rows[] = {
        {"exactly width x height x 4", exact, 0},
        {"one byte less", exact - 1, 1},
        {"nothing", 0, 1},
        {"larger buffer", exact + 64, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every byte starts as 0xAB. A refused call must leave all of them, and a drawn frame may
        // change only the first 512.
        std::vector<uint8_t> buffer(exact + 64, 0xAB);
        EXPECT_EQ(kv_renderer_render_and_read(renderer.get(), buffer.data(), row.byteCount), row.expected);
        const bool drawn = row.expected == 0;
        for (size_t i = 0; i < buffer.size(); ++i) {
            const bool inImage = i < exact;
            if (drawn && inImage) continue;
            ASSERT_EQ(buffer[i], 0xAB) << "byte " << i << " changed";
        }
        if (drawn) {
            // A new renderer shows only the clear colour, so the first pixel's four bytes must
            // match it.
            EXPECT_EQ(std::memcmp(buffer.data(), clearColour().data(), 4), 0);
        }
    }
    // A null buffer is refused even when the byte count would be large enough.
    EXPECT_EQ(kv_renderer_render_and_read(renderer.get(), nullptr, exact), 1);
}

// The default camera looks at the origin from yaw -0.6 and pitch 0.45; a triangle through the origin
// facing the camera, coloured red, is cut in half by a plane through the origin along the camera's up
// axis: the right half of the screen must show the clear colour, the left half red.
TEST(Frame, SectionPlaneCutsAwayHalfATriangle) {
    RendererPtr renderer = makeRenderer(128, 96);
    ASSERT_TRUE(renderer);
    const double yaw = -0.6, pitch = 0.45;
    // The camera's right vector for the default yaw: horizontal and perpendicular to the viewing
    // direction. For yaw -0.6 it is about (0.565, 0.825, 0).
    const double right[3] = {-std::sin(yaw), std::cos(yaw), 0.0};
    // The camera's up vector, tilted back by the pitch; at pitch 0 it would be (0, 0, 1).
    const double up[3] = {-std::sin(pitch) * std::cos(yaw), -std::sin(pitch) * std::sin(yaw),
                          std::cos(pitch)};
    // Maps r along right and u along up to a world point in the plane through the origin that
    // faces the camera.
    auto point = [&](double r, double u, float* out) {
        for (int i = 0; i < 3; ++i) out[i] = float(r * right[i] + u * up[i]);
    };
    float xyz[9];
    // The corners (-5,-4), (5,-4) and (0,5) make a triangle symmetric about r = 0, so the cut
    // through the origin removes half its area.
    point(-5, -4, xyz);
    point(5, -4, xyz + 3);
    point(0, 5, xyz + 6);
    const uint32_t red = 0xff0000ffu;  // bytes R, G, B, A = 255, 0, 0, 255
    const uint32_t colours[3] = {red, red, red};
    const uint32_t indices[3] = {0, 1, 2};
    ASSERT_EQ(kv_renderer_set_helper_mesh(renderer.get(), xyz, colours, 3, indices, 3), 0);

    float probes[6];
    // The probe points one unit left and right of the origin are projected by the renderer itself,
    // so the pixel checks do not repeat the projection maths.
    point(-1, 0, probes);
    point(1, 0, probes + 3);
    float pixels[4];
    uint8_t ok[2];
    ASSERT_EQ(kv_renderer_project(renderer.get(), probes, 2, pixels, ok), 0);
    ASSERT_TRUE(ok[0] && ok[1]);
    // The float pixel coordinates are truncated to integer pixel indices.
    const uint32_t leftX = uint32_t(pixels[0]), leftY = uint32_t(pixels[1]);
    const uint32_t rightX = uint32_t(pixels[2]), rightY = uint32_t(pixels[3]);

    Image whole = renderAndRead(renderer.get(), 128, 96);
    ASSERT_FALSE(whole.pixels.empty());
    // Seen nearly head-on the shade is almost full red (the view ray tilts slightly off the centre).
    auto isRed = [](const Rgba& c) { return c[0] >= 250 && c[1] == 0 && c[2] == 0 && c[3] == 255; };
    EXPECT_TRUE(isRed(whole.at(leftX, leftY)));
    EXPECT_TRUE(isRed(whole.at(rightX, rightY)));

    // Cut away everything on the camera's right: n = right, d = 0.
    const float plane[4] = {float(right[0]), float(right[1]), float(right[2]), 0.0f};
    ASSERT_EQ(kv_renderer_set_section_planes(renderer.get(), plane, 1), 0);
    Image cut = renderAndRead(renderer.get(), 128, 96);
    ASSERT_FALSE(cut.pixels.empty());
    EXPECT_TRUE(isRed(cut.at(leftX, leftY)));
    EXPECT_EQ(cut.at(rightX, rightY), clearColour());
    // The remaining red must lie between 40% and 60% of the uncut red; the band allows for
    // perspective and for pixels along the edges.
    EXPECT_LT(cut.countWhere(isRed), whole.countWhere(isRed) * 6 / 10);
    EXPECT_GT(cut.countWhere(isRed), whole.countWhere(isRed) * 4 / 10);
    // Every pixel right of the cut's screen line is background.
    for (uint32_t y = 0; y < 96; ++y) {
        // Columns from the right probe's column onward lie right of the cut line, so each of them
        // must hold only the background.
        for (uint32_t x = rightX; x < 128; ++x) ASSERT_EQ(cut.at(x, y), clearColour()) << x << "," << y;
    }

    // Removing every plane brings the whole triangle back.
    ASSERT_EQ(kv_renderer_set_section_planes(renderer.get(), nullptr, 0), 0);
    Image restored = renderAndRead(renderer.get(), 128, 96);
    // Byte-for-byte equality shows that removing the planes leaves no trace in the image.
    EXPECT_EQ(restored.pixels, whole.pixels);
}

TEST(Frame, ResizeKeepsRenderingAtTheNewSize) {
    RendererPtr renderer = makeRenderer(64, 48);
    ASSERT_TRUE(renderer);
    EXPECT_EQ(kv_renderer_resize(renderer.get(), 64, 48), 0);  // unchanged: nothing to do
    EXPECT_EQ(kv_renderer_resize(renderer.get(), 0, 48), 1);
    EXPECT_EQ(kv_renderer_resize(renderer.get(), 64, 0), 1);
    ASSERT_EQ(kv_renderer_resize(renderer.get(), 100, 60), 0);
    // This buffer is sized for the old 64 x 48 frame: 12288 bytes, below the 100 x 60 x 4 = 24000
    // that the new size needs.
    std::vector<uint8_t> small(64 * 48 * 4);
    EXPECT_EQ(kv_renderer_render_and_read(renderer.get(), small.data(), small.size()), 1)
        << "a buffer for the old size is too small for the new one";
    const Image image = renderAndRead(renderer.get(), 100, 60);
    EXPECT_EQ(image.count(clearColour()), 100u * 60u);
    // Shrinking is checked as well as growing.
    ASSERT_EQ(kv_renderer_resize(renderer.get(), 30, 20), 0);
    const Image smaller = renderAndRead(renderer.get(), 30, 20);
    EXPECT_EQ(smaller.count(clearColour()), 30u * 20u);
}

TEST(Frame, NativeWindowAndOffScreenSwitchBothWays) {
    RendererPtr renderer = makeRenderer(64, 48);
    ASSERT_TRUE(renderer);
    kvtest::TestWindow window(96, 72);
    ASSERT_NE(window.id(), 0u);
    // A zero width or height is refused even when the window is real.
    EXPECT_EQ(kv_renderer_set_native_window(renderer.get(), window.id(), 0, 72), 1);
    EXPECT_EQ(kv_renderer_set_native_window(renderer.get(), window.id(), 96, 0), 1);

    ASSERT_EQ(kv_renderer_set_native_window(renderer.get(), window.id(), 96, 72), 0);
    Image inWindow = renderAndRead(renderer.get(), 96, 72);
    EXPECT_EQ(inWindow.count(clearColour()), 96u * 72u);
    // Also presents to the window; its result is not checked here.
    kv_renderer_render(renderer.get());

    // Window handle 0 returns to off-screen drawing at the size given, 40 x 20, and the read-back
    // must use that size.
    ASSERT_EQ(kv_renderer_set_native_window(renderer.get(), 0, 40, 20), 0);
    Image offScreen = renderAndRead(renderer.get(), 40, 20);
    EXPECT_EQ(offScreen.count(clearColour()), 40u * 20u);

    ASSERT_EQ(kv_renderer_set_native_window(renderer.get(), window.id(), 96, 72), 0);
    Image again = renderAndRead(renderer.get(), 96, 72);
    EXPECT_EQ(again.count(clearColour()), 96u * 72u);
    // Leaves the renderer off-screen again at its original size.
    ASSERT_EQ(kv_renderer_set_native_window(renderer.get(), 0, 64, 48), 0);
}

TEST(Frame, RenderDrawsIntoAnOffScreenSwapChainToo) {
    RendererPtr renderer = makeRenderer(32, 32);
    ASSERT_TRUE(renderer);
    int drawn = 0;
    // Adds up the results of three calls; only one of them has to report a drawn frame.
    for (int i = 0; i < 3; ++i) drawn += kv_renderer_render(renderer.get());
    EXPECT_GE(drawn, 1);
}

// The plug-in runs one renderer per viewport, each on its own thread.
TEST(Frame, RenderersOnSeveralThreadsDrawTheSameFrames) {
    // Each call makes its own renderer, draws the same triangle for three frames and keeps the
    // last one. A failed read empties pixels, so a failure shows up as a mismatch with the
    // reference.
    auto drawTriangle = [](uint32_t width, uint32_t height, std::vector<uint8_t>& pixels) {
        RendererPtr renderer = makeRenderer(width, height);
        if (!renderer) return;
        const float xyz[9] = {-2, -2, 0, 2, -2, 0, 0, 2, 0};
        const uint32_t colours[3] = {0xff2080c0u, 0xff2080c0u, 0xff2080c0u};
        const uint32_t indices[3] = {0, 1, 2};
        // The result is not checked; a failure here would show up as an image difference.
        kv_renderer_set_helper_mesh(renderer.get(), xyz, colours, 3, indices, 3);
        pixels.assign(size_t(width) * height * 4, 0);
        for (int frame = 0; frame < 3; ++frame) {
            if (kv_renderer_render_and_read(renderer.get(), pixels.data(), pixels.size()) != 0)
                pixels.clear();
        }
    };
    std::vector<uint8_t> alone;
    // The single-threaded reference image, drawn before any thread starts.
    drawTriangle(96, 64, alone);
    ASSERT_FALSE(alone.empty());
    std::vector<uint8_t> results[3];
    std::vector<std::thread> threads;
    // Each thread writes only its own element of results, so the threads share no output.
    for (auto& result : results) threads.emplace_back([&] { drawTriangle(96, 64, result); });
    for (std::thread& thread : threads) thread.join();
    // Each thread's frame must equal the single-threaded reference byte for byte.
    for (const auto& result : results) EXPECT_EQ(result, alone);
}

}  // namespace
