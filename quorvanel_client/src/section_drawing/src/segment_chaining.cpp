/*
 * Turns a reply's segments into straight drawing lines by chaining segments of one part that
 * continue each other. First it drops non-finite and zero-length segments and groups the rest by
 * part. Then it sorts every end by part, bit key and segment, so each end knows the run of ends
 * sharing its point. Last, it walks seeds part by part, growing each chain both ways through
 * points where exactly two segments meet. The `used` flags make every kept segment belong to at
 * most one chain.
 */
#include "segment_chaining.h"

#include "scene_points.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace qv::detail {
namespace {

// A point on the chain's line may lie this far off it, relative to the chain's length plus a fixed
// part: float scene coordinates carry about 0.01 mm of rounding at ship size.
constexpr double kRelativeOffLine = 1e-5;
constexpr double kFixedOffLineMm = 0.02;
// Chains shorter than 0.001 mm (squared) are noise.
constexpr double kShortestSquaredMm = 1e-6;

// The key is the raw float bits, so ends join only when bit-identical: 0.0 and -0.0 are different
// points, and ends merely close in value never join.
struct EndKey {
    std::uint32_t x, y, z;
    bool operator==(const EndKey&) const = default;
    // The ordering is used only for sorting: x, then y, then z bits.
    auto operator<=>(const EndKey&) const = default;
};

EndKey keyOf(const float* end)
{
    return {std::bit_cast<std::uint32_t>(end[0]), std::bit_cast<std::uint32_t>(end[1]),
            std::bit_cast<std::uint32_t>(end[2])};
}

// One segment end in the sorted end table.
struct EndEntry {
    // The index of the part in the order of first appearance.
    std::uint32_t group;
    EndKey key;
    std::uint32_t segment;
    std::uint32_t endIndex;
};

// A run in the sorted end table: where it starts and how many ends share one point of one part.
struct Range {
    std::uint32_t start = 0;
    std::uint32_t count = 0;
};

struct ChainEnd {
    DrawingPoint point;
    std::uint32_t segment; // the segment and end whose key is this chain end's key
    std::uint32_t endIndex;
};

// Perpendicular distance of x from the line through p with direction (dx, dy): the cross product
// divided by the length, which must be positive.
double distanceToLine(const DrawingPoint& x, const DrawingPoint& p, double dx, double dy, double length)
{
    return std::abs(dx * (x.y - p.y) - dy * (x.x - p.x)) / length;
}

} // namespace

