#pragma once

// Lines of a drawing listed under the exact end points they have, per part, for walking from a line
// to its neighbour.

#include "section_drawing/drawing_records.h"

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qv::detail {

class LineEndTable {
public:
    explicit LineEndTable(const std::vector<DrawingLine>& lines);

    // The other line of `line`'s part that ends at `point`, when exactly two lines of the part end
    // there; none at a free end or where three or more lines meet.
    std::optional<int> beyond(int line, const DrawingPoint& point) const;

private:
    struct Key {
        PartId id;
        double x, y;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    const std::vector<DrawingLine>& lines_;
    std::unordered_map<Key, std::vector<int>, KeyHash> table_;
};

} // namespace qv::detail
