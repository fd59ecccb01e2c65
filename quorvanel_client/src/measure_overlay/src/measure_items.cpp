#include "measure_overlay/measure_items.h"
#include <l10n/tr.h>

#include <measure/measure_geometry.h>
#include <measure/measure_vector.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <numbers>
#include <unordered_map>

namespace qv::measure_overlay {

namespace {

constexpr double kDiscRadiusMm = 40;
constexpr int kDiscPoints = 28;
constexpr int kArcSteps = 32;    // a measured arc is drawn through 33 points
constexpr int kWedgeSteps = 24;  // an angle's wedge through 25
constexpr QRgb kDark = 0xE6000000;
constexpr QRgb kLabelText = 0xFFFFD54F;

void addEntityItems(std::vector<Item>& items, const MeasureEntity& entity, Tone tone) {
    switch (entity.kind()) {
        case EntityKind::point:
            items.push_back(Item::marker(entity.point(), tone));
            return;
        case EntityKind::line:
            if (const auto& segment = entity.segmentMm())
                items.push_back(Item::line({(*segment)[0], (*segment)[1]}, tone, 5));
            return;
        case EntityKind::plane: {
            if (const auto& outline = entity.outlineMm(); outline && !outline->empty()) {
                items.push_back(Item::fill(*outline, tone, entity.outlinePlanar()));
                return;
            }
            // Read back without its outline: a small disc in the plane shows where it was picked.
            if (!entity.direction()) return;
            const Vec3d& n = *entity.direction();
            const Vec3d r = std::abs(n[0]) >= 0.9 ? Vec3d{0, 1, 0} : Vec3d{1, 0, 0};
            const Vec3d c = vec::cross(n, r);
            const Vec3d a = vec::scale(c, 1 / vec::norm(c));
            const Vec3d b = vec::cross(n, a);
            std::vector<Vec3d> disc;
            disc.reserve(kDiscPoints);
            for (int j = 0; j < kDiscPoints; ++j) {
                const double angle = j * 2 * std::numbers::pi / kDiscPoints;
                disc.push_back(
                    vec::add(entity.point(), vec::add(vec::scale(a, kDiscRadiusMm * std::cos(angle)),
                                                      vec::scale(b, kDiscRadiusMm * std::sin(angle)))));
            }
            items.push_back(Item::fill({std::move(disc)}, tone, true));
            return;
        }
    }
}

void addAngleItems(std::vector<Item>& items, const Vec3d& p0, const Vec3d& m, const Vec3d& p2,
                   const QString& text) {
    Item arms = Item::line({p0, m, p2}, Tone::result, 3);
    const Vec3d a = vec::sub(p0, m);
    const Vec3d b = vec::sub(p2, m);
    const double la = vec::norm(a);
    const double lb = vec::norm(b);
    if (la > 0 && lb > 0) {
        const Vec3d ua = vec::scale(a, 1 / la);
        const Vec3d ub = vec::scale(b, 1 / lb);
        const double theta = std::acos(std::clamp(vec::dot(ua, ub), -1.0, 1.0));
        const double s = std::sin(theta);
        const double rho = 0.6 * std::min(la, lb);
        if (s >= 1e-6) {
            const auto arcPoint = [&](double t) {
                return vec::add(m, vec::scale(vec::add(vec::scale(ua, std::sin((1 - t) * theta)),
                                                       vec::scale(ub, std::sin(t * theta))),
                                              rho / s));
            };
            std::vector<Vec3d> arc;
            arc.reserve(kWedgeSteps + 1);
            for (int i = 0; i <= kWedgeSteps; ++i) arc.push_back(arcPoint(double(i) / kWedgeSteps));
            std::vector<Vec3d> wedge{m};
            wedge.insert(wedge.end(), arc.begin(), arc.end());
            items.push_back(Item::fill({std::move(wedge)}, Tone::result, true));
            items.push_back(std::move(arms));
            items.push_back(Item::line(std::move(arc), Tone::result, 2.5));
            items.push_back(Item::label(arcPoint(0.5), text, m, {p0, m, p2}));
            return;
        }
    }
    // A zero arm or a straight angle: no wedge to draw, the label at the vertex.
    items.push_back(std::move(arms));
    items.push_back(Item::label(m, text, std::nullopt, {p0, m, p2}));
}

void addMeasurementItems(std::vector<Item>& items, const Measurement& measurement) {
    if (const auto& entities = measurement.entities()) {
        addEntityItems(items, (*entities)[0], Tone::first);
        addEntityItems(items, (*entities)[1], Tone::second);
    }
    const auto& points = measurement.points();
    if (measurement.tool() == MeasureTool::angle && points.size() == 3) {
        addAngleItems(items, points[0], points[1], points[2], measurement.label());
        if (!measurement.entities())
            for (const Vec3d& p : points) items.push_back(Item::marker(p, Tone::result));
        return;
    }
    if (points.empty()) return;
    const auto& arc = measurement.arc();
    if (arc) {
        std::vector<Vec3d> through;
        through.reserve(kArcSteps + 1);
        for (int i = 0; i <= kArcSteps; ++i) through.push_back(arc->pointAt(double(i) / kArcSteps));
        items.push_back(Item::line(std::move(through), Tone::result, 2.5));
    } else {
        items.push_back(Item::line(points, Tone::result, 2.5));
    }
    for (const Vec3d& p : points) items.push_back(Item::marker(p, Tone::result));
    Vec3d anchor;
    if (arc)
        anchor = arc->pointAt(0.5);
    else if (measurement.tool() == MeasureTool::length)
        anchor = points.back();
    else
        anchor = vec::scale(vec::add(points.front(), points.back()), 0.5);
    items.push_back(Item::label(anchor, measurement.label(), std::nullopt, points));
}

QPointF logical(const ScreenPoint& p, double ratio) {
    return QPointF(p[0] / ratio, p[1] / ratio);
}

// Neighbouring points closer than this in x and y (logical pixels) are drawn as one: a face outline of
// hundreds of points often covers a few pixels on screen, and stroking every one of them costs far more than
// it shows.
constexpr double kSamePixel = 0.5;

// A point closer than this (logical pixels) to the straight line between its kept neighbours is left
// out: every kept point of a wide stroke costs a round join, and a curve sampled a pixel apart then
// costs far more than it shows.
constexpr double kFlatness = 0.2;

// Strokes handed to the rasteriser at most this long (logical pixels), see paintLine.
constexpr double kShortPiece = 24;

// The distance of p from the segment a-b.
double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    double t = length2 > 0 ? QPointF::dotProduct(p - a, ab) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

// The loop in logical pixels, without points that repeat the previous one on screen and without
// points that lie within kFlatness of the line their kept neighbours draw anyway; the first and the
// last point are always kept so that open polylines end where they should.
QPolygonF onScreen(const std::vector<ScreenPoint>& loop, double ratio) {
    QPolygonF dense;
    dense.reserve(qsizetype(loop.size()));
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const QPointF p = logical(loop[i], ratio);
        if (!dense.isEmpty() && i + 1 < loop.size()) {
            const QPointF d = p - dense.back();
            if (std::abs(d.x()) < kSamePixel && std::abs(d.y()) < kSamePixel) continue;
        }
        dense << p;
    }
    if (dense.size() <= 2) return dense;
    // Greedy: from the last kept point, reach as far as every point in between stays within
    // kFlatness of the chord; the point before the first one that does not is kept.
    QPolygonF polygon;
    polygon.reserve(dense.size());
    polygon << dense.front();
    qsizetype anchor = 0;
    for (qsizetype end = 2; end < dense.size(); ++end) {
        for (qsizetype k = anchor + 1; k < end; ++k) {
            if (distanceToSegment(dense[k], dense[anchor], dense[end]) > kFlatness) {
                anchor = end - 1;
                polygon << dense[anchor];
                break;
            }
        }
    }
    polygon << dense.back();
    return polygon;
}

// Whether a shape within `bounds`, drawn with a pen of `width`, can touch the canvas.
bool touches(const QRectF& bounds, double width, const QRectF& canvas) {
    const double margin = width / 2 + 1;
    return bounds.adjusted(-margin, -margin, margin, margin).intersects(canvas);
}

void paintFill(QPainter& painter, const Item& item, const std::vector<std::vector<ScreenPoint>>& loops,
               double ratio, const QColor& colour) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const auto& loop : loops) {
        if (loop.size() < 3) continue;
        path.addPolygon(onScreen(loop, ratio));
        path.closeSubpath();
    }
    if (path.isEmpty() || !touches(path.controlPointRect(), 2, painter.clipBoundingRect())) return;
    if (item.filled) {
        QColor wash = colour;
        wash.setAlphaF(item.tone == Tone::hover ? 0.22f : 0.34f);
        painter.fillPath(path, wash);
    }
    QPen pen(colour, 2);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(path, pen);
}

