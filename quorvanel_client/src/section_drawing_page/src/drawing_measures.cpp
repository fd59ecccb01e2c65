/*
 * Geometry for measuring between drawing lines. DrawingDistance gives the length and the axis
 * spans, and angleBetween turns two lines into either a parallel gap or an angle at their
 * crossing. measureText formats whichever variant results.
 */
#include "section_drawing_page/drawing_measures.h"

#include <measure/mm_text.h>

#include <cmath>
#include <numbers>

namespace qv {

double DrawingDistance::length() const {
    return std::hypot(x2 - x1, y2 - y1);
}

double DrawingDistance::horizontal() const {
    return std::abs(x2 - x1);
}

double DrawingDistance::vertical() const {
    return std::abs(y2 - y1);
}

QString DrawingDistance::text() const {
    return mmText(length());
}

QString DrawingGap::text() const {
    return QStringLiteral("Paralel · aralık ") + mmText(length());
}

QString DrawingAngle::text() const {
    return fixedText(degrees, 1) + QStringLiteral("°");
}

DrawingMeasure angleBetween(const DrawingLine& a, const DrawingLine& b) {
    // Unit directions; a zero-length line gets none (0, 0), which makes the pair parallel below.
    auto direction = [](const DrawingLine& l) {
        const double length = std::hypot(l.x2 - l.x1, l.y2 - l.y1);
        return length > 0 ? std::pair{(l.x2 - l.x1) / length, (l.y2 - l.y1) / length} : std::pair{0.0, 0.0};
    };
    auto [ax, ay] = direction(a);
    auto [bx, by] = direction(b);
    const double c = ax * by - ay * bx;
    const double mx = (a.x1 + a.x2) / 2, my = (a.y1 + a.y2) / 2;
    // Unit directions whose cross product is below 0.0001 count as parallel. The gap then runs
    // from a's midpoint to its foot on b's infinite line.
    if (std::abs(c) < 0.0001) {
        const double along = (mx - b.x1) * bx + (my - b.y1) * by;
        DrawingGap gap;
        gap.x1 = mx;
        gap.y1 = my;
        gap.x2 = b.x1 + bx * along;
        gap.y2 = b.y1 + by * along;
        return gap;
    }
    // Distance along a's unit direction from (a.x1, a.y1) to the crossing with b's line. For a
    // from (2,0) to (10,0) and b from (0,2) to (0,10): c is 1, s is −2, and the crossing is (0,0).
    const double s = ((b.x1 - a.x1) * by - (b.y1 - a.y1) * bx) / c;
    const double px = a.x1 + ax * s, py = a.y1 + ay * s;
    // Each direction is flipped to point from the crossing toward its own line's midpoint, so the
    // angle is the one the two segments open.
    if ((mx - px) * ax + (my - py) * ay < 0) {
        ax = -ax;
        ay = -ay;
    }
    const double nx = (b.x1 + b.x2) / 2, ny = (b.y1 + b.y2) / 2;
    if ((nx - px) * bx + (ny - py) * by < 0) {
        bx = -bx;
        by = -by;
    }
    DrawingAngle angle;
    angle.x = px;
    angle.y = py;
    angle.dx1 = ax;
    angle.dy1 = ay;
    angle.dx2 = bx;
    angle.dy2 = by;
    // atan2 of the absolute cross product and the dot product gives 0 to 180 degrees; the example
    // above gives 90.
    angle.degrees = std::atan2(std::abs(ax * by - ay * bx), ax * bx + ay * by) * 180 / std::numbers::pi;
    return angle;
}

QString measureText(const DrawingMeasure& measure) {
    return std::visit([](const auto& m) { return m.text(); }, measure);
}

}  // namespace qv
