#pragma once

// Uniform grid of square cells over a drawing's bounds that lists the lines touching each cell, so
// that a query near a point visits a few cells instead of every line.

#include "section_drawing/drawing_records.h"

#include <QString>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace qv {

// A drawing whose grid would need more entries than the grid allows. Carries a ready Turkish message
// for the user.
class DrawingTooLargeError : public std::runtime_error {
public:
    explicit DrawingTooLargeError(std::uint64_t entries);
    const QString& message() const { return message_; }
    std::uint64_t entries() const { return entries_; } // cell entries the grid would have needed

private:
    std::uint64_t entries_;
    QString message_;
};

struct DrawingBounds {
    double minX = 0, minY = 0, maxX = 0, maxY = 0; // all 0 when there are no lines
    bool operator==(const DrawingBounds&) const = default;
};

class DrawingGrid {
public:
    // At most 200 cells along the longer side (one more column or row for the remainder). Each line
    // is entered in every cell of its bounding box.
    static constexpr int kMaxCellsPerSide = 200;

    // Every cell a line's box covers holds one entry (4 bytes). Long lines over a large grid multiply
    // fast (50,000 diagonals over 201 x 201 cells are two billion entries), so the grid refuses more
    // than this many: 256 MiB.
    static constexpr std::uint64_t kMaxEntries = std::uint64_t{1} << 26;

    DrawingGrid() = default;
    // Throws DrawingTooLargeError, before allocating anything, when the lines need more than
    // `maxEntries` entries.
    DrawingGrid(const std::vector<DrawingLine>& lines, const DrawingBounds& bounds,
                std::uint64_t maxEntries = kMaxEntries);

    double cell() const { return cell_; } // edge length of a cell, mm
    int columns() const { return columns_; }
    int rows() const { return rows_; }

    // Cell column of x and row of y; points outside the bounds fall into the border cells.
    int columnOf(double x) const;
    int rowOf(double y) const;

    // Line indices of a cell, ascending; empty for a cell no line touches.
    std::span<const int> linesAt(int column, int row) const;

    bool operator==(const DrawingGrid&) const = default;

private:
    int clampedIndex(double offset, int count) const;

    DrawingBounds bounds_;
    double cell_ = 0.000001;
    int columns_ = 1;
    int rows_ = 1;
    // Compressed cell lists: the lines of cell c are entries_[starts_[c] .. starts_[c + 1]).
    std::vector<std::size_t> starts_{0, 0};
    std::vector<int> entries_;
};

// Bounds over both end points of every line.
DrawingBounds boundsOf(const std::vector<DrawingLine>& lines);

} // namespace qv
