// One station laid out: the plates' moulded lines joined into chains around the section, and the
// girth look-up of a point on them.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "expansion_steps.h"

namespace qv::detail {
namespace {

// Plates whose ends lie this close continue one chain; the gap counts as girth.
constexpr double kJoinMm = 80;
// A point belongs to a chain when it lies this close to one of its segments.
constexpr double kOnChainMm = 25;
// Cells of the girth look-up's grid: not smaller than this, not more than kCellsMax along a side.
constexpr double kCellMinMm = 50;
constexpr double kCellsMax = 256;

// Straight-line distance between two section points; std::hypot avoids overflow in the squares.
double distance(UV a, UV b) {
    return std::hypot(b.u - a.u, b.v - a.v);
}

}  // namespace

// Appends a path to the chain and accumulates girth in lengths. The path's first point is joined
// to the chain's current end by a straight step, so any gap between plates counts as girth and is
// charged to this path's span. The span runs from the length before the add to the length after
// it. Example: the chain ends at (5000,1000) and the path runs (5000,1080) to (5000,2000); the 80
// mm step is added and the span is 1000 to 2000.
void _Chain::add(const _Path& path) {
    const double before = length();
    for (const UV& p : path.points) {
        if (points.empty()) {
            points.push_back(p);
            lengths.push_back(0);
            continue;
        }
        const double d = distance(points.back(), p);
        // A repeated point would make a zero-length segment and a duplicate lengths entry, so it
        // is dropped.
        if (d == 0) continue;
        points.push_back(p);
        lengths.push_back(lengths.back() + d);
    }
    // If every point of the path repeats the chain's end, the span is recorded empty (from equals
    // to).
    spans.push_back(Span{path.id, before, length()});
}

// Returns the point at girth g and the unit tangent there. A linear scan finds the first segment
// whose end girth reaches g. A g below 0 or beyond the end is clamped to the chain's end points by
// t. It needs at least one point; a single point gets the default tangent (0,1). Example: lengths
// {0,1000,2000} and g = 1500 give i = 1 and t = 0.5.
std::pair<UV, UV> _Chain::at(double g) const {
    if (points.size() == 1) return {points.front(), UV{0, 1}};
    std::size_t i = 0;
    while (i + 2 < points.size() && lengths[i + 1] < g) ++i;
    const double segment = lengths[i + 1] - lengths[i];
    const UV a = points[i], b = points[i + 1];
    if (segment == 0) return {a, UV{0, 1}};
    // Fraction along the segment, clamped so girths outside the chain map onto its end points.
    const double t = std::clamp((g - lengths[i]) / segment, 0.0, 1.0);
    // The difference b − a is divided by the segment length, which makes the tangent a unit
    // vector.
    return {UV{a.u + t * (b.u - a.u), a.v + t * (b.v - a.v)},
            UV{(b.u - a.u) / segment, (b.v - a.v) / segment}};
}

// Projects (u,v) onto segment j of chain c with t clamped to the segment, and compares the squared
// distance with best. A closer or equally close hit replaces found with (chain, girth at the
// projection). Example: segment (5000,0)–(5000,2048) and point (4990,100) give t = 100/2048, a
// squared distance of 100 and girth 100.
bool _Laid::consider(int c, std::size_t j, double u, double v, double& best,
                     std::optional<std::pair<int, double>>& found) const {
    const _Chain& chain = chains[static_cast<std::size_t>(c)];
    const UV a = chain.points[j], b = chain.points[j + 1];
    const double du = b.u - a.u, dv = b.v - a.v;
    const double squared = du * du + dv * dv;
    // A zero-length segment projects onto its start.
    const double t = squared > 0 ? std::clamp(((u - a.u) * du + (v - a.v) * dv) / squared, 0.0, 1.0) : 0.0;
    const double pu = a.u + t * du - u, pv = a.v + t * dv - v;
    const double apart = pu * pu + pv * pv;
    // Equal distances do not return here, so of two equally near segments the one visited later
    // wins; the order of visits therefore decides ties.
    if (apart > best) return false;
    best = apart;
    found = std::pair<int, double>{c, chain.lengths[j] + t * std::sqrt(squared)};
    return true;
}

// Finds the girth of the nearest chain point within kOnChainMm. best starts at 625 mm², so nothing
// farther is ever accepted. Without a grid, every segment of every chain is scanned.
std::optional<std::pair<int, double>> _Laid::girthAt(double u, double v) const {
    // Fast rejection outside the padded bounding box. With no chains the bounds are ±infinity, so
    // every point is rejected here.
    if (u < minU - kOnChainMm || u > maxU + kOnChainMm || v < minV - kOnChainMm || v > maxV + kOnChainMm)
        return std::nullopt;
    double best = kOnChainMm * kOnChainMm;
    std::optional<std::pair<int, double>> found;
    if (!grid_) {
        for (std::size_t c = 0; c < chains.size(); ++c)
            for (std::size_t j = 0; j + 1 < chains[c].points.size(); ++j)
                consider(static_cast<int>(c), j, u, v, best, found);
        return found;
    }
    // Only segments in the cells that the point's 25 mm square reaches can lie within 25 mm; they
    // are visited in chain and segment order, as the full scan visits them.
    const Grid& g = *grid_;
    // Clamping keeps points outside the grid (within the 25 mm pad) on the border cells.
    const auto column = [&](double x) { return std::clamp(int((x - minU) / g.cellMm), 0, g.columns - 1); };
    const auto row = [&](double y) { return std::clamp(int((y - minV) / g.cellMm), 0, g.rows - 1); };
    const int c0 = column(u - kOnChainMm), c1 = column(u + kOnChainMm);
    const int r0 = row(v - kOnChainMm), r1 = row(v + kOnChainMm);
    const auto visit = [&](int k) {
        const auto [c, j] = g.segments[static_cast<std::size_t>(k)];
        consider(c, static_cast<std::size_t>(j), u, v, best, found);
    };
    // A single cell's list already holds ascending segment indices, because index() appends them
    // in increasing k.
    if (c0 == c1 && r0 == r1) {
        for (const int k : g.cells[static_cast<std::size_t>(r0 * g.columns + c0)]) visit(k);
        return found;
    }
    // A segment that crosses several cells is listed in each of them. Sorting and removing
    // duplicates visits it once and restores the full scan's order for ties.
    std::vector<int> near;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const std::vector<int>& cell = g.cells[static_cast<std::size_t>(r * g.columns + c)];
            near.insert(near.end(), cell.begin(), cell.end());
        }
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    for (const int k : near) visit(k);
    return found;
}

