/*
 * Computes section-cut geometry for a ship model. It can step an axis-aligned cut to the next
 * reference plane, box a short segment in with five cuts, choose the cut that shows one part,
 * describe how far a part stands out on either side of a plate, and word a thin part's thickness.
 * The small vector helpers in the unnamed namespace feed all of these. ShipReference supplies
 * plane and face positions, and BowAxis decides which side each cut is seen from. Most public
 * functions return std::nullopt where their case has no answer; partSectionCut always returns a
 * cut.
 */
#include "main/drawing_services.h"

#include <section_drawing/drawing_frame.h>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

using Vec3 = SectionCut::Vec3;

// How far a stepped plane or a part's plane lies off the frame, line or face it belongs to (mm).
constexpr double kInsideMm = 0.3;
// A part at most this thick (mm) on the cut's axis is cut just inside its reference face.
constexpr double kThinPartMm = 60;

double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 scaled(const Vec3& v, double k) {
    return {v[0] * k, v[1] * k, v[2] * k};
}

Vec3 plus(const Vec3& a, const Vec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

double length(const Vec3& v) {
    return std::sqrt(dot(v, v));
}

double sign(double x) {
    return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
}

// axis must be 0, 1 or 2, and the index is not checked; unitAxis(1) is (0, 1, 0).
Vec3 unitAxis(int axis) {
    Vec3 e{0, 0, 0};
    e[std::size_t(axis)] = 1;
    return e;
}

// Unit vector in the XY plane at the bow's angle, with no vertical part.
Vec3 forwardOf(BowAxis bow) {
    const double a = angle(bow);
    return {std::cos(a), std::sin(a), 0};
}

// A quarter turn clockwise from forward: a bow angle of 0 gives (0, −1, 0).
Vec3 starboardOf(BowAxis bow) {
    const double a = angle(bow) - M_PI / 2;
    return {std::cos(a), std::sin(a), 0};
}

// The cut through `point` square to `normal`, flipped so that it hides the half-space `toward` points
// into (an unflipped cut hides the side its normal points to).
SectionCut through(const Vec3& point, const Vec3& normal, const Vec3& toward) {
    // anglesOf gives the axis the cut is built on, plus its turn and tilt. The position along that
    // axis is the point's coordinate there, and the point itself is passed on as well.
    const SectionCut::Angles angles = SectionCut::anglesOf(normal);
    const SectionCut cut(angles.axis, point[std::size_t(angles.axis)], false, angles.turnDeg, angles.tiltDeg,
                         point);
    // When toward leans against the normal, flipping reverses the hidden side. A toward square to
    // the normal (dot of 0) leaves the cut unflipped.
    if (dot(toward, cut.normal()) < 0) return cut.copyWith({.flipped = true});
    return cut;
}

// A box's extent along `n`: [c·n − r, c·n + r] with c its centre and r its half-size seen along n.
std::pair<double, double> span(const BoundsMm& box, const Vec3& n) {
    // Example: a box (0,0,0)–(10,20,30) with n = (0.6, 0.8, 0) has centre 0.6·5 + 0.8·10 = 11 and
    // r = 0.6·5 + 0.8·10 = 11, so its extent is [0, 22].
    double centre = 0;
    double r = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        centre += n[i] * (box.min[i] + box.max[i]) / 2;
        r += std::abs(n[i]) * (box.max[i] - box.min[i]) / 2;
    }
    return {centre - r, centre + r};
}

// Boxes count as overlapping unless a gap wider than marginMm separates them on some axis. With a
// margin of 20, parts that stop just short of each other still match.
bool overlaps(const BoundsMm& a, const BoundsMm& b, double marginMm) {
    for (std::size_t i = 0; i < 3; ++i)
        if (a.max[i] + marginMm < b.min[i] || b.max[i] < a.min[i] - marginMm) return false;
    return true;
}

// Whole millimetres, halves away from zero.
QString mmNumber(double x) {
    return QString::number(std::llround(x));
}

}  // namespace

// Returns std::nullopt for a turned or tilted cut, as stepping follows only reference planes
// square to the three axes. Only the sign of direction counts, and 0 steps like a positive
// direction.
std::optional<double> steppedPlanePosition(const ShipReference& reference, const SectionCut& cut, BowAxis bow,
                                           int direction) {
    if (cut.turnDeg() != 0 || cut.tiltDeg() != 0) return std::nullopt;
    double position = reference.stepPlane(cut.axis(), bow, direction < 0 ? -1 : 1, cut.positionMm());
    // Levels (Z) keep the stepped plane's exact height.
    if (cut.axis() == 2) return position;
    const AlongSide parts = ShipReference::alongAndSide(unitAxis(cut.axis()), bow);
    // An axis that runs mostly along the ship is nudged toward the positive side of its along
    // factor; one across the ship is nudged toward the centre line. Example: side = 1, centreMm =
    // 0 and a stepped position of 5000 give offCentre 5000, so the position becomes 4999.7.
    if (std::abs(parts.along) > 0.5) {
        position += kInsideMm * sign(parts.along);
    } else {
        const double offCentre = position * parts.side - reference.centreMm;
        // Within 1 mm of the centre line there is no inboard side, so the plane stays where it is.
        if (std::abs(offCentre) > 1) position -= kInsideMm * sign(offCentre) * sign(parts.side);
    }
    return position;
}

