/*
 * Paints the overlay layer drawn over the section drawing: the lines of the part a section was
 * taken at, position balloons, the hovered and the first-picked line, finished measures, the
 * rubber lines of distance and local-section tools, an arc centre, the snap under the pointer and
 * the axis arrows. paintMarks draws these in a fixed order, so later marks cover earlier ones.
 * Every position comes from SectionDrawingPageState through toScreen, and the hover, pick and tool
 * state are read from its accessors. Texts that repeat, such as value labels and snap names, go
 * through one static cache of laid-out text. distanceLabelCentre moves the label of a short
 * distance beside its line.
 */
#include <l10n/tr.h>
#include <measure/mm_text.h>

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "section_drawing_page/balloon_painter.h"
#include "section_drawing_page/drawing_painters.h"
#include "section_drawing_page/section_drawing_page_state.h"

namespace qv {

namespace {

// Sized in pixels, not points, so text keeps a fixed size next to marks measured in canvas pixels.
QFont pixelFont(int pixels, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// ARGB values: fully opaque amber for measures and cyan for snap marks.
constexpr QRgb kAmber = 0xFFFFD54F;
constexpr QRgb kSnapCyan = 0xFF18FFFF;

// Texts laid out once and drawn many times: value labels and snap names repeat from frame to frame
// while the pointer moves. Bounded: emptied when it grows past kLaidOutLimit.
constexpr int kLaidOutLimit = 1000;

const QStaticText& laidOut(const QString& text, int pixels, QFont::Weight weight) {
    // One cache for all calls. The key holds size, weight and text, so the same text at two sizes
    // or weights gets two entries.
    static QHash<QString, QStaticText> texts;
    const QString key =
        QString::number(pixels) + QLatin1Char('/') + QString::number(int(weight)) + QLatin1Char('/') + text;
    if (const auto found = texts.constFind(key); found != texts.constEnd()) return *found;
    // Past the limit the whole cache is emptied rather than trimmed, then refilled from this text
    // on.
    if (texts.size() > kLaidOutLimit) texts.clear();
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    // Prepared with the identity transform and the same font the painters set before drawing it,
    // so the cached layout matches what is drawn.
    laid.prepare(QTransform(), pixelFont(pixels, weight));
    return *texts.insert(key, laid);
}

// The box of a value label of `text` at `size`: the text plus 7 pixels each side and 3 above and below.
QSizeF valueLabelSize(const QString& text, int size = 17) {
    // For example, text of 40 × 20 px gives a box of 54 × 26.
    return laidOut(text, size, QFont::Bold).size() + QSizeF(14, 6);
}

// A value label: black bold text on an amber rounded box centred on `centre`.
void valueLabel(QPainter& painter, QPointF centre, const QString& text, int size = 17) {
    const QStaticText& laid = laidOut(text, size, QFont::Bold);
    const QSizeF textSize = laid.size();
    // The box is centred on `centre`. Text of 40 × 20 at (100, 100) gives a box from (73, 87), 54
    // × 26, with the text drawn at (80, 90).
    const QRectF box(centre.x() - (textSize.width() + 14) / 2, centre.y() - (textSize.height() + 6) / 2,
                     textSize.width() + 14, textSize.height() + 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kAmber));
    painter.drawRoundedRect(box, 6, 6);
    // The painter's font is set to the font used for the layout, so the static text is drawn as
    // prepared.
    painter.setFont(pixelFont(size, QFont::Bold));
    painter.setPen(Qt::black);
    painter.drawStaticText(box.topLeft() + QPointF(7, 3), laid);
}

void dot(QPainter& painter, QPointF centre, double radius) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kAmber));
    painter.drawEllipse(centre, radius, radius);
}

// Wider than a drawing line, with round caps, so the first picked line of an angle stands out.
void amberLine(QPainter& painter, const DrawingLine& line, const SectionDrawingPageState& page) {
    QPen pen(QColor::fromRgba(kAmber));
    pen.setWidthF(3.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(page.toScreen(line.x1, line.y1), page.toScreen(line.x2, line.y2));
}

QPen amberPen(double width) {
    QPen pen(QColor::fromRgba(kAmber));
    pen.setWidthF(width);
    return pen;
}

}  // namespace

