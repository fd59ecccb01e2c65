#pragma once

// A viewport and the plug-in's record of it.

#include <embedding/texture_registrar.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "viewport_host.h"

namespace quorvanel {

// The render host and the pixel buffer handed to the texture registrar. The pixel buffer is rewritten
// only by the copy callback, which the frame semaphore keeps from running twice at once.
struct Viewport {
    Viewport(uint32_t width, uint32_t height, const detail::RendererApi* api) : host(width, height, api) {}
    ViewportHost host;
    embedding::PixelBuffer pixel_buffer;
};

// One live viewport. The texture id holder is shared with the frame-available callback, which may run
// until the render thread ends; -1 means no texture may be marked.
struct Entry {
    std::shared_ptr<Viewport> viewport;
    std::unique_ptr<embedding::TextureVariant> texture;
    std::shared_ptr<std::atomic<int64_t>> texture_id;
};

}  // namespace quorvanel
