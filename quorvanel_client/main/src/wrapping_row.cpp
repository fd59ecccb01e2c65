/*
 * Lays out its items in left-to-right lines with a single routine, `arrange`, that either only
 * measures (for `heightForWidth`) or also places each item (for `setGeometry`). The two share the
 * same wrapping rule, so the height reported for a width matches the one later used. The layout
 * owns the items added to it and deletes those still held when it is destroyed. `OneLineLabel`
 * measures its text with a margin-free `QTextDocument` so its preferred width is the text's
 * unwrapped width.
 */
#include "wrapping_row.h"

#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace qv {

WrappingRowLayout::WrappingRowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QLayout(parent), horizontal_(horizontalSpacing), vertical_(verticalSpacing) {
    // Zero margins by default, so a line spans the whole rectangle unless a caller sets margins
    // afterwards.
    setContentsMargins(0, 0, 0, 0);
}

WrappingRowLayout::~WrappingRowLayout() {
    // Items removed through `takeAt` are no longer in `items_` and are not deleted here.
    for (QLayoutItem* item : items_) delete item;
}

void WrappingRowLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

int WrappingRowLayout::count() const {
    return int(items_.size());
}

QLayoutItem* WrappingRowLayout::itemAt(int index) const {
    // An index out of range gives null, which is how `QLayout` callers find the end of the items.
    return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

QLayoutItem* WrappingRowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    return item;
}

Qt::Orientations WrappingRowLayout::expandingDirections() const {
    return {};
}

bool WrappingRowLayout::hasHeightForWidth() const {
    return true;
}

int WrappingRowLayout::heightForWidth(int width) const {
    // Only measures: the rectangle's zero height is never read, since `arrange` counts downward
    // from its top.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrappingRowLayout::sizeHint() const {
    int width = 0, height = 0, shown = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // Spacing goes only between shown items, e.g. widths 40, 50 and 30 with spacing 8 give
        // 40+8+50+8+30 = 136.
        width += hint.width() + (shown++ ? horizontal_ : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize WrappingRowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void WrappingRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrappingRowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // A zero or negative width still gives a line width of 1, so every item gets at least one
    // pixel.
    const int lineWidth = std::max(1, area.width());
    int x = area.x(), y = area.y(), lineHeight = 0;
    bool lineEmpty = true;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // An item wider than the line is cut to the line's width and asked for its height at that
        // width, e.g. a 300-wide label in a 200-wide line gets 200 and `heightForWidth(200)`.
        const int width = std::min(hint.width(), lineWidth);
        const int height =
            width < hint.width() && item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height();
        // A wrap happens only after the line holds an item, so an item too wide even for an empty
        // line still goes first on one. With width 200, spacing 8 and x at 150 from the start, a
        // 50-wide item needs 208 and wraps.
        if (!lineEmpty && x + horizontal_ + width > area.x() + lineWidth) {
            y += lineHeight + vertical_;
            x = area.x();
            lineHeight = 0;
            lineEmpty = true;
        }
        if (!lineEmpty) x += horizontal_;
        if (apply) item->setGeometry(QRect(x, y, width, height));
        x += width;
        lineHeight = std::max(lineHeight, height);
        lineEmpty = false;
    }
    const QMargins m = contentsMargins();
    // Bottom of the last line relative to the area, plus the margins; with no shown items this is
    // just the margins.
    return y + lineHeight - area.y() + m.top() + m.bottom();
}

QSize OneLineLabel::sizeHint() const {
    QTextDocument document;
    document.setDefaultFont(font());
    document.setDocumentMargin(0);
    // Plain text, or automatic text that does not look rich, is set as plain text, and everything
    // else as HTML, so the ideal width is that of the text as it is drawn.
    if (textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text())))
        document.setPlainText(text());
    else
        document.setHtml(text());
    const QMargins m = contentsMargins();
    const int extra = 2 * margin() + m.left() + m.right();
    // Two pixels of slack: the label may measure its one line a fraction wider than the document does.
    return QSize(int(std::ceil(document.idealWidth())) + 2 + extra,
                 int(std::ceil(document.size().height())) + 2 * margin() + m.top() + m.bottom());
}

QSize OneLineLabel::minimumSizeHint() const {
    // The width may shrink to 60 pixels so the label can wrap, while the height stays that of one
    // line.
    return QSize(std::min(sizeHint().width(), 60), sizeHint().height());
}

}  // namespace qv
