#include "elided_text/elided_button.h"

#include <QFontMetrics>
#include <QTextDocument>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionButton>

namespace qv {

ElidedButton::ElidedButton(QWidget* parent) : QPushButton(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedButton::setFullText(const QString& text) {
    full_ = text;
    setAccessibleName(text);
    QPushButton::setText(text);
    updateGeometry();
    elide();
}

QSize ElidedButton::sizeHint() const {
    // The full text decides, whatever is shown now.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = full_;
    const QFontMetrics metrics = fontMetrics();
    QSize content(metrics.horizontalAdvance(full_), metrics.height());
    if (!icon().isNull()) content.rwidth() += iconSize().width() + 4;
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

QSize ElidedButton::minimumSizeHint() const {
    return {std::min(sizeHint().width(), 80), sizeHint().height()};
}

void ElidedButton::showEvent(QShowEvent* event) {
    QPushButton::showEvent(event);
    elide();
}

void ElidedButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    elide();
}

void ElidedButton::elide() {
    // What the style leaves for the text: the full hint minus the full text's own width.
    const int frame = sizeHint().width() - fontMetrics().horizontalAdvance(full_);
    const int room = std::max(0, width() - frame);
    // Until it is shown, the button has no width of its own yet: it holds the whole text.
    const QString shown = isVisible() ? fontMetrics().elidedText(full_, Qt::ElideRight, room) : full_;
    if (shown != text()) QPushButton::setText(shown);
    setToolTip(shown != full_ ? Qt::convertFromPlainText(full_, Qt::WhiteSpaceNormal) : QString());
}

}  // namespace qv
