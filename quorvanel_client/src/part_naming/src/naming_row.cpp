/*
 * A clickable row built on QAbstractButton. A mark is painted at the left, the name label follows
 * it, and a muted sample label sits at the right. The labels ignore the mouse, so the row itself
 * gets clicks, hover and focus. placeLabels re-lays out and re-cuts the name on every resize.
 * setState stores whether the row is active and its number, and paintEvent draws either a numbered
 * circle or a radio mark from them.
 */
#include "naming_row.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace qv {

namespace {

// The row height is fixed. paintEvent centres the mark vertically within it, at (40 − 22) / 2 = 9
// px.
constexpr int kRowHeight = 40;
constexpr int kMarkSize = 22;
// With the 10 px gap, the name starts at 10 + 22 + 10 = 42 px.
constexpr int kMarkLeft = 10;
// Left of the name: the mark and the gap after it.
constexpr int kTextLeft = kMarkLeft + kMarkSize + 10;
constexpr int kRightPadding = 10;
constexpr int kGap = 12;

// Transparent to the mouse, so presses fall through to the row button under it.
QLabel* plainLabel(const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // Texts from the model are never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// Measured with the label's own font, so the cut matches what the label will draw.
QString elideForLabel(const QLabel& label, const QString& text, int width) {
    return label.fontMetrics().elidedText(text, Qt::ElideRight, width);
}

NamingRow::NamingRow(const QString& key, Mark mark, const QString& name, const QString& sample,
                     const NamingDialogColors& colors, QWidget* parent)
    : QAbstractButton(parent), mark_(mark), colors_(colors) {
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    // The row takes focus by both tab and click, and paintEvent draws a ring while it has focus.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);  // repainted as the pointer enters and leaves
    // The accessible text is the whole name, which the label may cut.
    setText(name);
    name_ = plainLabel(QStringLiteral("name"), this);
    sample_ = plainLabel(QStringLiteral("sample"), this);
    name_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The sample is cut once here. The name is cut in placeLabels on each resize, because its room
    // depends on the row width.
    sample_->setText(elideForLabel(*sample_, sample, kNamingSampleWidth));
    sample_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette mutedText = sample_->palette();
    mutedText.setColor(QPalette::WindowText, colors_.muted);
    sample_->setPalette(mutedText);
    setFixedHeight(kRowHeight);
    // As wide as the list: a long name is cut, it never widens the dialog.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The first layout, using the row's width at construction.
    placeLabels();
}

void NamingRow::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeLabels();
}

// Example: a 400 px row with an 80 px sample puts the sample at 310 and leaves the name 310 − 12 −
// 42 = 256 px. With an empty sample the name gets 400 − 10 − 42 = 348 px. A negative width is
// clamped to 0.
void NamingRow::placeLabels() {
    // The sample keeps its (already cut) width at the end; the name takes what is left, cut to fit.
    const int sampleWidth =
        std::min(sample_->fontMetrics().horizontalAdvance(sample_->text()), kNamingSampleWidth);
    const int sampleLeft = width() - kRightPadding - sampleWidth;
    sample_->setGeometry(sampleLeft, 0, sampleWidth, height());
    const int nameWidth =
        std::max(0, (sampleWidth > 0 ? sampleLeft - kGap : width() - kRightPadding) - kTextLeft);
    // The name is cut from text(), the full name, so widening the row shows again what was cut
    // before.
    name_->setText(elideForLabel(*name_, text(), nameWidth));
    name_->setGeometry(kTextLeft, 0, nameWidth, height());
}

// Repaints only when something changed. The position is drawn only by the number mark.
void NamingRow::setState(bool active, int position) {
    if (active_ == active && position_ == position) return;
    active_ = active;
    position_ = position;
    update();
}

// Returns the name as displayed, after cutting; text() keeps the full name.
QString NamingRow::shownName() const {
    return name_->text();
}

QString NamingRow::shownSample() const {
    return sample_->text();
}

// The preferred width is for the uncut name. It uses the sample label's current width as last
// placed.
QSize NamingRow::sizeHint() const {
    return {
        kTextLeft + name_->fontMetrics().horizontalAdvance(text()) + kGap + sample_->width() + kRightPadding,
        kRowHeight};
}

// The minimum holds only the padding, so layouts can shrink the row and cut the name.
QSize NamingRow::minimumSizeHint() const {
    return {kTextLeft + kRightPadding, kRowHeight};
}

void NamingRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An active row gets the full selectedRow fill. A row that is only hovered gets the same
    // colour at 45% opacity.
    if (active_ || underMouse()) {
        QColor fill = colors_.selectedRow;
        if (!active_) fill.setAlphaF(0.45f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect(), 8, 8);
    }
    const QRectF mark(kMarkLeft, (height() - kMarkSize) / 2.0, kMarkSize, kMarkSize);
    // Number mark: when active, a filled circle with the row's position; otherwise an outline,
    // inset by 1 px so the 1.5 px pen stays inside the mark.
    if (mark_ == Mark::number) {
        if (active_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors_.primary);
            painter.drawEllipse(mark);
            painter.setPen(colors_.onPrimary);
            QFont small = font();
            small.setPixelSize(12);
            small.setWeight(QFont::DemiBold);
            painter.setFont(small);
            painter.drawText(mark, Qt::AlignCenter, QString::number(position_));
        } else {
            painter.setPen(QPen(colors_.muted, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        }
    } else {
        // Radio mark: a ring inset by 2 px. When active, a dot inset by 7 px, which is 22 − 14 = 8
        // px across.
        painter.setPen(QPen(active_ ? colors_.primary : colors_.muted, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark.adjusted(2, 2, -2, -2));
        if (active_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors_.primary);
            painter.drawEllipse(mark.adjusted(7, 7, -7, -7));
        }
    }
    // Inset by half a pixel so the 1 px focus line falls on whole pixels inside the row.
    if (hasFocus()) {
        painter.setPen(QPen(colors_.primary, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
}

}  // namespace qv
