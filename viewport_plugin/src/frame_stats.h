#pragma once

#include <cstdint>

namespace quorvanel {

// A snapshot of a viewport's frame statistics; its values may mix two consecutive frames.
struct FrameStats {
    uint64_t frames = 0;
    double last_frame_ms = 0;
    double average_frame_ms = 0;  // 0 while no frame was rendered
    uint32_t width = 0;           // size of the last frame, 0 before the first
    uint32_t height = 0;
};

}  // namespace quorvanel
