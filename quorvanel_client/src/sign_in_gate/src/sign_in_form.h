#pragma once

#include <QCoroTask>
#include <QScrollArea>
#include <functional>

class QLabel;
class QLineEdit;
class QAction;
class QPushButton;
class QWidget;

namespace qv {

class SessionController;

// The sign-in form: company code, user name and password, the controller's message, "Giriş yap",
// "Yeniden dene" after an unreachable server, the notice and the device line. Shows the controller's
// state on refresh(); starts the controller's operations through `run`. The fields keep their text
// across refreshes. UI thread.
class SignInForm : public QScrollArea {
    Q_OBJECT
public:
    SignInForm(SessionController& controller, QString deviceLine, std::function<void(QCoro::Task<>)> run,
               QWidget* parent = nullptr);

    void refresh();
    // The next refresh copies company code and user name from the controller again.
    void resetFilled() {
        filled_ = false;
        focusPending_ = true;
    }
    // Takes the password, clears its field and signs in with the three texts.
    void submit();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void setPasswordShown(bool shown);

    SessionController& controller_;
    QString deviceLine_;
    std::function<void(QCoro::Task<>)> run_;
    bool filled_ = false;
    bool showPassword_ = false;
    bool focusPending_ = true;

    QLabel* heading_;
    QLabel* intro_;
    QWidget* busy_;
    QLabel* busyText_;
    QWidget* fields_;
    QLineEdit* firm_;
    QLineEdit* user_;
    QLineEdit* password_;
    QAction* togglePassword_;
    QLabel* message_;
    QPushButton* submit_;
    QPushButton* retry_;
    QLabel* notice_;
    QLabel* device_;
};

}  // namespace qv
