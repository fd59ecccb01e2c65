/*
 * Holds a finished section drawing and answers point queries on it. The constructor derives
 * bounds, a search grid, arcs, fills and bends once, in an order each step depends on: the grid
 * needs the bounds, fills need the hollow part ids, and bends need the arcs and fill roles.
 * NearStamps gives each thread one stamp array and a fresh epoch number on each begin().
 */
#include "section_drawing/section_drawing.h"

#include <algorithm>
#include <cmath>

#include "arc_finder.h"
#include "bend_finder.h"
#include "fill_finder.h"

namespace qv {

SectionDrawing::SectionDrawing(QString title, DrawingFrame frame, std::vector<DrawingLine> lines, std::int64_t total,
                               std::int64_t shown, std::set<PartId> hollowIds)
    : title_(std::move(title)), frame_(std::move(frame)), lines_(std::move(lines)), total_(total), shown_(shown),
      hollowIds_(std::move(hollowIds))
{
    bounds_ = boundsOf(lines_);
    // The grid is built from bounds_, so the bounds must be computed first.
    grid_ = DrawingGrid(lines_, bounds_);
    detail::ArcsFound arcs = detail::findArcs(lines_);
    arcs_ = std::move(arcs.arcs);
    arcOfLine_ = std::move(arcs.arcOfLine);
    snaps_ = std::move(arcs.snaps);
    detail::FillsFound fills = detail::findFills(lines_, hollowIds_);
    roles_ = std::move(fills.roles);
    fills_ = std::move(fills.fills);
    // Bends read both arcs_ and roles_, so they must be found after both.
    bends_ = detail::findBends(lines_, arcs_, roles_);
}

int SectionDrawing::arcIndexOf(int line) const
{
    if (line < 0 || static_cast<std::size_t>(line) >= arcOfLine_.size())
        return -1;
    return arcOfLine_[static_cast<std::size_t>(line)];
}

const DrawingArc* SectionDrawing::arcOf(int line) const
{
    const int index = arcIndexOf(line);
    return index < 0 ? nullptr : &arcs_[static_cast<std::size_t>(index)];
}

std::optional<int> SectionDrawing::lineAt(double x, double y, double r) const
{
    // best starts at r, so only lines within r count; with <=, a later line at an equal distance
    // replaces an earlier one.
    double best = r;
    std::optional<int> result;
    near(x, y, r, [&](int index) {
        const double d = distanceTo(index, x, y);
        if (d <= best) {
            best = d;
            result = index;
        }
        return true;
    });
    return result;
}

double SectionDrawing::distanceTo(int index, double x, double y) const
{
    const DrawingLine& line = lines_[static_cast<std::size_t>(index)];
    const double dx = line.x2 - line.x1, dy = line.y2 - line.y1;
    const double squared = dx * dx + dy * dy;
    // A zero-length line is measured from its end (t = 1), which is also its start.
    double t = 1;
    if (squared > 0)
        t = std::clamp(((x - line.x1) * dx + (y - line.y1) * dy) / squared, 0.0, 1.0);
    return std::hypot(x - (line.x1 + t * dx), y - (line.y1 + t * dy));
}

std::array<double, 3> SectionDrawing::worldOf(double u, double v) const
{
    std::array<double, 3> point{};
    for (std::size_t i = 0; i < 3; ++i)
        point[i] = u * frame_.h[i] + v * frame_.v[i] + planeOffset_ * normal_[i];
    return point;
}

namespace detail {

std::uint32_t NearStamps::begin(std::size_t count)
{
    // Resizing keeps the old stamps; new slots start at 0, which no epoch handed out ever equals,
    // since epochs start at 1.
    if (stamps.size() < count)
        stamps.resize(count, 0);
    if (++epoch == 0) {
        // Wrapped around: old stamps could equal new epochs.
        std::fill(stamps.begin(), stamps.end(), 0);
        epoch = 1;
    }
    return epoch;
}

NearStamps& nearStamps()
{
    thread_local NearStamps stamps;
    return stamps;
}

} // namespace detail

} // namespace qv
