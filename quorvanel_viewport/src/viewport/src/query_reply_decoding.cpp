/*
 * Turns the plug-in's flat double arrays into the viewport value types. Each decoder checks the
 * reply's length before indexing, and for variable-length replies checks every embedded count
 * against the values left. A short or inconsistent reply therefore returns nullopt or an empty
 * list instead of reading past the end. Ids and counts pass through asInteger, so NaN or
 * out-of-range doubles never reach an undefined conversion.
 */
#include "viewport/viewport_types.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::decode {
namespace {

// "As integer": truncated toward zero; values outside the integer range (or NaN) saturate or give 0
// instead of an undefined conversion.
std::int64_t asInteger(double v) {
    // Only NaN compares unequal to itself.
    if (!(v == v)) return 0;
    // The literal 2^63-1 is not exact in a double and becomes 2^63, so this catches every value
    // too large for int64 and keeps the cast below in range; -2.7 gives -2.
    if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(std::trunc(v));
}

Vec3d vec3At(const std::vector<double>& r, std::size_t i) { return {r[i], r[i + 1], r[i + 2]}; }

}  // namespace

std::optional<SnapPoint> snap(const std::vector<double>& r) {
    // Layout: id (0 means nothing snapped), kind, point at 2, normal at 5, edge ends at 8 and 11,
    // then optional circle centre at 14 and radius at 17.
    if (r.size() < 14 || r[0] == 0) return std::nullopt;
    SnapPoint p;
    p.id = asInteger(r[0]);
    // Kind numbers outside 1 to 4 clamp, so 0 reads as face and 7 as vertex; a decoded snap is
    // never center.
    const std::int64_t kindNumber = std::clamp<std::int64_t>(asInteger(r[1]), 1, 4);
    p.kind = std::array{SnapKind::face, SnapKind::edge, SnapKind::midpoint, SnapKind::vertex}[kindNumber - 1];
    p.point = vec3At(r, 2);
    p.normal = vec3At(r, 5);
    if (p.kind == SnapKind::edge || p.kind == SnapKind::midpoint) p.edge = std::pair{vec3At(r, 8), vec3At(r, 11)};
    // A circle is kept only for non-face snaps whose reply carries the four extra values and a
    // positive radius.
    if (p.kind != SnapKind::face && r.size() >= 18 && r[17] > 0) p.circle = std::pair{vec3At(r, 14), r[17]};
    return p;
}

std::vector<std::optional<ScreenPoint>> projected(const std::vector<double>& r, std::size_t pointCount) {
    std::vector<std::optional<ScreenPoint>> result(pointCount);
    for (std::size_t j = 0; j < pointCount; ++j) {
        // Triples of x, y and a visibility flag; a missing triple or a zero flag leaves that entry
        // empty, and the result always has pointCount entries.
        if (r.size() < 3 * j + 3 || r[3 * j + 2] == 0) continue;
        result[j] = ScreenPoint{r[3 * j], r[3 * j + 1]};
    }
    return result;
}

std::optional<ObjectDistance> objectDistance(const std::vector<double>& r) {
    if (r.size() < 8) return std::nullopt;
    // Value 0 is skipped; the two points start at 1 and 4 and the intersection flag sits at 7.
    return ObjectDistance{vec3At(r, 1), vec3At(r, 4), r[7] != 0};
}

std::optional<FaceOutline> faceOutline(const std::vector<double>& r) {
    if (r.size() < 3 || r[0] == 0) return std::nullopt;
    const std::int64_t loopCount = asInteger(r[2]);
    // Layout: id, planar flag, loop count, one point count per loop, then three values per point.
    // The loop count is bounded by the size before the position sum is formed, so the sum cannot
    // overflow.
    if (loopCount < 0 || std::uint64_t(loopCount) > r.size()) return std::nullopt;
    std::size_t position = 3 + std::size_t(loopCount);
    if (position > r.size()) return std::nullopt;
    FaceOutline outline{asInteger(r[0]), r[1] != 0, {}};
    for (std::int64_t i = 0; i < loopCount; ++i) {
        const std::int64_t pointCount = asInteger(r[3 + std::size_t(i)]);
        // Each point count is checked against the values left, e.g. {7, 1, 1, 3, then nine values}
        // decodes to one loop of three points.
        if (pointCount < 0 || std::uint64_t(pointCount) > (r.size() - position) / 3) return std::nullopt;
        std::vector<Vec3d> loop;
        loop.reserve(std::size_t(pointCount));
        for (std::int64_t k = 0; k < pointCount; ++k, position += 3) loop.push_back(vec3At(r, position));
        outline.loops.push_back(std::move(loop));
    }
    return outline;
}

std::vector<std::vector<ScreenPoint>> projectedLoops(const std::vector<double>& r, std::size_t polylineCount) {
    // The first value must repeat the number of polylines asked for, followed by one point count
    // per polyline and then x, y pairs.
    if (r.size() < polylineCount + 1 || asInteger(r[0]) != std::int64_t(polylineCount)) return {};
    std::vector<std::vector<ScreenPoint>> result;
    result.reserve(polylineCount);
    std::size_t position = polylineCount + 1;
    for (std::size_t i = 0; i < polylineCount; ++i) {
        const std::int64_t pointCount = asInteger(r[1 + i]);
        // Any count that overruns the remaining values discards the whole result, not just that
        // polyline.
        if (pointCount < 0 || std::uint64_t(pointCount) > (r.size() - position) / 2) return {};
        std::vector<ScreenPoint> polyline;
        polyline.reserve(std::size_t(pointCount));
        for (std::int64_t k = 0; k < pointCount; ++k, position += 2) polyline.push_back({r[position], r[position + 1]});
        result.push_back(std::move(polyline));
    }
    return result;
}

std::optional<SectionLines> lines(const std::vector<double>& r) {
    if (r.size() < 2) return std::nullopt;
    const std::int64_t n = asInteger(r[1]);
    // Layout: total, record count n, then eight values per record (id, colour, six coordinates).
    // The length must be exactly 2 + 8n, so n = 2 needs 18 values and any trailing value rejects
    // the reply. Dividing first keeps 8n from overflowing.
    if (n < 0 || std::uint64_t(n) > (r.size() - 2) / 8 || r.size() != 2 + 8 * std::size_t(n)) return std::nullopt;
    SectionLines lines;
    lines.total = asInteger(r[0]);
    lines.ids.reserve(std::size_t(n));
    lines.colors.reserve(std::size_t(n));
    lines.segments.reserve(6 * std::size_t(n));
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
        const std::size_t base = 2 + 8 * i;
        lines.ids.push_back(std::int32_t(asInteger(r[base])));
        lines.colors.push_back(std::int32_t(asInteger(r[base + 1])));
        for (std::size_t k = 0; k < 6; ++k) lines.segments.push_back(float(r[base + 2 + k]));
    }
    return lines;
}

std::optional<ObjectNormal> objectNormal(const std::vector<double>& r) {
    if (r.size() < 4) return std::nullopt;
    // Fixed layouts here and below; any values past the expected ones are ignored.
    return ObjectNormal{vec3At(r, 0), r[3]};
}

std::optional<ClearView> clearView(const std::vector<double>& r) {
    if (r.size() < 3) return std::nullopt;
    return ClearView{r[0], r[1], r[2]};
}

std::optional<CameraPose> cameraPose(const std::vector<double>& r) {
    if (r.size() < 6) return std::nullopt;
    return CameraPose{vec3At(r, 0), r[3], r[4], r[5]};
}

}  // namespace qv::decode
