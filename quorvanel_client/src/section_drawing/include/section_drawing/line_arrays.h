#pragma once

// One line reply of the viewport, as parallel arrays: six single-precision coordinates per segment
// (x0, y0, z0, x1, y1, z1 in scene metres, relative to the scene origin), one part scene id and one
// colour word per segment (RGB in the low 24 bits; sight replies add the flags of drawing_records.h).

#include "section_drawing/drawing_records.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

struct LineArrays {
    std::vector<float> segments;
    std::vector<PartId> ids;
    std::vector<std::uint32_t> colors;

    std::size_t count() const { return ids.size(); }
    // Six coordinates, one id and one colour word per segment.
    bool wellFormed() const { return segments.size() == ids.size() * 6 && colors.size() == ids.size(); }
    bool operator==(const LineArrays&) const = default;
};

// Replies are shared, never changed, so that a drawing can be rebuilt from them without a copy.
using SharedLineArrays = std::shared_ptr<const LineArrays>;

} // namespace qv