// Keeps the label on the line's middle when the line is long enough to show it between the end
// dots, else moves it to the side. For a horizontal line and a 54 × 26 box, `along` is 54, so
// lines of 70 px or more keep the label in the middle.
QPointF distanceLabelCentre(QPointF a, QPointF b, QSizeF box) {
    const QPointF middle = (a + b) / 2;
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    // The box's extent along the line, with room for the end dots (4 px) and a little air.
    const QPointF u = length > 0 ? d / length : QPointF(1, 0);
    const double along = std::abs(u.x()) * box.width() + std::abs(u.y()) * box.height();
    // 2 × 4 leaves room for the two end dots of radius 4, and 8 more is air.
    if (length >= along + 2 * 4 + 8) return middle;
    // Too short: beside the line, on its upper side (on its left for an upright line), where the
    // snap mark's name, drawn below and right of its point, is not.
    QPointF n(-u.y(), u.x());
    // `n` is the normal, turned to point up on screen. A horizontal line gives u = (1, 0) and n =
    // (0, 1), which flips to (0, -1). An upright line gives n = (-1, 0), which stays pointing
    // left.
    if (n.y() > 0 || (n.y() == 0 && n.x() > 0)) n = -n;
    // Half the box's extent across the line, plus 10 px. For a horizontal line and a 26 px high
    // box, the label centre sits 23 px above the middle.
    const double across = std::abs(n.x()) * box.width() / 2 + std::abs(n.y()) * box.height() / 2;
    return middle + n * (across + 10);
}

