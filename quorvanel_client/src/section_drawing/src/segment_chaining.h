#pragma once

// Chains the short segments of a line reply into long straight drawing lines, part by part.

#include "section_drawing/drawing_frame.h"
#include "section_drawing/line_arrays.h"

#include <array>
#include <cstddef>
#include <vector>

namespace qv::detail {

struct ChainOptions {
    bool cut = false;
    bool far = false;
};

// Appends the chained lines of `arrays` to `out`: parts in the order of their first segment, within
// a part chains in the order of their seed segment. Two segment ends are one point only when their
// three float coordinates are bit-identical. A segment joins a chain only where exactly two segments
// meet, it continues the chain's straight line and does not fold back. Segments of zero length or with
// coordinates that are not finite are left out; chains shorter than 0.001 mm are dropped.
// `selection`, when given, lists the segment indices to use (ascending); otherwise all are used.
// `arrays` must be well formed.
void collectLines(std::vector<DrawingLine>& out, const LineArrays& arrays, const DrawingFrame& frame,
                  const std::array<double, 3>& originMm, ChainOptions options,
                  const std::vector<std::size_t>* selection = nullptr);

} // namespace qv::detail
