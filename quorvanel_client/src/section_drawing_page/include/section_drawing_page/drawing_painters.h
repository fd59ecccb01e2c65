#pragma once

// The painters of the section drawing canvas: the lines layer (the drawing's fixed content: black
// background, far lines dashed, thickness marks, bends, fills, lines batched by colour, reference
// guides), the marks layer over it (what follows the pointer) and the legend's role samples.
// Everything that depends only on the drawing is prepared once per drawing, so a pan or zoom only
// repeats draw calls. UI thread.

#include <section_drawing/section_drawing.h>

#include <QColor>
#include <QLineF>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace qv {

class SectionDrawingPageState;

// Screen logical pixels per drawing millimetre and the drawing point at the canvas centre.
struct DrawingView {
    double scale = 1;
    double centreX = 0;
    double centreY = 0;
    QSizeF size;

    QPointF toScreen(double x, double y) const {
        return {size.width() / 2 + (x - centreX) * scale, size.height() / 2 - (y - centreY) * scale};
    }
    bool operator==(const DrawingView&) const = default;
};

// The opaque colour a line of colour key `key` (low 24 bits) is drawn in: a dark colour (relative
// luminance below 0.25) is mixed toward white by 0.55 − luminance, so it shows on black.
QColor liftedColour(std::uint32_t key);
// Relative luminance of a 24-bit colour (0 … 1).
double luminanceOf(std::uint32_t rgb);
// The sweep (radians, 0 … π) a bend is marked with: the smaller way round between its two angles,
// so a bend reported over 350° is marked as 10°.
double bendSweep(const DrawingBend& bend);

class LinesPainter {
public:
    // Far-line dashes above which the remaining far lines are drawn solid; thickness marks per paint.
    static constexpr int kDashLimit = 150000;
    static constexpr int kMarkLimit = 6000;

    // What the last paint did, for tests and benchmarks.
    struct Stats {
        int dashes = 0;       // far-line dashes emitted
        int solidFar = 0;     // far lines drawn solid after the dash limit
        int marks = 0;        // thickness marks drawn
        int bends = 0;        // bends marked
        int guideLabels = 0;  // guide labels drawn
        int lines = 0;        // non-far segments handed to the painter (after culling)
    };

    // Paints the whole layer over a canvas of view.size (logical pixels).
    void paint(QPainter& painter, const std::shared_ptr<const SectionDrawing>& drawing,
               const DrawingView& view, bool partColours);
    const Stats& stats() const { return stats_; }

private:
    struct Batch {
        std::uint32_t key = 0;      // 0xRRGGBB, plus kThin for 1 px lines
        std::vector<float> values;  // x1, y1, x2, y2 per line, relative to the middle point
    };
    struct DashBuffer {
        std::uint32_t key = 0;
        std::vector<QLineF> lines;
        std::size_t count = 0;
        void add(double x1, double y1, double x2, double y2);
    };
    // Everything prepared for one drawing, kept while that drawing is shown.
    struct Prepared {
        std::weak_ptr<const SectionDrawing> drawing;
        double midX = 0, midY = 0;
        std::optional<std::vector<Batch>> roleBatches;
        std::optional<std::vector<Batch>> ownBatches;
        std::optional<std::vector<std::pair<DrawingRole, QPainterPath>>> fills;
        std::vector<int> thickLines;
        std::vector<int> farLines;
    };

    Prepared& prepared(const std::shared_ptr<const SectionDrawing>& drawing);
    const std::vector<Batch>& batches(const SectionDrawing& drawing, bool partColours);
    const std::vector<std::pair<DrawingRole, QPainterPath>>& fills(const SectionDrawing& drawing);
    void paintFar(QPainter& painter, const SectionDrawing& drawing, const DrawingView& view,
                  bool partColours);
    void paintThick(QPainter& painter, const SectionDrawing& drawing, const DrawingView& view,
                    bool partColours);
    void paintBends(QPainter& painter, const SectionDrawing& drawing, const DrawingView& view);
    void paintLines(QPainter& painter, const SectionDrawing& drawing, const DrawingView& view,
                    bool partColours);
    void paintGuides(QPainter& painter, const SectionDrawing& drawing, const DrawingView& view);

    Prepared prepared_;
    std::vector<DashBuffer> dashBuffers_;  // shared by every paint, never emptied, only grown
    std::vector<QLineF> screenLines_;      // reused for the batches' screen segments
    Stats stats_;
};

// The marks layer: the source part's lines, the line under the pointer, the centre of the arc of
// the hovered (else picked) line, and the axis arrows with the direction words.
void paintMarks(QPainter& painter, const SectionDrawingPageState& page);

// Where a distance's value label of `box` size goes for a measured line from `a` to `b` (screen
// points): at the middle when it fits between the ends, else beside the line, clear of it.
QPointF distanceLabelCentre(QPointF a, QPointF b, QSizeF box);

// The legend's sample of a role in a box of `size` (the page uses 22 × 12).
void paintLegendSample(QPainter& painter, DrawingRole role, QSizeF size);

}  // namespace qv
