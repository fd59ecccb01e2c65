/*
 * Paints the notes list as fixed-height tiles drawn straight onto a scroll area's viewport,
 * without child widgets. setTiles() stores ready-made NoteTileData, and updateRange() sizes the
 * vertical scroll bar from the tile count. paintEvent() draws only the rows from the one at the
 * scroll offset down to the bottom of the viewport. All geometry is arithmetic on a row pitch of
 * kTileHeight plus kGap with 8-pixel side insets, so indexAt(), tileRect() and paintEvent() must
 * agree on it. Releasing the left button over a tile emits tileClicked with that tile's id.
 */
#include <icons/font_icon.h>
#include <l10n/tr.h>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>

#include "notes_panel/notes_panel.h"

namespace qv {

namespace {

// a is an alpha fraction from 0 to 1, applied to an opaque colour.
QColor alpha(QRgb rgb, double a) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(a);
    return c;
}

// weight is on the 100 to 900 scale that Qt 6's QFont::Weight uses, so 400 is normal, 600 semibold
// and 700 bold.
QFont sized(const QFont& base, int pixels, int weight = 400) {
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// Draws an icon and one elided line of small secondary text from `x`; returns the x after it, or
// `right` when it did not fit.
int paintMeta(QPainter& p, const QFont& base, const QColor& colour, const char* icon, const QString& text,
              int x, int y, int right) {
    // An item needs at least 40 pixels. Returning right makes every later call on the row fail
    // this test too (right + 40 > right), so once one item does not fit, the rest of the row is
    // skipped.
    if (x + 40 > right) return right;
    fontIcon(QString::fromLatin1(icon), colour, 14).paint(&p, QRect(x, y + 4, 14, 14));
    p.setFont(sized(base, 11));
    p.setPen(colour);
    const QFontMetrics metrics(p.font());
    // The text starts 18 pixels in (14 for the icon plus 4 of gap) and is elided to the space left
    // before right.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, right - x - 18);
    p.drawText(QRect(x + 18, y, right - x - 18, 22), Qt::AlignVCenter | Qt::AlignLeft, shown);
    // The result is where the drawn, possibly elided, text ends plus a 10-pixel gap, which is
    // where the next item starts.
    return x + 18 + metrics.horizontalAdvance(shown) + 10;
}

int paintTag(QPainter& p, const QFont& base, const QString& text, QRgb colour, int x, int y) {
    const QFont font = sized(base, 10, 700);
    // The pill is the text's width plus 6 pixels of padding on each side, and 18 pixels tall.
    const int w = QFontMetrics(font).horizontalAdvance(text) + 12;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(colour));
    p.drawRoundedRect(QRect(x, y, w, 18), 8, 8);
    p.setPen(QColor(0x1F, 0x1F, 0x1F));
    p.setFont(font);
    p.drawText(QRect(x, y, w, 18), Qt::AlignCenter, text);
    // The result leaves 6 pixels after the pill. paintTile reserves text + 18 (12 of padding plus
    // 6) for the tag on the title row.
    return x + w + 6;
}

}  // namespace

