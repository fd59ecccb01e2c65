#include "arc_finder.h"

#include "line_end_table.h"
#include "section_drawing/line_meet.h"

#include <array>
#include <cmath>
#include <deque>
#include <numbers>
#include <optional>

namespace qv::detail {
namespace {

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

DrawingPoint startOf(const DrawingLine& l) { return {l.x1, l.y1}; }
DrawingPoint endOf(const DrawingLine& l) { return {l.x2, l.y2}; }

struct Chain {
    std::deque<int> lines;
    std::deque<DrawingPoint> points; // lines.size() + 1 points
};

// A chain that was grown and fitted without giving an arc. A later seed inside it would, in most
// cases, grow the very same chain again and fail again: on one long curve that made the search
// quadratic. What is kept here lets such a seed be passed over after O(1) checks that prove its chain
// would be this one, line for line and in the same direction (the fit depends on nothing else).
struct FailedChain {
    std::vector<int> lines;
    std::vector<DrawingPoint> points; // lines.size() + 1
    int sign = 0;                     // the turn sign every link of the chain has
    // Links k = 0 .. lines.size() - 2 join lines k and k + 1. Prefix counts over links 0 .. k - 1 of
    // those that growth refuses when it takes them forward (at a chain's end, from line k to k + 1)
    // and backward (at a chain's start, from line k + 1 to k). The ratio test is not symmetric in
    // rounding, so a link taken one way may be refused the other way.
    std::vector<int> forwardRefused;
    std::vector<int> backwardRefused;
    bool live = true; // false once a line of it joined an arc or another failed chain took its place
};

// A line's place in a failed chain: which chain, and where in it.
struct Place {
    int chain = -1;
    int position = 0;
};

class Finder {
public:
    explicit Finder(const std::vector<DrawingLine>& lines) : lines_(lines), table_(lines)
    {
        found_.arcOfLine.assign(lines.size(), -1);
        inChain_.assign(lines.size(), -1);
        placeOf_.assign(lines.size(), {});
    }

    ArcsFound run()
    {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (found_.arcOfLine[i] >= 0)
                continue;
            const int seed = static_cast<int>(i);
            if (provenToFail(seed))
                continue;
            Chain chain = grow(seed);
            if (!fit(chain))
                remember(chain, seed);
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
        chainSign_ = turnSign;
        return chain;
    }

