// Where the position balloons of a drawing's parts are anchored, and in which order they are tried.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "section_drawing/section_drawing.h"

namespace qv {

namespace {

// A part whose face lines reach at least this far to either side of its longest face line counts
// as wide, and its anchor moves from a line's midpoint to the middle of the face area.
constexpr double kWideMm = 50;
// A sorted crossing within this distance of the last kept one is dropped as the same crossing; for
// example, two lines meeting at a shared end.
constexpr double kSameCrossingMm = 2;

// Cut lines rank above visible ones, visible above hidden.
int rankOf(const DrawingLine& line) {
    if (line.cut) return 2;
    return line.far ? 0 : 1;
}

DrawingPoint midpointOf(const DrawingLine& line) {
    return {(line.x1 + line.x2) / 2, (line.y1 + line.y2) / 2};
}

// Per-part tally built in one pass over the lines: total length, the preferred anchor line, every
// face line and the longest one. Indices point into `lines`, and -1 means none yet.
struct PartLines {
    double length = 0;
    int best = -1;
    int longestFace = -1;
    double longestFaceLength = 0;
    std::vector<int> face;
};

// Gives one anchor per part id. A part's first line decides its place, and the stable sort by
// total length (longest first) keeps that order for ties, so the result does not depend on
// unordered_map iteration.
std::vector<DrawingAnchor> findAnchors(const std::vector<DrawingLine>& lines,
                                       const std::vector<DrawingRole>& roles) {
    std::vector<PartId> order;
    std::unordered_map<PartId, PartLines> parts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DrawingLine& line = lines[i];
        auto [it, added] = parts.try_emplace(line.id);
        if (added) order.push_back(line.id);
        PartLines& part = it->second;
        const double length = line.length();
        part.length += length;
        if (part.best < 0) {
            part.best = int(i);
        } else {
            const DrawingLine& best = lines[std::size_t(part.best)];
            const int rank = rankOf(line), bestRank = rankOf(best);
            // Ties in rank go to the longer line, and an equal length keeps the earlier line
            // because the comparison is strict.
            if (rank > bestRank || (rank == bestRank && length > best.length())) part.best = int(i);
        }
        // A visible line that is not cut is always a face line. A visible cut line is one only if
        // its role is face, and cut lines past the end of `roles` are not face lines.
        const bool face = !line.far && (!line.cut || (i < roles.size() && roles[i] == DrawingRole::face));
        if (!face) continue;
        part.face.push_back(int(i));
        if (length > part.longestFaceLength) {
            part.longestFaceLength = length;
            part.longestFace = int(i);
        }
    }

    std::vector<DrawingAnchor> anchors;
    anchors.reserve(order.size());
    std::vector<DrawingLine> faceLines;
    for (const PartId id : order) {
        const PartLines& part = parts[id];
        double width = 0;
        // If there is no face line, or the longest one has zero length, the width stays 0 and the
        // part is never wide.
        if (part.longestFace >= 0 && part.longestFaceLength >= 0.000001) {
            const DrawingLine& l = lines[std::size_t(part.longestFace)];
            // Unit direction of the longest face line; the cross product gives each face end's
            // distance from that line. Example: longest from (0,0) to (100,0) and a face end at
            // (30,60) give width 60 ≥ 50, so the part is wide.
            const double dx = (l.x2 - l.x1) / part.longestFaceLength,
                         dy = (l.y2 - l.y1) / part.longestFaceLength;
            for (const int index : part.face) {
                const DrawingLine& f = lines[std::size_t(index)];
                for (const DrawingPoint p : {DrawingPoint{f.x1, f.y1}, DrawingPoint{f.x2, f.y2}})
                    width = std::max(width, std::abs((p.x - l.x1) * dy - (p.y - l.y1) * dx));
            }
        }
        DrawingAnchor anchor;
        anchor.id = id;
        anchor.length = part.length;
        anchor.wide = width >= kWideMm;
        // `best` is set for every part in the map, since a part only enters it through one of its
        // lines.
        DrawingPoint at = midpointOf(lines[std::size_t(part.best)]);
        if (anchor.wide) {
            faceLines.clear();
            for (const int index : part.face) faceLines.push_back(lines[std::size_t(index)]);
            const std::optional<DrawingPoint> middle = SectionDrawing::middleOf(faceLines);
            // A wide part has face lines, so `longestFace` is valid here. It serves as the
            // fallback when the scan finds no span.
            at = middle ? *middle : midpointOf(lines[std::size_t(part.longestFace)]);
        }
        anchor.x = at.x;
        anchor.y = at.y;
        anchors.push_back(anchor);
    }
    std::stable_sort(anchors.begin(), anchors.end(),
                     [](const DrawingAnchor& a, const DrawingAnchor& b) { return a.length > b.length; });
    return anchors;
}

}  // namespace

