/*
 * Indexes each drawing line under both of its end points, keyed by part id and exact coordinates,
 * so that beyond() can step from a line across a shared end to the one other line of the same part
 * that ends there. The table holds a reference to the lines vector, so that vector must outlive
 * it.
 */
#include "line_end_table.h"

#include <bit>
#include <cstdint>

namespace qv::detail {

std::size_t LineEndTable::KeyHash::operator()(const Key& k) const
{
    // +0.0 folds -0.0 onto 0.0, which compare equal and so must hash alike.
    const std::uint64_t x = std::bit_cast<std::uint64_t>(k.x + 0.0);
    const std::uint64_t y = std::bit_cast<std::uint64_t>(k.y + 0.0);
    std::uint64_t h = x * 0x9E3779B97F4A7C15ull;
    h ^= (y + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2));
    h ^= (static_cast<std::uint64_t>(k.id) * 0xC2B2AE3D27D4EB4Full);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

LineEndTable::LineEndTable(const std::vector<DrawingLine>& lines) : lines_(lines)
{
    // Each line adds at most two keys, so reserving twice the line count avoids rehashing while
    // filling.
    table_.reserve(lines.size() * 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DrawingLine& line = lines[i];
        // A line whose two ends coincide is listed twice under one key, which makes that key look
        // like a two-line joint.
        table_[{line.id, line.x1, line.y1}].push_back(static_cast<int>(i));
        table_[{line.id, line.x2, line.y2}].push_back(static_cast<int>(i));
    }
}

std::optional<int> LineEndTable::beyond(int line, const DrawingPoint& point) const
{
    const auto it = table_.find({lines_[static_cast<std::size_t>(line)].id, point.x, point.y});
    // One entry is a free end, and three or more are a branch; only a plain joint of two continues
    // the walk.
    if (it == table_.end() || it->second.size() != 2)
        return std::nullopt;
    const int other = it->second[0] == line ? it->second[1] : it->second[0];
    // Both entries are this line when its own two ends coincide.
    if (other == line)
        return std::nullopt;
    return other;
}

} // namespace qv::detail
