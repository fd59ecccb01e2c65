#pragma once

// Rigid frames for re-running measuring cases away from the canonical pose: each case is written in
// its own simple frame and checked again rotated and moved far from the origin.

#include <measure/measure_entity.h>
#include <measure/measure_vector.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace qv::test {

struct Frame {
    std::string name;
    std::array<Vec3d, 3> rows{Vec3d{1, 0, 0}, Vec3d{0, 1, 0}, Vec3d{0, 0, 1}};  // rotation
    Vec3d offset{0, 0, 0};

    Vec3d direction(const Vec3d& v) const {
        return {vec::dot(rows[0], v), vec::dot(rows[1], v), vec::dot(rows[2], v)};
    }
    Vec3d point(const Vec3d& p) const { return vec::add(direction(p), offset); }

    MeasureEntity entity(const MeasureEntity& e) const {
        std::optional<Vec3d> direction;
        if (e.direction()) {
            direction = this->direction(*e.direction());
        }
        std::optional<std::array<Vec3d, 2>> segment;
        if (e.segmentMm()) {
            segment = std::array<Vec3d, 2>{point((*e.segmentMm())[0]), point((*e.segmentMm())[1])};
        }
        return MeasureEntity(e.kind(), point(e.point()), direction, segment);
    }
};

// Rotation by `degrees` about `axis` (Rodrigues).
inline Frame rotatedAndMoved(const std::string& name, Vec3d axis, double degrees, const Vec3d& offset) {
    const double length = vec::norm(axis);
    axis = vec::scale(axis, 1.0 / length);
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a), t = 1 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    Frame frame;
    frame.name = name;
    frame.rows = {Vec3d{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                  Vec3d{t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                  Vec3d{t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    frame.offset = offset;
    return frame;
}

inline std::vector<Frame> testFrames() {
    return {Frame{"canonical"}, rotatedAndMoved("rotated", {1, 2, 3}, 37, {0, 0, 0}),
            rotatedAndMoved("rotated and 1e6 mm away", {-2, 1, 0.5}, 113, {1e6, -1e6, 1e6})};
}

}  // namespace qv::test
