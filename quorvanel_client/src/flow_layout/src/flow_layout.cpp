/*
 * Lays out visible items in wrapping rows at their size hints, and gives a label a preferred width
 * equal to its text on one unwrapped line. setGeometry and heightForWidth both go through one
 * arrange pass, which either places the items or only measures them. Because of that, the height a
 * parent reserves for a given width is exactly the height setGeometry then fills. OneLineLabel
 * measures its text with a QTextDocument, so a row can narrow it below its hint and the label
 * wraps to the height it reports.
 */
#include "flow_layout/flow_layout.h"

#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace qv {

FlowLayout::FlowLayout(QWidget* parent, int spacing, int rowSpacing)
    : QLayout(parent), rowSpacing_(rowSpacing < 0 ? spacing : rowSpacing) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

int FlowLayout::count() const {
    return int(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    // Measures inside a zero-height rect at the origin, so the result is the full height the rows
    // need at this width.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest item: everything else wraps.
    QSize size;
    // Hidden items are skipped. Any item can sit alone on a row, so the largest minimum width and
    // the largest minimum height bound the layout.
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // All items in one row.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    // Gaps go only between shown items: three 50 px items at spacing 8 give 166.
    if (shown > 1) width += (shown - 1) * spacing();
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int gap = spacing();
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        QSize size = hint;
        // The hint is capped at the row width but kept at or above the item's minimum: hint 300,
        // row 200, minimum 60 gives 200.
        size.setWidth(std::min(hint.width(), std::max(area.width(), item->minimumSize().width())));
        // Only a narrowed item whose height follows its width is measured again, so a wrapping
        // label gets the lines it needs.
        if (size.width() < hint.width() && item->hasHeightForWidth())
            size.setHeight(item->heightForWidth(size.width()));
        // The first item of a row never moves down, so an item wider than the row still starts at
        // the row's left edge.
        if (x > area.x() && x + size.width() > area.x() + area.width()) {
            x = area.x();
            y += rowHeight + rowSpacing_;
            rowHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap;
        rowHeight = std::max(rowHeight, size.height());
    }
    // Height is counted from rect's top and includes the bottom margin; the top margin is already
    // in y.
    return y + rowHeight - rect.y() + m.bottom();
}

QSize OneLineLabel::sizeHint() const {
    QTextDocument document;
    document.setDefaultFont(font());
    document.setDocumentMargin(0);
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

// Capping the minimum at 60 px lets a layout narrow a long label down to that width, where it
// wraps.
QSize OneLineLabel::minimumSizeHint() const {
    return QSize(std::min(sizeHint().width(), 60), sizeHint().height());
}

}  // namespace qv