std::optional<QString> planeLabelOf(const ShipReference& reference, const SectionCut& cut, BowAxis bow) {
    // Like stepping, labels exist only for cuts square to an axis.
    if (cut.turnDeg() != 0 || cut.tiltDeg() != 0) return std::nullopt;
    return reference.planeLabel(cut.axis(), bow, cut.positionMm());
}

// Returns five cuts that together keep only a slab around segment a–b. The main cut runs through
// the segment's middle, square to m = d × n. Two end cuts sit 50 mm beyond a and b, and two cuts
// sit depthMm to either side along n. Returns std::nullopt when a and b are 1 mm or less apart, or
// when n is parallel to the segment so m has no direction.
std::optional<std::vector<SectionCut>> localSection(const Vec3& a, const Vec3& b, const Vec3& n, BowAxis bow,
                                                    double depthMm) {
    Vec3 d = plus(b, scaled(a, -1));
    const double dLength = length(d);
    // The test is written as !(x > 1) so that a NaN length is refused too.
    if (!(dLength > 1)) return std::nullopt;
    d = scaled(d, 1 / dLength);
    Vec3 m = cross(d, n);
    const double mLength = length(m);
    if (!(mLength > 0.000001)) return std::nullopt;
    m = scaled(m, 1 / mLength);
    const Vec3 mid = scaled(plus(a, b), 0.5);

    // The side the main cut is seen from: looking down on a level, toward the bow on a frame-like cut,
    // toward port (from starboard) on a longitudinal one.
    const int k = SectionCut::anglesOf(m).axis;
    // q is the viewing direction. The main cut hides the half that −q points into, so the main cut
    // is seen looking along q; k is the axis anglesOf picks for m.
    Vec3 q{0, 0, -1};
    if (k != 2) {
        const Vec3 forward = forwardOf(bow);
        q = std::abs(forward[std::size_t(k)]) > 0.5 ? forward : scaled(starboardOf(bow), -1);
    }
    // Each end cut and depth cut hides the half beyond it, away from the segment's middle.
    return std::vector<SectionCut>{
        through(mid, m, scaled(q, -1)),
        through(plus(a, scaled(d, -50)), d, scaled(d, -1)),
        through(plus(b, scaled(d, 50)), d, d),
        through(plus(mid, scaled(n, depthMm)), n, n),
        through(plus(mid, scaled(n, -depthMm)), n, scaled(n, -1)),
    };
}

// Chooses the cut that shows one part. By default it cuts across the box's thinnest extent, or
// square to plateNormal when one is given, through the box middle. A thin axis-aligned part is
// instead cut just inside a reference face. The box centre is passed to the cut as its point.
SectionCut partSectionCut(const BoundsMm& box, const std::optional<Vec3>& plateNormal,
                          const ShipReference* reference, BowAxis bow) {
    // Strict < keeps the lower axis on ties, so a 10×10×40 box is cut on X.
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (box.max[std::size_t(i)] - box.min[std::size_t(i)] <
            box.max[std::size_t(axis)] - box.min[std::size_t(axis)])
            axis = i;
    double turn = 0;
    double tilt = 0;
    if (plateNormal) {
        const SectionCut::Angles angles = SectionCut::anglesOf(*plateNormal);
        axis = angles.axis;
        turn = angles.turnDeg;
        tilt = angles.tiltDeg;
    }
    const std::size_t ax = std::size_t(axis);
    const double low = box.min[ax];
    const double high = box.max[ax];
    const double middle = (low + high) / 2;
    double position = middle;

    // Face snapping needs a reference, a cut square to an axis and a part no thicker than
    // kThinPartMm.
    if (reference && turn == 0 && tilt == 0 && high - low <= kThinPartMm) {
        std::optional<double> face;
        const AlongSide parts = ShipReference::alongAndSide(unitAxis(axis), bow);
        if (std::abs(parts.along) > 0.5) {
            // Along coordinates are the ends multiplied by the along factor, so a negative factor
            // swaps their order. min and max restore the order, and dividing by parts.along maps
            // the face back to the axis.
            const double a = low * parts.along;
            const double b = high * parts.along;
            if (const std::optional<double> along = reference->frameFace(std::min(a, b), std::max(a, b)))
                face = *along / parts.along;
        } else if (axis != 2) {
            // The guard keeps the division away from a zero side factor.
            if (std::abs(parts.side) > 0)
                face = reference->outboardFace(low * parts.side, high * parts.side) / parts.side;
        } else {
            face = reference->deckFace(low, high);
        }
        // The cut sits kInsideMm off the face, on the part's side of it. Example: a part from 100
        // to 120 with a face at 100 has middle 110 > 100, so the cut lands at 100.3.
        if (face) position = middle > *face ? *face + kInsideMm : *face - kInsideMm;
    }

    bool flipped = false;
    if (axis == 2) {
        flipped = false;  // straight down has no positive component on Z: levels are seen from above
    } else {
        // Frame-like axes are flipped when the bow's forward direction has a positive component on
        // them. Longitudinal axes are flipped when the port direction has one.
        const Vec3 forward = forwardOf(bow);
        if (std::abs(forward[ax]) > 0.5) {
            flipped = forward[ax] > 0;
        } else {
            const double a = angle(bow);
            const Vec3 port{-std::sin(a), std::cos(a), 0};
            flipped = port[ax] > 0;
        }
    }
    const Vec3 centre{(box.min[0] + box.max[0]) / 2, (box.min[1] + box.max[1]) / 2,
                      (box.min[2] + box.max[2]) / 2};
    return SectionCut(axis, position, flipped, turn, tilt, centre);
}

