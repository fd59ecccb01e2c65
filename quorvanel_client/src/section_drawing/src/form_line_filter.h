#pragma once

// Keeps the form edges (smooth edges of curved plates) that add to a drawing: long ones that do not
// run along the part's own outline and lie inside a part that reaches well away from them.

#include "section_drawing/drawing_records.h"

#include <vector>

namespace qv::detail {

// `seenForm` and `dashedForm` are the collected form edges; `sightLines` all seen and dashed sight
// lines of the drawing before merging. Returns the wanted seen form lines (merged) followed by the
// wanted dashed ones (merged, with the seen ones as partners), each with thickness 0.
std::vector<DrawingLine> formLines(const std::vector<DrawingLine>& seenForm, const std::vector<DrawingLine>& dashedForm,
                                   const std::vector<DrawingLine>& sightLines);

} // namespace qv::detail
