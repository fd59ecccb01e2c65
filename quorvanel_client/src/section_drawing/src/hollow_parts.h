#pragma once

// Finds the parts that do not come out of the plane toward the viewer: their cut loops are drawn as
// outlines, since the viewer looks at them from behind the cut.

#include "section_drawing/line_arrays.h"
#include "sight_band_filters.h"

#include <set>

namespace qv::detail {

// The viewer's side is read from the sight reply itself: the first segment whose mean end distance
// exceeds 1 mm decides it (its side, reversed when it carries the beyond flag). Returns the parts of
// the reply that reach less than 30 mm toward the viewer; empty when no segment decides the side.
std::set<PartId> hollowParts(const LineArrays& sight, const PlaneOfCut& plane);

} // namespace qv::detail