void paintLine(QPainter& painter, const Item& item, const std::vector<ScreenPoint>& loop, double ratio,
               const QColor& colour) {
    if (loop.size() < 2) return;
    // One stroke through all segments with round caps and joins looks as the segments drawn one by
    // one with round caps, at a fraction of the cost.
    const QPolygonF line = onScreen(loop, ratio);
    if (!touches(line.boundingRect(), item.width + 2, painter.clipBoundingRect())) return;
    painter.setBrush(Qt::NoBrush);
    const QPen under(QColor::fromRgba(kDark), item.width + 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen over(colour, item.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QRectF bounds = line.boundingRect();
    if (bounds.width() <= kShortPiece && bounds.height() <= kShortPiece) {
        // The dark under-stroke first, so the line reads on light and dark parts alike.
        painter.setPen(under);
        painter.drawPolyline(line);
        painter.setPen(over);
        painter.drawPolyline(line);
        return;
    }
    // A longer line is drawn segment by segment, each with round caps, and a long segment in pieces:
    // the rasteriser's cost grows with the area of what it is handed, not with the pixels it covers.
    std::vector<QLineF> pieces;
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QLineF segment(line[i - 1], line[i]);
        const int count = std::max(1, int(std::ceil(segment.length() / kShortPiece)));
        for (int k = 0; k < count; ++k)
            pieces.emplace_back(segment.pointAt(double(k) / count), segment.pointAt(double(k + 1) / count));
    }
    const QRectF canvas = painter.clipBoundingRect();
    for (const QPen& pen : {under, over}) {
        painter.setPen(pen);
        for (const QLineF& piece : pieces)
            if (touches(QRectF(piece.p1(), piece.p2()).normalized(), pen.widthF(), canvas))
                painter.drawLine(piece);
    }
}

void paintMarker(QPainter& painter, const Item& item, const QPointF& p, const QColor& colour) {
    const QColor dark = QColor::fromRgba(kDark);
    const auto dot = [&](double darkRadius, double colourRadius) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark);
        painter.drawEllipse(p, darkRadius, darkRadius);
        painter.setBrush(colour);
        painter.drawEllipse(p, colourRadius, colourRadius);
    };
    const auto stroked = [&](const std::function<void()>& shape) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(dark, 4.5));
        shape();
        painter.setPen(QPen(colour, 2.5));
        shape();
    };
    if (!item.snap) {
        dot(5, 3.5);
        return;
    }
    switch (*item.snap) {
        case SnapKind::face:
            dot(4, 2.5);
            return;
        case SnapKind::vertex:
            stroked([&] { painter.drawRect(QRectF(p.x() - 7.5, p.y() - 7.5, 15, 15)); });
            return;
        case SnapKind::edge:
            stroked([&] { painter.drawEllipse(p, 6, 6); });
            return;
        case SnapKind::midpoint: {
            const QPolygonF triangle{QPointF(p.x(), p.y() - 10), QPointF(p.x() + 9, p.y() + 6),
                                     QPointF(p.x() - 9, p.y() + 6)};
            stroked([&] { painter.drawPolygon(triangle); });
            return;
        }
        case SnapKind::center:
            stroked([&] {
                painter.drawEllipse(p, 8, 8);
                painter.drawLine(QPointF(p.x() - 12, p.y()), QPointF(p.x() + 12, p.y()));
                painter.drawLine(QPointF(p.x(), p.y() - 12), QPointF(p.x(), p.y() + 12));
            });
            return;
    }
}