// Builds a uniform grid over the chains' bounding box; each segment is listed in every cell that
// its own bounding box overlaps. It needs the chains and the min/max bounds filled first. With no
// segments it leaves grid_ unset, and girthAt then scans every segment.
void _Laid::index() {
    Grid g;
    for (std::size_t c = 0; c < chains.size(); ++c)
        for (std::size_t j = 0; j + 1 < chains[c].points.size(); ++j)
            g.segments.push_back({static_cast<int>(c), static_cast<int>(j)});
    if (g.segments.empty()) return;
    // About as many cells as segments, at least 50 mm and at most 256 a side.
    const double width = std::max(maxU - minU, 1.0), height = std::max(maxV - minV, 1.0);
    // Example: a 4500 × 1500 mm box with 30 segments gives √225000 ≈ 474.3 mm per cell (above 50
    // and above 4500/256). That makes int(9.49) + 1 = 10 columns and int(3.16) + 1 = 4 rows.
    g.cellMm = std::max({kCellMinMm, std::sqrt(width * height / double(g.segments.size())), width / kCellsMax,
                         height / kCellsMax});
    g.columns = int(width / g.cellMm) + 1;
    g.rows = int(height / g.cellMm) + 1;
    g.cells.resize(static_cast<std::size_t>(g.columns) * static_cast<std::size_t>(g.rows));
    for (std::size_t k = 0; k < g.segments.size(); ++k) {
        const auto [c, j] = g.segments[k];
        const UV a = chains[static_cast<std::size_t>(c)].points[static_cast<std::size_t>(j)];
        const UV b = chains[static_cast<std::size_t>(c)].points[static_cast<std::size_t>(j) + 1];
        // The cell range covers the segment's bounding box, a superset of the cells the segment
        // actually crosses.
        const int col0 = std::clamp(int((std::min(a.u, b.u) - minU) / g.cellMm), 0, g.columns - 1);
        const int col1 = std::clamp(int((std::max(a.u, b.u) - minU) / g.cellMm), 0, g.columns - 1);
        const int row0 = std::clamp(int((std::min(a.v, b.v) - minV) / g.cellMm), 0, g.rows - 1);
        const int row1 = std::clamp(int((std::max(a.v, b.v) - minV) / g.cellMm), 0, g.rows - 1);
        for (int r = row0; r <= row1; ++r)
            for (int col = col0; col <= col1; ++col)
                g.cells[static_cast<std::size_t>(r * g.columns + col)].push_back(static_cast<int>(k));
    }
    grid_ = std::move(g);
}

