#include <l10n/tr.h>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "section_drawing_page/balloon_painter.h"
#include "section_drawing_page/drawing_painters.h"
#include "section_drawing_page/section_drawing_page_state.h"

namespace qv {

namespace {

QFont pixelFont(int pixels, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

}  // namespace

// --- Marks layer ---

void paintMarks(QPainter& painter, const SectionDrawingPageState& page) {
    const SharedDrawing& drawing = page.drawing();
    if (!drawing) return;
    const SectionDrawing& d = *drawing;
    const double W = page.canvasSize().width(), H = page.canvasSize().height();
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
            const DrawingLine& line = lines[std::size_t(index)];
            const QPointF a = screen(line.x1, line.y1), b = screen(line.x2, line.y2);
            if (!line.far) {
                painter.drawLine(a, b);
                continue;
            }
            const QPointF along = b - a;
            const double length = std::hypot(along.x(), along.y());
            if (length <= 0.5) continue;
            const QPointF u = along / length;
            for (double k = 0; k < length; k += 12) {
                const QPointF from = a + u * k, to = a + u * std::min(k + 7, length);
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
        const DrawingLine& line = lines[std::size_t(*hover)];
        painter.drawLine(screen(line.x1, line.y1), screen(line.x2, line.y2));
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
    painter.drawText(
        QRectF(o + QPointF(52, -8), QSizeF(metrics.horizontalAdvance(hName) + 1, metrics.height())),
        Qt::AlignLeft | Qt::AlignTop, hName);
    const double vWidth = metrics.horizontalAdvance(vName) + 1;
    painter.drawText(QRectF(o + QPointF(-vWidth / 2, -66), QSizeF(vWidth, metrics.height())),
                     Qt::AlignLeft | Qt::AlignTop, vName);
    painter.restore();
}

}  // namespace qv