// The size of a label's text in its font, measured once: the measurements' labels are painted again
// at every step of the camera. Kept per thread, as bands of the drawing are painted on several.
QSizeF textSize(const QString& text, const QFont& font) {
    // Bounded: a session holds a few hundred labels; when their texts keep changing it starts afresh.
    constexpr std::size_t kMostTexts = 4096;
    thread_local std::unordered_map<QString, QSizeF> cache;
    const QString key = font.key() + QChar(u'\n') + text;
    if (const auto found = cache.find(key); found != cache.end()) return found->second;
    if (cache.size() >= kMostTexts) cache.clear();
    const QSizeF size =
        QFontMetricsF(font).boundingRect(QRectF(), Qt::AlignLeft | Qt::TextDontClip, text).size();
    cache.emplace(key, size);
    return size;
}

// The placed boxes so far, found by the cells of a coarse grid they cover: a label meets only the
// few boxes near it, so placing hundreds of labels stays far from quadratic.
class PlacedBoxes {
public:
    explicit PlacedBoxes(QSize size)
        : columns_(std::max(1, size.width() / kCell + 1)), rows_(std::max(1, size.height() / kCell + 1)),
          cells_(std::size_t(columns_) * std::size_t(rows_)) {}

    bool free(const QRectF& box) const {
        const QRectF wanted = box.adjusted(-kGap, -kGap, kGap, kGap);
        bool clear = true;
        forCells(wanted, [&](std::vector<std::size_t>& cell) {
            for (const std::size_t i : cell)
                if (clear && boxes_[i].intersects(wanted)) clear = false;
        });
        return clear;
    }
    void add(const QRectF& box) {
        const std::size_t index = boxes_.size();
        boxes_.push_back(box);
        forCells(box, [&](std::vector<std::size_t>& cell) { cell.push_back(index); });
    }

private:
    static constexpr int kCell = 64;
    static constexpr double kGap = 2;  // air between two labels

