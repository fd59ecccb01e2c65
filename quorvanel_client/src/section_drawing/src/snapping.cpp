/*
 * Finds the nearest snap point of each kind within radius r of the cursor (x, y). Every line that
 * `near` reports and that comes within r offers its ends, its middle unless it belongs to an arc,
 * its nearest point and, given `from`, the perpendicular foot from `from`. Crossings between pairs
 * of these lines are offered next, then the drawing's stored snaps. SnapTable keeps one winner per
 * kind by squared distance, and `snap` picks among the kinds.
 */
#include "snapping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// The nearest offer of each kind so far.
class SnapTable {
public:
    // Each kind starts at the reach r squared, so only offers within r can be stored.
    SnapTable(double x, double y, double r) : x_(x), y_(y) { best_.fill(r * r); }

    // Distances are compared squared: the same order without a square root per offer.
    void offer(double px, double py, DrawingSnapKind kind, int line) {
        const auto k = static_cast<std::size_t>(kind);
        const double dx = px - x_, dy = py - y_;
        const double squared = dx * dx + dy * dy;
        // Not finite (a degenerate crossing) or out of reach: ignored. Equal distance: the later wins.
        if (!(squared <= best_[k])) return;
        best_[k] = squared;
        snaps_[k] = DrawingSnap{px, py, kind, line, std::nullopt};
    }

    const detail::SnapOffers& snaps() const { return snaps_; }

private:
    double x_, y_;
    std::array<double, detail::kSnapKinds> best_{};
    detail::SnapOffers snaps_{};
};

}  // namespace

std::optional<DrawingSnap> SectionDrawing::snap(std::optional<DrawingPoint> from, double x, double y,
                                                double r) const {
    // Returns the first kind in DrawingSnapKind order that has an offer, so kind order outranks
    // distance: a farther snap of an earlier kind beats a nearer one of a later kind.
    for (const std::optional<DrawingSnap>& s : detail::snapOffers(*this, from, x, y, r))
        if (s) return s;
    return std::nullopt;
}

detail::SnapOffers detail::snapOffers(const SectionDrawing& drawing, std::optional<DrawingPoint> from,
                                      double x, double y, double r) {
    constexpr int kSnapPairLimit = SectionDrawing::kSnapPairLimit;
    const std::vector<DrawingLine>& lines = drawing.lines();
    SnapTable table(x, y, r);
    // Candidates beyond the pair limit are not kept: only the first ones are paired.
    std::array<int, kSnapPairLimit> candidates{};
    int candidateCount = 0;
    drawing.near(x, y, r, [&](int index) {
        const DrawingLine& line = lines[static_cast<std::size_t>(index)];
        const double dx = line.x2 - line.x1, dy = line.y2 - line.y1;
        const double squared = dx * dx + dy * dy;
        // A zero-length line counts as a point: its nearest point is its end.
        double t = 1;
        // Projection onto the segment, clamped to its ends. Line (0,0)-(10,0) with cursor (15,3)
        // gives t = 1.5, clamped to 1, so the nearest point is (10,0).
        if (squared > 0) t = std::clamp(((x - line.x1) * dx + (y - line.y1) * dy) / squared, 0.0, 1.0);
        const double nx = line.x1 + t * dx, ny = line.y1 + t * dy;
        // A line whose nearest point is beyond r offers nothing and is not kept for pairing.
        if ((x - nx) * (x - nx) + (y - ny) * (y - ny) > r * r) return true;
        if (candidateCount < kSnapPairLimit) candidates[static_cast<std::size_t>(candidateCount++)] = index;
        table.offer(line.x1, line.y1, DrawingSnapKind::end, index);
        table.offer(line.x2, line.y2, DrawingSnapKind::end, index);
        if (drawing.arcIndexOf(index) < 0)
            table.offer((line.x1 + line.x2) / 2, (line.y1 + line.y2) / 2, DrawingSnapKind::middle, index);
        table.offer(nx, ny, DrawingSnapKind::line, index);
        if (from && squared > 0) {
            const double m = ((from->x - line.x1) * dx + (from->y - line.y1) * dy) / squared;
            // Only a foot strictly inside the segment is offered, not one at or past an end.
            if (m > 0 && m < 1)
                table.offer(line.x1 + m * dx, line.y1 + m * dy, DrawingSnapKind::perpendicular, index);
        }
        return true;
    });

    for (int i = 0; i < candidateCount; ++i) {
        const int a = candidates[static_cast<std::size_t>(i)];
        const DrawingLine& li = lines[static_cast<std::size_t>(a)];
        const double d1x = li.x2 - li.x1, d1y = li.y2 - li.y1;
        const double len1 = std::hypot(d1x, d1y);
        for (int j = i + 1; j < candidateCount; ++j) {
            const DrawingLine& lj = lines[static_cast<std::size_t>(candidates[static_cast<std::size_t>(j)])];
            const double d2x = lj.x2 - lj.x1, d2y = lj.y2 - lj.y1;
            const double len2 = std::hypot(d2x, d2y);
            const double c = d1x * d2y - d1y * d2x;
            // Near-parallel (and zero-length) pairs have no reliable crossing.
            if (std::abs(c) < 0.001 * len1 * len2 || c == 0) continue;
            const double ex = lj.x1 - li.x1, ey = lj.y1 - li.y1;
            const double s = (ex * d2y - ey * d2x) / c;
            const double u = (ex * d1y - ey * d1x) / c;
            if (s < 0 || s > 1 || u < 0 || u > 1) continue;
            // A crossing within 0.001 of an end on both lines is already offered as an end point.
            // A crossing at the end of only one line is still offered.
            const bool endOfI = s * len1 < 0.001 || (1 - s) * len1 < 0.001;
            const bool endOfJ = u * len2 < 0.001 || (1 - u) * len2 < 0.001;
            if (endOfI && endOfJ) continue;
            table.offer(li.x1 + s * d1x, li.y1 + s * d1y, DrawingSnapKind::intersection, a);
        }
    }

    // Stored snaps are offered last, so on equal distance they replace a computed snap of the same
    // kind.
    for (const DrawingSnap& stored : drawing.snaps())
        table.offer(stored.x, stored.y, stored.kind, stored.line);
    return table.snaps();
}

}  // namespace qv
