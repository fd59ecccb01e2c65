// Helpers for drawing tests: renderers of a given size, read-back and pixel access.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "kv_renderer.h"

namespace kvtest {

struct RendererDeleter {
    void operator()(KvRenderer* renderer) const { kv_renderer_destroy(renderer); }
};
using RendererPtr = std::unique_ptr<KvRenderer, RendererDeleter>;

// An off-screen OpenGL renderer (never Vulkan: Mesa's software Vulkan driver crashes on the first draw).
RendererPtr makeRenderer(uint32_t width, uint32_t height);

using Rgba = std::array<uint8_t, 4>;

// The clear colour (0.1, 0.12, 0.15, 1) as the read-back delivers it.
Rgba clearColour();

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // RGBA8, first row at the top

    Rgba at(uint32_t x, uint32_t y) const;
    // Number of pixels equal to `colour`.
    size_t count(const Rgba& colour) const;
    // Number of pixels for which `matches` holds.
    template <class Predicate>
    size_t countWhere(Predicate matches) const {
        size_t n = 0;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) n += matches(at(x, y)) ? 1 : 0;
        }
        return n;
    }
};

// Renders a frame and reads it back; fails the test (and returns an empty image) on a non-zero result.
Image renderAndRead(KvRenderer* renderer, uint32_t width, uint32_t height);

// A mapped X11 window on the test's display (Xlib stays out of the test sources: its macros clash with
// GoogleTest).
class TestWindow {
public:
    TestWindow(uint32_t width, uint32_t height);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    // The X11 window id; 0 when no display could be opened.
    uint64_t id() const { return window_; }

private:
    void* display_ = nullptr;
    uint64_t window_ = 0;
};

}  // namespace kvtest
