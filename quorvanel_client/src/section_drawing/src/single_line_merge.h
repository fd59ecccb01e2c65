#pragma once

// Merges the two faces of thin members (flat bars, webs, brackets seen edge-on) into one line that
// carries the member's signed thickness, and removes the short caps between the faces.

#include "section_drawing/drawing_records.h"

#include <functional>
#include <vector>

namespace qv::detail {

// The thickness-side rule: (x, y, dx, dy) → positive when the material lies in direction (dx, dy)
// from the line at (x, y), negative the other way, 0 undecided.
using TowardRule = std::function<double(double x, double y, double dx, double dy)>;

// Parts with more lines and partner lines than this together are passed unchanged: the merge compares
// every pair of a part's lines.
inline constexpr std::size_t kMergeLinesPerPart = 1500;

// Returns the merged lines: parts in order of first appearance. A line that runs parallel to a longer
// line of its part, within 45 mm of it and overlapping it by 60 % of its own length, is folded into it.
// `over` (optional) are partner lines: a line matching one of its part's partner lines is dropped.
// `toward` (optional) decides which face is kept; without it the longer face is kept.
// Among lines of equal length the earlier line is taken first.
std::vector<DrawingLine> singleLines(const std::vector<DrawingLine>& lines, const std::vector<DrawingLine>* over = nullptr,
                                     const TowardRule& toward = {});

} // namespace qv::detail
