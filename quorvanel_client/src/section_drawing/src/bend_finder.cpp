/*
 * Pairs arcs of one part into plate bends. Each open arc of at least 3 lines, whose first line is
 * cut and not a face, becomes a candidate with the angles of its two free ends about its centre.
 * Two candidates form a bend when their radii differ by a plate thickness, their centres nearly
 * coincide and their ends lie on shared radial lines in either order. Pairing is greedy in arc
 * order, and each candidate joins at most one pair.
 */
#include "bend_finder.h"

#include <cmath>
#include <numbers>

namespace qv::detail {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
// Plate thickness range of a bend: inner and outer radius differ by this much.
constexpr double kThinnestMm = 2.0;
constexpr double kThickestMm = 60.0;
// The two arcs' centres may differ by a share of the thickness plus a fixed part (fit noise).
constexpr double kCentreShare = 0.02;
constexpr double kCentreFixedMm = 3.0;
// Ends of the inner and outer arc lie on one radial line within this angle.
constexpr double kEndsMatch = 4.0 * kDegree;
// Bends sweeping less than this are not worth a label.
constexpr double kSmallestSweep = 3.0 * kDegree;

struct Candidate {
    const DrawingArc* arc;
    PartId id;
    double startAngle, endAngle;
};

// Returns the end of `line` that does not touch `neighbour`; when neither end touches it, the
// first point is returned.
DrawingPoint freeEnd(const DrawingLine& line, const DrawingLine& neighbour)
{
    const DrawingPoint a{line.x1, line.y1};
    const DrawingPoint b{line.x2, line.y2};
    const bool aShared = (a == DrawingPoint{neighbour.x1, neighbour.y1}) || (a == DrawingPoint{neighbour.x2, neighbour.y2});
    return aShared ? b : a;
}

// fmod folds |p - q| into [0, 2π), then the short way round is taken: p = 3.0, q = -3.0 gives 6.0,
// then 2π - 6.0 ≈ 0.28.
double difference(double p, double q)
{
    double x = std::fmod(std::abs(p - q), 2 * std::numbers::pi);
    if (x > std::numbers::pi)
        x = 2 * std::numbers::pi - x;
    return x;
}

// atan2 angles lie in [-π, π], so one fold gives the shorter way round between the two ends.
double sweepOf(double start, double end)
{
    double sweep = std::abs(end - start);
    if (sweep > std::numbers::pi)
        sweep = 2 * std::numbers::pi - sweep;
    return sweep;
}

} // namespace

std::vector<DrawingBend> findBends(const std::vector<DrawingLine>& lines, const std::vector<DrawingArc>& arcs,
                                   const std::vector<DrawingRole>& roles)
{
    std::vector<Candidate> candidates;
    for (const DrawingArc& arc : arcs) {
        // Needing 3 lines keeps arc.lines[1] and the second-to-last line distinct from the end
        // lines used below.
        if (arc.closed || arc.lines.size() < 3)
            continue;
        const std::size_t firstIndex = static_cast<std::size_t>(arc.lines.front());
        const DrawingLine& first = lines[firstIndex];
        if (!first.cut || roles[firstIndex] == DrawingRole::face)
            continue;
        const DrawingPoint start = freeEnd(first, lines[static_cast<std::size_t>(arc.lines[1])]);
        const DrawingPoint end = freeEnd(lines[static_cast<std::size_t>(arc.lines.back())],
                                         lines[static_cast<std::size_t>(arc.lines[arc.lines.size() - 2])]);
        candidates.push_back({&arc, first.id, std::atan2(start.y - arc.cy, start.x - arc.cx),
                              std::atan2(end.y - arc.cy, end.x - arc.cx)});
    }

    std::vector<DrawingBend> bends;
    std::vector<char> used(candidates.size(), 0);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (used[i])
            continue;
        const Candidate& a = candidates[i];
        for (std::size_t j = i + 1; j < candidates.size(); ++j) {
            if (used[j])
                continue;
            const Candidate& b = candidates[j];
            if (a.id != b.id)
                continue;
            const double thickness = std::abs(a.arc->radius - b.arc->radius);
            if (!(thickness >= kThinnestMm && thickness <= kThickestMm))
                continue;
            // For a thickness of 10 mm the centres may lie up to 0.2 + 3 = 3.2 mm apart.
            if (std::hypot(a.arc->cx - b.arc->cx, a.arc->cy - b.arc->cy) > kCentreShare * thickness + kCentreFixedMm)
                continue;
            const bool same = difference(a.startAngle, b.startAngle) < kEndsMatch &&
                              difference(a.endAngle, b.endAngle) < kEndsMatch;
            // `crossed` matches two arcs traced in opposite directions, start against end.
            const bool crossed = difference(a.startAngle, b.endAngle) < kEndsMatch &&
                                 difference(a.endAngle, b.startAngle) < kEndsMatch;
            if (!same && !crossed)
                continue;

            const Candidate& inner = a.arc->radius < b.arc->radius ? a : b;
            const Candidate& outer = a.arc->radius < b.arc->radius ? b : a;
            // A pair under 3° still marks both arcs used below, so neither can pair with another
            // candidate.
            if (sweepOf(inner.startAngle, inner.endAngle) >= kSmallestSweep) {
                bends.push_back({a.id, inner.arc->cx, inner.arc->cy, inner.arc->radius, outer.arc->radius,
                                 inner.startAngle, inner.endAngle});
            }
            used[i] = 1;
            used[j] = 1;
            break;
        }
    }
    return bends;
}

} // namespace qv::detail
