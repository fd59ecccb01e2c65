#pragma once

// The ship's reference lines that cross a section plane, as straight guides of its drawing: frames
// ("FR 46"), the centre line ("CL"), the longitudinal lines either side of it ("1200 İS", "600 SN")
// and the base line ("BL"). A family of lines is drawn only when its direction lies along one of the
// drawing's axes, so every guide is a vertical or horizontal line of the drawing.

#include <model_orientation/bow_axis.h>
#include <section_drawing/drawing_frame.h>
#include <section_drawing/drawing_grid.h>
#include <section_drawing/drawing_records.h>
#include <ship_reference/ship_reference.h>

#include <array>
#include <vector>

namespace qv {

// The guides of a drawing with axes `frame` covering `bounds` (drawing millimetres), for the ship
// reference `reference` of a model whose bow points at `bowAngle` (radians from +X about +Z), cut by
// the plane through `pointMm` (model millimetres). Frames first (ascending), then "CL" and the
// longitudinal lines (ascending), then "BL". More than 401 frames or longitudinal lines across the
// drawing give none of that family.
std::vector<DrawingGuide> referenceGuides(const DrawingFrame& frame, const DrawingBounds& bounds,
                                          const ShipReference& reference, double bowAngle,
                                          const std::array<double, 3>& pointMm);

}  // namespace qv
