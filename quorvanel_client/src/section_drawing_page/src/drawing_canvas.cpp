/*
 * Widget that shows the section drawing and turns mouse, wheel and native pinch input into calls
 * on the shared SectionDrawingPageState. The line layer is kept in an offscreen image and is
 * redrawn only when the drawing, view, colour mode or pixel ratio change. A left press becomes a
 * pan once it moves past the drag distance; otherwise it is a tap on release.
 */
#include "section_drawing_page/drawing_canvas.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include "section_drawing_page/section_drawing_page_state.h"

namespace qv {

DrawingCanvas::DrawingCanvas(SectionDrawingPageState* state, QWidget* parent)
    : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("drawing-canvas"));
    // The cached line image covers the whole widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Hover positions are reported even when no button is held.
    setMouseTracking(true);
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void DrawingCanvas::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSizeF size = this->size();
    LinesKey key{state_->drawing().get(),
                 DrawingView{state_->scale(), state_->centreX(), state_->centreY(), size},
                 state_->partColours(), ratio};
    // The same address may be a new drawing once the old one is gone: the weak pointer tells.
    if (!linesKey_ || *linesKey_ != key || linesDrawing_.lock() != state_->drawing()) {
        // At least one device pixel each way, so an empty widget still gets a valid image. For
        // example, 800 by 600 at ratio 1.5 makes 1200 by 900.
        const QSize pixels(qMax(1, qRound(size.width() * ratio)), qMax(1, qRound(size.height() * ratio)));
        if (linesImage_.size() != pixels) linesImage_ = QImage(pixels, QImage::Format_RGB32);
        linesImage_.setDevicePixelRatio(ratio);
        QPainter painter(&linesImage_);
        lines_.paint(painter, state_->drawing(), key.view, key.partColours);
        linesKey_ = key;
        linesDrawing_ = state_->drawing();
        // Counts how often the line layer was redrawn rather than reused.
        ++linesRenders_;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), linesImage_);
    // paintMarks draws over the cached image on every paint, whether or not the lines were
    // redrawn.
    paintMarks(painter, *state_);
}

void DrawingCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    state_->layout(QSizeF(size()));
}

void DrawingCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        emit backRequested();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    pressAt_ = event->position();
    lastDrag_ = event->position();
    dragging_ = false;
}

void DrawingCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (pressAt_ && (event->buttons() & Qt::LeftButton)) {
        // Only the left button pans. A press sets pressAt_, and movement below
        // QApplication::startDragDistance in Manhattan length stays a possible tap.
        if (!dragging_ && (at - *pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            dragging_ = true;
            state_->beginGesture();
            setCursor(Qt::ClosedHandCursor);
        }
        if (dragging_) {
            state_->updateGesture(at, 1, at - lastDrag_);
            // Each update passes the step since the last move, not the distance since the press.
            lastDrag_ = at;
        }
    }
    state_->setHoverPosition(at);
    update();
}

void DrawingCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressAt_) return;
    // A press released without passing the drag distance is a tap at the release point.
    if (!dragging_) state_->tapAt(event->position());
    pressAt_.reset();
    dragging_ = false;
    // After a release the cursor follows the active tool: an open hand with no tool, a cross
    // otherwise.
    setCursor(state_->tool() == DrawingTool::none ? Qt::OpenHandCursor : Qt::CrossCursor);
    update();
}

void DrawingCanvas::wheelEvent(QWheelEvent* event) {
    // One zoom step per 120 units; a touchpad's small deltas add up. Scrolling down (negative)
    // zooms out.
    wheelRemainder_ += event->angleDelta().y();
    const QPointF at = event->position();
    bool zoomed = false;
    // For example, deltas of 40, 40 and 50 add up to 130, giving one 1.2 zoom-in with 10 left
    // over. A single −250 gives two zoom-outs and leaves −10.
    while (wheelRemainder_ >= 120 || wheelRemainder_ <= -120) {
        const bool out = wheelRemainder_ < 0;
        wheelRemainder_ += out ? 120 : -120;
        state_->zoomAt(at, out ? 1 / 1.2 : 1.2);
        zoomed = true;
    }
    // Hover is re-sent at the pointer only when a zoom actually happened.
    if (zoomed) state_->setHoverPosition(at);
    event->accept();
    update();
}

void DrawingCanvas::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    state_->setHoverPosition(std::nullopt);
    update();
}

bool DrawingCanvas::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        const QPointF at = gesture->position();
        switch (gesture->gestureType()) {
            case Qt::BeginNativeGesture:
                state_->beginGesture();
                break;
            case Qt::ZoomNativeGesture:
                // The gesture's value is added to 1 to form the zoom factor; for example, 0.05
                // zooms by 1.05.
                state_->zoomAt(at, 1 + gesture->value());
                state_->setHoverPosition(at);
                break;
            default:
                break;
        }
        update();
        // Every native gesture is consumed here, including the types this switch ignores.
        return true;
    }
    return QWidget::event(event);
}

}  // namespace qv
