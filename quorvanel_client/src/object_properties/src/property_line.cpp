#include <l10n/tr.h>
#include <object_properties/property_line.h>

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace qv {

PropertyLine::PropertyLine(PropertyRow row, QWidget* parent) : QWidget(parent), row_(std::move(row)) {
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    fit();
}

QString PropertyLine::labelText() const {
    return qv::tr(row_.label) + QStringLiteral(": ");
}

QString PropertyLine::valueText() const {
    return qv::tr(row_.value);
}

QSize PropertyLine::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 1, metrics.height()};
}

QSize PropertyLine::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")), metrics.height()};
}

void PropertyLine::fit() {
    const QFontMetrics metrics(font());
    const QString label = labelText();
    const QString value = valueText();
    const int labelWidth = metrics.horizontalAdvance(label);
    const int ellipsisWidth = metrics.horizontalAdvance(QStringLiteral("…"));
    QString toolTip;
    if (labelWidth + ellipsisWidth <= width() || value.isEmpty()) {
        shownLabel_ = label;
        shownValue_ = metrics.elidedText(value, Qt::ElideRight, width() - labelWidth);
        if (shownValue_ != value) toolTip = value;
    } else {
        // A key too long for the panel: the label is cut, the value comes only with the tool tip.
        shownLabel_ = metrics.elidedText(label, Qt::ElideRight, width());
        shownValue_.clear();
        toolTip = text();
    }
    setToolTip(toolTip);
    setAccessibleName(text());
    update();
}

void PropertyLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(0, baseline, shownLabel_);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(metrics.horizontalAdvance(shownLabel_), baseline, shownValue_);
}

void PropertyLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit();
}

void PropertyLine::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange) {
        updateGeometry();  // the whole line sizes the hint
        fit();
    }
    QWidget::changeEvent(event);
}

}  // namespace qv
