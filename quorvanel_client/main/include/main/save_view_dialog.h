#pragma once

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QPointer>
#include <QString>
#include <optional>

class QLineEdit;

namespace qv {

// "Görünümü kaydet": one name field [view-name] holding the proposal, all of it selected and
// focused; Enter or "Kaydet" [view-name-save] accepts the typed text, "Vazgeç" [view-name-cancel]
// closes without one. UI thread.
class SaveViewDialog : public QDialog {
    Q_OBJECT
public:
    SaveViewDialog(const QString& proposal, QWidget* parent = nullptr);

    QString name() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* field_;
};

// Shows the dialog window-modal over `parent` (the viewer keeps drawing) and waits until it has
// closed: the typed text when accepted, else none; none at once without a parent.
QCoro::Task<std::optional<QString>> askViewName(QPointer<QWidget> parent, QString proposal);

}  // namespace qv
