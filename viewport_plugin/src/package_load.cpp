// Package loading on the render thread: BeginLoad checks the file and the options, StepLoad adds
// records for one time slice per render-loop pass, FinishLoad ends the load and undoes a failed one.

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "viewport_host.h"

namespace quorvanel {
namespace {

// Steady clock, so a step of the wall clock cannot move a deadline or a load time; only
// differences of these values are used.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Nothing loads here: the load begins on the render thread, with path and completion moved into
// the task, which is mutable so the completion can be moved on from it.
void ViewportHost::LoadPackage(std::string path, LoadOptions options, LoadCompletion completion) {
    PostTask([this, path = std::move(path), options,
              completion = std::move(completion)](KvRenderer* renderer) mutable {
        BeginLoad(renderer, path, options, std::move(completion));
    });
}

void ViewportHost::BeginLoad(KvRenderer* renderer, const std::string& path, LoadOptions options,
                             LoadCompletion completion) {
    // A superseded append load is undone before this one empties or extends the viewport.
    if (active_load_) FinishLoad(renderer, "superseded by another load");
    if (!options.append) api_->clear(renderer);

    auto job = std::make_unique<LoadJob>();
    job->options = options;
    job->completion = std::move(completion);
    // Taken before Open, so load_ms includes opening the file and reading its table.
    job->start_ns = NowNs();

    std::string message;
    // The option checks run only once the file has opened; otherwise message already holds the
    // reader's reason.
    if (job->reader.Open(path, &message)) {
        const float* t = options.translation;
        if (!std::isfinite(t[0]) || !std::isfinite(t[1]) || !std::isfinite(t[2]))
            message = "translation is not finite";
        // Largest record id whose render id, id_base + id, does not wrap: with id_base 4294967290
        // it is 5, and id 6 would give render id 0.
        const uint32_t largest_id = std::numeric_limits<uint32_t>::max() - options.id_base;
        for (const MeshRecord& record : job->reader.Records()) {
            if (record.id > largest_id) {
                // Overwrites a translation message, so when both checks fail the id reason is the
                // one reported.
                message = "render id out of range";
                break;
            }
        }
        if (message.empty()) {
            load_trace_.Began(frames_.load(), total_frame_ms_.load());
            // The completion now waits for FinishLoad.
            active_load_ = std::move(job);
            return;
        }
    }
    // Failed before the first slice: nothing was added (an emptied viewport stays empty).
    job->result.message = std::move(message);
    LoadCompletion done = std::move(job->completion);
    done(job->result);
}

// Needs an active load. At least one record is added per call, since the deadline is checked only
// after each add, so one slow record can overrun the slice by its own cost.
void ViewportHost::StepLoad(KvRenderer* renderer) {
    LoadJob& job = *active_load_;
    const uint64_t slice_start = job.next;
    const int64_t deadline = NowNs() + kLoadSliceNs;
    const std::vector<MeshRecord>& records = job.reader.Records();
    const float* t = job.options.translation;
    const bool translate = t[0] != 0.0f || t[1] != 0.0f || t[2] != 0.0f;

    for (;;) {
        // An empty table finishes on the first call, ok with no objects.
        if (job.next == records.size()) {
            FinishLoad(renderer, nullptr);
            return;
        }
        std::string message;
        if (!job.reader.ReadRecord(size_t(job.next), &job.vertices, &job.indices, &message)) {
            FinishLoad(renderer, message.c_str());
            return;
        }
        const MeshRecord& record = records[size_t(job.next)];
        float rgba[4] = {record.colour[0] / 255.0f, record.colour[1] / 255.0f, record.colour[2] / 255.0f,
                         record.colour[3] / 255.0f};
        // Alpha is kept: colour (10, 20, 47, 255) draws as (0.62, 0.64, 0.68, 1.0), while (48, 0,
        // 0) keeps its own red.
        if (record.colour[0] < kDarkColourLimit && record.colour[1] < kDarkColourLimit &&
            record.colour[2] < kDarkColourLimit) {
            rgba[0] = kDarkColourReplacement[0];
            rgba[1] = kDarkColourReplacement[1];
            rgba[2] = kDarkColourReplacement[2];
        }
        if (translate) {
            float* v = job.vertices.data();
            for (size_t i = 0, n = job.vertices.size(); i < n; i += 3) {
                v[i] += t[0];
                v[i + 1] += t[1];
                v[i + 2] += t[2];
            }
        }
        const uint32_t render_id = job.options.id_base + record.id;  // checked in BeginLoad
        if (api_->add_mesh(renderer, render_id, job.vertices.data(), record.vertex_count, job.indices.data(),
                           job.indices.size(), rgba) != 0) {
            // next has not counted this record, so the append undo removes only the records added
            // before it.
            FinishLoad(renderer, "renderer rejected a mesh (duplicate id or invalid data)");
            return;
        }
        if (!record.visible) api_->set_visible(renderer, render_id, 0);
        job.result.objects += 1;
        job.result.triangles += record.triangle_count;
        // Advanced only after a successful add, keeping next equal to the objects FinishLoad must
        // remove.
        job.next += 1;
        if (NowNs() >= deadline) {
            // The first slice of a fresh viewport frames what has arrived, so the model shows early.
            if (slice_start == 0 && !job.options.append) api_->frame_all(renderer);
            load_trace_.SliceDone(job.next);
            return;
        }
    }
}

void ViewportHost::FinishLoad(KvRenderer* renderer, const char* message) {
    // active_load_ is empty before the completion runs, so a completion that begins another load
    // does not finish this one again.
    std::unique_ptr<LoadJob> job = std::move(active_load_);
    job->result.load_ms = double(NowNs() - job->start_ns) / 1'000'000.0;
    if (message) {
        if (job->options.append) {
            const std::vector<MeshRecord>& records = job->reader.Records();
            for (uint64_t i = 0; i < job->next; ++i)
                api_->remove_object(renderer, job->options.id_base + records[size_t(i)].id);
        } else {
            api_->clear(renderer);
        }
        job->result.message = message;
        job->result.objects = 0;
        job->result.triangles = 0;
    } else {
        job->result.ok = true;
        api_->frame_all(renderer);
    }
    load_trace_.Ended(job->result.ok, job->result.objects, frames_.load(), total_frame_ms_.load());
    LoadCompletion done = std::move(job->completion);
    done(job->result);
}

}  // namespace quorvanel
