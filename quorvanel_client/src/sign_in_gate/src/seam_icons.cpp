#include "seam_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qv::detail {

namespace {

constexpr int kSide = 40;  // drawn at twice the 20-pixel size, for high-density screens

QPixmap canvas() {
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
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
    eye.quadTo(10, 2, 18, 10);
    eye.quadTo(10, 18, 2, 10);
    painter.drawPath(eye);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(10, 10), 2.6, 2.6);
    if (crossed) painter.drawLine(QPointF(3, 17), QPointF(17, 3));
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
    body.closeSubpath();
    painter.drawPath(body);
    return QIcon(pixmap);
}

}  // namespace qv::detail
