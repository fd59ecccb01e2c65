#pragma once

// Filters of a sight-line reply by distance from the cut plane. Both return new arrays; their input
// is unchanged. `flangeIds` lists parts that are exempt (kept whole whatever their distance).

#include "section_drawing/line_arrays.h"

#include <array>
#include <set>

namespace qv::detail {

struct PlaneOfCut {
    std::array<double, 3> normal; // unit normal, model axes
    std::array<double, 3> originMm; // scene origin, model mm
    double planeOffset; // normal · a point of the plane, mm
};

// Keeps what lies within depthMm + 0.5 mm of the plane: a segment with both ends beyond that limit on
// one side is dropped; an end beyond the limit is moved along the segment onto it (each end from the
// segment as it came). An end exactly at the limit stays.
LineArrays clipToDepth(const LineArrays& arrays, const PlaneOfCut& plane, double depthMm,
                       const std::set<PartId>& flangeIds);

// Keeps the segments of parts that come within 40 mm of the plane with some segment end, and of the
// flange parts. Order is kept.
LineArrays touchingOnly(const LineArrays& arrays, const PlaneOfCut& plane, const std::set<PartId>& flangeIds);

} // namespace qv::detail
