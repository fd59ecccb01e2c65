/*
 * A read-only, selectable plain-text box whose height is pinned to the height its text needs at
 * its current width, so long words and paths break inside it instead of widening the layout. The
 * height is measured on a throwaway clone of the document laid out at a given width. Both the
 * constructor's contentsChanged hook and resizeEvent set the minimum and maximum height to that
 * measurement, while the size hints leave the width to the layout.
 */
#include "elided_text/wrapping_text.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QTextDocument>
#include <cmath>

namespace qv {

WrappingText::WrappingText(const QString& text, QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    document()->setDocumentMargin(0);
    // The surrounding card shows through.
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0; }"));
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Its height follows the text as well as the width.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        updateGeometry();
        const int wanted = heightForWidth(width());
        setMinimumHeight(wanted);
        setMaximumHeight(wanted);
    });
    setPlainText(text);
}

int WrappingText::heightForWidth(int width) const {
    // The measuring happens on a clone, so laying it out at another width does not relayout the
    // shown document; the clone is deleted before returning.
    QTextDocument* measure = document()->clone();
    measure->setTextWidth(std::max(1, width));
    const int height = int(std::ceil(measure->size().height()));
    delete measure;
    return height;
}

QSize WrappingText::sizeHint() const {
    // The hint is the document's ideal width, never under 40 pixels, and the height the text takes
    // at that width.
    const int width = std::max(40, int(std::ceil(document()->idealWidth())));
    return {width, heightForWidth(width)};
}

QSize WrappingText::minimumSizeHint() const {
    // Any width: the text breaks wherever it must.
    return {40, fontMetrics().height()};
}

void WrappingText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    const int wanted = heightForWidth(event->size().width());
    // Minimum and maximum are set together so the layout can neither stretch nor squash the box;
    // nothing is set when the height already matches.
    if (wanted != height()) {
        setMinimumHeight(wanted);
        setMaximumHeight(wanted);
    }
}

void WrappingText::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    // A new font changes line height and line breaks, so the layout is told to ask for the hints
    // again.
    if (event->type() == QEvent::FontChange) updateGeometry();
}

}  // namespace qv
