// The screenshot's file name, caption and crash-safe file write.
#include "main/screenshot.h"

#include <file_dialog/file_dialogs.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <cmath>

namespace qv {

namespace {

constexpr double kCaptionFontSize = 12;
constexpr double kCaptionPad = 6;
constexpr double kCaptionInset = 10;
const QColor kCaptionText = QColor::fromRgba(0xE6FFFFFFu);
const QColor kCaptionFill = QColor::fromRgba(0x99101418u);

QFont captionFont(double ratio) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(kCaptionFontSize * ratio))));
    return font;
}

int scaled(double logical, double ratio) {
    return int(std::lround(logical * ratio));
}

// The local date as year, month and day: the year in full, the others with two digits.
QString dateText(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString screenshotFileName(const std::optional<QString>& sourceFileName, const QDateTime& at) {
    QString base = QStringLiteral("Quenmoor");
    if (sourceFileName) {
        // Only the last path component: a name from a package must not lead the dialog elsewhere.
        const QString name = bareFileName(*sourceFileName);
        const qsizetype dot = name.lastIndexOf(u'.');
        base = dot >= 0 ? name.left(dot) : name;
    }
    const QTime time = at.time();
    return base + QLatin1Char(' ') + dateText(at.date()) + QLatin1Char(' ') + twoDigits(time.hour()) +
           QLatin1Char('.') + twoDigits(time.minute()) + QLatin1Char('.') + twoDigits(time.second()) +
           QStringLiteral(".png");
}

QString withPngExtension(const QString& path) {
    if (path.toLower().endsWith(QStringLiteral(".png"))) return path;
    return path + QStringLiteral(".png");
}

QString screenshotCaption(const std::optional<QString>& modelTitle, const QDateTime& at) {
    QStringList pieces{QStringLiteral("Quenmoor")};
    if (modelTitle) pieces << *modelTitle;
    pieces << dateText(at.date()) + QLatin1Char(' ') + twoDigits(at.time().hour()) + QLatin1Char(':') +
                  twoDigits(at.time().minute());
    return pieces.join(QStringLiteral("  \u00B7  "));
}

QRect screenshotCaptionBox(const QString& caption, int imageHeight, double ratio) {
    const QFontMetricsF metrics(captionFont(ratio));
    const int textWidth = int(std::ceil(metrics.horizontalAdvance(caption)));
    const int textHeight = int(std::ceil(metrics.height()));
    const int pad = scaled(kCaptionPad, ratio);
    const int left = scaled(kCaptionInset, ratio);
    const int top = imageHeight - scaled(kCaptionInset, ratio) - textHeight - 2 * pad;
    return QRect(left, top, textWidth + 2 * pad, textHeight + 2 * pad);
}

QImage captionedScreenshot(const QImage& image, const QString& caption, double ratio) {
    QImage canvas = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Painted in physical pixels whatever ratio the grabbed image carries.
    canvas.setDevicePixelRatio(1);
    const QRect box = screenshotCaptionBox(caption, canvas.height(), ratio);
    const int pad = scaled(kCaptionPad, ratio);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(box), pad, pad);
    painter.fillPath(rounded, kCaptionFill);
    painter.setFont(captionFont(ratio));
    painter.setPen(kCaptionText);
    const QRectF textArea(box.left() + pad, box.top() + pad, box.width() - 2 * pad, box.height() - 2 * pad);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
    painter.end();
    return canvas;
}

std::optional<QString> writeScreenshotFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // Never write the target in place: a failure must leave the old image whole.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    // Syncs the temporary file and renames it over the target; on failure the temporary is removed.
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

}  // namespace qv
