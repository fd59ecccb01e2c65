#pragma once

// Immutable records of a section drawing. All lengths are millimetres in the cut plane: x along the
// frame's horizontal axis (to the right), y along its vertical axis (up). Colours are 24-bit RGB
// (0xRRGGBB). Part ids are scene ids (a model's id base plus the render id). Texts are Turkish; the
// code that shows them passes them through the app's translation.

#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

using PartId = std::uint32_t;

// Flags above the 24 colour bits of a sight-line colour word.
inline constexpr std::uint32_t kSightCovered = 0x1000000; // hidden from the viewer behind another element
inline constexpr std::uint32_t kSightBeyond = 0x2000000;  // on the side of the plane away from the viewer
inline constexpr std::uint32_t kSightForm = 0x4000000;    // smooth form edge of a curved plate
inline constexpr std::uint32_t kRgbMask = 0xFFFFFF;

// What a line or a fill shows. Declared order is the legend order.
enum class DrawingRole { plate, profile, face, near, far };

QString name(DrawingRole role);  // "plate", ... (persisted and diagnostic name)
QString label(DrawingRole role); // legend text, e.g. "Kesilen sac"
std::uint32_t rgb(DrawingRole role);

// Kinds of snap point, in priority order: an earlier kind wins when several are in reach.
enum class DrawingSnapKind { end, intersection, corner, centre, middle, perpendicular, line, guide };

QString name(DrawingSnapKind kind);
QString label(DrawingSnapKind kind); // text shown next to a snapped point, e.g. "Merkez"

// When a part kind gets a position-number balloon.
enum class PozMode { always, seen, never };

QString name(PozMode mode);  // "always", "seen", "never": the names stored per layer
QString label(PozMode mode); // text of the choice dialog
std::optional<PozMode> pozModeNamed(const QString& name); // exact name, else none

struct DrawingPoint {
    double x = 0;
    double y = 0;
    bool operator==(const DrawingPoint&) const = default;
};

// One straight line of a drawing.
struct DrawingLine {
    // Signed thickness (mm) of a thin member drawn as one line; 0 for an ordinary line. Positive: the
    // material lies on the left of the direction from (x1, y1) to (x2, y2).
    double thickness = 0;
    bool far = false; // drawn dashed
    bool cut = false; // a section line: the plane cuts the part here
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    PartId id = 0;
    std::uint32_t color = 0; // the part's colour, 24-bit RGB

    double length() const;
    bool operator==(const DrawingLine&) const = default;
};

// A run of chained lines of one part that lies on a circle.
struct DrawingArc {
    double cx = 0, cy = 0;
    double radius = 0;
    std::vector<int> lines; // line indices in chain order, at least 3
    bool closed = false;    // the run returns to its first point: a full circle
    bool operator==(const DrawingArc&) const = default;
};

// A closed loop of cut lines of one part.
struct DrawingFill {
    std::vector<float> points; // x0, y0, x1, y1, ...; the last point repeats the first within rounding
    PartId id = 0;
    DrawingRole role = DrawingRole::plate; // plate, profile or face
    bool solid = true; // false: drawn as an outline only
    bool operator==(const DrawingFill&) const = default;
};

// A bend of a bent plate: the inner and outer arc of one part about (nearly) one centre.
struct DrawingBend {
    PartId id = 0;
    double cx = 0, cy = 0; // centre of the inner arc
    double innerRadius = 0, outerRadius = 0;
    double startAngle = 0, endAngle = 0; // radians, ends of the inner arc about the centre

    // Sweep in degrees, at most 180.
    double degrees() const;
    // Sweep to one decimal with a decimal comma (no decimals when whole), "° · R " and the inner
    // radius to a whole millimetre: "35° · R 120", "12,3° · R 80".
    QString label() const;
    bool operator==(const DrawingBend&) const = default;
};

struct DrawingSnap {
    double x = 0, y = 0;
    DrawingSnapKind kind = DrawingSnapKind::end;
    int line = -1; // index of the line it belongs to; -1 for guide snaps
    std::optional<QString> label; // the guide's label for guide snaps
    bool operator==(const DrawingSnap&) const = default;
};

// A reference line across the whole drawing.
struct DrawingGuide {
    bool vertical = false; // true: the line x = position; false: y = position
    double position = 0;   // drawing mm
    QString label;
    bool major = false; // CL and BL
    bool operator==(const DrawingGuide&) const = default;
};

// Where a part's position-number balloon points.
struct DrawingAnchor {
    bool wide = false; // the part shows a face at least 50 mm across
    PartId id = 0;
    double x = 0, y = 0;
    double length = 0; // total length of the part's lines
    bool operator==(const DrawingAnchor&) const = default;
};

// A placed balloon, in screen coordinates (logical pixels).
struct DrawingBalloon {
    QString text;
    QPointF centre;
    double halfWidth = 0;
    bool operator==(const DrawingBalloon&) const = default;
};

} // namespace qv
