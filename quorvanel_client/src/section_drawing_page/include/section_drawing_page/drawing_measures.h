#pragma once

// The drawing page's tools and the measures they leave on a drawing. Plain values in drawing
// millimetres (x to the right, y up); the page state keeps them and the marks painter reads them
// when it paints.

#include <section_drawing/drawing_records.h>

#include <QString>
#include <variant>

namespace qv {

// What a tap on the canvas does: pick a part (none), measure a distance or an angle, or draw the line
// of a local section.
enum class DrawingTool { none, distance, angle, section };

// The distance between two points.
struct DrawingDistance {
    double x1 = 0, y1 = 0;
    double x2 = 0, y2 = 0;

    double length() const;
    double horizontal() const;  // |x2 − x1|
    double vertical() const;    // |y2 − y1|
    // The length in the millimetre format, "500.0 mm".
    QString text() const;
    bool operator==(const DrawingDistance&) const = default;
};

// The gap between two parallel lines: from the middle of the first to the second's supporting line.
struct DrawingGap : DrawingDistance {
    // "Paralel · aralık 12.0 mm" (Turkish; the page translates the prefix).
    QString text() const;
    bool operator==(const DrawingGap&) const = default;
};

// The angle between two lines at the crossing of their supporting lines.
struct DrawingAngle {
    double x = 0, y = 0;      // vertex
    double dx1 = 0, dy1 = 0;  // unit direction of the first arm, toward the first line's middle
    double dx2 = 0, dy2 = 0;  // the same for the second line
    double degrees = 0;       // 0 … 180: the opening between the arms

    // "90.0°".
    QString text() const;
    bool operator==(const DrawingAngle&) const = default;
};

using DrawingMeasure = std::variant<DrawingDistance, DrawingGap, DrawingAngle>;

// The angle between two lines, or the gap when they are parallel (the sine of their angle below
// 0.0001). A line of zero length has no direction: it counts as parallel to anything, so the result
// is the gap from that point (or from the first line's middle) to the other line's supporting line.
DrawingMeasure angleBetween(const DrawingLine& first, const DrawingLine& second);

// The measure's result text (Turkish, as above).
QString measureText(const DrawingMeasure& measure);

}  // namespace qv