    template <typename F>
    void forCells(const QRectF& box, F&& f) const {
        const int left = std::clamp(int(std::floor(box.left() / kCell)), 0, columns_ - 1);
        const int right = std::clamp(int(std::floor(box.right() / kCell)), 0, columns_ - 1);
        const int top = std::clamp(int(std::floor(box.top() / kCell)), 0, rows_ - 1);
        const int bottom = std::clamp(int(std::floor(box.bottom() / kCell)), 0, rows_ - 1);
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                f(cells_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)]);
    }

    int columns_;
    int rows_;
    mutable std::vector<std::vector<std::size_t>> cells_;
    std::vector<QRectF> boxes_;
};

// The leader from `box` to `point`: from where the line between the box's middle and the point leaves
// the box; none when the point lies in the box.
std::optional<QLineF> leaderTo(const QRectF& box, const QPointF& point) {
    const QPointF middle = box.center();
    const QPointF d = point - middle;
    const double tx = std::abs(d.x()) > 1e-9 ? box.width() / 2 / std::abs(d.x()) : HUGE_VAL;
    const double ty = std::abs(d.y()) > 1e-9 ? box.height() / 2 / std::abs(d.y()) : HUGE_VAL;
    const double t = std::min(tx, ty);
    if (!(t < 1)) return std::nullopt;
    return QLineF(middle + d * t, point);
}

// The font, padding and size of a label's box.
struct LabelLook {
    QFont font;
    QSizeF padding;
    QSizeF text;
    QSizeF box;
};

// `shown` is the label's text as painted.
LabelLook labelLook(const QString& shown, bool large, const PaintStyle& style) {
    LabelLook look;
    look.font = large ? style.largeTitle : style.largeLabel;
    if (large) look.font.setWeight(QFont::Bold);
    look.padding = large ? QSizeF(12, 6) : QSizeF(6, 3);
    look.text = textSize(shown, look.font);
    look.box = look.text + 2 * look.padding;
    return look;
}

