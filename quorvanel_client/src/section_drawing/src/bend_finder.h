#pragma once

// Finds bends of bent plates: two concentric open cut arcs of one part, the inner and the outer
// surface of the bend.

#include "section_drawing/drawing_records.h"

#include <vector>

namespace qv::detail {

// Candidates are the open arcs whose first line is a cut line whose role is not face. Two candidates
// of one part pair when their radii differ by 2 to 60 mm, their centres lie within 0.02 ΔR + 3 mm and
// their ends match within 4°. A pair sweeping less than 3° gives no bend but is used up all the same.
std::vector<DrawingBend> findBends(const std::vector<DrawingLine>& lines, const std::vector<DrawingArc>& arcs,
                                   const std::vector<DrawingRole>& roles);

} // namespace qv::detail
