#pragma once

// Finds runs of chained lines of one part that lie on a circle: arcs and full circles, with a snap
// point at each centre and, for a rounded corner between two straight lines, at the sharp corner the
// rounding stands for.

#include "section_drawing/drawing_records.h"

#include <vector>

namespace qv::detail {

struct ArcsFound {
    std::vector<DrawingArc> arcs;  // in the order found
    std::vector<int> arcOfLine;    // per line: index in `arcs`, or -1
    std::vector<DrawingSnap> snaps; // centre and corner snaps in the order found
};

// Chains grow from each free line in index order while the turn from line to line stays between
// 0.6° and 40° in one direction and neighbouring lines differ in length by at most a factor of 3.
// A chain of at least 3 lines becomes an arc when its points fit a circle through its first, middle
// and last point within 0.002 R + 0.05 mm; a line that spoils the fit at either end is trimmed off.
// A seed whose chain is proven to be one that already failed is passed over instead of grown and
// fitted again (same results, linear on long curves that never fit).
ArcsFound findArcs(const std::vector<DrawingLine>& lines);

} // namespace qv::detail
