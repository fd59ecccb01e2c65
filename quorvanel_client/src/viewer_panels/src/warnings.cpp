/*
 * Shows a list of warning texts as a panel that hides itself when the list is empty. A single
 * warning appears as one row, while two or more are grouped under a clickable header that folds
 * and unfolds them. setWarnings and setExpanded store the new state only when it differs, then
 * call rebuild. rebuild discards every row widget and recreates the header text and rows from
 * warnings_ and expanded_. The header's click flips expanded_ through setExpanded, so the same
 * rebuild path runs.
 */
#include "viewer_panels/warnings.h"

#include <icons/font_icon.h>
#include <l10n/tr.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// One warning: the icon, a 6-pixel gap and the text in small type, aligned to the top.
QWidget* warningRow(const QString& text, const QColor& iconColour) {
    // Created without a parent; adding it to rowsLayout_ later makes it a child of rows_, which
    // then owns and deletes it.
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("warning-row"));
    auto* layout = new QHBoxLayout(row);
    // The 6-pixel top margin is the only gap between consecutive rows, because rowsLayout_ has
    // zero spacing.
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(fontIcon(QStringLiteral("warning_amber"), iconColour, 16).pixmap(16, 16));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(qv::tr(text));
    // Plain text keeps any markup-like characters in a warning from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont small = label->font();
    // Scales the inherited size, for example a 10-point font becomes 8.5 points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    // Stretch 1 hands the label all remaining width so word wrap uses it, while the icon keeps its
    // 16-pixel size.
    layout->addWidget(label, 1);
    return row;
}

}  // namespace

Warnings::Warnings(QColor iconColour, QWidget* parent) : QWidget(parent), iconColour_(std::move(iconColour)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new QToolButton;
    header_->setObjectName(QStringLiteral("warnings-toggle"));
    header_->setAutoRaise(true);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setIconSize(QSize(16, 16));
    header_->setLayoutDirection(Qt::LeftToRight);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(header_);
    rows_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    column->addWidget(rows_);
    // Each click inverts the current state, and setExpanded then rebuilds the rows.
    connect(header_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
    // Runs once with no warnings, so the panel starts hidden.
    rebuild();
}

void Warnings::setWarnings(const QStringList& warnings) {
    // An unchanged list returns early, so the existing row widgets are not destroyed and
    // recreated.
    if (warnings == warnings_) return;
    warnings_ = warnings;
    rebuild();
}

void Warnings::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    rebuild();
}

void Warnings::rebuild() {
    // takeAt(0) returns null once the layout is empty, which ends the loop. Both the row widget
    // and its layout item are freed here.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // One warning shows no header and its row regardless of expanded_. For three warnings, the
    // header counts 3 and the rows appear only while expanded_ is true.
    const bool grouped = warnings_.size() >= 2;
    header_->setVisible(grouped);
    if (grouped) {
        header_->setText(qv::tr(QStringLiteral("%1 uyarı").arg(warnings_.size())) + QStringLiteral("  ") +
                         (expanded_ ? QStringLiteral("▴") : QStringLiteral("▾")));
        header_->setIcon(fontIcon(QStringLiteral("warning_amber"), iconColour_, 16));
    }
    if (!grouped || expanded_)
        for (const QString& warning : warnings_) rowsLayout_->addWidget(warningRow(warning, iconColour_));
    // A folded group leaves rows_ empty; hiding it avoids an empty block under the header.
    rows_->setVisible(rowsLayout_->count() > 0);
    // Hides the whole panel when there are no warnings at all.
    setVisible(!warnings_.isEmpty());
}

}  // namespace qv
