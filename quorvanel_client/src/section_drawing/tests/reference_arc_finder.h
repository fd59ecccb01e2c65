#pragma once

// The arc search done the plain way, for comparison: every free line in index order grows its chain
// again from scratch and fits it, however often the same chain has failed before. Slow on long curves
// (quadratic), but a direct reading of the rule, so the real search must give exactly its results.

#include "arc_finder.h"
#include "line_end_table.h"
#include "section_drawing/line_meet.h"

#include <cmath>
#include <deque>
#include <numbers>

namespace qv::test::reference {

using qv::detail::ArcsFound;
using qv::detail::LineEndTable;


constexpr double kDegree = std::numbers::pi / 180.0;
// Turns below this are straight lines that chaining left apart; above it the polygon is too coarse to
// be a circle.
constexpr double kSmallestTurn = 0.6 * kDegree;
constexpr double kLargestTurn = 40.0 * kDegree;
// Neighbouring lines of one arc differ in length by at most this factor.
constexpr double kLengthRatio = 3.0;
// Three fitting points this close to collinear give no circle.
constexpr double kCollinear = 1e-9;
// Radii from 10 km up are straight lines.
constexpr double kLargestRadiusMm = 1e7;
// Points may lie off the circle by a share of its radius plus a fixed part (float rounding, facets).
constexpr double kRelativeFit = 0.002;
constexpr double kFixedFitMm = 0.05;
// A rounded corner's straight neighbours must be this much longer than the arc's first line ...
constexpr double kCornerNeighbourShare = 1.5;
// ... and the sharp corner lie within this many radii of the centre.
constexpr double kCornerRadii = 20.0;

inline DrawingPoint startOf(const DrawingLine& l) { return {l.x1, l.y1}; }
inline DrawingPoint endOf(const DrawingLine& l) { return {l.x2, l.y2}; }

struct Chain {
    std::deque<int> lines;
    std::deque<DrawingPoint> points; // lines.size() + 1 points
};

class Finder {
public:
    explicit Finder(const std::vector<DrawingLine>& lines) : lines_(lines), table_(lines)
    {
        found_.arcOfLine.assign(lines.size(), -1);
        inChain_.assign(lines.size(), -1);
    }

    ArcsFound run()
    {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (found_.arcOfLine[i] >= 0)
                continue;
            Chain chain = grow(static_cast<int>(i));
            fit(chain);
        }
        return std::move(found_);
    }

private:
    Chain grow(int seed)
    {
        Chain chain;
        chain.lines.push_back(seed);
        chain.points.push_back(startOf(lines_[static_cast<std::size_t>(seed)]));
        chain.points.push_back(endOf(lines_[static_cast<std::size_t>(seed)]));
        inChain_[static_cast<std::size_t>(seed)] = seed;
        int turnSign = 0; // shared by both directions
        while (step(chain, seed, true, turnSign)) {
        }
        while (step(chain, seed, false, turnSign)) {
        }
        return chain;
    }

    // One growth step at the start (atStart) or the end of the chain.
    bool step(Chain& chain, int seed, bool atStart, int& turnSign)
    {
        const int endLine = atStart ? chain.lines.front() : chain.lines.back();
        const DrawingPoint endPoint = atStart ? chain.points.front() : chain.points.back();
        const DrawingPoint inner = atStart ? chain.points[1] : chain.points[chain.points.size() - 2];
        const std::optional<int> next = table_.beyond(endLine, endPoint);
        if (!next || inChain_[static_cast<std::size_t>(*next)] == seed || found_.arcOfLine[static_cast<std::size_t>(*next)] >= 0)
            return false;
        const DrawingLine& n = lines_[static_cast<std::size_t>(*next)];
        const DrawingPoint newPoint = startOf(n) == endPoint ? endOf(n) : startOf(n);

        const double ax = endPoint.x - inner.x, ay = endPoint.y - inner.y;
        const double bx = newPoint.x - endPoint.x, by = newPoint.y - endPoint.y;
        double turn = std::atan2(ax * by - ay * bx, ax * bx + ay * by);
        if (atStart)
            turn = -turn; // the sign always refers to the chain's direction from first to last point
        const double size = std::abs(turn);
        if (!(size >= kSmallestTurn && size <= kLargestTurn))
            return false;
        const int sign = turn > 0 ? 1 : -1;
        if (turnSign != 0 && turnSign != sign)
            return false;
        const double ratio = n.length() / lines_[static_cast<std::size_t>(endLine)].length();
        if (!(ratio >= 1.0 / kLengthRatio && ratio <= kLengthRatio))
            return false;

        turnSign = sign;
        inChain_[static_cast<std::size_t>(*next)] = seed;
        if (atStart) {
            chain.lines.push_front(*next);
            chain.points.push_front(newPoint);
        } else {
            chain.lines.push_back(*next);
            chain.points.push_back(newPoint);
        }
        return true;
    }

