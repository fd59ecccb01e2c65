/*
 * Gives every line a default role from its cut and far flags, then walks each part's cut lines end
 * to end into closed loops through a table keyed by part and rounded end point. Each closed loop
 * is classified by mean width and diagonal; its lines take that role and it becomes a fill
 * polygon. Visited flags let each line join at most one walk. Once all loops are done, visible
 * non-cut lines of parts with a face loop are relabelled face.
 */
#include "fill_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace qv::detail {
namespace {

// End points are matched on a 0.05 mm grid: float rounding of two cuts of one edge stays below that.
constexpr double kKeysPerMm = 20.0;
// Mean width above which a loop is a plate lying in the plane.
constexpr double kFaceWidthMm = 60.0;
// Diagonal above which a slender loop is a cut plate rather than a profile.
constexpr double kPlateDiagonalMm = 650.0;

// The part id is part of the key, so ends of different parts never join.
struct Key {
    PartId id;
    std::int64_t x, y;
    bool operator==(const Key&) const = default;
};

// Hashes only the three fields, so equal keys always hash equally.
struct KeyHash {
    std::size_t operator()(const Key& k) const
    {
        std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint64_t>(k.y) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        h ^= static_cast<std::uint64_t>(k.id) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

std::int64_t rounded(double mm)
{
    // Half away from zero, like std::round. Values beyond the integer range (or NaN) share one key;
    // finite drawings never get there.
    const double r = std::round(mm * kKeysPerMm);
    // Example of the rounding: 12.34 mm → 246.8 → key 247, shared by 12.33 (246.6) but not 12.32
    // (246.4 → 246). The negated test also sends NaN to the shared key.
    if (!(std::abs(r) < 9.0e18))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

Key keyOf(PartId id, double x, double y)
{
    return {id, rounded(x), rounded(y)};
}

} // namespace

FillsFound findFills(const std::vector<DrawingLine>& lines, const std::set<PartId>& hollowIds)
{
    FillsFound found;
    found.roles.reserve(lines.size());
    for (const DrawingLine& line : lines)
        found.roles.push_back(line.cut ? DrawingRole::plate : (line.far ? DrawingRole::far : DrawingRole::near));

    // Cut lines by part, parts in order of first cut line.
    std::unordered_map<PartId, std::size_t> groupOf;
    std::vector<std::vector<int>> groups;
    std::unordered_map<Key, std::vector<int>, KeyHash> table;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DrawingLine& line = lines[i];
        if (!line.cut)
            continue;
        const auto [it, added] = groupOf.try_emplace(line.id, groups.size());
        if (added)
            groups.emplace_back();
        groups[it->second].push_back(static_cast<int>(i));
        // Each cut line is filed under both of its ends; a line whose ends round to one key is
        // listed there twice.
        table[keyOf(line.id, line.x1, line.y1)].push_back(static_cast<int>(i));
        table[keyOf(line.id, line.x2, line.y2)].push_back(static_cast<int>(i));
    }

    std::vector<char> visited(lines.size(), 0);
    std::unordered_set<PartId> partsWithFace;
    std::vector<int> loop;
    std::vector<DrawingPoint> points;
    for (const auto& group : groups) {
        for (const int seed : group) {
            if (visited[static_cast<std::size_t>(seed)])
                continue;
            // The seed is marked first so the walk cannot pick it as its own successor.
            visited[static_cast<std::size_t>(seed)] = 1;
            const DrawingLine& first = lines[static_cast<std::size_t>(seed)];
            const PartId id = first.id;
            loop.assign(1, seed);
            // Each step appends the far end of the next line, so a closed loop's points end by
            // repeating the start, within rounding.
            points.assign({{first.x1, first.y1}, {first.x2, first.y2}});
            const Key start = keyOf(id, first.x1, first.y1);
            Key current = keyOf(id, first.x2, first.y2);
            bool closed = false;
            for (;;) {
                // Requiring three lines keeps a single line, or two lines doubling back over each
                // other, from closing a loop.
                if (current == start && loop.size() >= 3) {
                    closed = true;
                    break;
                }
                const auto it = table.find(current);
                int next = -1;
                if (it != table.end()) {
                    // At a junction the lowest-indexed unvisited line is taken, so the loop found
                    // depends on line order.
                    for (const int candidate : it->second) {
                        if (!visited[static_cast<std::size_t>(candidate)]) {
                            next = candidate;
                            break;
                        }
                    }
                }
                // A dead end leaves an open chain whose lines stay visited and keep their default
                // roles.
                if (next < 0)
                    break;
                visited[static_cast<std::size_t>(next)] = 1;
                loop.push_back(next);
                const DrawingLine& line = lines[static_cast<std::size_t>(next)];
                // Whichever end matches `current` is the near end, so lines may be stored in
                // either direction.
                if (keyOf(id, line.x1, line.y1) == current) {
                    points.push_back({line.x2, line.y2});
                    current = keyOf(id, line.x2, line.y2);
                } else {
                    points.push_back({line.x1, line.y1});
                    current = keyOf(id, line.x1, line.y1);
                }
            }
            if (!closed)
                continue;

            // The last point repeats the first, so n edges close the polygon for the shoelace sum.
            // The bounds loop covers every distinct vertex.
            const std::size_t n = points.size() - 1;
            double twiceArea = 0;
            double minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
            for (std::size_t i = 0; i < n; ++i) {
                twiceArea += points[i].x * points[i + 1].y - points[i + 1].x * points[i].y;
                minX = std::min(minX, points[i].x);
                maxX = std::max(maxX, points[i].x);
                minY = std::min(minY, points[i].y);
                maxY = std::max(maxY, points[i].y);
            }
            const double area = std::abs(twiceArea) / 2;
            const double diagonal = std::hypot(maxX - minX, maxY - minY);
            // The negated test also skips a NaN diagonal.
            if (!(diagonal > 0))
                continue;
            // Area over diagonal is a mean width. A 1000 × 100 loop gives about 99.5 > 60, so it
            // is a face. A 2000 × 20 loop gives about 20 with a diagonal over 650, so it is a
            // plate. A 100 × 10 loop gives about 9.95 with a diagonal of 100.5, so it is a
            // profile.
            const DrawingRole role = area / diagonal > kFaceWidthMm
                                         ? DrawingRole::face
                                         : (diagonal > kPlateDiagonalMm ? DrawingRole::plate : DrawingRole::profile);
            for (const int line : loop)
                found.roles[static_cast<std::size_t>(line)] = role;
            DrawingFill fill;
            // Flat x, y float pairs, including the repeated closing point.
            fill.points.reserve(2 * points.size());
            for (const DrawingPoint& p : points) {
                fill.points.push_back(static_cast<float>(p.x));
                fill.points.push_back(static_cast<float>(p.y));
            }
            fill.id = id;
            fill.role = role;
            // Only non-face loops of hollow parts are drawn as outlines; faces are always solid.
            fill.solid = !(role != DrawingRole::face && hollowIds.contains(id));
            found.fills.push_back(std::move(fill));
            if (role == DrawingRole::face)
                partsWithFace.insert(id);
        }
    }

    // This runs after every loop, so a face found late still relabels lines that come before it,
    // overriding their near role.
    if (!partsWithFace.empty()) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i].cut && !lines[i].far && partsWithFace.contains(lines[i].id))
                found.roles[i] = DrawingRole::face;
        }
    }
    return found;
}

} // namespace qv::detail
