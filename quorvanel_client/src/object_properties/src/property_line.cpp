/*
 * Shows one PropertyRow as two ElidedLabels side by side: the translated label with ": " in the
 * placeholder colour, then the translated value. retranslate passes both whole texts to the labels
 * through setFullText at construction and on each LanguageChange, and the ElidedLabels cut them
 * when space runs short. The value gets the layout's stretch, so spare width goes to it.
 */
#include <elided_text/elided_label.h>
#include <l10n/tr.h>
#include <object_properties/property_line.h>

#include <QEvent>
#include <QHBoxLayout>

namespace qv {

PropertyLine::PropertyLine(PropertyRow row, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), label_(new ElidedLabel(this)), value_(new ElidedLabel(this)) {
    QFont small = font();
    // A font 10% smaller than the parent's; the fixed vertical policy keeps the line one text line
    // high.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // QLabel draws its text in its foreground role: the label in the muted colour.
    label_->setForegroundRole(QPalette::PlaceholderText);
    label_->setObjectName(QStringLiteral("property-label"));
    value_->setObjectName(QStringLiteral("property-value"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(label_);
    // Stretch 1 gives the value all extra width, keeping the label at its own size.
    line->addWidget(value_, 1);
    retranslate();
}

QString PropertyLine::labelText() const {
    return qv::tr(row_.label) + QStringLiteral(": ");
}

QString PropertyLine::valueText() const {
    return qv::tr(row_.value);
}

void PropertyLine::retranslate() {
    label_->setFullText(labelText());
    value_->setFullText(valueText());
    // The accessible name is the whole uncut line, for example "Katman: Gövde".
    setAccessibleName(text());
}

void PropertyLine::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

}  // namespace qv
