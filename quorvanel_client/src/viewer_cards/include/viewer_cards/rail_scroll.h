#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace qv {

// The tool rail's column: groups of buttons 8 pixels apart, then cards, right-aligned and scrolling
// vertically when the window is too low for them. A group whose every widget is hidden takes no
// room. UI thread.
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

private:
    QWidget* content_;
    QVBoxLayout* column_;
};

}  // namespace qv