// The leaders of the labels moved away from their points, all drawn first, under everything else,
// by one painter over the whole canvas: one-pixel lines cut into bands would not keep their pixels.
void paintLeaders(QPainter& painter, const std::vector<std::optional<PlacedLabel>>& labels) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // One-pixel (cosmetic) lines take the rasteriser's fast path, where a wide stroke per leader
    // would cost more than all the labels: the leader in the label colour between two dark ones a
    // pixel to either side, so it shows on light and dark ground alike.
    QPen dark(QColor::fromRgba(kDark), 0);
    dark.setCosmetic(true);
    QPen light(QColor::fromRgba(kLabelText), 0);
    light.setCosmetic(true);
    for (const auto& placed : labels) {
        if (!placed || !placed->leader) continue;
        const QLineF& leader = *placed->leader;
        if (!touches(QRectF(leader.p1(), leader.p2()).normalized(), 3, painter.clipBoundingRect())) continue;
        const QPointF d = leader.p2() - leader.p1();
        const double length = std::hypot(d.x(), d.y());
        const QPointF side = length > 0 ? QPointF(-d.y(), d.x()) / length : QPointF();
        painter.setPen(dark);
        painter.drawLine(leader.translated(side));
        painter.drawLine(leader.translated(-side));
        painter.setPen(light);
        painter.drawLine(leader);
        painter.setBrush(QColor::fromRgba(kLabelText));
        painter.drawRect(QRectF(leader.p2() - QPointF(1.5, 1.5), QSizeF(3, 3)));
    }
    painter.restore();
}

void paintLabel(QPainter& painter, const PlacedLabel& placed, const PaintStyle& style) {
    const QRectF& box = placed.box;
    if (!touches(box, 1.5, painter.clipBoundingRect())) return;
    const LabelLook look = labelLook(placed.text, placed.large, style);
    const double radius = placed.large ? 10 : 6;
    painter.setBrush(QColor::fromRgba(kDark));
    if (placed.large) {
        const double inset = 0.75;  // half the border, so the border lies inside the box
        painter.setPen(QPen(QColor::fromRgba(kLabelText), 1.5));
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
    } else {
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(box, radius, radius);
    }
    painter.setFont(look.font);
    painter.setPen(QColor::fromRgba(kLabelText));
    painter.drawText(QRectF(box.topLeft() + QPointF(look.padding.width(), look.padding.height()), look.text),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, placed.text);
}

// Rows are painted by this many painters at once at most, each a band of about equal work (narrower
// bands cost more in all: a shape crossing several is rasterised for each).
constexpr int kMostPainters = 4;

// The threads that paint bands; they stay, so each keeps its measured label texts.
QThreadPool& bandPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;  // never destroyed: idle threads at exit are harmless
        made->setMaxThreadCount(kMostPainters - 1);
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *pool;
}

// Paints the items on `painter`, clipped to `clip` (logical pixels within the canvas of `size`). With
// `bounds` (each item's projected points, logical pixels), lines and fills far from the clip are
// passed over before any work on their points.
void paintItems(QPainter& painter, const QRect& clip, const std::vector<Item>& items,
                const ItemProjections& projections, const std::vector<std::optional<PlacedLabel>>& labels,
                std::size_t count, double scale, const PaintStyle& style,
                const std::vector<QRectF>* bounds = nullptr) {
    painter.setClipRect(clip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area(clip);
    for (std::size_t i = 0; i < count; ++i) {
        const Item& item = items[i];
        const auto& loops = projections[i];
        if (bounds && (item.kind == Kind::fill || item.kind == Kind::line) &&
            !touches((*bounds)[i], std::max(item.width + 2, 2.0), area))
            continue;
        const QColor colour = QColor::fromRgba(toneColour(item.tone));
        switch (item.kind) {
            case Kind::fill:
                paintFill(painter, item, loops, scale, colour);
                break;
            case Kind::line:
                if (!loops.empty()) paintLine(painter, item, loops[0], scale, colour);
                break;
            case Kind::marker:
                if (!loops.empty() && !loops[0].empty()) {
                    // The largest shape reaches 12 px from its point, its dark pen 2.25 px further.
                    const QPointF p = logical(loops[0][0], scale);
                    if (touches(QRectF(p.x() - 12, p.y() - 12, 24, 24), 4.5, area))
                        paintMarker(painter, item, p, colour);
                }
                break;
            case Kind::label:
                if (labels[i]) paintLabel(painter, *labels[i], style);
                break;
        }
    }
}

}  // namespace

QRgb toneColour(Tone tone) {
    switch (tone) {
        case Tone::result:
            return 0xFFFFD54F;
        case Tone::first:
            return 0xFFFF8A3D;
        case Tone::second:
            return 0xFF3DB2FF;
        case Tone::hover:
            return 0xFFB8F4FF;
    }
    return 0xFFFFD54F;
}

