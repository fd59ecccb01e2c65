#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace qv {

// The tool rail's column: groups of buttons 8 pixels apart, then cards, right-aligned and scrolling
// vertically when the window is too low for them. A group whose every widget is hidden takes no
// room. The rail takes the pointer only over its shown items and its scroll bar (its mask follows
// them), so clicks beside a narrow button reach what lies beneath. UI thread.
class RailScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit RailScroll(QWidget* parent = nullptr);

    // A new group at the column's end; add the group's widgets to the returned widget's layout.
    QWidget* addGroup(const QString& name);
    // Appends a widget (a card) to the column's end.
    void addCard(QWidget* card);
    // Hides the groups left without a shown widget and shows the others; call after changing which
    // buttons are shown.
    void updateGroups();

    // The whole content's size.
    QSize sizeHint() const override;
    // The size to give the column when it may be at most `maxHeight` high: the content's, or that
    // height with room for the scroll bar beside the content.
    QSize sizeFor(int maxHeight) const;
    QSize minimumSizeHint() const override;

    // The region that takes the pointer, in the rail's coordinates: the union of the shown items and
    // the scroll bar while it shows. Brought up to date after every layout change.
    QRegion itemsRegion() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Puts the mask on the shown items now, or once the current events are handled.
    void updateMask();
    void scheduleMask();
    void watch(QWidget* widget);

    QWidget* content_;
    QVBoxLayout* column_;
    bool maskPending_ = false;
};

}  // namespace qv
