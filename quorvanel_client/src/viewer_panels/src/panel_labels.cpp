/*
 * Small factories for the panel's common widgets: a plain-text label aligned to the top left, an
 * endless busy bar, a busy bar with a text label beside it, and a palette-based text colour
 * setter. Each factory returns a new widget with no parent, named by the given object name.
 */
#include "viewer_panels/panel_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace qv {

QLabel* plainLabel(const char* name, bool wrap) {
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(name));
    // With plain text, model names and errors show exactly as given, with no rich-text parsing.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QProgressBar* busyBar(const char* name) {
    auto* bar = new QProgressBar;
    bar->setObjectName(QLatin1String(name));
    // A 0–0 range puts QProgressBar into its busy mode, which has no value.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(36, 6);
    return bar;
}

QWidget* runningRow(const char* name) {
    auto* row = new QWidget;
    row->setObjectName(QLatin1String(name));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    layout->addWidget(busyBar());
    auto* text = plainLabel("", false);
    // The text label is named after the row plus "-text", so it can be found by name.
    text->setObjectName(QLatin1String(name) + QStringLiteral("-text"));
    layout->addWidget(text, 1);
    return row;
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

}  // namespace qv
