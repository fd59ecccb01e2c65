#pragma once

#include <QLabel>
#include <QLayout>
#include <QList>

namespace qv {

// Lays its items left to right at their size hints, `spacing` apart, and starts a new row,
// `rowSpacing` below (by default `spacing`), when the next item would pass the right edge; an item
// wider than the whole row gets the row's width (no less than its minimum), and the height it needs
// at that width when its height follows its width (a word-wrapping label wraps its own text). Its
// height follows its width (heightForWidth), so a parent layout gives it the rows it needs. UI thread.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8, int rowSpacing = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures when `apply` is false); the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int rowSpacing_;
};

// A label whose preferred size is its text on one line, and which wraps its words when a flow layout
// gives it less width: a row item that is cut nowhere. Set word wrap on it.
class OneLineLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

}  // namespace qv
