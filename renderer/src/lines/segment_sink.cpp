/*
 * Collects line-query segments into flat arrays, counting every segment offered but storing only
 * up to the maximum.
 */
#include "lines/segment_sink.h"

namespace kvr::detail {

void SegmentSink::add(const float start[3], const float end[3], uint32_t id, const Rgba8& colour,
                      uint8_t flags) {
    ++total_;
    // total_ rises before the cap check, so totalCount also includes segments found after storage
    // filled.
    if (ids_.size() >= max_) return;
    coords_.insert(coords_.end(), {start[0], start[1], start[2], end[0], end[1], end[2]});
    // Only the first three colour bytes are stored; the fourth is not kept.
    colours_.insert(colours_.end(), {colour[0], colour[1], colour[2]});
    if (withFlags_) flags_.push_back(flags);
    ids_.push_back(id);
}

void SegmentSink::add(Vec3 start, Vec3 end, uint32_t id, const Rgba8& colour, uint8_t flags) {
    const float a[3] = {float(start.x), float(start.y), float(start.z)};
    const float b[3] = {float(end.x), float(end.y), float(end.z)};
    add(a, b, id, colour, flags);
}

}  // namespace kvr::detail
