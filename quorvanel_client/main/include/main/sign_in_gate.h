#pragma once

#include <QString>
#include <QWidget>
#include <memory>

namespace qv {

class SessionController;

// The app's home: the viewer screen behind the company sign-in. The sign-in form, the account store
// and the server session are not built yet, so the gate holds no session and shows its child at
// once, filling it; SessionScope::maybeOf then finds no controller and the viewer stays local-only.
// `version` is what the gate will report to the company server at sign-in. UI thread.
class SignInGate : public QWidget {
    Q_OBJECT
public:
    SignInGate(std::unique_ptr<QWidget> child, QString version, QWidget* parent = nullptr);

    const QString& version() const { return version_; }
    // The held session's controller; null while none is held (always, until sign-in exists).
    SessionController* session() const { return session_; }

private:
    QString version_;
    SessionController* session_ = nullptr;
};

}  // namespace qv