// Describes how far a part reaches past the plate it crosses, or past the cut plane when no plate
// touches it, measured along the cut's normal. Returns std::nullopt in three cases: the part is
// over 1000 mm deep along the normal, the part lies more than 50 mm from the cut with no plate, or
// it reaches 1 mm or less past both sides.
std::optional<PlateSide> acrossPlate(const BoundsMm& part, const std::vector<BoundsMm>& inPlane,
                                     const SectionCut& cut, std::optional<BowAxis> bow) {
    Vec3 n = cut.normal();
    if (cut.flipped()) n = scaled(n, -1);
    const auto [lo, hi] = span(part, n);
    if (hi - lo > 1000) return std::nullopt;

    std::optional<std::pair<double, double>> plate;
    // Among the inPlane boxes within 20 mm of the part, the one thinnest along n is taken as the
    // plate.
    for (const BoundsMm& box : inPlane) {
        if (!overlaps(box, part, 20)) continue;
        const std::pair<double, double> s = span(box, n);
        if (!plate || s.second - s.first < plate->second - plate->first) plate = s;
    }
    std::pair<double, double> reference;
    if (plate) {
        reference = *plate;
    } else {
        // With no plate, the reference is the cut plane itself: a zero-width span at n·point.
        const double d = dot(n, cut.pointMm());
        if (lo > d + 50 || hi < d - 50) return std::nullopt;
        reference = {d, d};
    }
    // back is how far the part reaches below the reference's low end, and front how far above its
    // high end. Example: part [0, 30] across plate [10, 20] gives back 10 and front 10.
    const double back = reference.first - lo;
    const double front = hi - reference.second;
    if (back <= 1 && front <= 1) return std::nullopt;

    QString frontWord = QStringLiteral("ön");
    QString backWord = QStringLiteral("arka");
    if (bow) {
        frontWord = DrawingFrame::directionName(n, *bow);
        backWord = DrawingFrame::directionName(scaled(n, -1), *bow);
    }
    QString text;
    // Sides within 2 mm of each other count as centred and show their mean. For example, 10 and 11
    // give 11, since 10.5 rounds away from zero.
    if (std::abs(front - back) <= 2)
        text = QStringLiteral("ortalı: iki yana %1 mm").arg(mmNumber((front + back) / 2));
    else if (back > 1 && front > 1)
        text = QStringLiteral("%1 %2 / %3 %4 mm").arg(frontWord, mmNumber(front), backWord, mmNumber(back));
    else if (back > 1)
        text = QStringLiteral("yalnız %1 tarafında %2 mm").arg(backWord, mmNumber(back));
    else
        text = QStringLiteral("yalnız %1 tarafında %2 mm").arg(frontWord, mmNumber(front));
    // The first text tells whether the plate or the cut plane served as the reference.
    return PlateSide{plate ? QStringLiteral("Saca göre") : QStringLiteral("Kesite göre"), text};
}

// The vector is taken by value, so sorting leaves the caller's copy untouched. The smallest extent
// counts only when it is above zero, at most kThinPartMm, and at most a third of the next extent.
// Example: {500, 12, 2000} sorts to 12, 500, 2000 and gives "12 mm". 12.34 gives "12,3 mm" with a
// decimal comma, while extents 20 and 50 give nothing.
std::optional<QString> thicknessText(std::vector<double> extentsMm) {
    if (extentsMm.size() < 2) return std::nullopt;
    std::sort(extentsMm.begin(), extentsMm.end());
    const double t = extentsMm[0];
    if (!(t > 0 && t <= kThinPartMm && extentsMm[1] >= 3 * t)) return std::nullopt;
    const double whole = std::round(t);
    QString value = std::abs(t - whole) < 0.05
                        ? QString::number(qint64(whole))
                        : QString::number(t, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    return value + QStringLiteral(" mm");
}

}  // namespace qv
