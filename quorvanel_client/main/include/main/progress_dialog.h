#pragma once

// A modal progress dialog for a long request the user waits for: it shows a title and a bar that
// follows a progress value, and the user cannot dismiss it (no close button; Escape and a tap
// outside are ignored). It is opened with open(), not exec(), so the request's awaited replies keep
// arriving while it shows. UI thread.

#include <QObject>
#include <QString>
#include <memory>

class QWidget;

namespace qv {

// The fraction done, 0 … 1, that a progress dialog listens to.
class ProgressValue : public QObject {
    Q_OBJECT
public:
    double value() const { return value_; }
    // Clamped to 0 … 1; emits changed() when it differs.
    void setValue(double value);

signals:
    void changed();

private:
    double value_ = 0;
};

// Shows the dialog over `parent` (object name `key`, title `title`, already translated) and keeps it
// until the returned handle is destroyed, which closes it unless it went with its parent already.
// Null without a parent.
std::shared_ptr<void> showProgressDialog(QWidget* parent, const QString& key, const QString& title,
                                         std::shared_ptr<ProgressValue> progress);

}  // namespace qv