Item Item::line(std::vector<Vec3d> points, Tone tone, double width) {
    Item item;
    item.kind = Kind::line;
    item.loops.push_back(std::move(points));
    item.tone = tone;
    item.width = width;
    return item;
}

Item Item::marker(const Vec3d& point, Tone tone, std::optional<SnapKind> snap) {
    Item item;
    item.kind = Kind::marker;
    item.loops.push_back({point});
    item.tone = tone;
    item.snap = snap;
    return item;
}

Item Item::label(const Vec3d& point, QString text, std::optional<Vec3d> awayFrom, std::vector<Vec3d> tiedTo) {
    Item item;
    item.kind = Kind::label;
    item.loops.push_back({point});
    if (awayFrom) item.loops.push_back({*awayFrom});
    if (!tiedTo.empty()) item.loops.push_back(std::move(tiedTo));
    item.text = std::move(text);
    item.away = awayFrom.has_value();
    item.tied = !item.loops.back().empty() && item.loops.size() > (item.away ? 2u : 1u);
    return item;
}

Item Item::fill(std::vector<std::vector<Vec3d>> loops, Tone tone, bool filled) {
    Item item;
    item.kind = Kind::fill;
    item.loops = std::move(loops);
    item.tone = tone;
    item.filled = filled;
    return item;
}

std::vector<Item> build(const std::vector<MeasurementPtr>& measurements,
                        const std::vector<Vec3d>& pendingPointsMm,
                        const std::vector<MeasureEntity>& pendingEntities, const HoverPreview* hover) {
    std::vector<Item> items;
    for (const MeasurementPtr& measurement : measurements)
        if (measurement) addMeasurementItems(items, *measurement);

    bool onlyPoints = true;
    for (const MeasureEntity& entity : pendingEntities) {
        if (entity.kind() == EntityKind::point) continue;
        onlyPoints = false;
        addEntityItems(items, entity, Tone::first);
    }
    if (!pendingPointsMm.empty() && onlyPoints) {
        items.push_back(Item::line(pendingPointsMm, Tone::result));
        for (const Vec3d& p : pendingPointsMm) items.push_back(Item::marker(p, Tone::result));
    }

    if (hover) {
        if (!hover->outlineMm.empty())
            items.push_back(Item::fill(hover->outlineMm, Tone::hover, hover->outlinePlanar));
        if (hover->segmentMm)
            items.push_back(Item::line({(*hover->segmentMm)[0], (*hover->segmentMm)[1]}, Tone::hover, 4));
        if (hover->pointMm && hover->kind)
            items.push_back(Item::marker(*hover->pointMm, Tone::hover, hover->kind));
    }
    return items;
}

std::vector<Item> build(const MeasureSession& session, const HoverPreview* hover) {
    return build(session.measurements(), session.pendingPointsMm(), session.pendingEntities(), hover);
}

