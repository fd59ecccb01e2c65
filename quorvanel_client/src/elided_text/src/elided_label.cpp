#include "elided_text/elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextDocument>
#include <QResizeEvent>

namespace qv {

namespace {
// Room for "…" and a letter or two when the label is squeezed.
constexpr int kMinimumWidth = 24;
}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : ElidedLabel(parent) {
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == full_ && !QLabel::text().isEmpty()) return;
    full_ = text;
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int width = fontMetrics().horizontalAdvance(full_) + 2 * margin() + margins.left() + margins.right() + 1;
    return {width, QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {std::min(kMinimumWidth, sizeHint().width()), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide() {
    const int room = contentsRect().width() - 2 * margin();
    // Until it is shown, the label has no width of its own yet: it holds the whole text.
    const QString shown =
        isVisible() ? fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, room)) : full_;
    if (shown != QLabel::text()) QLabel::setText(shown);
    const bool cut = shown != full_;
    // The tool tip is plain text whatever the label holds (model data may look like markup).
    setToolTip(cut ? Qt::convertFromPlainText(full_, Qt::WhiteSpaceNormal) : QString());
    setAccessibleName(full_);
}

}  // namespace qv
