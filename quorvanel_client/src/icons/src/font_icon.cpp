/*
 * Draws a named glyph of the Material Icons font into a square, transparent pixmap sized for the
 * screen's pixel ratio and wraps it in a QIcon. The font family is resolved once per process: the
 * installed family if the font database lists it, else the family of a font file registered from a
 * fixed system path, else empty, which leaves every icon blank.
 */
#include <icons/font_icon.h>

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace qv {

namespace {

QString iconFamily() {
    // The static local is initialised only on the first call, so a failed lookup is remembered too
    // and later calls never try the file again.
    static const QString family = [] {
        const QString installed = QStringLiteral("Material Icons");
        if (QFontDatabase::families().contains(installed)) return installed;
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        const QStringList added = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return added.isEmpty() ? QString() : added.front();
    }();
    return family;
}

}  // namespace

QIcon fontIcon(const QString& name, const QColor& colour, int size) {
    const QString family = iconFamily();
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // The pixmap is sized in device pixels, while setDevicePixelRatio lets painting use logical
    // coordinates: size 24 at ratio 2 gives a 48×48 pixmap drawn into a 24×24 rectangle.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(size);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(colour);
        // The ligature name is drawn as ordinary text, and the font turns it into its single
        // glyph.
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, name);
    }
    return QIcon(pixmap);
}

}  // namespace qv
