/*
 * Provides an in-process renderer for the plug-in tests: each logging call is recorded as a text
 * line in the shared control log, and control flags make calls block, fail or return fixed values.
 * Create and RenderAndRead wait on gates that tests open and close with OpenCreate and OpenRender,
 * so a test can hold the render thread at a known point. Picks, snaps and face outlines are queued
 * per handle and answered during the next RenderAndRead, as a real renderer would answer them
 * during a frame. Objects and the helper mesh are globals shared by all handles under the control
 * mutex, and Reset restores the defaults between tests.
 */
#include "fake_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <sstream>
#include <thread>
#include <tuple>

namespace fake {
namespace {

struct FakeRenderer {
    uint32_t width, height;
    std::deque<std::pair<PickCallback, void*>> picks;
    std::deque<std::tuple<uint32_t, uint32_t, SnapCallback, void*>> snaps;
    std::deque<std::tuple<uint32_t, uint32_t, FaceOutlineCallback, void*>> outlines;
    // Fixed starting camera state, returned by GetCameraState until SetCameraState replaces it.
    CameraState camera{0, 0, 0, 10, 0, 0};
};

// Scene of the stand-in, shared by every handle; guarded by the control mutex.
std::map<uint32_t, StoredObject> g_objects;
HelperMesh g_helper;

FakeRenderer* F(KvRenderer* r) {
    return reinterpret_cast<FakeRenderer*>(r);
}

template <typename... T>
void Line(const T&... parts) {
    std::ostringstream out;
    const char* separator = "";
    ((out << separator << parts, separator = " "), ...);
    std::lock_guard lock(control().mutex);
    control().log.push_back(out.str());
    // Every new line wakes WaitForLine and any gate waiters, which re-check their own conditions.
    control().changed.notify_all();
}

KvRenderer* Create(const RendererConfig* config) {
    // The attempt is logged before the gate, so a test sees which backend is being tried while
    // creation is held.
    Line("create", config->backend, config->width, config->height);
    {
        std::unique_lock lock(control().mutex);
        control().changed.wait(lock, [] { return control().create_open; });
    }
    // failing_backends is a bit mask by backend number: with bits 0 and 1 both set, both attempts
    // return null and the host reports ready(false).
    if (control().failing_backends.load() & (1u << config->backend)) return nullptr;
    ++control().live_renderers;
    auto* renderer = new FakeRenderer;
    renderer->width = config->width;
    renderer->height = config->height;
    return reinterpret_cast<KvRenderer*>(renderer);
}

void Destroy(KvRenderer* r) {
    if (!r) return;
    Line("destroy");
    --control().live_renderers;
    delete F(r);
}

int Backend(KvRenderer*) {
    return control().backend_reported.load();
}

int Resize(KvRenderer* r, uint32_t w, uint32_t h) {
    Line("resize", w, h);
    if (control().fail_resize.load()) return 1;
    F(r)->width = w;
    F(r)->height = h;
    return 0;
}

int RenderAndRead(KvRenderer* r, void* pixels, size_t bytes) {
    {
        std::unique_lock lock(control().mutex);
        // While render_open is false the render thread blocks here, which lets tests queue work
        // against a loop that is held mid-pass.
        control().changed.wait(lock, [] { return control().render_open; });
    }
    ++control().renders;
    if (int delay = control().render_delay_us.load())
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
    // The buffer must hold width times height times 4 bytes of this handle's size; for example, 4
    // by 2 needs 32 bytes, and a shorter buffer fails with 1.
    if (bytes < size_t(F(r)->width) * F(r)->height * 4) return 1;
    std::memset(pixels, 0x40, bytes);
    if (!control().withhold_picks.load()) {
        // The queues are moved out and cleared before the callbacks run, so a pick queued from
        // inside a callback waits for the next frame.
        auto picks = std::move(F(r)->picks);
        F(r)->picks.clear();
        for (auto& [callback, user] : picks) callback(control().pick_answer.load(), user);
        auto snaps = std::move(F(r)->snaps);
        F(r)->snaps.clear();
        for (auto& [x, y, callback, user] : snaps) {
            // A snap at pixel (x, y) reports object x, kind 2 and numbered fields, so every value of the
            // answer is told apart.
            SnapResult result{};
            result.id = x;
            result.kind = 2;
            float* fields = result.point;
            // For example, y = 3 gives 3, 3.25, 3.5 and so on up to 6.75.
            for (int i = 0; i < 16; ++i) fields[i] = float(y) + 0.25f * float(i);
            callback(&result, user);
        }
        auto outlines = std::move(F(r)->outlines);
        F(r)->outlines.clear();
        for (auto& [x, y, callback, user] : outlines) {
            // Two loops, of 3 and 4 points, numbered from y.
            float points[21];
            // 21 floats are the 3 coordinates of each of the 3 + 4 points; with y = 10 they run
            // from 10 to 30.
            for (int i = 0; i < 21; ++i) points[i] = float(y) + float(i);
            const uint32_t sizes[2] = {3, 4};
            callback(x, true, points, sizes, 2, user);
        }
    } else {
        // A renderer that keeps picks waiting makes the loop render again at once; keep it cheap.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

int Animating(KvRenderer*) {
    int left = control().animating_frames.load();
    // The compare-exchange takes one frame off the count without going below zero; with
    // animating_frames at 2, two calls return 1 and the third returns 0.
    while (left > 0 && !control().animating_frames.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0 ? 1 : 0;
}

int RemoveObject(KvRenderer*, uint32_t id) {
    Line("remove_object", id);
    std::lock_guard lock(control().mutex);
    return g_objects.erase(id) ? 0 : 2;
}
int SetVisible(KvRenderer*, uint32_t id, int v) {
    Line("set_visible", id, v);
    std::lock_guard lock(control().mutex);
    auto it = g_objects.find(id);
    if (it == g_objects.end()) return 2;
    it->second.visible = v != 0;
    return 0;
}
void Clear(KvRenderer*) {
    Line("clear");
    std::lock_guard lock(control().mutex);
    g_objects.clear();
}
int AddMesh(KvRenderer*, uint32_t id, const float* xyz, size_t vertex_count, const uint32_t* indices,
            size_t index_count, const float* rgba) {
    // The counter goes up before validation, so fail_add_at numbers every call, rejected ones
    // included.
    const int call = ++control().adds;
    if (int delay = control().add_delay_us.load())
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
    // Return 1 covers id 0, null buffers, empty input and index counts that are not a multiple of
    // 3; 3 below means a duplicate id and 4 the forced failure.
    if (id == 0 || !xyz || !indices || !rgba || vertex_count == 0 || index_count == 0 || index_count % 3)
        return 1;
    std::lock_guard lock(control().mutex);
    if (g_objects.count(id)) return 3;
    if (call == control().fail_add_at.load()) return 4;
    StoredObject object;
    object.xyz.assign(xyz, xyz + vertex_count * 3);
    object.indices.assign(indices, indices + index_count);
    std::copy(rgba, rgba + 4, object.rgba);
    g_objects.emplace(id, std::move(object));
    return 0;
}
int ObjectMesh(KvRenderer*, uint32_t id, float* xyz, size_t xyz_capacity, uint32_t* indices,
               size_t index_capacity, size_t* vertex_count, size_t* index_count) {
    std::lock_guard lock(control().mutex);
    auto it = g_objects.find(id);
    if (it == g_objects.end()) return 2;
    *vertex_count = it->second.xyz.size() / 3;
    *index_count = it->second.indices.size();
    // With both buffers null only the sizes are reported; xyz_capacity is counted in floats, three
    // per vertex.
    if (!xyz && !indices) return 0;
    if (!xyz || !indices || xyz_capacity < it->second.xyz.size() || index_capacity < *index_count) return 1;
    std::copy(it->second.xyz.begin(), it->second.xyz.end(), xyz);
    std::copy(it->second.indices.begin(), it->second.indices.end(), indices);
    return 0;
}
int Snap(KvRenderer* r, uint32_t x, uint32_t y, float radius, SnapCallback callback, void* user) {
    Line("snap", x, y, radius);
    // Refused or out-of-bounds snaps return 1 and are never queued, so their callback never runs.
    if (control().refuse_queries.load() || x >= F(r)->width || y >= F(r)->height) return 1;
    F(r)->snaps.emplace_back(x, y, callback, user);
    return 0;
}
int FaceOutline(KvRenderer* r, uint32_t x, uint32_t y, FaceOutlineCallback callback, void* user) {
    Line("face_outline", x, y);
    if (control().refuse_queries.load() || x >= F(r)->width || y >= F(r)->height) return 1;
    F(r)->outlines.emplace_back(x, y, callback, user);
    return 0;
}
// A plain projection: pixel (10x, 10y), in front when z > 0.
int Project(KvRenderer*, const float* xyz, size_t count, float* pixels, uint8_t* ok) {
    Line("project", count);
    if (control().refuse_queries.load()) return 1;
    for (size_t i = 0; i < count; ++i) {
        // For example, (1, 2, 3) projects to pixel (10, 20) with ok 1, while (1, 2, -1) gives (0,
        // 0) with ok 0.
        ok[i] = xyz[3 * i + 2] > 0 ? 1 : 0;
        pixels[2 * i] = ok[i] ? 10 * xyz[3 * i] : 0;
        pixels[2 * i + 1] = ok[i] ? 10 * xyz[3 * i + 1] : 0;
    }
    return 0;
}
// The eye at the origin looking along +z with near distance 1.
int Camera(KvRenderer*, float eye[3], float dir[3], float* near_distance) {
    if (control().refuse_queries.load()) return 1;
    eye[0] = eye[1] = eye[2] = 0;
    dir[0] = dir[1] = 0;
    dir[2] = 1;
    *near_distance = 1;
    return 0;
}
int SetHelperMesh(KvRenderer*, const float* xyz, const uint32_t* rgba8, size_t vertex_count,
                  const uint32_t* indices, size_t index_count) {
    Line("set_helper_mesh", vertex_count, index_count);
    std::lock_guard lock(control().mutex);
    // The helper is cleared first, so an empty call removes it and rejected input leaves none.
    g_helper = {};
    if (vertex_count == 0) return 0;
    for (size_t i = 0; i < vertex_count * 3; ++i)
        if (!std::isfinite(xyz[i])) return 1;
    g_helper.xyz.assign(xyz, xyz + vertex_count * 3);
    g_helper.rgba8.assign(rgba8, rgba8 + vertex_count);
    g_helper.indices.assign(indices, indices + index_count);
    return 0;
}
int GetCameraState(KvRenderer* r, CameraState* out) {
    *out = F(r)->camera;
    return 0;
}
int SetCameraState(KvRenderer* r, const CameraState* state) {
    // Written as a negation so that a NaN distance is rejected along with zero and negative ones.
    if (!(state->distance > 0)) return 1;
    F(r)->camera = *state;
    return 0;
}
// Line queries answer two segments of objects 7 and 8 (or refuse), found among 5.
void Segments(float* coords, uint32_t* ids, uint8_t* colours, uint8_t* flags, const float* plane) {
    // 12 floats are two segments of two 3D points each, offset from the plane's first coefficient
    // so that tests can tell the calls apart.
    for (int i = 0; i < 12; ++i) coords[i] = plane[0] + float(i);
    ids[0] = 7;
    ids[1] = 8;
    const uint8_t c[6] = {1, 2, 3, 255, 128, 0};
    std::copy(c, c + 6, colours);
    flags[0] = 5;
    flags[1] = 2;
}
int SectionLines(KvRenderer*, const float plane[4], size_t max, SegmentsCallback callback, void* user) {
    Line("section_lines", plane[0], plane[1], plane[2], plane[3], max);
    if (control().refuse_queries.load()) return 1;
    float coords[12];
    uint32_t ids[2];
    uint8_t colours[6], flags[2];
    Segments(coords, ids, colours, flags, plane);
    // The 2 is the number of segments reported and the 5 the number found.
    callback(coords, ids, colours, 2, 5, user);
    return 0;
}
int ViewLines(KvRenderer*, const float plane[4], float below, float above, size_t max,
              SegmentsCallback callback, void* user) {
    Line("view_lines", plane[0], plane[1], plane[2], plane[3], below, above, max);
    if (control().refuse_queries.load()) return 1;
    float coords[12];
    uint32_t ids[2];
    uint8_t colours[6], flags[2];
    Segments(coords, ids, colours, flags, plane);
    callback(coords, ids, colours, 2, 5, user);
    return 0;
}
int SightLinesAttached(KvRenderer*, const float plane[4], float a, float b, float c, float d,
                       const uint32_t* ids, size_t id_count, size_t max, SightSegmentsCallback callback,
                       void* user) {
    std::ostringstream out;
    // Only the plane's first coefficient is logged, followed by the four values, the limit and the
    // ids.
    out << "sight_lines " << plane[0] << " " << a << " " << b << " " << c << " " << d << " " << max << " ids";
    for (size_t i = 0; i < id_count; ++i) out << " " << ids[i];
    Line(out.str());
    if (control().refuse_queries.load()) return 1;
    float coords[12];
    uint32_t segment_ids[2];
    uint8_t colours[6], flags[2];
    Segments(coords, segment_ids, colours, flags, plane);
    callback(coords, segment_ids, colours, flags, 2, 5, user);
    return 0;
}
int ObjectNormal(KvRenderer*, uint32_t id, float normal[3], float* fraction) {
    Line("object_normal", id);
    if (control().refuse_queries.load()) return 2;
    normal[0] = 0;
    normal[1] = 0.6f;
    normal[2] = 0.8f;
    *fraction = 0.5f;
    return 0;
}
int ClearView(KvRenderer*, const uint32_t* ids, size_t count, float radius, float* yaw, float* pitch,
              float* fraction) {
    std::ostringstream out;
    out << "clear_view " << radius << " " << *yaw << " " << *pitch << " ids";
    for (size_t i = 0; i < count; ++i) out << " " << ids[i];
    Line(out.str());
    if (control().refuse_queries.load()) return 2;
    *yaw += 1;
    *pitch += 0.5f;
    *fraction = 0.75f;
    return 0;
}
int SetHighlighted(KvRenderer*, uint32_t id, int on) {
    Line("set_highlighted", id, on);
    return 0;
}
int SetHighlightStyle(KvRenderer*, uint32_t id, uint32_t s) {
    Line("set_highlight_style", id, s);
    return 0;
}
void Orbit(KvRenderer*, float a, float b) {
    Line("orbit", a, b);
}
void Pan(KvRenderer*, float a, float b) {
    Line("pan", a, b);
}
void Zoom(KvRenderer*, float f) {
    Line("zoom", f);
}
void ZoomAt(KvRenderer*, float f, float x, float y) {
    Line("zoom_at", f, x, y);
}
void SetView(KvRenderer*, float y, float p) {
    Line("set_view", y, p);
}
void SetParallel(KvRenderer*, int on) {
    Line("set_parallel", on);
}
void SetPivot(KvRenderer*, float x, float y, float z) {
    Line("set_pivot", x, y, z);
}
void ClearPivot(KvRenderer*) {
    Line("clear_pivot");
}
void FrameAll(KvRenderer*) {
    Line("frame_all");
}
void FrameSphere(KvRenderer*, float x, float y, float z, float r) {
    Line("frame_sphere", x, y, z, r);
}
void SetTransition(KvRenderer*, float s) {
    Line("set_transition", s);
}
int SetSectionPlanes(KvRenderer*, const float* planes, size_t count) {
    std::ostringstream out;
    out << "set_section_planes " << count;
    for (size_t i = 0; i < count * 4; ++i) out << " " << planes[i];
    Line(out.str());
    return 0;
}
int Pick(KvRenderer* r, uint32_t x, uint32_t y, PickCallback callback, void* user) {
    Line("pick", x, y);
    // Picks outside the current size are refused with 1, so the host answers them with 0 at once.
    if (x >= F(r)->width || y >= F(r)->height) return 1;
    F(r)->picks.emplace_back(callback, user);
    return 0;
}

}  // namespace

Control& control() {
    static Control instance;
    return instance;
}

void Reset() {
    auto& c = control();
    {
        std::lock_guard lock(c.mutex);
        c.log.clear();
        // Reopening both gates, with the notify below, releases any Create or RenderAndRead still
        // waiting from the previous test.
        c.create_open = true;
        c.render_open = true;
    }
    c.failing_backends = 0;
    c.backend_reported = 1;
    c.animating_frames = 0;
    c.withhold_picks = false;
    c.pick_answer = 0;
    c.fail_resize = 0;
    c.renders = 0;
    c.fail_add_at = 0;
    c.add_delay_us = 0;
    c.render_delay_us = 0;
    c.adds = 0;
    c.refuse_queries = 0;
    {
        std::lock_guard lock(c.mutex);
        g_objects.clear();
        g_helper = {};
    }
    c.changed.notify_all();
}

void OpenCreate(bool open) {
    std::lock_guard lock(control().mutex);
    control().create_open = open;
    control().changed.notify_all();
}

void OpenRender(bool open) {
    std::lock_guard lock(control().mutex);
    control().render_open = open;
    control().changed.notify_all();
}

std::vector<std::string> Log() {
    std::lock_guard lock(control().mutex);
    return control().log;
}

bool WaitForLine(const std::string& line) {
    std::unique_lock lock(control().mutex);
    // Waits up to two seconds for an exact match with a whole logged line.
    return control().changed.wait_for(lock, std::chrono::seconds(2), [&] {
        for (const auto& l : control().log)
            if (l == line) return true;
        return false;
    });
}

std::map<uint32_t, StoredObject> Objects() {
    std::lock_guard lock(control().mutex);
    return g_objects;
}

HelperMesh Helper() {
    std::lock_guard lock(control().mutex);
    return g_helper;
}

const quorvanel::detail::RendererApi& Api() {
    // Aggregate initialisation is positional, so this order must follow the order of the
    // RendererApi fields.
    static const quorvanel::detail::RendererApi api = {
        Create,         Destroy,
        Backend,        Resize,
        RenderAndRead,  Animating,
        RemoveObject,   SetVisible,
        SetHighlighted, SetHighlightStyle,
        Orbit,          Pan,
        Zoom,           ZoomAt,
        SetView,        SetParallel,
        SetPivot,       ClearPivot,
        FrameAll,       FrameSphere,
        SetTransition,  SetSectionPlanes,
        Pick,           Clear,
        AddMesh,        ObjectMesh,
        Snap,           FaceOutline,
        Project,        Camera,
        SetHelperMesh,  GetCameraState,
        SetCameraState, SectionLines,
        ViewLines,      SightLinesAttached,
        ObjectNormal,   ClearView,
    };
    return api;
}

}  // namespace fake
