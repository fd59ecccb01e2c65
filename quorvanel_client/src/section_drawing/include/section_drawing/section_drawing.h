#pragma once

// A section drawing: the 2D technical drawing of the ship model cut by one plane. Built once from the
// viewport's line replies (or from ready lines), analysed in its constructor (bounds, grid index, arcs,
// fills and roles, bends) and read-only afterwards, except for the reference guides that the viewer
// sets once after the build. Share it by reference (std::shared_ptr<const SectionDrawing>).
// Plain value code: no widgets, safe to build on any thread, read from any number of threads once
// built. Lengths are millimetres in the plane: x along frame().h, y along frame().v; a drawing point
// maps back to the model as h·x + v·y + normal·planeOffset.

#include "model_orientation/bow_axis.h"
#include "section_drawing/drawing_frame.h"
#include "section_drawing/drawing_grid.h"
#include "section_drawing/drawing_records.h"
#include "section_drawing/line_arrays.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace qv {

// Everything a drawing is built from. The line replies are shared and never changed, so a drawing can
// be rebuilt with another look from the very same inputs.
struct SectionBuildArgs {
    // Bow direction of the model; none when the model has none set (the frame then names model axes
    // and the centre-line rule of the thickness side is off).
    std::optional<BowAxis> bowAxis;
    SharedLineArrays section; // section segments (colour words: low 24 bits used); null = none
    std::array<double, 3> normal{0, 0, 1}; // unit normal of the cut plane, model axes
    std::array<double, 3> originMm{0, 0, 0}; // scene origin, model mm
    std::array<double, 3> pointMm{0, 0, 0}; // a point of the plane, model mm
    QString title;

    bool attached = false; // stored: the request was in the attached mode
    double centreMm = 0;   // centre line along the starboard direction, model mm (thickness side)
    double depthMm = 0;    // view depth; sight segments are clipped to it when reachMm > depthMm
    bool farOnly = false;  // only the side beyond the plane was asked for: no hollow parts
    std::set<PartId> flangeIds; // exempt from depth clipping, always kept by the touching filter
    double reachMm = 0;    // how far from the plane the sight query reached
    bool sight = true;     // dashing flag of sight lines: covered (true) or beyond the plane (false)
    SharedLineArrays sightLines; // sight-line reply; null = none
    bool single = true;    // merge the faces of thin members into single lines
    std::optional<std::int64_t> total; // segments that existed; none = the section segment count
    bool touching = true;  // keep only view and sight lines of parts touching the plane
    SharedLineArrays viewLines; // view lines; null = none
};

class SectionDrawing {
public:
    // A drawing of ready lines (line indices in every derived record refer to this order). Runs the
    // analysis: bounds, grid, arcs, fills and roles, bends. `hollowIds`: parts whose cut loops, other
    // than faces, are drawn as outlines. Such a drawing has no inputs to rebuild from.
    // Throws DrawingTooLargeError when the lines would need more grid entries than the grid allows
    // (DrawingGrid::kMaxEntries); its message is ready to show.
    SectionDrawing(QString title, DrawingFrame frame, std::vector<DrawingLine> lines, std::int64_t total,
                   std::int64_t shown, std::set<PartId> hollowIds);

    // Projects, chains and filters the line replies into a drawing. Line order: section lines, view
    // lines, seen sight lines, dashed sight lines, form lines. Pure: queries nothing, keeps its inputs.
    // Throws std::invalid_argument when a reply's arrays differ in length (six floats, one id and one
    // colour word per segment), and DrawingTooLargeError as the constructor does. Segments whose
    // coordinates are not finite are left out.
    static SectionDrawing build(SectionBuildArgs args);

    // Whether the drawing was built from line replies and so can be rebuilt.
    bool canRebuild() const { return inputs_ != nullptr; }
    // The same cut built again from the same inputs with another look, carrying the guides over.
    // Throws std::logic_error when canRebuild() is false.
    SectionDrawing rebuild(bool touching, bool single, std::optional<bool> sight = std::nullopt) const;

    const QString& title() const { return title_; }
    const DrawingFrame& frame() const { return frame_; }
    const std::vector<DrawingLine>& lines() const { return lines_; }
    std::int64_t total() const { return total_; } // segments that existed for this drawing
    std::int64_t shown() const { return shown_; } // section segments actually delivered
    const std::set<PartId>& hollowIds() const { return hollowIds_; }

    double minX() const { return bounds_.minX; }
    double minY() const { return bounds_.minY; }
    double maxX() const { return bounds_.maxX; }
    double maxY() const { return bounds_.maxY; }
    const DrawingBounds& bounds() const { return bounds_; }
    const DrawingGrid& grid() const { return grid_; }

    const std::vector<DrawingArc>& arcs() const { return arcs_; }
    // Index in arcs() of the arc holding the line, or -1.
    int arcIndexOf(int line) const;
    // The arc holding the line, or null.
    const DrawingArc* arcOf(int line) const;
    // Arc centres and the sharp corners of rounded corners.
    const std::vector<DrawingSnap>& snaps() const { return snaps_; }

