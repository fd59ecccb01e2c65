#pragma once

#include <measure/measure_entity.h>
#include <measure/measure_session.h>
#include <measure/measurement.h>
#include <measure_overlay/hover_preview.h>
#include <viewport/viewport_types.h>

#include <QFont>
#include <QLineF>
#include <QRectF>
#include <QRgb>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

class QPainter;

namespace qv::measure_overlay {

// The colour families of the drawing: finished measurements, pending points and labels; the first
// and second picked entity; the hover preview.
enum class Tone { result, first, second, hover };
// ARGB of a tone.
QRgb toneColour(Tone tone);

enum class Kind { fill, line, marker, label };

// One drawing instruction in model millimetres. A line has one loop (the polyline); a marker one
// loop of one point; a label one loop with its anchor, when `away` a second loop with the point it
// keeps away from, and when `tied` a last loop with the points of what it names (a label whose
// anchor and tied points are all off screen is not drawn); a fill any number of loops.
struct Item {
    Kind kind = Kind::line;
    std::vector<std::vector<Vec3d>> loops;
    Tone tone = Tone::result;
    bool filled = false;           // fills only
    double width = 2;              // logical pixels
    QString text;                  // labels only
    std::optional<SnapKind> snap;  // markers only
    bool away = false;
    bool tied = false;

    static Item line(std::vector<Vec3d> points, Tone tone, double width = 2.5);
    static Item marker(const Vec3d& point, Tone tone, std::optional<SnapKind> snap = std::nullopt);
    static Item label(const Vec3d& point, QString text, std::optional<Vec3d> awayFrom = std::nullopt,
                      std::vector<Vec3d> tiedTo = {});
    static Item fill(std::vector<std::vector<Vec3d>> loops, Tone tone, bool filled);

    bool operator==(const Item&) const = default;
};

// The drawing of the measuring state, in drawing order (later items on top): the finished
// measurements oldest first, the pending entities, the pending points, then the hover preview.
// Pure; any thread.
std::vector<Item> build(const std::vector<MeasurementPtr>& measurements,
                        const std::vector<Vec3d>& pendingPointsMm,
                        const std::vector<MeasureEntity>& pendingEntities, const HoverPreview* hover);
std::vector<Item> build(const MeasureSession& session, const HoverPreview* hover);

// Screen points of each item's loops, in physical pixels: one list of loops per item.
using ItemProjections = std::vector<std::vector<std::vector<ScreenPoint>>>;

// The fonts of the labels: far from the point they keep away from, the large title style (drawn
// bold); else the large label style.
struct PaintStyle {
    QFont largeTitle;
    QFont largeLabel;
};

// Where a label is drawn (logical pixels). Labels are placed in item order: one whose box would
// meet a box placed before it moves aside (a few steps along the direction from its point to its
// box, then row by row downwards and upwards, then in the columns beside) and gets a leader, a thin line from its box to its point. A
// label whose point is off screen keeps its box clamped to the border and gets a leader towards the
// point. A label with nowhere free to go is left out.
struct PlacedLabel {
    QRectF box;
    bool large = false;
    QString text;                  // as painted: translated
    std::optional<QLineF> leader;  // from the box's edge to the label's point
};
// One entry per item: the placement of each label that is drawn, none for every other item.
std::vector<std::optional<PlacedLabel>> placeLabels(QSize size, const std::vector<Item>& items,
                                                    const ItemProjections& projections, double ratio,
                                                    const PaintStyle& style);

// From this many items, `paint` on an image of Format_ARGB32_Premultiplied at ratio 1, without
// transform, clip or opacity, paints bands of rows on several threads at once, with the same pixels.
inline constexpr std::size_t kBandsFrom = 64;

// Paints the items at their projected points (physical pixels divided by `ratio`) on a canvas
// clipped to `size` (logical pixels). Labels are kept in Turkish and drawn in the current UI language
// (qv::tr), so the English screen reads "intersecting" where the Turkish one reads "kesişiyor".
// Items without a projection are skipped.
void paint(QPainter& painter, QSize size, const std::vector<Item>& items, const ItemProjections& projections,
           double ratio, const PaintStyle& style);

}  // namespace qv::measure_overlay
