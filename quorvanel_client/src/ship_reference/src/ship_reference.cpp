/*
 * Turns model positions into ship location labels (frame, centre line, base line) and steps
 * section planes from one reference line to the next. Frame maths goes through detail::FrameTable,
 * rebuilt from zones on each call. Positions are first turned into a distance from frame 0 that
 * grows with frame number. Side and height labels are rounded offsets from centreMm and baseMm.
 * planeLabel and stepPlane decide from the model axis and bow axis whether a plane is a frame,
 * longitudinal or height plane.
 */
#include <l10n/tr.h>
#include <ship_reference/ship_reference.h>

#include <cmath>

#include "frame_table.h"
#include "label_number.h"

namespace qv {
namespace {

// axis must be 0, 1 or 2; stepPlane checks the range before calling.
std::array<double, 3> unitVector(int axis) {
    std::array<double, 3> unit{0.0, 0.0, 0.0};
    unit[static_cast<std::size_t>(axis)] = 1.0;
    return unit;
}

// Which way frame numbers rise along the ship: +1 toward the bow, -1 toward the stern.
double frameDirection(const ShipReference& reference) {
    return reference.towardStern ? -1.0 : 1.0;
}

}  // namespace

AlongSide ShipReference::alongAndSide(const std::array<double, 3>& pointMm, BowAxis bow) {
    // Exact coordinate picks: the trigonometric functions would add terms of 6e-17 times the other
    // coordinate.
    return {component(pointMm, bow), component(pointMm, starboard(bow))};
}

double ShipReference::_spacingAt(int n) const {
    return detail::FrameTable(zones).spacingAt(n);
}

double ShipReference::_offsetOf(int n) const {
    return detail::FrameTable(zones).offsetOf(n);
}

// Example: frame 10 at 600 mm spacing, with frame0Mm 5000 and towardStern, lies at 5000 - 6000 =
// -1000.
double ShipReference::frameMm(int n) const {
    return frame0Mm + frameDirection(*this) * _offsetOf(n);
}

// The distance is signed so that it rises with frame number; positions past kFrameLimit frames
// give no frame.
std::optional<FrameAt> ShipReference::frameAt(double along) const {
    return detail::FrameTable(zones).frameAt(frameDirection(*this) * (along - frame0Mm), kFrameLimit);
}

// Names the nearer side of the frame gap in whole millimetres: "FR n", "FR n+mm" or "FR n+1-mm".
QString ShipReference::frameLabel(double along) const {
    const detail::FrameTable table(zones);
    const std::optional<FrameAt> at = table.frameAt(frameDirection(*this) * (along - frame0Mm), kFrameLimit);
    if (!at) {
        return {};
    }
    const int n = at->frame;
    const double r = at->remainderMm;
    const double spacing = table.spacingAt(n);
    // A remainder that rounds up to the whole spacing names the next frame: 599.6 mm past frame 1
    // at 600 mm gives "FR 2".
    const double p = std::round(r);
    const double q = std::round(spacing);
    const QString frame = QStringLiteral("FR ");
    if (p >= q) {
        return frame + QString::number(n + 1);
    }
    if (p == 0.0) {
        return frame + QString::number(n);
    }
    // Past half a spacing the next frame is named with a minus: 400 mm past frame 1 at 600 mm
    // gives "FR 2-200", while exactly 300 stays "FR 1+300". At 612.5 mm spacing a 612.4 mm
    // remainder rounds to 612, below round(612.5) = 613, so it reads "FR n+1-0".
    if (r > spacing / 2.0) {
        return frame + QString::number(n + 1) + QLatin1Char('-') +
               detail::wholeNumberText(std::round(spacing - r));
    }
    return frame + QString::number(n) + QLatin1Char('+') + detail::wholeNumberText(p);
}

QString ShipReference::sideLabel(double side) const {
    // Rounding comes first, so anything within 0.5 mm of the centre line reads "CL"; NaN or
    // infinite input gives an empty label.
    const double d = std::round(side - centreMm);
    if (!std::isfinite(d)) {
        return {};
    }
    if (d == 0.0) {
        return QStringLiteral("CL");
    }
    // Port keeps the plus sign and only the word changes; the absolute offset goes into the
    // translated "{}" slot.
    const QString pattern = d > 0.0 ? tr("CL + {} SANCAK") : tr("CL + {} İSKELE");
    return QString(pattern).replace(QLatin1String("{}"), detail::wholeNumberText(std::abs(d)));
}

QString ShipReference::heightLabel(double z) const {
    // Same rounding as sideLabel; below the base line the U+2212 minus sign is used, e.g. base 500
    // and z 150 give "BL", minus, "350".
    const double d = std::round(z - baseMm);
    if (!std::isfinite(d)) {
        return {};
    }
    if (d == 0.0) {
        return QStringLiteral("BL");
    }
    return QStringLiteral("BL ") + (d > 0.0 ? QStringLiteral("+") : QStringLiteral("\u2212")) +
           QLatin1Char(' ') + detail::wholeNumberText(std::abs(d));
}

// For axes 0 and 1 the position is placed on that axis and turned into ship terms. The plane is a
// frame plane when that axis is the one the bow lies on, otherwise a longitudinal plane. Any other
// axis, or a position with no label, gives nullopt.
std::optional<QString> ShipReference::planeLabel(int axis, BowAxis bow, double positionMm) const {
    QString label;
    if (axis == 2) {
        label = heightLabel(positionMm);
    } else if (axis == 0 || axis == 1) {
        std::array<double, 3> point{0.0, 0.0, 0.0};
        point[static_cast<std::size_t>(axis)] = positionMm;
        const AlongSide ship = alongAndSide(point, bow);
        const bool bowOnX = bow == BowAxis::plusX || bow == BowAxis::minusX;
        label = (axis == 0) == bowOnX ? frameLabel(ship.along) : sideLabel(ship.side);
    }
    if (label.isEmpty()) {
        return std::nullopt;
    }
    return label;
}

// Returns the next reference plane past positionMm: a positive direction goes up, to a higher
// frame number or farther to starboard. A non-finite position or an axis outside 0..2 is returned
// unchanged.
double ShipReference::stepPlane(int axis, BowAxis bow, int direction, double positionMm) const {
    if (!std::isfinite(positionMm) || axis < 0 || axis > 2) {
        return positionMm;
    }
    const bool forward = direction > 0;
    if (axis == 2) {
        // 100 mm levels counted from the base line; within 0.5 mm of a level counts as on it.
        const double t = (positionMm - baseMm) / 100.0;
        // Example: with base 0, position 299.6 gives t = 2.996 and floor(3.001) + 1 = 4. It is
        // taken as on the 300 level, so the step goes to 400.
        const double k = forward ? std::floor(t + 0.005) + 1.0 : std::ceil(t - 0.005) - 1.0;
        return baseMm + 100.0 * k;
    }
    // The model axis in ship terms: along is about ±1 when the axis runs along the ship, otherwise
    // side carries it.
    const AlongSide unit = alongAndSide(unitVector(axis), bow);
    if (std::abs(unit.along) > 0.5) {
        // A frame plane: steps follow frame numbers, whichever way they run along the ship.
        const double along = positionMm * unit.along;
        const std::optional<FrameAt> at = frameAt(along);
        if (!at) {
            return positionMm;
        }
        int current = at->frame;
        double remainder = at->remainderMm;
        // Within 0.5 mm of a neighbouring frame counts as on that frame.
        for (const int neighbour : {at->frame + 1, at->frame - 1}) {
            if (std::abs(frameMm(neighbour) - along) < 0.5) {
                current = neighbour;
                remainder = 0.0;
            }
        }
        // Stepping back from more than 0.5 mm past a frame lands on that frame; from on a frame it
        // goes to the one before.
        const int next = forward ? current + 1 : (remainder > 0.5 ? current : current - 1);
        return frameMm(next) / unit.along;
    }
    // A longitudinal plane: lines every `longitudinalMm` from the centre line, toward starboard forward.
    const double spacing = std::isfinite(longitudinalMm) && longitudinalMm > 0.0 ? longitudinalMm : 500.0;
    const double t = (positionMm * unit.side - centreMm) / spacing;
    // The 0.5 mm tolerance is scaled into spacing units. Example: spacing 500 and side 1000 going
    // forward give floor(2.001) + 1 = 3, so the step lands at 1500.
    const double k = forward ? std::floor(t + 0.5 / spacing) + 1.0 : std::ceil(t - 0.5 / spacing) - 1.0;
    return (centreMm + k * spacing) / unit.side;
}

}  // namespace qv
