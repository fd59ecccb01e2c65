/*
 * Draws position-number balloons on the drawing canvas. paintBalloons takes each balloon from the
 * page state, fills and outlines a pill around its centre, and writes its text centred inside.
 * Text layouts are kept in a process-wide cache keyed by the string, so a label seen before is not
 * laid out again on the next paint.
 */
#include "section_drawing_page/balloon_painter.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include "section_drawing_page/section_drawing_page_state.h"

namespace qv {

namespace {

// Function-local static: it is created on first use and shared by every caller in the process.
QHash<QString, QStaticText>& pozTexts() {
    static QHash<QString, QStaticText> texts;
    return texts;
}

// 10.5 px at weight 600; whole pixels only, and 10 keeps names of the usual width inside their pill.
QFont pozFont() {
    QFont font;
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

// Returns the cached layout for text and lays it out with pozFont on a miss. Once the cache holds
// more than kPozTextLimit entries, it is emptied whole before the lookup.
const QStaticText& pozText(const QString& text) {
    QHash<QString, QStaticText>& texts = pozTexts();
    if (texts.size() > kPozTextLimit) texts.clear();
    auto found = texts.find(text);
    if (found != texts.end()) return *found;
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.prepare(QTransform(), pozFont());
    return *texts.insert(text, laid);
}

int pozTextCount() {
    return int(pozTexts().size());
}

void paintBalloons(QPainter& painter, const SectionDrawingPageState& page) {
    const std::vector<DrawingBalloon> balloons = page.balloons();
    if (balloons.empty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(pozFont());
    const QColor fill = QColor::fromRgba(0xD9000000);
    QPen outline(QColor::fromRgba(0xFFFF5252));
    outline.setWidthF(1);
    const QPen text(QColor::fromRgba(0xFFFF4DFF));
    const double h = SectionDrawingPageState::kBalloonHeight;
    for (const DrawingBalloon& b : balloons) {
        // A pill of height h around the centre. With halfWidth 20 and h 16 it spans 40 by 16 from
        // centre minus (20, 8), and the h/2 corner radius makes its ends half circles.
        const QRectF box(b.centre.x() - b.halfWidth, b.centre.y() - h / 2, 2 * b.halfWidth, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, h / 2, h / 2);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(outline);
        painter.drawRoundedRect(box, h / 2, h / 2);
        const QStaticText& laid = pozText(b.text);
        const QSizeF size = laid.size();
        painter.setPen(text);
        // drawStaticText places the text by its top-left corner, so half the laid-out size is
        // subtracted to centre it on the balloon.
        painter.drawStaticText(b.centre - QPointF(size.width() / 2, size.height() / 2), laid);
    }
    painter.restore();
}

}  // namespace qv