std::vector<std::optional<PlacedLabel>> placeLabels(QSize size, const std::vector<Item>& items,
                                                    const ItemProjections& projections, double ratio,
                                                    const PaintStyle& style) {
    constexpr int kMostRows = 6;  // rows tried below and above a label's place
    const double scale = ratio > 0 ? ratio : 1;
    const std::size_t count = std::min(items.size(), projections.size());
    std::vector<std::optional<PlacedLabel>> placed(items.size());
    const QRectF canvas(QPointF(0, 0), QSizeF(size));
    const auto onScreen = [&canvas](const QPointF& p) { return canvas.contains(p); };
    PlacedBoxes taken(size);
    for (std::size_t i = 0; i < count; ++i) {
        const Item& item = items[i];
        const auto& loops = projections[i];
        if (item.kind != Kind::label || loops.empty() || loops[0].empty()) continue;
        const QPointF point = logical(loops[0][0], scale);
        std::optional<QPointF> awayPoint;
        if (item.away && loops.size() > 1 && !loops[1].empty()) awayPoint = logical(loops[1][0], scale);
        const bool pointShown = onScreen(point);
        if (!pointShown && item.tied) {
            // Off screen with all it names: nothing on screen to tie the label to.
            bool anyShown = awayPoint && onScreen(*awayPoint);
            if (loops.size() >= (item.away ? 3u : 2u))
                for (const ScreenPoint& p : loops.back()) anyShown = anyShown || onScreen(logical(p, scale));
            if (!anyShown) continue;
        }
        const bool large =
            item.away && (!awayPoint || std::hypot(point.x() - awayPoint->x(), point.y() - awayPoint->y()) >= 26);
        // Labels are kept in Turkish and translated where painted, so a language switch reaches them.
        const QString shown = qv::tr(item.text);
        const LabelLook look = labelLook(shown, large, style);
        const double w = look.box.width();
        const double h = look.box.height();
        QPointF topLeft;
        if (large) {
            QPointF centre = point;
            const QPointF d = awayPoint ? point - *awayPoint : QPointF();
            const double length = std::hypot(d.x(), d.y());
            if (length > 1) {
                const QPointF u = d / length;
                centre += u * (std::abs(u.x()) * w / 2 + std::abs(u.y()) * h / 2 + 10);
            }
            topLeft = centre - QPointF(w / 2, h / 2);
        } else {
            topLeft = QPointF(point.x() + 8, point.y() - h - 4);
        }
        const auto clamped = [&](QPointF at) {
            at.setX(std::clamp(at.x(), 4.0, std::max(4.0, size.width() - w - 4)));
            at.setY(std::clamp(at.y(), 4.0, std::max(4.0, size.height() - h - 4)));
            return QRectF(at, QSizeF(w, h));
        };
        const QRectF first = clamped(topLeft);
        std::optional<QRectF> box;
        if (taken.free(first)) box = first;
        // Aside: a few steps along the direction from the point to the box, each a box's extent that
        // way; then downwards and upwards a row at a time.
        QPointF away = QRectF(topLeft, QSizeF(w, h)).center() - point;
        const double awayLength = std::hypot(away.x(), away.y());
        away = awayLength > 1e-9 ? away / awayLength : QPointF(0, -1);
        const double stride = std::abs(away.x()) * w + std::abs(away.y()) * h + 4;
        for (int k = 1; !box && k <= 3; ++k) {
            const QRectF tried = clamped(topLeft + away * (stride * k));
            if (taken.free(tried)) box = tried;
        }
        // Then a row at a time below the first place and above it, a few rows each way; then the
        // same in the columns beside it, nearest first. Never far: a label with no room near its
        // point is left out rather than tied to it across the view (the view is then too crowded to
        // read, and the long leaders would cost more to draw than everything else).
        for (const int column : {0, 1, -1, 2, -2}) {
            const double dx = column * (w + 8);
            if (first.left() + dx > size.width() || first.right() + dx < 0) continue;
            for (const double direction : {1.0, -1.0}) {
                for (int k = column == 0 ? 1 : (direction > 0 ? 0 : 1); !box && k <= kMostRows; ++k) {
                    const QPointF shifted = first.topLeft() + QPointF(dx, direction * k * (h + 4));
                    if (shifted.y() < 4 - h || shifted.y() > size.height()) break;
                    const QRectF tried = clamped(shifted);
                    if (taken.free(tried)) box = tried;
                }
            }
        }
        if (!box) continue;  // nowhere free: a pile of unreadable text helps nobody
        taken.add(*box);
        PlacedLabel label;
        label.box = *box;
        label.large = large;
        label.text = shown;
        const bool moved = std::abs(box->left() - first.left()) > 0.5 || std::abs(box->top() - first.top()) > 0.5;
        if (moved || !pointShown) label.leader = leaderTo(*box, point);
        placed[i] = label;
    }
    return placed;
}