void collectLines(std::vector<DrawingLine>& out, const LineArrays& arrays, const DrawingFrame& frame,
                  const std::array<double, 3>& originMm, ChainOptions options,
                  const std::vector<std::size_t>* selection)
{
    const std::size_t total = selection ? selection->size() : arrays.count();
    auto segmentAt = [&](std::size_t k) { return selection ? (*selection)[k] : k; };

    // Segments kept, grouped by part in order of first appearance.
    std::vector<std::uint32_t> kept;
    std::vector<std::uint32_t> groupOfKept;
    kept.reserve(total);
    groupOfKept.reserve(total);
    std::unordered_map<PartId, std::uint32_t> groupOfPart;
    std::vector<PartId> parts;
    for (std::size_t k = 0; k < total; ++k) {
        const std::size_t i = segmentAt(k);
        const float* s = arrays.segments.data() + 6 * i;
        // Zero length is judged on bits, like every point comparison here.
        if (!finiteSegment(s) || keyOf(s) == keyOf(s + 3))
            continue;
        // A new part gets the next group number; a known part keeps its number.
        const auto [it, added] = groupOfPart.try_emplace(arrays.ids[i], static_cast<std::uint32_t>(parts.size()));
        if (added)
            parts.push_back(arrays.ids[i]);
        kept.push_back(static_cast<std::uint32_t>(i));
        groupOfKept.push_back(it->second);
    }
    if (kept.empty())
        return;

    // Local numbering: position in `kept`. Drawing points are computed once per end.
    const std::size_t n = kept.size();
    // points[2j] is the start of kept segment j, and points[2j + 1] is its end.
    std::vector<DrawingPoint> points(2 * n);
    std::vector<EndEntry> ends;
    ends.reserve(2 * n);
    for (std::size_t j = 0; j < n; ++j) {
        const float* s = arrays.segments.data() + 6 * kept[j];
        points[2 * j] = drawingPointOf(s, originMm, frame);
        points[2 * j + 1] = drawingPointOf(s + 3, originMm, frame);
        ends.push_back({groupOfKept[j], keyOf(s), static_cast<std::uint32_t>(j), 0});
        ends.push_back({groupOfKept[j], keyOf(s + 3), static_cast<std::uint32_t>(j), 1});
    }
    // Sorting by (part, key, segment) puts the segments ending at one point of one part next to each
    // other, in segment order.
    std::sort(ends.begin(), ends.end(), [](const EndEntry& a, const EndEntry& b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (a.key != b.key)
            return a.key < b.key;
        if (a.segment != b.segment)
            return a.segment < b.segment;
        return a.endIndex < b.endIndex;
    });
    // Maps end 2j + e to the run that includes that end itself, so a count of 2 means exactly one
    // other end of the part lies on that point.
    std::vector<Range> rangeOfEnd(2 * n);
    for (std::size_t a = 0; a < ends.size();) {
        std::size_t b = a + 1;
        while (b < ends.size() && ends[b].group == ends[a].group && ends[b].key == ends[a].key)
            ++b;
        for (std::size_t e = a; e < b; ++e)
            rangeOfEnd[2 * ends[e].segment + ends[e].endIndex] = {static_cast<std::uint32_t>(a),
                                                                  static_cast<std::uint32_t>(b - a)};
        a = b;
    }

    // Walk order: by part, then segment order within the part.
    std::vector<std::uint32_t> order(n);
    {
        // A counting sort by group that keeps segment order within a group. Example: groups [0, 1,
        // 0] count as [0, 2, 1], sum to starts [0, 2, 3] and place order [0, 2, 1].
        std::vector<std::uint32_t> starts(parts.size() + 1, 0);
        for (std::size_t j = 0; j < n; ++j)
            ++starts[groupOfKept[j] + 1];
        for (std::size_t g = 0; g < parts.size(); ++g)
            starts[g + 1] += starts[g];
        for (std::size_t j = 0; j < n; ++j)
            order[starts[groupOfKept[j]]++] = static_cast<std::uint32_t>(j);
    }

    std::vector<char> used(n, 0);
    for (const std::uint32_t seed : order) {
        if (used[seed])
            continue;
        used[seed] = 1;
        const DrawingPoint seed0 = points[2 * seed];
        const DrawingPoint seed1 = points[2 * seed + 1];
        // chain[0] grows from the seed's start and chain[1] from its end.
        ChainEnd chain[2] = {{seed0, seed, 0}, {seed1, seed, 1}};

        for (int e = 0; e < 2; ++e) {
            for (;;) {
                ChainEnd& end = chain[e];
                // The run at the current tip; anything but 2 is a free end or a branch, and growth
                // stops there.
                const Range range = rangeOfEnd[2 * end.segment + end.endIndex];
                if (range.count != 2)
                    break;
                const EndEntry& first = ends[range.start];
                const EndEntry& second = ends[range.start + 1];
                // One of the two entries is the tip's own segment, which is already used; the
                // other is taken only if it is still free. A closed loop returning to the seed
                // finds both used and stops.
                const EndEntry* candidate = !used[first.segment] ? &first : (!used[second.segment] ? &second : nullptr);
                if (!candidate)
                    break;
                // The candidate's far end is the one opposite the end that lies at the joint.
                const std::uint32_t farIndex = 1 - candidate->endIndex;
                // P is the opposite chain end and Q the candidate's far end, so the grown chain
                // would run from P to Q.
                const DrawingPoint& p = chain[1 - e].point;
                const DrawingPoint& q = points[2 * candidate->segment + farIndex];
                const double dx = q.x - p.x;
                const double dy = q.y - p.y;
                const double length = std::sqrt(dx * dx + dy * dy);
                if (!(length > 0))
                    break;
                // Example: a 10 m chain allows 1e-5 × 10000 + 0.02 = 0.12 mm.
                const double tolerance = kRelativeOffLine * length + kFixedOffLineMm;
                // The tip and both seed ends are tested, so many small bends cannot add up to
                // drift away from the seed's line.
                if (distanceToLine(end.point, p, dx, dy, length) > tolerance ||
                    distanceToLine(seed0, p, dx, dy, length) > tolerance ||
                    distanceToLine(seed1, p, dx, dy, length) > tolerance)
                    break;
                // The chain end must fall strictly between P and Q, or the candidate folds back.
                const double along = (end.point.x - p.x) * dx + (end.point.y - p.y) * dy;
                // along is the projection scaled by length, so values strictly between 0 and
                // length² put the tip strictly inside PQ.
                if (!(along > 0 && along < length * length))
                    break;
                used[candidate->segment] = 1;
                end = {q, candidate->segment, farIndex};
            }
        }

        const double lx = chain[1].point.x - chain[0].point.x;
        const double ly = chain[1].point.y - chain[0].point.y;
        // Chains shorter than 0.001 mm are dropped here, after growing, so short segments can
        // still join a longer chain.
        if (lx * lx + ly * ly < kShortestSquaredMm)
            continue;
        DrawingLine line;
        line.cut = options.cut;
        line.far = options.far;
        line.x1 = chain[0].point.x;
        line.y1 = chain[0].point.y;
        line.x2 = chain[1].point.x;
        line.y2 = chain[1].point.y;
        // Id and colour come from the seed; grouping gives all of a chain's segments one part id,
        // but the colours of joined segments are not compared.
        line.id = arrays.ids[kept[seed]];
        line.color = arrays.colors[kept[seed]] & kRgbMask;
        out.push_back(line);
    }
}

} // namespace qv::detail