NoteTileList::NoteTileList(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("notes-list"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(24);
    // Mouse tracking is off: only button events matter, since tiles react to clicks and not to
    // hovering.
    viewport()->setMouseTracking(false);
}

void NoteTileList::setTiles(std::vector<NoteTileData> tiles) {
    tiles_ = std::move(tiles);
    updateRange();
    viewport()->update();
}

void NoteTileList::updateRange() {
    // Each tile takes one pitch, and kBottomSpace pads the end. With no tiles the content is just
    // kBottomSpace.
    const int content = static_cast<int>(tiles_.size()) * (kTileHeight + kGap) + kBottomSpace;
    verticalScrollBar()->setPageStep(viewport()->height());
    // When the content is shorter than the viewport, the maximum is 0 and the list cannot scroll.
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

void NoteTileList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The range depends on the viewport's height, so it is recomputed after every resize.
    updateRange();
}

// This scrolls the bar just enough to show the whole tile: to its top if it lies above the view,
// or so that its bottom touches the view's bottom if it lies below. It then returns the tile in
// viewport coordinates. An index out of range gives an empty QRect and no scrolling.
QRect NoteTileList::tileRect(int index) {
    if (index < 0 || index >= static_cast<int>(tiles_.size())) return {};
    const int top = index * (kTileHeight + kGap);
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (top + kTileHeight > bar->value() + viewport()->height())
        bar->setValue(top + kTileHeight - viewport()->height());
    return QRect(8, top - bar->value(), viewport()->width() - 16, kTileHeight);
}

int NoteTileList::indexOfKey(const QString& key) {
    static const QString prefix = QStringLiteral("note-item-");
    // Keys look like "note-item-3", which gives 3. Another prefix or a non-numeric tail gives -1;
    // the index is not checked against the tile count here.
    if (!key.startsWith(prefix)) return -1;
    bool ok = false;
    const int index = key.mid(prefix.size()).toInt(&ok);
    return ok ? index : -1;
}

int NoteTileList::indexAt(const QPoint& point) const {
    // This converts to content coordinates by adding the scroll offset.
    const int y = point.y() + verticalScrollBar()->value();
    if (y < 0 || point.x() < 8 || point.x() > viewport()->width() - 8) return -1;
    const int index = y / (kTileHeight + kGap);
    // A point in the gap below a tile hits nothing. For example, with tiles 100 high and 8-pixel
    // gaps, y = 215 gives row 1 (215 / 108) at an offset of 107, which lies in the gap, so the
    // result is -1.
    if (y - index * (kTileHeight + kGap) >= kTileHeight) return -1;
    return index < static_cast<int>(tiles_.size()) ? index : -1;
}

void NoteTileList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int index = indexAt(event->position().toPoint());
    // Acts on release, so a tile opens when the left button is let go over it.
    if (index >= 0) emit tileClicked(tiles_[static_cast<std::size_t>(index)].id);
}

void NoteTileList::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const int offset = verticalScrollBar()->value();
    // Integer division finds the row under the top edge; a partly scrolled-off tile is still
    // drawn.
    const int first = std::max(0, offset / (kTileHeight + kGap));
    for (int i = first; i < static_cast<int>(tiles_.size()); ++i) {
        const int top = i * (kTileHeight + kGap) - offset;
        // Drawing stops at the first tile whose top lies below the viewport.
        if (top > viewport()->height()) break;
        paintTile(p, tiles_[static_cast<std::size_t>(i)],
                  QRect(8, top, viewport()->width() - 16, kTileHeight));
    }
}

