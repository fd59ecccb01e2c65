#pragma once

// The derived quantities of one segment end of a line reply. Each is computed here and only here, so
// that the same end always gives bit-identical results wherever it is used.

#include "section_drawing/drawing_frame.h"
#include "section_drawing/drawing_records.h"

#include <array>

namespace qv::detail {

using Vec3 = std::array<double, 3>;

// Whether all six coordinates of a segment are finite. Segments that are not are left out of the
// drawing, and of every measure taken over a reply's segments, so one bad segment changes nothing else.
bool finiteSegment(const float* segment);

// A segment end (three floats, scene metres) in model millimetres: end × 1000 + originMm.
Vec3 modelPointMm(const float* end, const Vec3& originMm);

// Signed distance of a segment end from the plane, mm: normal · (end in mm) − planeOffset; positive on
// the side the normal points to.
double planeDistanceMm(const float* end, const Vec3& originMm, const Vec3& normal, double planeOffset);

// A segment end in drawing coordinates: its model point along the frame's h and v.
DrawingPoint drawingPointOf(const float* end, const Vec3& originMm, const DrawingFrame& frame);

} // namespace qv::detail