    void fit(const Chain& chain)
    {
        const int count = static_cast<int>(chain.lines.size());
        static const int kTrims[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (const auto& trim : kTrims) {
            const int k = count - trim[0] - trim[1];
            if (k < 3)
                return;
            const int first = trim[0];
            auto point = [&](int i) { return chain.points[static_cast<std::size_t>(first + i)]; };
            const bool closed = point(0) == point(k);
            const int m = closed ? k / 3 : k / 2;
            const int e = closed ? 2 * k / 3 : k;
            const DrawingPoint p0 = point(0), pm = point(m), pe = point(e);
            const double d = 2 * (p0.x * (pm.y - pe.y) + pm.x * (pe.y - p0.y) + pe.x * (p0.y - pm.y));
            if (!(std::abs(d) >= kCollinear))
                continue;
            const double s0 = p0.x * p0.x + p0.y * p0.y;
            const double sm = pm.x * pm.x + pm.y * pm.y;
            const double se = pe.x * pe.x + pe.y * pe.y;
            const double cx = (s0 * (pm.y - pe.y) + sm * (pe.y - p0.y) + se * (p0.y - pm.y)) / d;
            const double cy = (s0 * (pe.x - pm.x) + sm * (p0.x - pe.x) + se * (pm.x - p0.x)) / d;
            const double radius = std::hypot(p0.x - cx, p0.y - cy);
            if (!(radius < kLargestRadiusMm))
                continue;
            const double tolerance = kRelativeFit * radius + kFixedFitMm;
            bool fits = true;
            for (int i = 0; i <= k && fits; ++i) {
                const DrawingPoint p = point(i);
                fits = std::abs(std::hypot(p.x - cx, p.y - cy) - radius) <= tolerance;
            }
            if (!fits)
                continue;
            record(chain, first, k, closed, cx, cy, radius);
            return;
        }
    }

    void record(const Chain& chain, int first, int k, bool closed, double cx, double cy, double radius)
    {
        const int index = static_cast<int>(found_.arcs.size());
        DrawingArc arc;
        arc.cx = cx;
        arc.cy = cy;
        arc.radius = radius;
        arc.closed = closed;
        for (int i = 0; i < k; ++i) {
            const int line = chain.lines[static_cast<std::size_t>(first + i)];
            arc.lines.push_back(line);
            found_.arcOfLine[static_cast<std::size_t>(line)] = index;
        }
        found_.arcs.push_back(arc);
        const int middleLine = arc.lines[arc.lines.size() / 2];
        found_.snaps.push_back({cx, cy, DrawingSnapKind::centre, middleLine, std::nullopt});
        if (!closed)
            addCorner(arc, chain.points[static_cast<std::size_t>(first)],
                      chain.points[static_cast<std::size_t>(first + k)]);
    }

    // The sharp corner that a rounded corner between two straight lines stands for.
    void addCorner(const DrawingArc& arc, const DrawingPoint& start, const DrawingPoint& end)
    {
        const std::optional<int> a = table_.beyond(arc.lines.front(), start);
        const std::optional<int> b = table_.beyond(arc.lines.back(), end);
        if (!a || !b || *a == *b)
            return;
        const DrawingLine& la = lines_[static_cast<std::size_t>(*a)];
        const DrawingLine& lb = lines_[static_cast<std::size_t>(*b)];
        const std::optional<DrawingPoint> corner = meet(la, lb);
        if (!corner)
            return;
        const double firstLength = lines_[static_cast<std::size_t>(arc.lines.front())].length();
        if (la.length() > kCornerNeighbourShare * firstLength && lb.length() > kCornerNeighbourShare * firstLength &&
            std::hypot(corner->x - arc.cx, corner->y - arc.cy) < kCornerRadii * arc.radius)
            found_.snaps.push_back({corner->x, corner->y, DrawingSnapKind::corner, arc.lines.front(), std::nullopt});
    }

    const std::vector<DrawingLine>& lines_;
    LineEndTable table_;
    ArcsFound found_;
    std::vector<int> inChain_; // seed of the chain a line was last added to
};


inline ArcsFound findArcs(const std::vector<DrawingLine>& lines)
{
    return Finder(lines).run();
}

} // namespace qv::test::reference
