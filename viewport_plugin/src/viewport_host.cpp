/*
 * Runs one viewport's renderer on its own thread. Callers on any thread queue tasks under the
 * mutex, and RenderLoop takes them in batches, runs them outside the lock, advances any package
 * load by one slice and then decides whether to draw. Drawn frames land in back_ and are swapped
 * into front_ under the frame semaphore, which LatestFrame acquires and ReleaseFrame gives back.
 * Picks and queries are heap records whose pointers the renderer carries until a frame answers
 * them, and whatever is still pending when the loop stops is answered with 0 or an empty vector
 * and freed.
 */
#include "viewport_host.h"

#include <chrono>
#include <limits>
#include <utility>

namespace quorvanel {

ViewportHost::ViewportHost(uint32_t width, uint32_t height, const detail::RendererApi* api)
    : api_(api), configured_width_(width), configured_height_(height) {}

ViewportHost::~ViewportHost() {
    Stop();
    // The render thread answered and freed every pending request before it ended.
}

void ViewportHost::Start(std::function<void(bool)> ready, std::function<void()> frame_available) {
    if (thread_.joinable()) return;
    thread_ = std::thread(&ViewportHost::RenderLoop, this, std::move(ready), std::move(frame_available));
}

void ViewportHost::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Setting the flag under the mutex means the render thread cannot test the wake predicate,
        // miss the flag and then sleep through the notification.
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void ViewportHost::PostTask(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

std::deque<ViewportHost::Task> ViewportHost::TakeTasks() {
    std::deque<Task> taken;
    std::lock_guard lock(mutex_);
    // Only the swap happens under the lock, so callers of PostTask are blocked only briefly while
    // the tasks themselves run unlocked.
    taken.swap(tasks_);
    return taken;
}

void ViewportHost::RenderLoop(std::function<void(bool)> ready, std::function<void()> frame_available) {
    {
        std::lock_guard lock(mutex_);
        // The configured size is the starting size; afterwards only Resize tasks change
        // frame_width_ and frame_height_.
        frame_width_ = configured_width_;
        frame_height_ = configured_height_;
    }
    // The engine's default back end first; where that cannot start, OpenGL.
    RendererConfig config{0, frame_width_, frame_height_, 0};
    KvRenderer* renderer = api_->create(&config);
    if (!renderer) {
        config.backend = 1;
        renderer = api_->create(&config);
    }
    // backend_ is atomic because Backend() is read on the platform thread once ready has fired.
    if (renderer) backend_.store(api_->backend(renderer));
    ready(renderer != nullptr);
    // Clearing the callable drops everything it captured here, on the render thread, instead of
    // when RenderLoop returns.
    ready = nullptr;

    // When creation failed, the loop is skipped and the function goes straight to the cleanup
    // below.
    if (renderer) {
        bool redraw = true;
        std::unique_lock lock(mutex_);
        for (;;) {
            // redraw starts true, so the first pass draws at once; while active_load_ is set the
            // predicate is always true, so a load never sleeps between slices.
            wake_.wait(lock, [&] {
                return stop_ || !tasks_.empty() || redraw || !pending_picks_.empty() ||
                       !pending_queries_.empty() || active_load_;
            });
            if (stop_) break;
            std::deque<Task> taken;
            taken.swap(tasks_);
            // Tasks run unlocked, so a task may itself call PostTask or another queueing method
            // without deadlocking on mutex_.
            lock.unlock();
            for (auto& task : taken) task(renderer);
            if (!taken.empty()) redraw = true;
            // A load advances by one slice per pass. While it runs, a frame (for its progress, a task
            // or an animation) waits until frames would not take more than their share of the load's
            // time; a pick or query still gets the frame that answers it, and the passes of the first
            // slice (the model shows early) and of the load's end always draw.
            bool loading = false;
            bool first_slice = false;
            if (active_load_) {
                first_slice = active_load_->next == 0;
                StepLoad(renderer);
                loading = active_load_ != nullptr;
                if (!loading) redraw = true;
            }
            taken.clear();
            const bool requests = !pending_picks_.empty() || !pending_queries_.empty();
            // For example, during a load's third slice with no pick waiting, a frame is drawn only
            // if LoadFrameDue holds; outside a load, a frame is drawn only when redraw is set.
            if (requests || (loading ? first_slice || LoadFrameDue() : redraw)) {
                RenderFrame(renderer);
                // While the renderer reports an animation, redraw stays true, so the next pass
                // draws again without any new task.
                redraw = api_->animating(renderer) != 0;
                load_trace_.FrameDone(redraw, last_frame_ms_.load());
                frame_available();
            }
            lock.lock();
        }
        lock.unlock();
        // Queued work still runs, so requests posted just before the stop are answered.
        for (auto& task : TakeTasks()) task(renderer);
        // Undone before the renderer goes, so the completion sees a consistent viewport.
        if (active_load_) FinishLoad(renderer, "viewport was closed during loading");
    }

    // std::exchange empties the sets first, so each record is answered and freed exactly once
    // here.
    for (PendingPick* pick : std::exchange(pending_picks_, {})) {
        pick->completion(0);
        delete pick;
    }
    for (PendingQuery* query : std::exchange(pending_queries_, {})) {
        query->completion({});
        delete query;
    }
    api_->destroy(renderer);
    frame_available = nullptr;
}

bool ViewportHost::LoadFrameDue() const {
    // last_frame_end_ is set by RenderFrame; for example, after a 10 ms frame, the next load frame
    // waits until 10 ms times kLoadTimePerFrameTime have passed since that frame ended.
    const auto since_last = std::chrono::steady_clock::now() - last_frame_end_;
    return std::chrono::duration<double, std::milli>(since_last).count() >=
           kLoadTimePerFrameTime * last_frame_ms_.load();
}

void ViewportHost::RenderFrame(KvRenderer* renderer) {
    const auto start = std::chrono::steady_clock::now();
    // The product is taken in size_t; for example, 800 by 600 gives 1,920,000 bytes of RGBA.
    back_.resize(size_t(frame_width_) * frame_height_ * 4);
    const int result = api_->render_and_read(renderer, back_.data(), back_.size());
    last_frame_end_ = std::chrono::steady_clock::now();
    const double elapsed_ms = std::chrono::duration<double, std::milli>(last_frame_end_ - start).count();
    // If the renderer fails, front_ keeps the last good frame, but the attempt still counts in the
    // stats below.
    if (result == 0) {
        // The semaphore is held only for the swap; while a texture copy holds it, this wait lasts
        // until ReleaseFrame.
        frame_semaphore_.acquire();
        std::swap(back_, front_);
        front_width_ = frame_width_;
        front_height_ = frame_height_;
        frame_semaphore_.release();
    }
    stats_width_.store(frame_width_);
    stats_height_.store(frame_height_);
    last_frame_ms_.store(elapsed_ms);
    // A load followed by a store is enough here because RenderFrame runs only on the render
    // thread, the only writer.
    total_frame_ms_.store(total_frame_ms_.load() + elapsed_ms);
    frames_.fetch_add(1);
}

void ViewportHost::Resize(uint32_t width, uint32_t height) {
    PostTask([this, width, height](KvRenderer* renderer) {
        // The frame size changes only when the renderer accepts the new size, so back_ keeps
        // matching what render_and_read expects.
        if (api_->resize(renderer, width, height) == 0) {
            frame_width_ = width;
            frame_height_ = height;
        }
    });
}

void ViewportHost::SetVisible(std::vector<uint32_t> ids, bool visible) {
    PostTask([this, ids = std::move(ids), visible](KvRenderer* renderer) {
        for (uint32_t id : ids) api_->set_visible(renderer, id, visible ? 1 : 0);
    });
}

void ViewportHost::RemoveObjects(uint32_t first, uint32_t count) {
    PostTask([this, first, count](KvRenderer* renderer) {
        // The counter is 64-bit so first + count cannot overflow; for example, first = 4294967294
        // with count 5 removes only 4294967294 and 4294967295.
        for (uint64_t id = first; id < uint64_t(first) + count; ++id) {
            api_->remove_object(renderer, uint32_t(id));
            if (id == std::numeric_limits<uint32_t>::max()) break;  // never wrap to 0
        }
    });
}

void ViewportHost::Pick(uint32_t x, uint32_t y, std::function<void(uint32_t)> completion) {
    PostTask([this, x, y, completion = std::move(completion)](KvRenderer* renderer) mutable {
        // The record's address is the renderer's user pointer; OnPick or the shutdown drain frees
        // it.
        auto* pick = new PendingPick{this, std::move(completion)};
        if (api_->pick(renderer, x, y, &ViewportHost::OnPick, pick) == 0) {
            pending_picks_.insert(pick);
        } else {
            // A pick the renderer refuses is answered with 0 (nothing) at once, inside the task.
            pick->completion(0);
            delete pick;
        }
    });
}

void ViewportHost::OnPick(uint32_t id, void* user) {
    auto* pick = static_cast<PendingPick*>(user);
    // Erasing first stops the shutdown drain from answering this pick a second time.
    pick->host->pending_picks_.erase(pick);
    pick->completion(id);
    delete pick;
}

PendingQuery* ViewportHost::TrackQuery(std::function<void(std::vector<double>)> completion) {
    auto* query = new PendingQuery{this, std::move(completion)};
    pending_queries_.insert(query);
    return query;
}

void ViewportHost::AnswerQuery(PendingQuery* query, std::vector<double> values) {
    // Only a query that is still tracked is answered; a second answer for the same record does
    // nothing.
    if (!pending_queries_.erase(query)) return;
    query->completion(std::move(values));
    delete query;
}

quorvanel::FrameStats ViewportHost::FrameStats() const {
    quorvanel::FrameStats stats;
    stats.frames = frames_.load();
    stats.last_frame_ms = last_frame_ms_.load();
    // With no frames yet the average is 0 rather than a division by zero.
    stats.average_frame_ms = stats.frames ? total_frame_ms_.load() / double(stats.frames) : 0.0;
    stats.width = stats_width_.load();
    stats.height = stats_height_.load();
    return stats;
}

const uint8_t* ViewportHost::LatestFrame(size_t* width, size_t* height) {
    frame_semaphore_.acquire();
    // When there is no frame the semaphore is released here; otherwise it stays held and the
    // caller must call ReleaseFrame.
    if (front_.empty()) {
        frame_semaphore_.release();
        return nullptr;
    }
    *width = front_width_;
    *height = front_height_;
    return front_.data();
}

void ViewportHost::ReleaseFrame() {
    frame_semaphore_.release();
}

}  // namespace quorvanel
