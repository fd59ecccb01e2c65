#pragma once

// On which side of a thin member's drawn line its material lies: toward the base line when the
// direction has a marked vertical part, else toward the ship's centre line.

#include "section_drawing/drawing_frame.h"

#include <array>
#include <optional>

namespace qv::detail {

class ThicknessSide {
public:
    ThicknessSide(const DrawingFrame& frame, const std::array<double, 3>& normal, double planeOffset,
                  std::optional<BowAxis> bowAxis, double centreMm);

    // For the drawing point (x, y) and the unit drawing direction (dx, dy): positive when the material
    // lies in that direction from the line, negative when it lies the other way, 0 when undecided.
    double toward(double x, double y, double dx, double dy) const;

private:
    DrawingFrame frame_;
    std::array<double, 3> normal_;
    double planeOffset_;
    std::optional<std::array<double, 3>> starboard_;
    double centreMm_;
};

} // namespace qv::detail