    // --- Hit testing (drawing mm; r is a search radius in mm) ---
    // Calls `visit(index)` for every line whose box may reach into the square [x − r, x + r] ×
    // [y − r, y + r], each index once: the grid cells row by row, columns ascending, each cell's lines
    // in its order; when the square covers more than kNearCellLimit cells, every line in index order.
    // `visit` returns false to stop early. No allocation per call: repeated indices are told apart by
    // a per-thread stamp array that is reused from query to query.
    template <typename Visit>
    void near(double x, double y, double r, Visit&& visit) const;
    static constexpr long kNearCellLimit = 4096;
    // The line nearest to (x, y) at a distance of at most r (among equal distances the one visited
    // later), or none. A zero-length line counts as a point.
    std::optional<int> lineAt(double x, double y, double r) const;
    // Distance from (x, y) to line `index`.
    double distanceTo(int index, double x, double y) const;
    // The best snap point within r of (x, y), or none. Kinds are offered per line found by near() (ends,
    // the middle of a line that belongs to no arc, the nearest point, and with `from` the foot of the
    // perpendicular from it when that lies strictly inside the line), crossings among the first
    // kSnapPairLimit candidate lines unless at an end of both, and every stored snap of snaps(); each
    // kind keeps its nearest offer (a later offer at the same distance wins) and the first kind in
    // DrawingSnapKind order that has one wins, even when a later kind lies nearer to the cursor.
    std::optional<DrawingSnap> snap(std::optional<DrawingPoint> from, double x, double y, double r) const;
    static constexpr int kSnapPairLimit = 60;
    // The model point (mm) of the drawing point (u, v): u·h + v·v + planeOffset·normal.
    std::array<double, 3> worldOf(double u, double v) const;

    // One display role per line, same order as lines().
    const std::vector<DrawingRole>& roles() const { return roles_; }
    const std::vector<DrawingFill>& fills() const { return fills_; }
    const std::vector<DrawingBend>& bends() const { return bends_; }

    bool sight() const { return sight_; }
    bool hasSight() const { return hasSight_; }
    const std::array<double, 3>& normal() const { return normal_; }
    double planeOffset() const { return planeOffset_; } // normal · a point of the plane, mm
    bool touching() const { return touching_; }
    bool single() const { return single_; }
    bool farOnly() const { return farOnly_; }
    double depthMm() const { return depthMm_; }
    bool attached() const { return attached_; }

    // --- Position balloons ---
    // One anchor per part with a line, longest parts first: the middle of the largest open area of a
    // face at least 50 mm wide, else the middle of the part's best line (cut before visible before
    // hidden, the longest of its rank). Computed on the first call (from any thread, once) and kept.
    const std::vector<DrawingAnchor>& anchors() const;
    // The centre of the largest cross inscribed in the region bounded by `lines`, sampled on five
    // horizontal scan lines; none when no scan line finds a stretch of positive size.
    static std::optional<DrawingPoint> middleOf(const std::vector<DrawingLine>& lines);
    // The sorted positions where `lines` cross y = value (horizontal) or x = value (vertical), a
    // position kept only when more than 2 mm above the last one kept.
    static std::vector<double> crossings(const std::vector<DrawingLine>& lines, double value, bool horizontal);

    const std::vector<DrawingGuide>& guides() const { return guides_; }
    // Set once by the viewer after the build, before the drawing is shared.
    void setGuides(std::vector<DrawingGuide> guides) { guides_ = std::move(guides); }

private:
    QString title_;
    DrawingFrame frame_;
    std::vector<DrawingLine> lines_;
    std::int64_t total_ = 0;
    std::int64_t shown_ = 0;
    std::set<PartId> hollowIds_;

    DrawingBounds bounds_;
    DrawingGrid grid_;
    std::vector<DrawingArc> arcs_;
    std::vector<int> arcOfLine_;
    std::vector<DrawingSnap> snaps_;
    std::vector<DrawingRole> roles_;
    std::vector<DrawingFill> fills_;
    std::vector<DrawingBend> bends_;

    bool sight_ = true;
    bool hasSight_ = false;
    std::array<double, 3> normal_{0, 0, 1};
    double planeOffset_ = 0;
    bool touching_ = true;
    bool single_ = true;
    bool farOnly_ = false;
    double depthMm_ = 0;
    bool attached_ = false;
    std::vector<DrawingGuide> guides_;

    std::shared_ptr<const SectionBuildArgs> inputs_;

    // The anchors, made once. A copy of the drawing starts without them and makes its own.
    struct AnchorCache {
        std::once_flag once;
        std::vector<DrawingAnchor> anchors;
        AnchorCache() = default;
        AnchorCache(const AnchorCache&) {}
        AnchorCache& operator=(const AnchorCache&) { return *this; }
    };
    mutable AnchorCache anchorCache_;
};

namespace detail {
// Stamps of the lines visited by the current near() query on this thread.
struct NearStamps {
    std::vector<std::uint32_t> stamps;
    std::uint32_t epoch = 0;
    // Starts a query over `count` lines; the returned epoch marks its visits.
    std::uint32_t begin(std::size_t count);
};
NearStamps& nearStamps();
} // namespace detail

template <typename Visit>
void SectionDrawing::near(double x, double y, double r, Visit&& visit) const
{
    const int count = static_cast<int>(lines_.size());
    if (count == 0)
        return;
    const int col0 = grid_.columnOf(x - r), col1 = grid_.columnOf(x + r);
    const int row0 = grid_.rowOf(y - r), row1 = grid_.rowOf(y + r);
    const long cells = long(col1 - col0 + 1) * long(row1 - row0 + 1);
    if (cells > kNearCellLimit) {
        for (int i = 0; i < count; ++i)
            if (!visit(i))
                return;
        return;
    }
    detail::NearStamps& seen = detail::nearStamps();
    const std::uint32_t epoch = seen.begin(lines_.size());
    std::uint32_t* stamps = seen.stamps.data();
    for (int row = row0; row <= row1; ++row)
        for (int col = col0; col <= col1; ++col)
            for (const int index : grid_.linesAt(col, row)) {
                if (stamps[index] == epoch)
                    continue;
                stamps[index] = epoch;
                if (!visit(index))
                    return;
            }
}

} // namespace qv
