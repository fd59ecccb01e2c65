#pragma once

// Closes the cut lines of each part into loops and decides what each loop shows: a plate lying in the
// plane (face), a cut plate or a cut profile; gives every line its display role.

#include "section_drawing/drawing_records.h"

#include <set>
#include <vector>

namespace qv::detail {

struct FillsFound {
    std::vector<DrawingRole> roles; // one per line
    std::vector<DrawingFill> fills; // in the order found
};

// Loops are walked over end points rounded to 0.05 mm. A loop whose mean width (area over diagonal)
// exceeds 60 mm is a face, else one wider than 650 mm across is a plate, else a profile. Loops of parts
// in `hollowIds` are outlines unless they are faces. Visible lines of a part with a face become faces.
FillsFound findFills(const std::vector<DrawingLine>& lines, const std::set<PartId>& hollowIds);

} // namespace qv::detail
