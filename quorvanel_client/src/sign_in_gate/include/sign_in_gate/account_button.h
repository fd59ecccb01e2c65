#pragma once

#include <QToolButton>

namespace qv {

// The account button ("account-open"): an account icon with the tooltip "Hesap (<user name>)";
// opens the account dialog for the session controller above it. It hides itself when it is not
// below a SessionScope. The model panel carries it; until that panel exists the viewer's top-right
// corner does. UI thread.
class AccountButton : public QToolButton {
    Q_OBJECT
public:
    explicit AccountButton(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
};

}  // namespace qv
