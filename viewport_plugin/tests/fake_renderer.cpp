#include "fake_renderer.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <sstream>
#include <thread>

namespace fake {
namespace {

struct FakeRenderer {
    uint32_t width, height;
    std::deque<std::pair<PickCallback, void*>> picks;
};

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
    control().changed.notify_all();
}

KvRenderer* Create(const RendererConfig* config) {
    Line("create", config->backend, config->width, config->height);
    {
        std::unique_lock lock(control().mutex);
        control().changed.wait(lock, [] { return control().create_open; });
    }
    if (control().failing_backends.load() & (1u << config->backend)) return nullptr;
    ++control().live_renderers;
    return reinterpret_cast<KvRenderer*>(new FakeRenderer{config->width, config->height, {}});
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
        control().changed.wait(lock, [] { return control().render_open; });
    }
    ++control().renders;
    if (bytes < size_t(F(r)->width) * F(r)->height * 4) return 1;
    std::memset(pixels, 0x40, bytes);
    if (!control().withhold_picks.load()) {
        auto picks = std::move(F(r)->picks);
        F(r)->picks.clear();
        for (auto& [callback, user] : picks) callback(control().pick_answer.load(), user);
    } else {
        // A renderer that keeps picks waiting makes the loop render again at once; keep it cheap.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

int Animating(KvRenderer*) {
    int left = control().animating_frames.load();
    while (left > 0 && !control().animating_frames.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0 ? 1 : 0;
}

int RemoveObject(KvRenderer*, uint32_t id) {
    Line("remove_object", id);
    return 0;
}
int SetVisible(KvRenderer*, uint32_t id, int v) {
    Line("set_visible", id, v);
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
    return control().changed.wait_for(lock, std::chrono::seconds(2), [&] {
        for (const auto& l : control().log)
            if (l == line) return true;
        return false;
    });
}

const quorvanel::detail::RendererApi& Api() {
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
        Pick,
    };
    return api;
}

}  // namespace fake
