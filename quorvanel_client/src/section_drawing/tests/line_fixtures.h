#pragma once

// Small builders for test inputs: line replies and drawing lines made in code.

#include "section_drawing/drawing_frame.h"
#include "section_drawing/line_arrays.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace qv::test {

struct Seg {
    float x0, y0, z0, x1, y1, z1; // scene metres
    PartId id = 1;
    std::uint32_t color = 0x123456;
};

inline LineArrays arraysOf(const std::vector<Seg>& segs)
{
    LineArrays a;
    for (const Seg& s : segs) {
        a.segments.insert(a.segments.end(), {s.x0, s.y0, s.z0, s.x1, s.y1, s.z1});
        a.ids.push_back(s.id);
        a.colors.push_back(s.color);
    }
    return a;
}

inline SharedLineArrays sharedOf(const std::vector<Seg>& segs)
{
    return std::make_shared<const LineArrays>(arraysOf(segs));
}

// Drawing x = model x, drawing y = model y, with no rounding noise from trigonometry.
inline DrawingFrame planFrame()
{
    DrawingFrame f;
    f.h = {1, 0, 0};
    f.v = {0, 1, 0};
    return f;
}

inline DrawingLine lineOf(double x1, double y1, double x2, double y2, PartId id = 1, bool cut = false, bool far = false)
{
    DrawingLine l;
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    l.id = id;
    l.cut = cut;
    l.far = far;
    return l;
}

// Lines joining successive points (each point computed once, so shared ends are bit-identical).
inline std::vector<DrawingLine> polyline(const std::vector<DrawingPoint>& points, PartId id = 1, bool cut = true)
{
    std::vector<DrawingLine> out;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        out.push_back(lineOf(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, id, cut));
    return out;
}

// Points on a circle from `fromDeg` in `steps` equal steps of `stepDeg`.
inline std::vector<DrawingPoint> arcPoints(double cx, double cy, double radius, double fromDeg, double stepDeg, int steps)
{
    std::vector<DrawingPoint> p;
    for (int i = 0; i <= steps; ++i) {
        const double a = (fromDeg + stepDeg * i) * std::numbers::pi / 180.0;
        p.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return p;
}

} // namespace qv::test
