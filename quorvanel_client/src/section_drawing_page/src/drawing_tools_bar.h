#pragma once

// The drawing page's tool controls. Wide layout: the labelled "Mesafe" and "Açı" buttons and the
// clear button in the app bar, the local-section button over the canvas below the legend. Phone
// layout: a floating pill of icon buttons at the bottom of the canvas ("drawing-phone-tools"), the
// clear button in it only while there is something to clear. Also the result line of the newest
// measure ("drawing-result") at the top of the page's bottom-left column. UI thread.

#include <QObject>

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

namespace qv {

class SectionDrawingPageState;

class DrawingToolsBar : public QObject {
public:
    // Puts the wide buttons into `appBar` right after `after`, the result line at the top of
    // `resultColumn`, the section button and the phone pill over `canvas`.
    DrawingToolsBar(SectionDrawingPageState* state, QHBoxLayout* appBar, QWidget* after, QWidget* canvas,
                    QBoxLayout* resultColumn, QObject* parent);

    // Shows the controls of the layout and the state's tool, measures and busy flag.
    void refresh(bool phone);
    // Places the floating controls on a canvas of W × H: the section button below `legendBottom`, the
    // pill `bottomGap` above the bottom.
    void place(int W, int H, int legendBottom, int bottomGap);
    // Appends a divider and `widget` to the phone pill (the compact depth menu goes there).
    void addPhoneExtra(QWidget* widget);
    // Height of the phone pill (0 when hidden).
    int phoneHeight() const;
    // Where the phone pill sits on the canvas (empty when hidden).
    QRect phoneGeometry() const;

private:
    SectionDrawingPageState* state_;
    QToolButton* distance_;
    QToolButton* angle_;
    QToolButton* clear_;
    QToolButton* section_;
    QFrame* phone_;
    QHBoxLayout* phoneRow_;
    QToolButton* phoneDistance_;
    QToolButton* phoneAngle_;
    QToolButton* phoneSection_;
    QToolButton* phoneClear_;
    QLabel* result_;
};

}  // namespace qv
