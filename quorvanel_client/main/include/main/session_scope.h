#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace qv {

// The signed-in user as the viewer reads it.
struct SessionToken {
    QString accountId;
    QString user;
    QString name;
    QString notesLevel = QStringLiteral("write");
};

// Access to the signed-in session. UI thread.
class SessionController {
public:
    virtual ~SessionController() = default;
    // The current token, read anew at every use; none when no one is signed in.
    virtual std::optional<SessionToken> token() const = 0;
};

// The session controller that the nearest enclosing sign-in gate provides to the widgets under it.
class SessionScope {
public:
    // The controller above `widget`, or null when the widget is under no gate holding a session.
    static SessionController* maybeOf(const QWidget* widget);
};

}  // namespace qv
