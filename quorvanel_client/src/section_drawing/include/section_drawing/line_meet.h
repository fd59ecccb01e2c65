#pragma once

#include "section_drawing/drawing_records.h"

#include <optional>

namespace qv {

// The crossing point of the infinite lines through two drawing lines, or none when they are within
// about 10° of parallel (|sin| < 0.17) or either has no length. The point may lie outside both lines.
std::optional<DrawingPoint> meet(const DrawingLine& a, const DrawingLine& b);

} // namespace qv
