#pragma once

// The offers behind SectionDrawing::snap(): the nearest snap of every kind within reach.

#include <array>
#include <optional>

#include "section_drawing/section_drawing.h"

namespace qv::detail {

inline constexpr std::size_t kSnapKinds = 8;
// Indexed by DrawingSnapKind; empty where no point of that kind was within reach.
using SnapOffers = std::array<std::optional<DrawingSnap>, kSnapKinds>;

SnapOffers snapOffers(const SectionDrawing& drawing, std::optional<DrawingPoint> from, double x, double y,
                      double r);

}  // namespace qv::detail
