#pragma once

#include <QMenu>
#include <QPointer>

namespace qv {

// The viewer's view menu. A press on its anchor button while it is open only closes it: the press is
// not replayed to the button, which would open it again at once.
class ViewMenu : public QMenu {
    Q_OBJECT
public:
    explicit ViewMenu(QWidget* parent = nullptr) : QMenu(parent) {}

    void setAnchor(QWidget* anchor) { anchor_ = anchor; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<QWidget> anchor_;
};

}  // namespace qv
