#pragma once

// The section drawing page ("drawing-page"): a full-window page showing one section drawing on a
// black canvas. The app bar holds the close button ("drawing-close"), the title ("drawing-title",
// one line, elided) and the fit button ("drawing-fit"). Over the canvas: the legend at the top left
// ("drawing-legend"), the step bar at the bottom ("drawing-step-back", "drawing-step-place",
// "drawing-step-forward") while the owner names the plane, the info card of a picked part
// ("drawing-info") at the bottom right, the status line ("drawing-status") and the size notice
// ("drawing-size-notice") at the bottom left with the part name ("drawing-part") at the right end of
// that row, and the text of an empty drawing ("drawing-empty"). Wide layout from 600 logical pixels,
// phone layout below. Left and right arrows step the plane (once per press, never while a request
// is in flight); Escape never closes the page. The page writes, exports and prints nothing.
// Closing it (its close button, the mouse's back button or QWidget::close) ends it; answers that
// arrive afterwards are dropped. UI thread.

#include <QWidget>

#include "section_drawing_page/section_drawing_page_state.h"

class QFrame;
class QLabel;
class QToolButton;

namespace qv {

class DrawingCanvas;
class DrawingLegend;
class DrawingToolsBar;
class DrawingOptions;

class SectionDrawingPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPhoneBelow = 600;

    SectionDrawingPage(SharedDrawing drawing, std::optional<PartId> sourceId,
                       SectionDrawingCallbacks callbacks, QWidget* parent = nullptr);
    ~SectionDrawingPage() override;

    SectionDrawingPageState* state() const { return state_; }
    DrawingCanvas* canvas() const { return canvas_; }
    DrawingOptions* options() const { return options_; }
    bool phone() const { return width() < kPhoneBelow; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void placeOverlays();

    SectionDrawingPageState* state_;
    QWidget* appBar_;
    QToolButton* close_;
    QLabel* title_;
    QToolButton* fit_;
    DrawingCanvas* canvas_;
    DrawingLegend* legend_;
    QFrame* stepBar_;
    QToolButton* stepBack_;
    QLabel* stepPlace_;
    QToolButton* stepForward_;
    QFrame* info_;
    QLabel* infoText_;
    QWidget* bottomLeft_;
    QLabel* status_;
    QLabel* sizeNotice_;
    QLabel* part_;
    QLabel* empty_;
    DrawingToolsBar* tools_;
    DrawingOptions* options_;
};

}  // namespace qv