    // The turn from `endLine` (ending at `endPoint`, coming from `inner`) on to the line `next`: its
    // sign, referred to the chain's direction from first to last point, when the turn and the length
    // ratio allow the step; none when they do not.
    std::optional<int> turnOnto(int endLine, const DrawingPoint& endPoint, const DrawingPoint& inner, int next,
                                bool atStart) const
    {
        const DrawingLine& n = lines_[static_cast<std::size_t>(next)];
        const DrawingPoint newPoint = startOf(n) == endPoint ? endOf(n) : startOf(n);
        const double ax = endPoint.x - inner.x, ay = endPoint.y - inner.y;
        const double bx = newPoint.x - endPoint.x, by = newPoint.y - endPoint.y;
        double turn = std::atan2(ax * by - ay * bx, ax * bx + ay * by);
        if (atStart)
            turn = -turn; // the sign always refers to the chain's direction from first to last point
        const double size = std::abs(turn);
        if (!(size >= kSmallestTurn && size <= kLargestTurn))
            return std::nullopt;
        const double ratio = n.length() / lines_[static_cast<std::size_t>(endLine)].length();
        if (!(ratio >= 1.0 / kLengthRatio && ratio <= kLengthRatio))
            return std::nullopt;
        return turn > 0 ? 1 : -1;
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
        const std::optional<int> sign = turnOnto(endLine, endPoint, inner, *next, atStart);
        if (!sign || (turnSign != 0 && turnSign != *sign))
            return false;
        const DrawingLine& n = lines_[static_cast<std::size_t>(*next)];
        const DrawingPoint newPoint = startOf(n) == endPoint ? endOf(n) : startOf(n);

        turnSign = *sign;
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

    // Records an arc from the chain and returns true, or returns false when no trim fits.
    bool fit(const Chain& chain)
    {
        const int count = static_cast<int>(chain.lines.size());
        static const int kTrims[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (const auto& trim : kTrims) {
            const int k = count - trim[0] - trim[1];
            if (k < 3)
                return false;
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
            return true;
        }
        return false;
    }

    // Keeps a chain that gave no arc, for provenToFail. Chains of fewer than 3 lines cost nothing to
    // grow again; a chain whose neighbour beyond an end lies in the chain itself is a loop, which
    // every seed grows from another starting line, so there is nothing to reuse.
    void remember(const Chain& chain, int seed)
    {
        const std::size_t count = chain.lines.size();
        if (count < 3)
            return;
        const std::optional<int> beforeFirst = table_.beyond(chain.lines.front(), chain.points.front());
        const std::optional<int> afterLast = table_.beyond(chain.lines.back(), chain.points.back());
        if ((beforeFirst && inChain_[static_cast<std::size_t>(*beforeFirst)] == seed) ||
            (afterLast && inChain_[static_cast<std::size_t>(*afterLast)] == seed))
            return;

        FailedChain failed;
        failed.lines.assign(chain.lines.begin(), chain.lines.end());
        failed.points.assign(chain.points.begin(), chain.points.end());
        failed.sign = chainSign_;
        failed.forwardRefused.assign(count, 0);
        failed.backwardRefused.assign(count, 0);
        for (std::size_t k = 0; k + 1 < count; ++k) {
            const std::optional<int> forward =
                turnOnto(failed.lines[k], failed.points[k + 1], failed.points[k], failed.lines[k + 1], false);
            const std::optional<int> backward =
                turnOnto(failed.lines[k + 1], failed.points[k + 1], failed.points[k + 2], failed.lines[k], true);
            failed.forwardRefused[k + 1] = failed.forwardRefused[k] + (forward == failed.sign ? 0 : 1);
            failed.backwardRefused[k + 1] = failed.backwardRefused[k] + (backward == failed.sign ? 0 : 1);
        }

        const int index = static_cast<int>(failed_.size());
        for (std::size_t k = 0; k < count; ++k) {
            const int line = failed.lines[k];
            const int along = startOf(lines_[static_cast<std::size_t>(line)]) == failed.points[k] ? 0 : 1;
            Place& place = placeOf_[static_cast<std::size_t>(line)][along];
            // A line keeps one failed chain per direction: the older one can no longer speak for all
            // of its lines.
            if (place.chain >= 0)
                retire(place.chain);
            place = {index, static_cast<int>(k)};
        }
        failed_.push_back(std::move(failed));
    }

    void retire(int index)
    {
        FailedChain& failed = failed_[static_cast<std::size_t>(index)];
        if (!failed.live)
            return;
        failed.live = false;
        // Nothing reads a retired chain again; give its memory back.
        failed.lines = {};
        failed.points = {};
        failed.forwardRefused = {};
        failed.backwardRefused = {};
    }

    // Whether the chain `seed` would grow is a failed chain, line for line and in the same direction.
    // The seed's chain runs along the seed's own direction, so only a failed chain that runs that way
    // through it can be its chain. Growing from the seed at position p walks the links before p
    // backward and those after it forward; every line is free (the chain is live: none joined an arc),
    // and every link has the chain's sign. Growth then has to stop at both ends again: at the first
    // line with the chain up to p and, when p > 0, the sign already set; at the last line with the
    // whole chain and the sign. Those two steps are tried as growth would try them.
    bool provenToFail(int seed) const
    {
        const Place& place = placeOf_[static_cast<std::size_t>(seed)][0];
        if (place.chain < 0 || !failed_[static_cast<std::size_t>(place.chain)].live)
            return false;
        const FailedChain& failed = failed_[static_cast<std::size_t>(place.chain)];
        const std::size_t p = static_cast<std::size_t>(place.position);
        const std::size_t last = failed.lines.size() - 1;
        if (failed.backwardRefused[p] != 0 || failed.forwardRefused[last] != failed.forwardRefused[p])
            return false;
        return stopsAt(failed.lines.front(), failed.points[0], failed.points[1], true, p > 0 ? failed.sign : 0) &&
               stopsAt(failed.lines.back(), failed.points[last + 1], failed.points[last], false, failed.sign);
    }

    // Whether growth stops at a failed chain's end line. The line beyond is never in the chain (loops
    // are not remembered), so only being in an arc, the turn, the length ratio and the sign decide.
    bool stopsAt(int endLine, const DrawingPoint& endPoint, const DrawingPoint& inner, bool atStart, int turnSign) const
    {
        const std::optional<int> next = table_.beyond(endLine, endPoint);
        if (!next || found_.arcOfLine[static_cast<std::size_t>(*next)] >= 0)
            return true;
        const std::optional<int> sign = turnOnto(endLine, endPoint, inner, *next, atStart);
        return !sign || (turnSign != 0 && turnSign != *sign);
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
            // A failed chain through this line would now stop before it: it no longer describes
            // what its seeds grow.
            for (const Place& place : placeOf_[static_cast<std::size_t>(line)])
                if (place.chain >= 0)
                    retire(place.chain);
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
    int chainSign_ = 0;        // turn sign of the chain grow() returned last
    std::vector<FailedChain> failed_;
    // Per line: its place in a live failed chain that runs along the line's own direction [0] and
    // against it [1]. Each live chain is the current one of all its lines, so they hold at most two
    // chains' worth of lines between them.
    std::vector<std::array<Place, 2>> placeOf_;
};

} // namespace

ArcsFound findArcs(const std::vector<DrawingLine>& lines)
{
    return Finder(lines).run();
}

} // namespace qv::detail
