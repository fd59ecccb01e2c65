#pragma once

// Value types of the viewport channel client. Coordinates are scene metres; pixel positions are
// physical pixels of the viewport's texture; object ids are scene ids (0 = none).

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

using Vec3d = std::array<double, 3>;

// A stored camera: target point, distance from it, yaw and pitch in radians.
struct CameraPose {
    Vec3d target{0, 0, 0};
    double distance = 0;
    double yaw = 0;
    double pitch = 0;
    bool operator==(const CameraPose&) const = default;
};

enum class SnapKind { face, edge, midpoint, vertex, center };

struct SnapPoint {
    std::int64_t id = 0;
    SnapKind kind = SnapKind::face;
    Vec3d point{};
    Vec3d normal{};
    std::optional<std::pair<Vec3d, Vec3d>> edge;      // start and end of the snapped edge
    std::optional<std::pair<Vec3d, double>> circle;  // centre and radius
    bool operator==(const SnapPoint&) const = default;
};

struct FaceOutline {
    std::int64_t id = 0;
    bool planar = false;
    std::vector<std::vector<Vec3d>> loops;
    bool operator==(const FaceOutline&) const = default;
};

struct ObjectDistance {
    Vec3d pointA{};
    Vec3d pointB{};
    bool intersecting = false;  // the objects penetrate; both points are then the crossing point
    bool operator==(const ObjectDistance&) const = default;
};

// Segments of a section or sight-line query. `total` counts every segment found, which can exceed
// the segments returned.
struct SectionLines {
    std::int64_t total = 0;
    std::vector<float> segments;        // x1, y1, z1, x2, y2, z2 per segment
    std::vector<std::int32_t> ids;      // scene id per segment
    std::vector<std::int32_t> colors;   // red * 65536 + green * 256 + blue (+ flags * 16777216 for sight lines)
    bool operator==(const SectionLines&) const = default;
};

using ScreenPoint = std::array<double, 2>;

struct ObjectNormal {
    Vec3d normal{};
    double areaFraction = 0;
    bool operator==(const ObjectNormal&) const = default;
};

struct ClearView {
    double yaw = 0;
    double pitch = 0;
    double visibleFraction = 0;
    bool operator==(const ClearView&) const = default;
};

struct PackageLoadStats {
    double loadMs = 0;
};

struct ViewportStats {
    std::int64_t frames = 0;
    double lastFrameMs = 0;
};

// The floor grid the caller chooses; the line colours are the controller's own.
struct GridSpec {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    double z = 0;
    double step = 1;
    std::int64_t majorEvery = 1;
    std::int64_t firstXIndex = 0;
    std::int64_t firstYIndex = 0;
    double minorWidth = 0;
    double majorWidth = 0;
};

// Decoders of the plug-in's flat query replies. A short or malformed reply gives none (or an empty
// list), never an error.
namespace decode {
std::optional<SnapPoint> snap(const std::vector<double>& reply);
std::vector<std::optional<ScreenPoint>> projected(const std::vector<double>& reply, std::size_t pointCount);
std::optional<ObjectDistance> objectDistance(const std::vector<double>& reply);
std::optional<FaceOutline> faceOutline(const std::vector<double>& reply);
std::vector<std::vector<ScreenPoint>> projectedLoops(const std::vector<double>& reply, std::size_t polylineCount);
std::optional<SectionLines> lines(const std::vector<double>& reply);
std::optional<ObjectNormal> objectNormal(const std::vector<double>& reply);
std::optional<ClearView> clearView(const std::vector<double>& reply);
std::optional<CameraPose> cameraPose(const std::vector<double>& reply);
}  // namespace decode

}  // namespace qv
