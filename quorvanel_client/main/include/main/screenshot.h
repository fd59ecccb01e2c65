#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QString>
#include <optional>

namespace qv {

// The file name the screenshot's save dialog proposes: the base (the model's source file name
// without its last extension, only its last path component; "Quenmoor" without a model), a space,
// the local date "yyyy-MM-dd", a space, the time "HH.mm.ss" and ".png".
QString screenshotFileName(const std::optional<QString>& sourceFileName, const QDateTime& at);

// The chosen path with ".png" appended unless it already ends so (in any case).
QString withPngExtension(const QString& path);

// "Quenmoor", the model's title when there is one, and the local time "yyyy-MM-dd HH:mm", joined by
// "  ·  ".
QString screenshotCaption(const std::optional<QString>& modelTitle, const QDateTime& at);

// The rounded box the caption sits in on an image of `imageHeight` physical pixels at device pixel
// ratio `ratio`: 10 logical pixels in from the left and bottom edges, the text with 6 logical pixels
// of padding all round.
QRect screenshotCaptionBox(const QString& caption, int imageHeight, double ratio);

// A copy of `image` (physical pixels) with the caption painted at its bottom left: the text in
// 0xE6FFFFFF at 12 logical pixels over the box filled with 0x99101418, corners rounded by the padding.
QImage captionedScreenshot(const QImage& image, const QString& caption, double ratio);

// Writes `bytes` to `path` whole or not at all: through a temporary file beside it that is synced
// and renamed over the path, so a failure leaves an existing file as it was and no partial file.
// None on success, else the error's text.
std::optional<QString> writeScreenshotFile(const QString& path, const QByteArray& bytes);

}  // namespace qv
