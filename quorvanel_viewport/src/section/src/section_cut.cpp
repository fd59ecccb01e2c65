/*
 * Implements the section plane's maths: the unit normal from axis, turn and tilt, the point the
 * plane passes through, and the plane equation the viewport uses in scene metres. anglesOf inverts
 * normal(), while middle and next produce the cuts used when a section is added. Equality and hash
 * are kept consistent so that cuts can key hashed containers: the hash leaves out the pivot, and
 * equality compares it only partly.
 */
#include <section/section_cut.h>

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// The turn and tilt axes of a principal axis.
std::pair<int, int> otherAxes(int axis) {
    // The default branch serves axis 2, and the callers pass only clamped or computed axes in
    // 0..2.
    switch (axis) {
        case 0:
            return {1, 2};
        case 1:
            return {0, 2};
        default:
            return {0, 1};
    }
}

// Shortest text that reads back to the same double ("5000", "62.5", "-0.25").
QString number(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::size_t hashDouble(double value) {
    // 0.0 and −0.0 are equal, so they must hash alike.
    return std::hash<double>{}(value == 0 ? 0.0 : value);
}

}  // namespace

SectionCut::SectionCut(int axis, double positionMm, bool flipped, double turnDeg, double tiltDeg,
                       Vec3 pivotMm)
    : axis_(std::clamp(axis, 0, 2)),
      positionMm_(positionMm),
      flipped_(flipped),
      turnDeg_(turnDeg),
      tiltDeg_(tiltDeg),
      pivotMm_(pivotMm) {}

SectionCut::Vec3 SectionCut::normal() const {
    Vec3 n{0, 0, 0};
    const auto [turnAxis, tiltAxis] = otherAxes(axis_);
    // The axis component is 1, so the length is at least 1 and the division is never by zero.
    // Example: Y turned 45° gives (1, 1, 0) before normalising and (0.707, 0.707, 0) after.
    n[axis_] = 1;
    n[turnAxis] = std::tan(turnDeg_ * kDegree);
    n[tiltAxis] = std::tan(tiltDeg_ * kDegree);
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& c : n) c /= length;
    return n;
}

SectionCut::Vec3 SectionCut::pointMm() const {
    Vec3 p = pivotMm_;
    // The pivot's own axis coordinate is ignored in favour of the position.
    p[axis_] = positionMm_;
    return p;
}

std::array<double, 4> SectionCut::plane(const Vec3& origin) const {
    const Vec3 n = normal();
    const Vec3 p = pointMm();
    const double s = flipped_ ? -1.0 : 1.0;
    // d is the plane's offset from the scene origin along n, converted from millimetres to metres.
    // With n = (1, 0, 0), position 5000 and origin 1000 it is 4, which gives (1, 0, 0, -4).
    const double d =
        (n[0] * (p[0] - origin[0]) + n[1] * (p[1] - origin[1]) + n[2] * (p[2] - origin[2])) / 1000.0;
    // Flipping negates all four values, so the other half-space becomes positive and is the one
    // removed.
    return {s * n[0], s * n[1], s * n[2], -s * d};
}

SectionCut SectionCut::copyWith(const Changes& changes) const {
    return SectionCut(axis_, changes.positionMm.value_or(positionMm_), changes.flipped.value_or(flipped_),
                      changes.turnDeg.value_or(turnDeg_), changes.tiltDeg.value_or(tiltDeg_),
                      changes.pivotMm.value_or(pivotMm_));
}

QString SectionCut::toString() const {
    static const char* const kAxisNames[] = {"X", "Y", "Z"};
    QString text = QStringLiteral("SectionCut(") + QLatin1String(kAxisNames[axis_]) + QStringLiteral(" = ") +
                   number(positionMm_) + QStringLiteral(" mm");
    if (flipped_) text += QStringLiteral(", flipped");
    if (oblique()) {
        text += QStringLiteral(", turn ") + number(turnDeg_) + QStringLiteral("°, tilt ") + number(tiltDeg_) +
                QStringLiteral("°, pivot [") + number(pivotMm_[0]) + QStringLiteral(", ") +
                number(pivotMm_[1]) + QStringLiteral(", ") + number(pivotMm_[2]) + QStringLiteral("]");
    }
    return text + QLatin1Char(')');
}

SectionCut::Angles SectionCut::anglesOf(const Vec3& v) {
    int a = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(v[i]) > std::abs(v[a])) a = i;
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // !(length > 0) also catches a NaN length. The ratio test treats any normal within one degree
    // of the axis as straight.
    if (!(length > 0) || std::abs(v[a]) / length >= std::cos(kDegree)) return {a, 0, 0};
    const auto [u, w] = otherAxes(a);
    // Dividing by v[a] cancels the sign of the dominant component, so (0, 0, -1) and (0, 0, 1)
    // give the same angles. These are the inverses of the tan terms in normal().
    return {a, std::atan(v[u] / v[a]) / kDegree, std::atan(v[w] / v[a]) / kDegree};
}

SectionCut SectionCut::middle(const Vec3& minMm, const Vec3& maxMm, int axis) {
    const int a = std::clamp(axis, 0, 2);
    const Vec3 centre{(minMm[0] + maxMm[0]) / 2, (minMm[1] + maxMm[1]) / 2, (minMm[2] + maxMm[2]) / 2};
    return SectionCut(a, (minMm[a] + maxMm[a]) / 2, false, 0, 0, centre);
}

SectionCut SectionCut::next(const std::vector<SectionCut>& cuts, const Vec3& minMm, const Vec3& maxMm) {
    if (cuts.empty()) return middle(minMm, maxMm, 0);
    const SectionCut& last = cuts.back();
    // An unflipped cut keeps the side toward the minimum and a flipped one the side toward the
    // maximum. Example: in a box from 0 to 100, a cut at 50 unflipped gives 25 flipped, and then
    // (25 + 100) / 2 = 62.5 unflipped.
    const double end = last.flipped_ ? maxMm[last.axis_] : minMm[last.axis_];
    Changes changes;
    changes.positionMm = (last.positionMm_ + end) / 2;
    changes.flipped = !last.flipped_;
    return last.copyWith(changes);
}

bool operator==(const SectionCut& a, const SectionCut& b) {
    if (a.axis_ != b.axis_ || a.positionMm_ != b.positionMm_ || a.flipped_ != b.flipped_ ||
        a.turnDeg_ != b.turnDeg_ || a.tiltDeg_ != b.tiltDeg_)
        return false;
    // A straight cut ignores the pivot entirely. An oblique one ignores only the pivot's axis
    // coordinate, which pointMm replaces with the position.
    if (!a.oblique()) return true;
    const auto [u, w] = otherAxes(a.axis_);
    return a.pivotMm_[u] == b.pivotMm_[u] && a.pivotMm_[w] == b.pivotMm_[w];
}

std::size_t SectionCut::hash() const {
    std::size_t h = std::hash<int>{}(axis_);
    for (std::size_t part :
         {hashDouble(positionMm_), std::hash<bool>{}(flipped_), hashDouble(turnDeg_), hashDouble(tiltDeg_)})
        h ^= part + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

}  // namespace qv