void NoteTileList::paintTile(QPainter& p, const NoteTileData& tile, const QRect& box) {
    // save() and restore() keep each tile's opacity, pens and fonts from reaching the next tile.
    p.save();
    p.setOpacity(opacityOf(tile));
    const QPalette pal = palette();
    const QColor secondary = pal.color(QPalette::PlaceholderText);
    // Only fresh tiles get a 1.2-pixel accent border. The 0.6 inset keeps the antialiased stroke
    // inside the box.
    p.setPen(tile.fresh ? QPen(QColor::fromRgb(tile.accent), 1.2) : QPen(Qt::NoPen));
    p.setBrush(pal.color(QPalette::AlternateBase));
    p.drawRoundedRect(QRectF(box).adjusted(0.6, 0.6, -0.6, -0.6), 12, 12);

    // The kind in a tinted circle.
    const QRect circle(box.x() + 12, box.y() + 14, 36, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(tile.accent, 0.16));
    p.drawEllipse(circle);
    // Insetting the 36-pixel circle by 8 on every side leaves 20 pixels, the icon's size.
    fontIcon(QString::fromLatin1(iconName(tile.kind)), QColor::fromRgb(tile.accent), 20)
        .paint(&p, circle.adjusted(8, 8, -8, -8));

    // The text column starts at 60: the 12-pixel inset, the 36-pixel circle and a 12-pixel gap.
    const int left = box.x() + 60;
    const int right = box.right() - 12;
    // First row: where the note is, a "new" tag and how long ago.
    const QFont small = sized(font(), 11);
    const int agoWidth = QFontMetrics(small).horizontalAdvance(tile.ago);
    const QString tag = tile.fresh ? qv::tr("YENİ") : QString();
    // The title is elided to leave room for the age text, the tag and an 8-pixel gap, but never
    // narrower than 10 pixels.
    const int tagWidth = tile.fresh ? QFontMetrics(sized(font(), 10, 700)).horizontalAdvance(tag) + 18 : 0;
    const QFont titleFont = sized(font(), 13, 600);
    p.setFont(titleFont);
    p.setPen(pal.color(QPalette::WindowText));
    const QString target = QFontMetrics(titleFont).elidedText(
        tile.target, Qt::ElideRight, std::max(10, right - left - agoWidth - tagWidth - 8));
    p.drawText(QRect(left, box.y() + 10, right - left, 20), Qt::AlignVCenter | Qt::AlignLeft, target);
    int x = left + QFontMetrics(titleFont).horizontalAdvance(target) + 6;
    // The tag sits just after the title as elided, not at a fixed column.
    if (tile.fresh) paintTag(p, font(), tag, 0xFF8A80, x, box.y() + 11);
    p.setFont(small);
    p.setPen(secondary);
    // The age uses the full row rectangle, aligned right, so it ends at right whatever the title's
    // length.
    p.drawText(QRect(left, box.y() + 10, right - left, 20), Qt::AlignVCenter | Qt::AlignRight, tile.ago);

    // The text, at most two lines.
    const QFont body = sized(font(), 13);
    p.setFont(body);
    p.setPen(pal.color(QPalette::WindowText));
    const QFontMetrics bodyMetrics(body);
    QTextLayout layout(tile.text, body);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int y = box.y() + 34;
    // A new layout is built on each paint, and only as many lines as are shown (two at most) are
    // created.
    for (int lineNo = 0; lineNo < 2; ++lineNo) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(right - left);
        QString shown = tile.text.mid(line.textStart(), line.textLength());
        // more is true when text remains after this line.
        const bool more = line.textStart() + line.textLength() < tile.text.size();
        // On the second line, when text remains, the whole remainder is elided instead of only
        // this line. simplified() folds its newlines and runs of spaces first, so the ellipsis
        // marks the cut.
        if (lineNo == 1 && more)
            shown = bodyMetrics.elidedText(tile.text.mid(line.textStart()).simplified(), Qt::ElideRight,
                                           right - left);
        // A newline that falls inside a shown line is drawn as a space.
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        p.drawText(QRect(left, y, right - left, bodyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   shown.trimmed());
        y += bodyMetrics.height();
    }
    layout.endLayout();

    // Status, priority and the small facts.
    const int rowY = box.bottom() - 30;
    const QRgb status = statusColour(tile.status);
    const QString statusText = qv::tr(label(tile.status));
    const QFont pillFont = sized(font(), 11, 700);
    // The pill is 8 of padding, a 14-pixel icon, a 4-pixel gap, the text and 10 of padding. The
    // text therefore starts at left + 26.
    const int pillWidth = 8 + 14 + 4 + QFontMetrics(pillFont).horizontalAdvance(statusText) + 10;
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(status, 0.16));
    p.drawRoundedRect(QRect(left, rowY, pillWidth, 22), 10, 10);
    fontIcon(QString::fromLatin1(statusIconName(tile.status)), QColor::fromRgb(status), 14)
        .paint(&p, QRect(left + 8, rowY + 4, 14, 14));
    p.setPen(QColor::fromRgb(status));
    p.setFont(pillFont);
    p.drawText(QRect(left + 26, rowY, pillWidth - 26, 22), Qt::AlignVCenter | Qt::AlignLeft, statusText);
    x = left + pillWidth + 8;
    // Priority 0 draws no tag. The extra 2 pixels plus paintTag's 6 put 8 pixels after the tag,
    // the same gap as after the pill.
    if (tile.priority >= 1)
        x = paintTag(p, font(), qv::tr(priorityLabel(tile.priority)), priorityColour(tile.priority), x,
                     rowY + 2) +
            2;
    // Meta items chain: each begins where the last one ended, and paintMeta skips the rest once
    // the row is full.
    x = paintMeta(p, font(), secondary, "edit", tile.author, x, rowY, right);
    if (!tile.assignee.isEmpty())
        x = paintMeta(p, font(), secondary, "arrow_forward", tile.assignee, x, rowY, right);
    if (tile.comments > 0)
        x = paintMeta(p, font(), secondary, "chat_bubble_outline", QString::number(tile.comments), x, rowY,
                      right);
    if (!tile.visibility.isEmpty())
        x = paintMeta(p, font(), secondary, "lock", tile.visibility, x, rowY, right);
    // The returned x is not needed after the last item.
    if (tile.pending) paintMeta(p, font(), secondary, "cloud_upload", qv::tr("gönderilecek"), x, rowY, right);
    p.restore();
}

}  // namespace qv
