#pragma once

#include <company_server/session_controller.h>

#include <QPointer>
#include <QWidget>

namespace qv {

class SessionController;

// The holder of the session controller for the widgets below it: the sign-in gate puts the viewer
// inside one while a session is held. Lays out its one child filling it. UI thread.
class SessionScope : public QWidget {
    Q_OBJECT
public:
    SessionScope(SessionController* controller, QWidget* child, QWidget* parent = nullptr);

    SessionController* controller() const { return controller_; }

    // The controller of the nearest SessionScope at or above `widget`, or null when the widget is
    // not below one (or the controller is gone). Looking up does not subscribe to changes.
    static SessionController* maybeOf(const QWidget* widget);

private:
    QPointer<SessionController> controller_;
};

}  // namespace qv
