// The answer buffers of a line query: segments of six floats with their object id and colour bytes (and,
// for sight lines, a flags byte), the stored count (at most the caller's maximum) and the total count of
// segments found. Owned by the renderer for the duration of one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene_state.h"
#include "vec3.h"

namespace kvr::detail {

// Flag bits of sight-line segments.
inline constexpr uint8_t kSegmentHidden = 1;
inline constexpr uint8_t kSegmentBeyondPlane = 2;
inline constexpr uint8_t kSegmentFormEdge = 4;

class SegmentSink {
public:
    SegmentSink(std::size_t maxSegments, bool withFlags) : max_(maxSegments), withFlags_(withFlags) {}

    // Counts a segment and stores it while fewer than the maximum are stored. Ends are already floats.
    void add(const float start[3], const float end[3], uint32_t id, const Rgba8& colour, uint8_t flags = 0);
    // Narrows the ends to float, then as above.
    void add(Vec3 start, Vec3 end, uint32_t id, const Rgba8& colour, uint8_t flags = 0);

    std::size_t storedCount() const { return ids_.size(); }
    std::size_t totalCount() const { return total_; }
    // Null when nothing is stored.
    const float* coords() const { return ids_.empty() ? nullptr : coords_.data(); }
    const uint32_t* ids() const { return ids_.empty() ? nullptr : ids_.data(); }
    const uint8_t* colours() const { return ids_.empty() ? nullptr : colours_.data(); }
    const uint8_t* flags() const { return ids_.empty() ? nullptr : flags_.data(); }

private:
    std::size_t max_;
    bool withFlags_;
    std::size_t total_ = 0;
    std::vector<float> coords_;
    std::vector<uint32_t> ids_;
    std::vector<uint8_t> colours_;
    std::vector<uint8_t> flags_;
};

}  // namespace kvr::detail