namespace {

void paintMeasure(QPainter& painter, const DrawingMeasure& measure, const SectionDrawingPageState& page) {
    // Drawing y runs up and screen y down, so the direction vectors' y parts are negated
    // throughout.
    if (const auto* angle = std::get_if<DrawingAngle>(&measure)) {
        const QPointF v = page.toScreen(angle->x, angle->y);
        painter.setPen(amberPen(2));
        painter.setBrush(Qt::NoBrush);
        // The arms are the direction vectors scaled by 110 px from the vertex.
        painter.drawLine(v, v + QPointF(angle->dx1, -angle->dy1) * 110);
        painter.drawLine(v, v + QPointF(angle->dx2, -angle->dy2) * 110);
        const double a1 = std::atan2(-angle->dy1, angle->dx1);
        double sweep = std::atan2(-angle->dy2, angle->dx2) - a1;
        // The sweep is wrapped into [-π, π] so the arc spans the smaller angle between the arms.
        // Arms at 170° and -170° give a raw -340°, which becomes +20°.
        if (sweep > std::numbers::pi) sweep -= 2 * std::numbers::pi;
        if (sweep < -std::numbers::pi) sweep += 2 * std::numbers::pi;
        // Qt counts angles counter-clockwise on screen in sixteenths of a degree; screen y runs down.
        constexpr double kSixteenths = 16 * 180 / std::numbers::pi;
        // Both angles are negated to turn screen angles (y down) into Qt's counter-clockwise
        // angles. The arc has radius 54 around the vertex.
        painter.drawArc(QRectF(v - QPointF(54, 54), QSizeF(108, 108)), qRound(-a1 * kSixteenths),
                        qRound(-sweep * kSixteenths));
        const double middle = a1 + sweep / 2;
        // The label sits on the bisector, 84 px out, beyond the arc at 54.
        valueLabel(painter, v + QPointF(std::cos(middle), std::sin(middle)) * 84, angle->text(), 19);
        return;
    }
    // A gap is drawn through its DrawingDistance base, so both kinds share one path below.
    const DrawingDistance& d = std::holds_alternative<DrawingGap>(measure)
                                   ? static_cast<const DrawingDistance&>(std::get<DrawingGap>(measure))
                                   : std::get<DrawingDistance>(measure);
    const QPointF a = page.toScreen(d.x1, d.y1), b = page.toScreen(d.x2, d.y2);
    painter.setPen(amberPen(2));
    painter.drawLine(a, b);
    dot(painter, a, 4);
    dot(painter, b, 4);
    // A gap is labelled with its length only, like a distance.
    const QString text = mmText(d.length());
    valueLabel(painter, distanceLabelCentre(a, b, valueLabelSize(text)), text);
}

// The far end of a tool's rubber line: the snap under the pointer, else the pointer; and whether it
// is a snap.
std::optional<std::pair<QPointF, bool>> rubberEnd(const SectionDrawingPageState& page) {
    // A snap wins over the bare pointer position. The flag tells callers whether the end is a
    // drawing point a value can be measured to.
    if (const std::optional<DrawingSnap>& s = page.hoverSnap())
        return std::pair{page.toScreen(s->x, s->y), true};
    if (const std::optional<QPointF>& p = page.hoverPosition()) return std::pair{*p, false};
    return std::nullopt;
}

void paintSnapMark(QPainter& painter, const DrawingSnap& snap, const SectionDrawing& d, double W, double H,
                   QPointF p) {
    QPen pen(QColor::fromRgba(kSnapCyan));
    pen.setWidthF(2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Each snap kind gets its own cyan symbol, at most about 11 px from the point.
    switch (snap.kind) {
        case DrawingSnapKind::end:
            painter.drawRect(QRectF(p - QPointF(7, 7), QSizeF(14, 14)));
            break;
        case DrawingSnapKind::intersection:
            painter.drawLine(p + QPointF(-8, -8), p + QPointF(8, 8));
            painter.drawLine(p + QPointF(-8, 8), p + QPointF(8, -8));
            break;
        case DrawingSnapKind::corner:
            painter.drawRect(QRectF(p - QPointF(7, 7), QSizeF(14, 14)));
            painter.drawLine(p + QPointF(-7, -7), p + QPointF(7, 7));
            painter.drawLine(p + QPointF(-7, 7), p + QPointF(7, -7));
            break;
        case DrawingSnapKind::centre:
            painter.drawEllipse(p, 8, 8);
            painter.drawLine(p - QPointF(11, 0), p + QPointF(11, 0));
            painter.drawLine(p - QPointF(0, 11), p + QPointF(0, 11));
            break;
        case DrawingSnapKind::middle: {
            const QPointF triangle[] = {p + QPointF(0, -9), p + QPointF(8, 6), p + QPointF(-8, 6)};
            painter.drawPolygon(triangle, 3);
            break;
        }
        case DrawingSnapKind::perpendicular:
            painter.drawLine(p + QPointF(-8, 7), p + QPointF(8, 7));
            painter.drawLine(p + QPointF(0, 7), p + QPointF(0, -9));
            break;
        case DrawingSnapKind::line: {
            const QPointF diamond[] = {p + QPointF(0, -7), p + QPointF(7, 0), p + QPointF(0, 7),
                                       p + QPointF(-7, 0)};
            painter.drawPolygon(diamond, 4);
            break;
        }
        case DrawingSnapKind::guide: {
            bool vertical = false;
            // A guide snap is upright when any vertical guide carries the same label. The guide is
            // then drawn across the whole canvas height, else across its width.
            for (const DrawingGuide& guide : d.guides())
                vertical = vertical || (guide.vertical && snap.label && guide.label == *snap.label);
            QColor across = QColor::fromRgba(kSnapCyan);
            across.setAlphaF(0.7f);
            QPen acrossPen(across);
            acrossPen.setWidthF(1.5);
            painter.setPen(acrossPen);
            if (vertical)
                painter.drawLine(QPointF(p.x(), 0), QPointF(p.x(), H));
            else
                painter.drawLine(QPointF(0, p.y()), QPointF(W, p.y()));
            painter.setPen(pen);
            painter.drawEllipse(p, 5, 5);
            break;
        }
    }
    // The name, cyan on a dark halo: a few black copies around it instead of a blur.
    const QString name = snap.label ? *snap.label : qv::tr(label(snap.kind));
    const QStaticText& laid = laidOut(name, 13, QFont::DemiBold);
    // The name sits 14 px right of and 10 px below the point, which is the side
    // distanceLabelCentre keeps labels away from.
    const QPointF at = p + QPointF(14, 10);
    painter.setFont(pixelFont(13, QFont::DemiBold));
    painter.setPen(QColor(0, 0, 0, 150));
    // Eight semi-transparent black copies offset by 1 to 1.5 px make the halo before the cyan text
    // is drawn over them.
    for (const QPointF offset : {QPointF(-1.5, 0), QPointF(1.5, 0), QPointF(0, -1.5), QPointF(0, 1.5),
                                 QPointF(-1, -1), QPointF(1, 1), QPointF(-1, 1), QPointF(1, -1)})
        painter.drawStaticText(at + offset, laid);
    painter.setPen(QColor::fromRgba(kSnapCyan));
    painter.drawStaticText(at, laid);
}

}  // namespace

// --- Marks layer ---

void paintMarks(QPainter& painter, const SectionDrawingPageState& page) {
    const SharedDrawing& drawing = page.drawing();
    // With no drawing, nothing is painted and the painter is left untouched.
    if (!drawing) return;
    const SectionDrawing& d = *drawing;
    const double W = page.canvasSize().width(), H = page.canvasSize().height();
    // Saved and restored, so pens, brushes and render hints set here do not leak into later
    // layers.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const std::vector<DrawingLine>& lines = d.lines();
    auto screen = [&page](double x, double y) { return page.toScreen(x, y); };

    // 1. The lines of the part the section was taken at.
    const std::vector<int>& source = page.sourceLines();
    if (!source.empty()) {
        QPen pen(QColor::fromRgba(0xFF00E676));
        pen.setWidthF(2.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        auto onCanvas = [W, H](QPointF p) { return p.x() >= 0 && p.x() < W && p.y() >= 0 && p.y() < H; };
        for (const int index : source) {
            // Source lines are indices into the drawing's lines.
            const DrawingLine& line = lines[std::size_t(index)];
            const QPointF a = screen(line.x1, line.y1), b = screen(line.x2, line.y2);
            // Near lines are drawn solid; far ones are dashed, a 7 px dash every 12 px. A 30 px
            // line gets dashes at 0–7, 12–19 and 24–30.
            if (!line.far) {
                painter.drawLine(a, b);
                continue;
            }
            const QPointF along = b - a;
            const double length = std::hypot(along.x(), along.y());
            // Lines shorter than half a pixel are skipped, which also avoids dividing by a
            // near-zero length.
            if (length <= 0.5) continue;
            const QPointF u = along / length;
            for (double k = 0; k < length; k += 12) {
                const QPointF from = a + u * k, to = a + u * std::min(k + 7, length);
                // Dashes with both ends off the canvas are skipped, which saves draw calls on long
                // lines when zoomed in.
                if (onCanvas(from) || onCanvas(to)) painter.drawLine(from, to);
            }
        }
    }

    // 2. The position-number balloons.
    paintBalloons(painter, page);

    // 3. The line under the pointer.
    if (const std::optional<int>& hover = page.hoverLine()) {
        QPen pen(Qt::white);
        pen.setWidthF(3.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The hovered line is drawn over the balloons in white, 3.5 px wide.
        const DrawingLine& line = lines[std::size_t(*hover)];
        painter.drawLine(screen(line.x1, line.y1), screen(line.x2, line.y2));
    }

    // 4. The first line of an angle being measured.
    if (const std::optional<int>& first = page.firstLine())
        amberLine(painter, lines[std::size_t(*first)], page);

    // 5. The measures, oldest first.
    for (const DrawingMeasure& measure : page.measures()) paintMeasure(painter, measure, page);

    // 6. A distance being measured: its first point and the rubber line to the pointer.
    if (const std::optional<DrawingSnap>& first = page.firstSnap()) {
        const QPointF a = screen(first->x, first->y);
        dot(painter, a, 5);
        if (const auto end = rubberEnd(page)) {
            painter.setPen(amberPen(1.2));
            painter.drawLine(a, end->first);
            // A value is shown only when the end is a snap. It is the distance in drawing units
            // between the two snap points, not a pointer distance in pixels.
            if (end->second) {
                const DrawingSnap& s = *page.hoverSnap();
                valueLabel(painter, (a + end->first) / 2, mmText(std::hypot(s.x - first->x, s.y - first->y)),
                           14);
            }
        }
    }

    // 7. A local section being drawn: its start and a dash-dot line to the pointer.
    if (const std::optional<DrawingPoint>& start = page.sectionStart()) {
        const QPointF a = screen(start->x, start->y);
        dot(painter, a, 5);
        if (const auto end = rubberEnd(page)) {
            const QPointF along = end->first - a;
            const double length = std::hypot(along.x(), along.y());
            // Dash-dot cycle of 26 px: a 16 px dash, then a dot at 21. A 40 px line gets a dash at
            // 0–16, a dot at 21 and a dash at 26–40.
            if (length > 1) {
                const QPointF u = along / length;
                painter.setPen(amberPen(2));
                for (double k = 0; k < length; k += 26) {
                    // Set again on each round because dot() clears the pen.
                    painter.setPen(amberPen(2));
                    painter.drawLine(a + u * k, a + u * std::min(k + 16, length));
                    if (k + 21 < length) dot(painter, a + u * (k + 21), 1.2);
                }
            }
        }
    }

    // 8. The centre of the arc of the hovered, else the picked line.
    const std::optional<int> arcLine = page.hoverLine() ? page.hoverLine() : page.pickedLine();
    if (arcLine) {
        if (const DrawingArc* arc = d.arcOf(*arcLine)) {
            QColor colour(Qt::white);
            colour.setAlphaF(0.6f);
            QPen pen(colour);
            pen.setWidthF(1.2);
            painter.setPen(pen);
            const QPointF c = screen(arc->cx, arc->cy);
            painter.drawLine(c - QPointF(7, 0), c + QPointF(7, 0));
            painter.drawLine(c - QPointF(0, 7), c + QPointF(0, 7));
        }
    }

    // 9. The snap under the pointer and its name.
    if (const std::optional<DrawingSnap>& snap = page.hoverSnap())
        paintSnapMark(painter, *snap, d, W, H, screen(snap->x, snap->y));

    // 10. The axis arrows and the direction words.
    const QPointF o(W - 120, 84);
    QColor arrowColour(Qt::white);
    arrowColour.setAlphaF(0.7f);
    QPen arrow(arrowColour);
    arrow.setWidthF(1.5);
    painter.setPen(arrow);
    painter.drawLine(o, o + QPointF(46, 0));
    painter.drawLine(o + QPointF(46, 0), o + QPointF(39, -4));
    painter.drawLine(o + QPointF(46, 0), o + QPointF(39, 4));
    painter.drawLine(o, o + QPointF(0, -46));
    painter.drawLine(o + QPointF(0, -46), o + QPointF(-4, -39));
    painter.drawLine(o + QPointF(0, -46), o + QPointF(4, -39));
    const QFont font = pixelFont(13, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QString hName = qv::tr(d.frame().hName), vName = qv::tr(d.frame().vName);
    // The horizontal word starts 52 px right of the origin, just past the arrow tip. The vertical
    // word is centred 66 px above it.
    painter.drawText(
        QRectF(o + QPointF(52, -8), QSizeF(metrics.horizontalAdvance(hName) + 1, metrics.height())),
        Qt::AlignLeft | Qt::AlignTop, hName);
    // One extra pixel keeps the rounded-down advance from clipping the last glyph.
    const double vWidth = metrics.horizontalAdvance(vName) + 1;
    painter.drawText(QRectF(o + QPointF(-vWidth / 2, -66), QSizeF(vWidth, metrics.height())),
                     Qt::AlignLeft | Qt::AlignTop, vName);
    painter.restore();
}

}  // namespace qv
