#pragma once

// One viewport's render thread. It creates the renderer, runs posted tasks with it, renders a frame
// off screen after tasks ran (or while the camera animates, or while a request waits for a frame) and
// hands finished frames to the texture through a double buffer; while a package loads, frames are
// spaced so that they take at most a quarter of the time (LoadFrameDue). An idle viewport sleeps.
//
// Threads: the UI thread constructs, starts, stops and destroys; any thread may post tasks and read
// FrameStats; the texture's copy runs LatestFrame and ReleaseFrame. Locks: the mutex (task queue, stop
// flag) and the frame semaphore (front buffer) are never held together, and the render thread never
// waits for the UI thread.

#include <embedding/binary_semaphore.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "frame_stats.h"
#include "load_trace.h"
#include "package_load.h"
#include "renderer_api.h"

namespace quorvanel {

class ViewportHost;

// A pick queued in the renderer and not yet answered. Owned by whoever calls its completion.
struct PendingPick {
    ViewportHost* host;
    std::function<void(uint32_t id)> completion;
};

// A renderer-answered query waiting for a frame. Owned by whoever calls its completion.
struct PendingQuery {
    ViewportHost* host;
    std::function<void(std::vector<double> values)> completion;
};

class ViewportHost {
public:
    using Task = std::function<void(KvRenderer* renderer)>;

    // Nothing starts yet; the renderer is made on the render thread by Start.
    ViewportHost(uint32_t width, uint32_t height,
                 const detail::RendererApi* api = &detail::DefaultRendererApi());
    ViewportHost(const ViewportHost&) = delete;
    ViewportHost& operator=(const ViewportHost&) = delete;
    ~ViewportHost();

    // Starts the render thread once. ready(created) runs once on the render thread after the renderer
    // was (or could not be) created; frame_available runs there after every frame.
    void Start(std::function<void(bool created)> ready, std::function<void()> frame_available);

    // Stops the render thread and waits for it: queued tasks still run, pending picks answer 0 and
    // pending queries an empty vector, then the renderer is destroyed. Never call it on the render thread.
    void Stop();

    // Queues a task for the render thread. Any thread.
    void PostTask(Task task);

    void Resize(uint32_t width, uint32_t height);
    void SetVisible(std::vector<uint32_t> ids, bool visible);
    void RemoveObjects(uint32_t first, uint32_t count);
    // Answers the object id drawn at the pixel, during the next frame (0 = nothing); completion runs on
    // the render thread.
    void Pick(uint32_t x, uint32_t y, std::function<void(uint32_t id)> completion);

    // Loads the mesh file at the UTF-8 path in time slices (package_load.cpp); completion runs once on
    // the render thread.
    void LoadPackage(std::string path, LoadOptions options, LoadCompletion completion);

    // Runs the numbered geometric query (geometric_queries.cpp); completion runs once on the render
    // thread with the answer, empty when the query gives none.
    void Query(int32_t kind, std::vector<double> arguments,
               std::function<void(std::vector<double>)> completion);

    // Render thread: the renderer calls of this host (the queries reach them through here).
    const detail::RendererApi& Api() const { return *api_; }

    quorvanel::FrameStats FrameStats() const;
    int Backend() const { return backend_.load(); }

    // The last finished frame (RGBA8, rows of width pixels), or null before the first one. When it
    // returns pixels the frame semaphore stays held until ReleaseFrame.
    const uint8_t* LatestFrame(size_t* width, size_t* height);
    void ReleaseFrame();

    // Render thread: records a query that the renderer answers during a later frame, and answers it.
    PendingQuery* TrackQuery(std::function<void(std::vector<double>)> completion);
    void AnswerQuery(PendingQuery* query, std::vector<double> values);

private:
    void RenderLoop(std::function<void(bool)> ready, std::function<void()> frame_available);
    void RenderFrame(KvRenderer* renderer);
    // Whether a pass during a load draws a frame (unless a request waits for one): only once the load
    // has had kLoadTimePerFrameTime times as long as the last frame took since that frame ended.
    bool LoadFrameDue() const;
    std::deque<Task> TakeTasks();
    static void OnPick(uint32_t id, void* user);
    // Package loading, render thread only.
    void BeginLoad(KvRenderer* renderer, const std::string& path, LoadOptions options,
                   LoadCompletion completion);
    void StepLoad(KvRenderer* renderer);
    void FinishLoad(KvRenderer* renderer, const char* message);

    const detail::RendererApi* api_;
    std::thread thread_;
    std::mutex mutex_;  // guards tasks_, stop_ and the wake test
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stop_ = false;
    uint32_t configured_width_, configured_height_;

    // Render thread only.
    uint32_t frame_width_ = 0, frame_height_ = 0;
    std::vector<uint8_t> back_;
    std::unordered_set<PendingPick*> pending_picks_;
    std::unordered_set<PendingQuery*> pending_queries_;
    std::unique_ptr<LoadJob> active_load_;
    std::chrono::steady_clock::time_point last_frame_end_{};
    LoadTraceMarks load_trace_;

    // The front buffer and its size, guarded by the semaphore.
    embedding::BinarySemaphore frame_semaphore_;
    std::vector<uint8_t> front_;
    uint64_t front_width_ = 0, front_height_ = 0;

    std::atomic<int32_t> backend_{0};
    std::atomic<uint64_t> frames_{0};
    std::atomic<double> last_frame_ms_{0};
    std::atomic<double> total_frame_ms_{0};
    std::atomic<uint32_t> stats_width_{0}, stats_height_{0};
};

}  // namespace quorvanel
