#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

namespace qv {

// One section plane of the viewer. Immutable value.
//
// The plane is cut across the principal axis `axis()` (0 X, 1 Y, 2 Z) at `positionMm()` world
// millimetres and may be turned and tilted about `pivotMm()`: the two other axes, in increasing
// order, are the turn axis and the tilt axis (X: Y and Z; Y: X and Z; Z: X and Y). The normal always
// points to the positive side of `axis()`; without `flipped()` the viewport removes what lies beyond
// the plane in the normal's direction, with it the other side.
class SectionCut {
public:
    using Vec3 = std::array<double, 3>;

    // `axis` outside 0..2 is clamped into it.
    SectionCut(int axis, double positionMm, bool flipped = false, double turnDeg = 0, double tiltDeg = 0,
               Vec3 pivotMm = {0, 0, 0});

    int axis() const { return axis_; }
    double positionMm() const { return positionMm_; }
    bool flipped() const { return flipped_; }
    double turnDeg() const { return turnDeg_; }
    double tiltDeg() const { return tiltDeg_; }
    const Vec3& pivotMm() const { return pivotMm_; }
    // Whether turn or tilt is not 0 (only then does the pivot matter).
    bool oblique() const { return turnDeg_ != 0 || tiltDeg_ != 0; }

    // The unit normal: 1 on the axis, tan(turn) on the turn axis, tan(tilt) on the tilt axis, normalised.
    Vec3 normal() const;
    // The pivot with its axis coordinate replaced by the position.
    Vec3 pointMm() const;
    // The viewport's plane (a, b, c, d) in scene metres for a scene origin in world millimetres: the
    // viewport removes where a·x + b·y + c·z + d > 0.
    std::array<double, 4> plane(const Vec3& sceneOriginMm) const;

    // A copy with the given members replaced; the axis always stays.
    struct Changes {
        std::optional<bool> flipped = {};
        std::optional<Vec3> pivotMm = {};
        std::optional<double> positionMm = {};
        std::optional<double> tiltDeg = {};
        std::optional<double> turnDeg = {};
    };
    SectionCut copyWith(const Changes& changes) const;

    // "SectionCut(X = 5000 mm, flipped, turn 10°, tilt 0°, pivot [1, 2, 3])"; the oblique part only
    // when turn or tilt is not 0.
    QString toString() const;

    // Axis, turn and tilt (degrees) that reproduce a normal's direction: the dominant axis (ties go to
    // the earlier axis); a normal within one degree of it, or a zero one, counts as straight (0, 0).
    struct Angles {
        int axis = 0;
        double turnDeg = 0;
        double tiltDeg = 0;
        friend bool operator==(const Angles&, const Angles&) = default;
    };
    static Angles anglesOf(const Vec3& normal);

    // A straight cut through the middle of the box on `axis`, pivoted at the box centre.
    static SectionCut middle(const Vec3& minMm, const Vec3& maxMm, int axis);
    // The cut that adding a section makes: the middle on X for no cuts; otherwise the last cut moved
    // half-way to the box end it keeps, keeping the other side.
    static SectionCut next(const std::vector<SectionCut>& cuts, const Vec3& minMm, const Vec3& maxMm);

    // Exact comparison of axis, position, flipped, turn and tilt; the pivot's two coordinates off the
    // axis count only for an oblique cut.
    friend bool operator==(const SectionCut& a, const SectionCut& b);
    // Over axis, position, flipped, turn and tilt (not the pivot); 0.0 and −0.0 hash alike.
    std::size_t hash() const;

private:
    int axis_;
    double positionMm_;
    bool flipped_;
    double turnDeg_;
    double tiltDeg_;
    Vec3 pivotMm_;
};

}  // namespace qv

template <>
struct std::hash<qv::SectionCut> {
    std::size_t operator()(const qv::SectionCut& cut) const noexcept { return cut.hash(); }
};
