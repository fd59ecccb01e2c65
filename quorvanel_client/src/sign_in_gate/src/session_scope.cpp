/*
 * Wraps one child widget edge to edge and holds a session controller pointer; maybeOf climbs from
 * any widget through its parents and returns the controller of the nearest enclosing scope, or
 * null when there is none.
 */
#include "sign_in_gate/session_scope.h"

#include <company_server/session_controller.h>

#include <QVBoxLayout>

namespace qv {

SessionScope::SessionScope(SessionController* controller, QWidget* child, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("session-scope"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A null child leaves the scope empty.
    if (child) layout->addWidget(child);
}

SessionController* SessionScope::maybeOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const auto* scope = qobject_cast<const SessionScope*>(w)) return scope->controller();
    return nullptr;
}

}  // namespace qv
