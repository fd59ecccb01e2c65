/*
 * Returns the session of the nearest SignInGate among the widget and its ancestors, or nullptr.
 */
#include "main/session_scope.h"

#include "main/sign_in_gate.h"

namespace qv {

SessionController* SessionScope::maybeOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto gate = qobject_cast<const SignInGate*>(w)) return gate->session();
    return nullptr;
}

}  // namespace qv