const std::vector<DrawingAnchor>& SectionDrawing::anchors() const {
    // Computed on the first call only, even when several threads call at once; later calls return
    // the cache and never reflect changes to `lines_` or `roles_`.
    std::call_once(anchorCache_.once, [this] { anchorCache_.anchors = findAnchors(lines_, roles_); });
    return anchorCache_.anchors;
}

// With `horizontal`, returns the sorted x values where lines cross y = value; otherwise the y
// values where they cross x = value.
std::vector<double> SectionDrawing::crossings(const std::vector<DrawingLine>& lines, double value,
                                              bool horizontal) {
    std::vector<double> found;
    for (const DrawingLine& line : lines) {
        const double a1 = horizontal ? line.x1 : line.y1, b1 = horizontal ? line.y1 : line.x1;
        const double a2 = horizontal ? line.x2 : line.y2, b2 = horizontal ? line.y2 : line.x2;
        // The ends must fall on opposite sides of value (≤ on one, > on the other). A line lying
        // on value is skipped, so b2 − b1 is never zero, and a shared vertex is counted once.
        if ((b1 <= value) != (b2 <= value)) found.push_back(a1 + (a2 - a1) * (value - b1) / (b2 - b1));
    }
    std::sort(found.begin(), found.end());
    std::vector<double> kept;
    kept.reserve(found.size());
    for (const double v : found)
        if (kept.empty() || v > kept.back() + kSameCrossingMm) kept.push_back(v);
    return kept;
}

// Searches for a point deep inside the region the lines enclose, trying rows at set fractions of
// the height with the centre row first. Returns nullopt when there are no lines or no row has a
// pair of crossings.
std::optional<DrawingPoint> SectionDrawing::middleOf(const std::vector<DrawingLine>& lines) {
    if (lines.empty()) return std::nullopt;
    double lo = lines.front().y1, hi = lo;
    for (const DrawingLine& l : lines) {
        lo = std::min({lo, l.y1, l.y2});
        hi = std::max({hi, l.y1, l.y2});
    }
    double best = 0;
    std::optional<DrawingPoint> result;
    for (const double f : {0.5, 0.35, 0.65, 0.2, 0.8}) {
        const double y = lo + f * (hi - lo);
        const std::vector<double> xs = crossings(lines, y, true);
        // Crossings pair up as inside spans (0–1, 2–3, …), and an odd last crossing is ignored.
        for (std::size_t j = 0; j + 1 < xs.size(); j += 2) {
            const double x = (xs[j] + xs[j + 1]) / 2;
            const std::vector<double> ys = crossings(lines, x, false);
            double height = 0, my = y;
            // The vertical span through the span's middle that contains the row gives the height
            // and the vertical centre. If no span contains it, the height stays 0 and so does the
            // size.
            for (std::size_t k = 0; k + 1 < ys.size(); k += 2)
                if (ys[k] <= y && y <= ys[k + 1]) {
                    height = ys[k + 1] - ys[k];
                    my = (ys[k] + ys[k + 1]) / 2;
                }
            const double size = std::min(xs[j + 1] - xs[j], height);
            // A candidate must beat the best by more than 5%, so near-ties favour earlier rows.
            // Example: with best 40, 41 fails (it needs > 42).
            if (size > 1.05 * best) {
                result = DrawingPoint{x, my};
                best = size;
            }
        }
    }
    return result;
}

}  // namespace qv
