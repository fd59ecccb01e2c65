#pragma once

// The geometry behind measuring, in model millimetres: closest points and angles between picked
// points, lines and planes; the circular arc through three points; and the angle wedges that turn
// two picked edges or two picked faces into a three-point angle. Stateless; any thread.

#include <measure/measure_entity.h>
#include <viewport/viewport_types.h>

#include <array>
#include <optional>

namespace qv {

// Two directions within this many degrees of each other count as parallel.
inline constexpr double kParallelDegrees = 0.5;

// Closest points of two entities and the acute angle between them.
struct EntityDistance {
    Vec3d first{};   // on the first entity
    Vec3d second{};  // on the second entity
    // Degrees, 0 to 90; none when the entities are parallel or either is a point.
    std::optional<double> angleDegrees;

    // Points are measured on the infinite extension of lines and planes. A line or plane entity
    // without a direction counts as a point. Non-finite input gives non-finite points.
    static EntityDistance between(const MeasureEntity& first, const MeasureEntity& second);

    bool operator==(const EntityDistance&) const = default;
};

// A circular arc in model millimetres, running from its first point through the second to the third.
struct Arc {
    Vec3d center{};
    double radius = 0;
    double sweep = 0;  // radians, in (0, 2 pi]
    Vec3d u{};         // unit vector from the centre to the first point
    Vec3d v{};         // unit vector in the arc's plane, perpendicular to u, in the direction of travel

    // The arc through a, b and c, or none when the points are collinear or coincide. Points count
    // as collinear when b lies within 0.01 mm of the line through a and c (or within 1e-5 of the
    // distance from a to c, when that is more): taps along a straight edge give no arc.
    static std::optional<Arc> through(const Vec3d& a, const Vec3d& b, const Vec3d& c);
    // The point at fraction t of the sweep: t = 0 is the first point, t = 1 the third.
    Vec3d pointAt(double t) const;

    bool operator==(const Arc&) const = default;
};

// Arm end, vertex, arm end of the angle between two picked edges (line entities), the arms pointing
// toward the tapped points. None when either is not a line with a direction or the lines are
// parallel within kParallelDegrees.
std::optional<std::array<Vec3d, 3>> edgeWedge(const MeasureEntity& first, const MeasureEntity& second);

// The same for two picked faces (plane entities), the vertex on the planes' intersection line.
std::optional<std::array<Vec3d, 3>> faceWedge(const MeasureEntity& first, const MeasureEntity& second);

}  // namespace qv
