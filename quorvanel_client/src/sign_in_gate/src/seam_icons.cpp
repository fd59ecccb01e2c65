/*
 * Paints small one-colour glyphs (an eye, with or without a stroke through it; a building, a
 * person or a lock; an account circle) and returns each as a QIcon in the colour given. Every
 * function takes a blank canvas from canvas(), draws on it with antialiasing and a thin pen, and
 * wraps the result in an icon. Because the canvas has a device pixel ratio of 2, all drawing
 * coordinates fall in a 0 to 20 logical space. Solid parts are drawn by setting the same colour as
 * the brush partway through, so only shapes drawn after that point are filled.
 */
#include "seam_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qv::detail {

namespace {

constexpr int kSide = 40;  // drawn at twice the 20-pixel size, for high-density screens

// Returns a fully transparent square, so only the strokes drawn on it show.
QPixmap canvas() {
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    // With a ratio of 2.0, the 40 physical pixels lay out as 20 logical ones, so every coordinate
    // in this file stays between 0 and 20.
    pixmap.setDevicePixelRatio(2.0);
    return pixmap;
}

}  // namespace

QIcon seamEyeIcon(const QColor& colour, bool crossed) {
    QPixmap pixmap = canvas();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6));
    QPainterPath eye;
    eye.moveTo(2, 10);
    // Two quadratic curves meet at (2,10) and (18,10); their control points at y=2 and y=18 bow
    // the outline up and then down into an almond shape.
    eye.quadTo(10, 2, 18, 10);
    eye.quadTo(10, 18, 2, 10);
    painter.drawPath(eye);
    // The brush is set only after the outline is drawn, so the outline stays hollow and the pupil
    // is solid; the crossing line is a stroke and is not affected by the brush.
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(10, 10), 2.6, 2.6);
    if (crossed) painter.drawLine(QPointF(3, 17), QPointF(17, 3));
    return QIcon(pixmap);
}

QIcon seamFieldIcon(const QColor& colour, SeamFieldIcon kind) {
    QPixmap pixmap = canvas();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.5));
    switch (kind) {
        case SeamFieldIcon::building:
            painter.drawRect(QRectF(4, 3, 12, 14));
            // Three rows of two small squares make six windows inside the outline.
            for (double y : {6.0, 9.5, 13.0})
                for (double x : {7.0, 12.0}) painter.fillRect(QRectF(x, y, 1.6, 1.6), colour);
            break;
        case SeamFieldIcon::person:
            painter.drawEllipse(QPointF(10, 6.5), 3.2, 3.2);
            // Qt arc angles are in sixteenths of a degree: going from 0 to 180*16 draws the upper
            // half of the ellipse, which forms the shoulders.
            painter.drawArc(QRectF(3.5, 11, 13, 12), 0, 180 * 16);
            break;
        case SeamFieldIcon::lock:
            // As in the person glyph, 0 to 180*16 draws the upper half, here forming the shackle;
            // the two short lines below extend its legs down to the body.
            painter.drawArc(QRectF(6, 2.5, 8, 9), 0, 180 * 16);
            painter.drawLine(QPointF(6, 7), QPointF(6, 9));
            painter.drawLine(QPointF(14, 7), QPointF(14, 9));
            // The brush is set after the shackle is drawn, so the arc stays hollow while the body
            // is filled.
            painter.setBrush(colour);
            painter.drawRoundedRect(QRectF(4, 9, 12, 9), 1.5, 1.5);
            break;
    }
    return QIcon(pixmap);
}

QIcon seamAccountIcon(const QColor& colour) {
    QPixmap pixmap = canvas();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6));
    painter.drawEllipse(QPointF(10, 10), 8.2, 8.2);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(10, 7.5), 3.0, 3.0);
    QPainterPath body;
    body.moveTo(4.5, 16);
    body.quadTo(10, 9.5, 15.5, 16);
    // Closing the path joins the curve's ends with a straight base, so the brush fills the
    // shoulder shape.
    body.closeSubpath();
    painter.drawPath(body);
    return QIcon(pixmap);
}

}  // namespace qv::detail
