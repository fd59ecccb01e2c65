#pragma once

// The drawing page's view options: the view-depth menu ("drawing-depth", its entries
// "drawing-depth-attached", "drawing-depth-<mm>" and the check items "drawing-depth-far",
// "-touching", "-single", "-sight"), the position-number and colour switches ("drawing-poz",
// "drawing-poz-kinds", "drawing-colours") as app-bar buttons in the wide layout and as entries of
// the options menu "drawing-more" in the phone layout, the position-number dialog ("poz-dialog")
// and the section buttons under the info card ("drawing-section-back", "drawing-section-here").
// UI thread.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

class QHBoxLayout;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;

namespace qv {

class SectionDrawing;
class SectionDrawingPageState;

// The depth menu's face (Turkish): "Saca değenler" / "Değen" in the attached mode, "Yalnızca kesit"
// / "0" at depth 0, else "±" (or "→" far-only), a space, the whole millimetres and, wide, " mm".
QString depthLabel(const SectionDrawing& drawing, bool compact);

class DrawingOptions : public QObject {
    Q_OBJECT
public:
    // Puts its app-bar widgets into `bar` at `index` and its section buttons onto `canvas`.
    DrawingOptions(SectionDrawingPageState* state, QHBoxLayout* bar, int index, QWidget* canvas,
                   QWidget* page);

    // Shows the controls that apply now, in the wide or phone form.
    void refresh(bool phone);
    // Places the section buttons with their bottom-right corner at (right, bottom); the height they
    // take (0 when hidden).
    int placeSectionButtons(int right, int bottom);
    // The position-number dialog; completes when it is closed.
    QCoro::Task<> choosePozKinds();

    QToolButton* depthButton() const { return depth_; }
    // The compact form of the depth menu for the phone layout's floating tool bar.
    QToolButton* compactDepthButton() const { return compactDepth_; }
    QMenu* depthMenu() const { return depthMenu_; }
    QMenu* moreMenu() const { return moreMenu_; }

private:
    void fillDepthMenu();
    void fillMoreMenu();
    void chooseDepth(double value);

    SectionDrawingPageState* state_;
    QWidget* page_;
    QToolButton* depth_;
    QToolButton* compactDepth_;
    QMenu* depthMenu_;
    QToolButton* poz_;
    QToolButton* kinds_;
    QToolButton* colours_;
    QToolButton* more_;
    QMenu* moreMenu_;
    QWidget* sections_;
    QPushButton* back_;
    QPushButton* here_;
    bool phone_ = false;
};

}  // namespace qv
