#include "section_drawing/section_drawing.h"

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
    grid_ = DrawingGrid(lines_, bounds_);
    detail::ArcsFound arcs = detail::findArcs(lines_);
    arcs_ = std::move(arcs.arcs);
    arcOfLine_ = std::move(arcs.arcOfLine);
    snaps_ = std::move(arcs.snaps);
    detail::FillsFound fills = detail::findFills(lines_, hollowIds_);
    roles_ = std::move(fills.roles);
    fills_ = std::move(fills.fills);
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

} // namespace qv
