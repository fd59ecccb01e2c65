#pragma once

// The drawing canvas of the section drawing page ("drawing-canvas"): the lines layer rendered into
// an image at the device pixel ratio, re-rendered only when the drawing, the scale, the centre, the
// colour mode or the size change, and the marks layer painted over it at every update, so a hover
// never repaints the lines. Turns the pointer into the page state's operations: wheel zoom about
// the pointer, drag to pan, pinch to zoom, tap to pick, hover. UI thread.

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <memory>
#include <optional>

#include "section_drawing_page/drawing_painters.h"

namespace qv {

class SectionDrawingPageState;

class DrawingCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DrawingCanvas(SectionDrawingPageState* state, QWidget* parent = nullptr);

    // How many times the lines layer was rendered (it should not change on hover).
    int linesRenders() const { return linesRenders_; }
    const LinesPainter& linesPainter() const { return lines_; }

signals:
    // The mouse's back button: the platform's back action.
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct LinesKey {
        const SectionDrawing* drawing = nullptr;
        DrawingView view;
        bool partColours = false;
        qreal ratio = 1;
        bool operator==(const LinesKey&) const = default;
    };

    SectionDrawingPageState* state_;
    LinesPainter lines_;
    QImage linesImage_;
    std::optional<LinesKey> linesKey_;
    std::weak_ptr<const SectionDrawing> linesDrawing_;
    int linesRenders_ = 0;

    std::optional<QPointF> pressAt_;
    QPointF lastDrag_;
    bool dragging_ = false;
    int wheelRemainder_ = 0;
};

}  // namespace qv
