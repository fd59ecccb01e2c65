#pragma once

#include <QLabel>
#include <QLayout>
#include <vector>

namespace qv {

// Lays its widgets side by side and starts a new line where the next one does not fit. A widget
// wider than a whole line gets a line of its own at the line's width (a word-wrapping label then
// wraps its own text). Reports the height it needs for a width, so its parent can size it.
class WrappingRowLayout : public QLayout {
public:
    WrappingRowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent = nullptr);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;      // everything on one line
    QSize minimumSize() const override;   // the narrowest line any item allows
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures when `apply` is false); returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> items_;
    int horizontal_;
    int vertical_;
};

// A label whose preferred size is its text on one line, and which wraps its words when given less
// width: a row of a wrapping line that is cut nowhere.
class OneLineLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

}  // namespace qv