void paint(QPainter& painter, QSize size, const std::vector<Item>& items, const ItemProjections& projections,
           double ratio, const PaintStyle& style) {
    const double scale = ratio > 0 ? ratio : 1;
    const std::size_t count = std::min(items.size(), projections.size());
    const QRect canvas(QPoint(0, 0), size);
    QImage* image = painter.device() && painter.device()->devType() == QInternal::Image
                        ? static_cast<QImage*>(painter.device())
                        : nullptr;
    const int painters = std::min(kMostPainters, QThread::idealThreadCount());
    const int bands = painters;
    // Painting straight into an image with nothing in the way (no transform, clip, opacity or other
    // mode): bands of rows are painted at once, each by its own painter. A band's painter is shifted
    // by whole pixels and clipped to its rows, which leaves every pixel as one painter makes it.
    const bool inBands = image && image->format() == QImage::Format_ARGB32_Premultiplied &&
                         image->devicePixelRatio() == 1 && painter.deviceTransform().isIdentity() &&
                         !painter.hasClipping() && painter.opacity() == 1 &&
                         painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                         count >= kBandsFrom && painters > 1;
    // Labels are placed once, in order, before any painting: each keeps clear of those before it.
    const std::vector<std::optional<PlacedLabel>> labels = placeLabels(size, items, projections, scale, style);
    if (!inBands) {
        painter.save();
        painter.setClipRect(canvas, Qt::IntersectClip);
        paintLeaders(painter, labels);
        paintItems(painter, canvas, items, projections, labels, count, scale, style);
        painter.restore();
        return;
    }
    const QRect area = canvas & image->rect();
    if (area.isEmpty()) return;
    painter.save();
    painter.setClipRect(area);
    paintLeaders(painter, labels);
    painter.restore();
    // Each item's projected box, and bands of rows that hold about as much work each (by a rough cost
    // of each item at its middle row). Bands of rows, not columns: a shape cut off at the left of its
    // clip is rasterised with a slightly different coverage along the cut, while one cut off above or
    // below keeps every pixel as it was.
    std::vector<QRectF> bounds(count);
    std::vector<std::pair<double, double>> costs;  // middle row, cost
    costs.reserve(count);
    double total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
        std::size_t points = 0;
        for (const auto& loop : projections[i]) {
            points += loop.size();
            for (const ScreenPoint& p : loop) {
                left = std::min(left, p[0] / scale);
                right = std::max(right, p[0] / scale);
                top = std::min(top, p[1] / scale);
                bottom = std::max(bottom, p[1] / scale);
            }
        }
        if (!(left <= right && top <= bottom)) {
            bounds[i] = QRectF(-1e9, -1e9, 2e9, 2e9);  // no box to go by: drawn in every band
            continue;
        }
        bounds[i] = QRectF(QPointF(left, top), QPointF(right, bottom));
        const QRectF seen = bounds[i] & QRectF(area);
        double cost = 1;
        if (items[i].kind == Kind::line || items[i].kind == Kind::fill)
            cost = 2 + double(points) / 64 + (seen.width() + seen.height()) / 12;
        else if (items[i].kind == Kind::label)
            cost = 3;
        costs.emplace_back((top + bottom) / 2, cost);
        total += cost;
    }
    std::sort(costs.begin(), costs.end());
    std::vector<int> edges{area.top()};
    double sum = 0;
    for (const auto& [row, cost] : costs) {
        sum += cost;
        if (int(edges.size()) < bands && sum >= total * double(edges.size()) / bands)
            edges.push_back(std::clamp(int(std::lround(row)), edges.back(), area.bottom() + 1));
    }
    while (int(edges.size()) <= bands) edges.push_back(area.bottom() + 1);
    edges.back() = area.bottom() + 1;
    uchar* bits = const_cast<uchar*>(image->constBits());  // the painter's own buffer: no detaching
    const qsizetype stride = image->bytesPerLine();
    const auto paintBand = [&](int band) {
        const int top = edges[std::size_t(band)];
        const int bottom = edges[std::size_t(band) + 1];
        if (bottom <= top) return;
        QImage part(bits + stride * top, image->width(), bottom - top, stride, image->format());
        QPainter bandPainter(&part);
        bandPainter.translate(0, -top);
        paintItems(bandPainter, QRect(area.left(), top, area.width(), bottom - top), items, projections, labels,
                   count, scale, style, &bounds);
    };
    // Each painter takes the next band not yet taken; this thread paints as well. It waits for its
    // own painters only: the pool's waitForDone would also end the pool's threads.
    std::atomic<int> next{0};
    const auto paintBands = [&] {
        for (int band = next++; band < bands; band = next++) paintBand(band);
    };
    QSemaphore done;
    for (int helper = 1; helper < painters; ++helper)
        bandPool().start([&paintBands, &done] {
            paintBands();
            done.release();
        });
    paintBands();
    done.acquire(painters - 1);
}

}  // namespace qv::measure_overlay
