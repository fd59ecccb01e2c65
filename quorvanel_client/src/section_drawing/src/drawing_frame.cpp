/*
 * Computes the horizontal and vertical drawing directions for a cut plane from its normal, and
 * names each direction and axis, in ship terms when a bow axis is known and as signed X/Y/Z
 * otherwise. `of` picks an up vector and a preferred right direction from the ship axes, projects
 * up into the plane to get v, and crosses v with the normal to get h; `namesOf` labels both
 * through `dominant`. `directionName` labels any vector in ship terms only.
 */
#include "section_drawing/drawing_frame.h"

#include "ship_axes.h"

#include <cmath>

namespace qv {
namespace {

using Vec3 = DrawingFrame::Vec3;

// Above this share of its length a vector counts as lying along one axis for the axis words.
constexpr double kAlongAxis = 0.985;
// A plane whose normal is this close to vertical is drawn as a level plane (plan view).
constexpr double kLevelPlane = 0.9;

double dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

using detail::ShipAxes;
using detail::shipAxes;

// Index of the first component with the strictly largest absolute value.
int dominant(const Vec3& c)
{
    int best = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::abs(c[i]) > std::abs(c[best]))
            best = i;
    }
    return best;
}

QString shipWord(int axis, double component)
{
    // One row per ship axis (forward, starboard, up); column 0 is used for a non-negative
    // component and column 1 for a negative one.
    static const char* const kWords[3][2] = {{"BAŞ", "KIÇ"}, {"SANCAK", "İSKELE"}, {"ÜST", "ALT"}};
    return QString::fromUtf8(kWords[axis][component < 0 ? 1 : 0]);
}

// Only forward and starboard need projecting; the third component is world z, taken directly.
Vec3 shipComponents(const Vec3& w, const ShipAxes& axes)
{
    return {dot(w, axes.forward), dot(w, axes.starboard), w[2]};
}

struct Names {
    QString direction;
    QString axis;
};

// The direction word comes from the dominant component's sign. The axis word is given only when
// that component exceeds 0.985, otherwise `fallback` is used; for a unit vector (0.2, 0.98, 0),
// 0.98 falls short, so `fallback` is returned.
Names namesOf(const Vec3& w, std::optional<BowAxis> bowAxis, const QString& fallback)
{
    if (bowAxis) {
        const Vec3 c = shipComponents(w, shipAxes(*bowAxis));
        const int k = dominant(c);
        static const char* const kAxisWords[3] = {"Boyuna", "Enine", "Yükseklik"};
        return {shipWord(k, c[k]), std::abs(c[k]) > kAlongAxis ? QString::fromUtf8(kAxisWords[k]) : fallback};
    }
    const int k = dominant(w);
    static const char* const kLetters[3] = {"X", "Y", "Z"};
    const QString sign = w[k] < 0 ? QStringLiteral("\u2212") : QStringLiteral("+");
    return {sign + QLatin1String(kLetters[k]), std::abs(w[k]) > kAlongAxis ? QLatin1String(kLetters[k]) : fallback};
}

} // namespace

DrawingFrame DrawingFrame::of(const Vec3& normal, std::optional<BowAxis> bowAxis)
{
    // Without a bow axis the plusX ship axes still shape the frame; only the names change.
    const ShipAxes axes = shipAxes(bowAxis.value_or(BowAxis::plusX));
    // For example, normal (0, 0.3, 0.95) is level, since 0.95 > 0.9.
    const bool level = std::abs(normal[2]) > kLevelPlane;
    const Vec3 z{0, 0, 1};

    // For a level plane world z lies nearly along the normal and would project to almost nothing,
    // so the negated starboard axis serves as up.
    const Vec3 up = level ? Vec3{-axes.starboard[0], -axes.starboard[1], -axes.starboard[2]} : z;
    Vec3 right = axes.forward;
    if (!level) {
        // Only the horizontal parts matter: forward and starboard have no z.
        const double alongForward = std::abs(dot(axes.forward, normal));
        const double alongStarboard = std::abs(dot(axes.starboard, normal));
        // An upright plane facing mostly forward (transverse) is drawn with starboard to the
        // right; otherwise forward is to the right. A tie picks starboard.
        right = alongForward >= alongStarboard ? axes.starboard : axes.forward;
    }

    const double upAlongNormal = dot(up, normal);
    // Removes up's component along the normal, which must be a unit vector for this to leave v in
    // the plane.
    Vec3 v{up[0] - normal[0] * upAlongNormal, up[1] - normal[1] * upAlongNormal, up[2] - normal[2] * upAlongNormal};
    const double vLength = std::sqrt(dot(v, v));
    if (vLength > 0) {
        v = {v[0] / vLength, v[1] / vLength, v[2] / vLength};
    }
    // Flipping h toward `right` makes both signs of one normal give the same horizontal direction.
    Vec3 h = cross(v, normal);
    if (dot(h, right) < 0)
        h = {-h[0], -h[1], -h[2]};

    DrawingFrame frame;
    frame.h = h;
    frame.v = v;
    const Names hNames = namesOf(h, bowAxis, QStringLiteral("Yatay"));
    const Names vNames = namesOf(v, bowAxis, QStringLiteral("Dikey"));
    frame.hName = hNames.direction;
    frame.hAxis = hNames.axis;
    frame.vName = vNames.direction;
    frame.vAxis = vNames.axis;
    return frame;
}

QString DrawingFrame::directionName(const Vec3& vector, BowAxis bowAxis)
{
    const Vec3 c = shipComponents(vector, shipAxes(bowAxis));
    const int k = dominant(c);
    return shipWord(k, c[k]);
}

} // namespace qv