// Lays one station: plate segments are grouped per plate and turned into polylines. Each polyline
// is cut to the moulded face that looks toward the inside point and oriented, and the paths are
// sorted along the section's run. Nearby ends are then chained greedily. The result points at
// station, which must outlive it, and has no grid until index() is called. It returns nullopt when
// no plate segment or no path of two or more points remains.
std::optional<_Laid> _lay(const ExpansionStation& station, const std::set<std::int64_t>& plateIds,
                          UV referencePoint, double centreU) {
    // segments holds four doubles (u0, v0, u1, v1) per segment and ids one per segment; incomplete
    // trailing entries are ignored.
    const std::size_t count = std::min(station.segments.size() / 4, station.ids.size());
    // Plate segments grouped by plate in order of first appearance; the other parts' end points give
    // the inside point.
    std::vector<std::pair<std::int64_t, std::vector<int>>> groups;
    std::map<std::int64_t, std::size_t> groupOf;
    double sumU = 0, sumV = 0;
    std::size_t others = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t id = station.ids[i];
        if (plateIds.count(id)) {
            const auto [it, added] = groupOf.try_emplace(id, groups.size());
            if (added) groups.push_back({id, {}});
            groups[it->second].second.push_back(static_cast<int>(i));
        } else {
            // Each non-plate segment adds both end points to the mean, hence two per segment.
            sumU += station.segments[4 * i] + station.segments[4 * i + 2];
            sumV += station.segments[4 * i + 1] + station.segments[4 * i + 3];
            others += 2;
        }
    }
    if (groups.empty()) return std::nullopt;
    // The mean of the other parts' end points; with none, the caller's referencePoint is used.
    const UV inside = others > 0 ? UV{sumU / double(others), sumV / double(others)} : referencePoint;

    // The distance from centreU, so mirrored port and starboard sections fold to the same values
    // and orient alike.
    const auto fold = [centreU](UV p) { return std::abs(p.u - centreU); };
    std::vector<_Path> paths;
    for (const auto& [id, indices] : groups) {
        for (const std::vector<UV>& line : _polylines(station.segments, indices)) {
            std::vector<UV> points = _mouldSide(line, inside);
            if (points.size() < 2) continue;
            const UV first = points.front(), last = points.back();
            const double du = std::abs(last.u - first.u), dv = std::abs(last.v - first.v);
            // Steep paths run upward, flat ones outward.
            const bool keep = dv >= 0.5 * du ? last.v >= first.v : fold(last) >= fold(first);
            if (!keep) std::reverse(points.begin(), points.end());
            paths.push_back(_Path{id, std::move(points)});
        }
    }
    if (paths.empty()) return std::nullopt;

    // Ranked along the section's overall run, so chains start at the low, inboard end.
    double runAcross = 0, runUp = 0;
    for (const _Path& path : paths) {
        runAcross += fold(path.points.back()) - fold(path.points.front());
        runUp += path.points.back().v - path.points.front().v;
    }
    const auto rank = [&](const _Path& path) {
        return fold(path.points.front()) * runAcross + path.points.front().v * runUp;
    };
    std::stable_sort(paths.begin(), paths.end(),
                     [&](const _Path& a, const _Path& b) { return rank(a) < rank(b); });

    _Laid laid;
    laid.station = &station;
    laid.minU = laid.minV = std::numeric_limits<double>::infinity();
    laid.maxU = laid.maxV = -std::numeric_limits<double>::infinity();
    // Each chain starts from the lowest-ranked remaining path. It then repeatedly takes the path
    // whose nearer end lies within kJoinMm of the chain's end.
    while (!paths.empty()) {
        _Chain chain;
        chain.add(paths.front());
        paths.erase(paths.begin());
        for (;;) {
            const UV end = chain.points.back();
            double best = kJoinMm;
            std::optional<std::pair<std::size_t, bool>> next;  // (index, reversed)
            for (std::size_t i = 0; i < paths.size(); ++i) {
                const double toFirst = distance(end, paths[i].points.front());
                // <= makes the limit inclusive (exactly 80 mm joins). On equal distances the later
                // candidate wins.
                if (toFirst <= best) {
                    best = toFirst;
                    next = {i, false};
                }
                const double toLast = distance(end, paths[i].points.back());
                // Checked after the front, so a back end at equal distance is preferred. The path
                // is then reversed so the chain keeps running forward.
                if (toLast <= best) {
                    best = toLast;
                    next = {i, true};
                }
            }
            if (!next) break;
            _Path path = std::move(paths[next->first]);
            paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(next->first));
            if (next->second) std::reverse(path.points.begin(), path.points.end());
            chain.add(path);
        }
        // The bounds grow over all chains; girthAt and index() rely on them.
        for (const UV& p : chain.points) {
            laid.minU = std::min(laid.minU, p.u);
            laid.maxU = std::max(laid.maxU, p.u);
            laid.minV = std::min(laid.minV, p.v);
            laid.maxV = std::max(laid.maxV, p.v);
        }
        laid.chains.push_back(std::move(chain));
    }
    return laid;
}

}  // namespace qv::detail
