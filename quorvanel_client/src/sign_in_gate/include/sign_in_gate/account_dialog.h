#pragma once

#include <company_server/session_controller.h>

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class SessionController;

// Who is signed in, with sign-out, password change and the language switch ("account-dialog").
// Reads the controller's token each time it refreshes. A click outside closes it. The password
// fields are emptied when it closes. UI thread.
class AccountDialog : public QDialog {
    Q_OBJECT
public:
    AccountDialog(SessionController& controller, QWidget* parent = nullptr);
    ~AccountDialog() override;

    bool changing() const { return changing_; }
    bool busy() const { return busy_; }
    const std::optional<QString>& errorText() const { return error_; }
    const std::optional<QString>& info() const { return info_; }

    // Runs the password change with the two fields' texts.
    QCoro::Task<> change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;

private:
    void refresh();

    QPointer<SessionController> controller_;
    bool changing_ = false;
    bool busy_ = false;
    std::optional<QString> error_;
    std::optional<QString> info_;

    QLabel* title_;
    QLabel* name_;
    QLabel* role_;
    QLabel* firm_;
    QLabel* languageLabel_;
    QLabel* infoLine_;
    QWidget* passwordBox_;
    QLineEdit* oldPassword_;
    QLineEdit* newPassword_;
    QLabel* newPasswordNote_;
    QLabel* errorLine_;
    QPushButton* save_;
    QPushButton* signOut_;
    QPushButton* startChange_;
    QPushButton* close_;
};

// Opens the account dialog for `controller` over `context`'s window, modal, and completes when it
// closes.
QCoro::Task<> showAccountDialog(QWidget* context, SessionController* controller);

}  // namespace qv
