#pragma once

// The timing trace of package loads (embedding/timing_trace.h), render thread only: every frame with
// its duration, the start of a load, the first finished frame that shows some of its geometry, its end with how much of the time
// went into frames, and the first still frame after it completed (the camera has framed the model).
// Without the trace switched on, the marks are set but nothing is written.

#include <embedding/timing_trace.h>

#include <cstdint>
#include <cstdio>

namespace quorvanel {

class LoadTraceMarks {
public:
    void Began(uint64_t frames, double frame_ms) {
        embedding::TraceTiming("load-start");
        geometry_armed_ = true;
        geometry_pending_ = false;
        framed_pending_ = false;
        frames_at_start_ = frames;
        frame_ms_at_start_ = frame_ms;
    }
    // After a slice: objects added so far by the load.
    void SliceDone(uint64_t added) {
        if (geometry_armed_ && added > 0) {
            geometry_armed_ = false;
            geometry_pending_ = true;
        }
    }
    void Ended(bool ok, uint64_t objects, uint64_t frames, double frame_ms) {
        // A load that completes within its first slice shows its geometry in the next frame too.
        geometry_pending_ = ok && objects > 0 && (geometry_armed_ || geometry_pending_);
        geometry_armed_ = false;
        framed_pending_ = ok;
        if (!embedding::TimingTraceOn()) return;
        char detail[160];
        std::snprintf(detail, sizeof detail, "ok=%d objects=%llu frames=%llu frame_ms=%.1f", ok ? 1 : 0,
                      static_cast<unsigned long long>(objects),
                      static_cast<unsigned long long>(frames - frames_at_start_), frame_ms - frame_ms_at_start_);
        embedding::TraceTiming("loaded", detail);
    }
    void FrameDone(bool animating, double frame_ms) {
        if (embedding::TimingTraceOn()) {
            char detail[48];
            std::snprintf(detail, sizeof detail, "ms=%.1f", frame_ms);
            embedding::TraceTiming("frame", detail);
        }
        if (geometry_pending_) {
            geometry_pending_ = false;
            embedding::TraceTiming("first-geometry-frame");
        }
        if (framed_pending_ && !animating) {
            framed_pending_ = false;
            embedding::TraceTiming("framed");
        }
    }

private:
    bool geometry_armed_ = false;
    bool geometry_pending_ = false;
    bool framed_pending_ = false;
    uint64_t frames_at_start_ = 0;
    double frame_ms_at_start_ = 0;
};

}  // namespace quorvanel
