/*
 * Builds off-screen renderers, reads rendered frames back into RGBA byte images with pixel lookup
 * and counting, and opens a mapped X11 window for tests that need one. renderAndRead sizes its
 * buffer from the width and height it is passed, and at() indexes rows with that same width, so
 * callers pass the size the renderer was made with. TestWindow opens its display in the
 * constructor and frees the window and display in the destructor only when that open succeeded.
 */
#include "render_support.h"

#include <gtest/gtest.h>

#include <algorithm>

// After GoogleTest: Xlib defines macros (None, Bool, ...) that its headers would trip over.
#include <X11/Xlib.h>

namespace kvtest {

RendererPtr makeRenderer(uint32_t width, uint32_t height) {
    const RendererConfig config{0, width, height, 1};
    return RendererPtr(kv_renderer_create(&config));
}

Rgba clearColour() {
    // 0.1, 0.12 and 0.15 of 255, rounded to the nearest byte by the driver.
    return {26, 31, 38, 255};
}

Rgba Image::at(uint32_t x, uint32_t y) const {
    // Rows are packed with 4 bytes per pixel: pixel (2, 1) of a 64-wide image starts at (1 * 64 +
    // 2) * 4 = 264. y is widened to size_t first so the product cannot wrap at 32 bits.
    const size_t offset = (size_t(y) * width + x) * 4;
    return {pixels[offset], pixels[offset + 1], pixels[offset + 2], pixels[offset + 3]};
}

size_t Image::count(const Rgba& colour) const {
    size_t n = 0;
    // Stepping by whole pixels while i + 3 is still inside means a trailing partial pixel is never
    // read.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        if (std::equal(colour.begin(), colour.end(), pixels.begin() + i)) ++n;
    }
    return n;
}

Image renderAndRead(KvRenderer* renderer, uint32_t width, uint32_t height) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * height * 4, 0);
    const int result = kv_renderer_render_and_read(renderer, image.pixels.data(), image.pixels.size());
    EXPECT_EQ(result, 0);
    // A failed read leaves no pixels, so count() on the result gives 0.
    if (result != 0) image.pixels.clear();
    return image;
}

TestWindow::TestWindow(uint32_t width, uint32_t height) {
    Display* display = XOpenDisplay(nullptr);
    // Without a display, window_ stays 0, which id() reports, and the destructor does nothing.
    if (display == nullptr) return;
    display_ = display;
    window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    XMapWindow(display, window_);
    // XSync blocks until the server has handled the create and map requests.
    XSync(display, False);
}

TestWindow::~TestWindow() {
    if (display_ == nullptr) return;
    Display* display = static_cast<Display*>(display_);
    XDestroyWindow(display, window_);
    XCloseDisplay(display);
}

}  // namespace kvtest
