#include "section_drawing/drawing_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv {
namespace {

// A cell never shrinks below this, so a drawing whose lines all lie on one point still has a cell.
constexpr double kSmallestCell = 0.000001;

QString tooLargeText(std::uint64_t entries)
{
    const std::uint64_t megabytes = (entries * sizeof(int) + (1u << 20) - 1) >> 20;
    return QStringLiteral("Çizim çok büyük: çizgi dizini %1 MB bellek gerektirir.").arg(megabytes);
}

} // namespace

DrawingTooLargeError::DrawingTooLargeError(std::uint64_t entries)
    : std::runtime_error(tooLargeText(entries).toStdString()), entries_(entries), message_(tooLargeText(entries))
{
}

DrawingBounds boundsOf(const std::vector<DrawingLine>& lines)
{
    if (lines.empty())
        return {};
    DrawingBounds b{lines[0].x1, lines[0].y1, lines[0].x1, lines[0].y1};
    for (const DrawingLine& line : lines) {
        b.minX = std::min({b.minX, line.x1, line.x2});
        b.maxX = std::max({b.maxX, line.x1, line.x2});
        b.minY = std::min({b.minY, line.y1, line.y2});
        b.maxY = std::max({b.maxY, line.y1, line.y2});
    }
    return b;
}

DrawingGrid::DrawingGrid(const std::vector<DrawingLine>& lines, const DrawingBounds& bounds, std::uint64_t maxEntries)
    : bounds_(bounds)
{
    const double count = static_cast<double>(lines.size());
    const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(count))), 1, kMaxCellsPerSide);
    const double w = bounds.maxX - bounds.minX;
    const double h = bounds.maxY - bounds.minY;
    cell_ = std::max(std::max(w, h) / n, kSmallestCell);
    // Non-finite bounds would make the counts meaningless; fall back to one cell then.
    columns_ = std::isfinite(w / cell_) ? static_cast<int>(std::floor(w / cell_)) + 1 : 1;
    rows_ = std::isfinite(h / cell_) ? static_cast<int>(std::floor(h / cell_)) + 1 : 1;
    columns_ = std::clamp(columns_, 1, kMaxCellsPerSide + 1);
    rows_ = std::clamp(rows_, 1, kMaxCellsPerSide + 1);

    struct Box {
        int c0, c1, r0, r1;
    };
    std::vector<Box> boxes;
    boxes.reserve(lines.size());
    // The total is known from the boxes alone, so it is checked before any cell list is allocated. At
    // most 201 x 201 entries per line: 64 bits cannot overflow. Every line has at least one entry, so
    // the bound also keeps line indices within int.
    std::uint64_t total = 0;
    for (const DrawingLine& line : lines) {
        const Box box{columnOf(std::min(line.x1, line.x2)), columnOf(std::max(line.x1, line.x2)),
                      rowOf(std::min(line.y1, line.y2)), rowOf(std::max(line.y1, line.y2))};
        boxes.push_back(box);
        total += static_cast<std::uint64_t>(box.c1 - box.c0 + 1) * static_cast<std::uint64_t>(box.r1 - box.r0 + 1);
    }
    if (total > maxEntries)
        throw DrawingTooLargeError(total);

    const std::size_t cellCount = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    std::vector<std::size_t> counts(cellCount, 0);
    for (const Box& box : boxes)
        for (int r = box.r0; r <= box.r1; ++r)
            for (int c = box.c0; c <= box.c1; ++c)
                ++counts[static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_)];
    starts_.assign(cellCount + 1, 0);
    for (std::size_t c = 0; c < cellCount; ++c)
        starts_[c + 1] = starts_[c] + counts[c];
    entries_.resize(starts_[cellCount]);
    std::vector<std::size_t> fill(starts_.begin(), starts_.end() - 1);
    // Lines are entered in index order, so each cell's list is ascending.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& box = boxes[i];
        for (int r = box.r0; r <= box.r1; ++r)
            for (int c = box.c0; c <= box.c1; ++c)
                entries_[fill[static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_)]++] =
                    static_cast<int>(i);
    }
}

int DrawingGrid::clampedIndex(double offset, int count) const
{
    const double index = std::floor(offset / cell_);
    // NaN fails both comparisons and lands in the first cell.
    if (!(index > 0))
        return 0;
    if (index >= count - 1)
        return count - 1;
    return static_cast<int>(index);
}

int DrawingGrid::columnOf(double x) const
{
    return clampedIndex(x - bounds_.minX, columns_);
}

int DrawingGrid::rowOf(double y) const
{
    return clampedIndex(y - bounds_.minY, rows_);
}

std::span<const int> DrawingGrid::linesAt(int column, int row) const
{
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_)
        return {};
    const std::size_t c = static_cast<std::size_t>(column + row * columns_);
    return std::span<const int>(entries_.data() + starts_[c], entries_.data() + starts_[c + 1]);
}

} // namespace qv
