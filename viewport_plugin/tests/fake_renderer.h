#pragma once

// A recording stand-in for the renderer: every call the plug-in makes is logged as a line of text, and
// tests steer creation, frames, animation and picks. Each created handle is a FakeRenderer.

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "renderer_api.h"

namespace fake {

struct Control {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> log;  // guarded by mutex
    // Bit n set: creation with back end n fails.
    std::atomic<unsigned> failing_backends{0};
    std::atomic<int> backend_reported{1};
    // While false, creation (or a frame) waits.
    bool create_open = true;                  // guarded by mutex
    bool render_open = true;                  // guarded by mutex
    std::atomic<int> animating_frames{0};     // animating() answers 1 this many times
    std::atomic<bool> withhold_picks{false};  // picks stay queued in the renderer
    std::atomic<uint32_t> pick_answer{0};
    std::atomic<int> fail_resize{0};
    std::atomic<int> live_renderers{0};
    std::atomic<int> renders{0};
    // add_mesh answers 4 (out of memory) on this call (1-based); 0 never.
    std::atomic<int> fail_add_at{0};
    std::atomic<int> adds{0};
    std::atomic<int> add_delay_us{0};     // each add_mesh takes this long
    std::atomic<int> render_delay_us{0};  // each frame takes this long
    // Steers the renderer-answered queries: refuse (1) or answer.
    std::atomic<int> refuse_queries{0};
};

// An object as the stand-in stores it.
struct StoredObject {
    std::vector<float> xyz;
    std::vector<uint32_t> indices;
    float rgba[4];
    bool visible = true;
};

// The objects of the newest live stand-in renderer, copied out (guarded by the control mutex).
std::map<uint32_t, StoredObject> Objects();
// The helper mesh last set: positions, colours, indices.
struct HelperMesh {
    std::vector<float> xyz;
    std::vector<uint32_t> rgba8;
    std::vector<uint32_t> indices;
};
HelperMesh Helper();

Control& control();
void Reset();
void OpenCreate(bool open);
void OpenRender(bool open);
std::vector<std::string> Log();
// Waits up to two seconds for a log line; true when it appeared.
bool WaitForLine(const std::string& line);

const quorvanel::detail::RendererApi& Api();

}  // namespace fake
