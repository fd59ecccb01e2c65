// The viewer screen's keyboard shortcuts: the screen's own key handler and the application-wide
// handler of keys pressed while no widget holds the focus.
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include "main/viewer_screen.h"

namespace qv {

// Sees every event of the application; passes key presses to the screen while it exists.
class UnfocusedKeyFilter : public QObject {
public:
    explicit UnfocusedKeyFilter(ViewerScreen* screen) : QObject(screen), screen_(screen) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !screen_) return false;
        return screen_->onUnfocusedKey(watched, static_cast<QKeyEvent*>(event));
    }

private:
    QPointer<ViewerScreen> screen_;
};

void ViewerScreen::installShortcuts() {
    setFocusPolicy(Qt::StrongFocus);
    // After a pick in the viewport the keys work at once.
    connect(state_, &ViewerScreenState::shortcutFocusRequested, this,
            [this] { setFocus(Qt::OtherFocusReason); });
    if (qApp) qApp->installEventFilter(new UnfocusedKeyFilter(this));
}

void ViewerScreen::keyPressEvent(QKeyEvent* event) {
    if (state_->onKey(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ViewerScreen::onUnfocusedKey(QObject* receiver, QKeyEvent* event) {
    // A key with a focused widget goes through that widget's chain, which ends in keyPressEvent.
    if (QApplication::focusWidget() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    // Only the widget delivery of the event counts (the window sees it first), and only in this
    // screen's active window.
    if (!receiver->isWidgetType() || !isVisible() || !window()->isActiveWindow()) return false;
    if (static_cast<QWidget*>(receiver)->window() != window()) return false;
    return state_->onKey(*event);
}

}  // namespace qv
