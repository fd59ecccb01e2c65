// Every function of the interface accepts a null handle: result functions answer 1, render, backend and
// animating answer 0, void functions do nothing. Also checks that all 42 functions are exported by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kv_renderer.h"

namespace {

// Marks a function that returns nothing: the row only checks that the call is harmless.
constexpr int kReturnsNothing = -1000;

// One interface function: its exported name, the value expected with a null handle, and a call
// that wraps it and yields an int.
struct NullRow {
    const char* name;
    int expected;
    std::function<int()> call;
};

// Do-nothing callbacks with the signatures that the query functions take, so that every argument
// except the handle is valid.
void pickCallback(uint32_t, void*) {}
void snapCallback(const SnapResult*, void*) {}
void outlineCallback(uint32_t, bool, const float*, const uint32_t*, size_t, void*) {}
void segmentsCallback(const float*, const uint32_t*, const uint8_t*, size_t, size_t, void*) {}
void sightCallback(const float*, const uint32_t*, const uint8_t*, const uint8_t*, size_t, size_t, void*) {}

// Builds the rows anew on each call. The data they use is static, so the lambdas refer to storage
// that outlives every call and capture only the handle by value.
std::vector<NullRow> nullRows() {
    // Arguments other than the handle are valid, so the null handle is the only reason to refuse.
    static const float xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    static const uint32_t indices[3] = {0, 1, 2};
    static const float rgba[4] = {1, 0, 0, 1};
    static const uint32_t colours[3] = {0xffffffffu, 0xffffffffu, 0xffffffffu};
    static const float plane[4] = {0, 0, 1, 0};
    static const uint32_t ids[1] = {1};
    static float floats[16];
    static uint32_t uints[16];
    static size_t counts[2];
    static uint8_t flags[4];
    static CameraState state{0, 0, 0, 10, 0, 0};
    static unsigned char pixels[64];
    // The single null handle that every row passes.
    KvRenderer* const r = nullptr;
    // Makes a void call fit std::function<int()>: it runs the call and returns kReturnsNothing,
    // which its row also expects. The row therefore proves only that the call returns.
    auto nothing = [](auto&& call) {
        return [call] {
            call();
            return kReturnsNothing;
        };
    };
    // kv_renderer_create takes no handle, so its row passes a null config instead and turns a null
    // result into 0.
    return {
        {"kv_renderer_create", 0, [] { return kv_renderer_create(nullptr) == nullptr ? 0 : 1; }},
        {"kv_renderer_destroy", kReturnsNothing, nothing([=] { kv_renderer_destroy(r); })},
        {"kv_renderer_set_native_window", 1, [=] { return kv_renderer_set_native_window(r, 0, 4, 4); }},
        {"kv_renderer_resize", 1, [=] { return kv_renderer_resize(r, 4, 4); }},
        {"kv_renderer_backend", 0, [=] { return kv_renderer_backend(r); }},
        {"kv_renderer_render", 0, [=] { return kv_renderer_render(r); }},
        {"kv_renderer_render_and_read", 1,
         [=] { return kv_renderer_render_and_read(r, pixels, sizeof pixels); }},
        {"kv_renderer_add_mesh", 1, [=] { return kv_renderer_add_mesh(r, 1, xyz, 3, indices, 3, rgba); }},
        {"kv_renderer_remove_object", 1, [=] { return kv_renderer_remove_object(r, 1); }},
        {"kv_renderer_clear", kReturnsNothing, nothing([=] { kv_renderer_clear(r); })},
        {"kv_renderer_set_visible", 1, [=] { return kv_renderer_set_visible(r, 1, 1); }},
        {"kv_renderer_set_highlighted", 1, [=] { return kv_renderer_set_highlighted(r, 1, 1); }},
        {"kv_renderer_set_highlight_style", 1, [=] { return kv_renderer_set_highlight_style(r, 1, 2); }},
        {"kv_renderer_set_helper_mesh", 1,
         [=] { return kv_renderer_set_helper_mesh(r, xyz, colours, 3, indices, 3); }},
        {"kv_renderer_object_mesh", 1,
         [=] { return kv_renderer_object_mesh(r, 1, floats, 16, uints, 16, &counts[0], &counts[1]); }},
        {"kv_renderer_orbit", kReturnsNothing, nothing([=] { kv_renderer_orbit(r, 0.1f, 0.1f); })},
        {"kv_renderer_pan", kReturnsNothing, nothing([=] { kv_renderer_pan(r, 1, 1); })},
        {"kv_renderer_zoom", kReturnsNothing, nothing([=] { kv_renderer_zoom(r, 2); })},
        {"kv_renderer_zoom_at", kReturnsNothing, nothing([=] { kv_renderer_zoom_at(r, 2, 1, 1); })},
        {"kv_renderer_set_view", kReturnsNothing, nothing([=] { kv_renderer_set_view(r, 0, 0); })},
        {"kv_renderer_set_parallel", kReturnsNothing, nothing([=] { kv_renderer_set_parallel(r, 1); })},
        {"kv_renderer_set_pivot", kReturnsNothing, nothing([=] { kv_renderer_set_pivot(r, 0, 0, 0); })},
        {"kv_renderer_clear_pivot", kReturnsNothing, nothing([=] { kv_renderer_clear_pivot(r); })},
        {"kv_renderer_frame_all", kReturnsNothing, nothing([=] { kv_renderer_frame_all(r); })},
        {"kv_renderer_frame_sphere", kReturnsNothing,
         nothing([=] { kv_renderer_frame_sphere(r, 0, 0, 0, 1); })},
        {"kv_renderer_set_transition", kReturnsNothing, nothing([=] { kv_renderer_set_transition(r, 1); })},
        {"kv_renderer_get_camera_state", 1, [=] { return kv_renderer_get_camera_state(r, &state); }},
        {"kv_renderer_set_camera_state", 1, [=] { return kv_renderer_set_camera_state(r, &state); }},
        {"kv_renderer_animating", 0, [=] { return kv_renderer_animating(r); }},
        {"kv_renderer_camera", 1, [=] { return kv_renderer_camera(r, floats, floats + 3, floats + 6); }},
        {"kv_renderer_project", 1, [=] { return kv_renderer_project(r, xyz, 3, floats, flags); }},
        {"kv_renderer_set_section_planes", 1, [=] { return kv_renderer_set_section_planes(r, plane, 1); }},
        {"kv_renderer_pick", 1, [=] { return kv_renderer_pick(r, 0, 0, pickCallback, nullptr); }},
        {"kv_renderer_snap", 1, [=] { return kv_renderer_snap(r, 0, 0, 5, snapCallback, nullptr); }},
        {"kv_renderer_face_outline", 1,
         [=] { return kv_renderer_face_outline(r, 0, 0, outlineCallback, nullptr); }},
        {"kv_renderer_object_normal", 1, [=] { return kv_renderer_object_normal(r, 1, floats, floats + 3); }},
        {"kv_renderer_section_lines", 1,
         [=] { return kv_renderer_section_lines(r, plane, 10, segmentsCallback, nullptr); }},
        {"kv_renderer_view_lines", 1,
         [=] { return kv_renderer_view_lines(r, plane, 1, 1, 10, segmentsCallback, nullptr); }},
        {"kv_renderer_sight_lines", 1,
         [=] { return kv_renderer_sight_lines(r, plane, 1, 1, 10, sightCallback, nullptr); }},
        {"kv_renderer_sight_lines_attached", 1,
         [=] {
             // Only the handle is null; the plane, the id list and the callback are all valid.
             return kv_renderer_sight_lines_attached(r, plane, 1, 1, 1, 1, ids, 1, 10, sightCallback,
                                                     nullptr);
         }},
        {"kv_renderer_sight_lines_near", 1,
         [=] { return kv_renderer_sight_lines_near(r, plane, 1, 1, 1, ids, 1, 10, sightCallback, nullptr); }},
        {"kv_renderer_clear_view", 1,
         [=] { return kv_renderer_clear_view(r, ids, 1, 1, floats, floats + 1, floats + 2); }},
    };
}

// SCOPED_TRACE names the function in any failure message, because all the rows share one EXPECT.
TEST(NullHandle, EveryFunctionAnswersAsDocumented) {
    for (const NullRow& row : nullRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(), row.expected);
    }
}

// A duplicate name would not grow the set, so exactly 42 entries means 42 distinct functions with
// none listed twice.
TEST(NullHandle, TableCoversAllFortyTwoFunctions) {
    std::set<std::string> names;
    for (const NullRow& row : nullRows()) {
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the name begins with kv_renderer_.
        EXPECT_EQ(std::string(row.name).rfind("kv_renderer_", 0), 0u) << row.name;
        names.insert(row.name);
    }
    EXPECT_EQ(names.size(), 42u);
}

TEST(NullHandle, EveryFunctionIsExportedByName) {
    // dlopen with a null path returns a handle for the main program and what it has loaded, so
    // dlsym can find each exported symbol by its plain C name.
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    for (const NullRow& row : nullRows()) {
        // A null result means that no symbol of exactly this name is exported.
        EXPECT_NE(dlsym(self, row.name), nullptr) << row.name;
    }
    // Releases the handle that dlopen took.
    dlclose(self);
}

}  // namespace
