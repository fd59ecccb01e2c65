#pragma once

#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

#include "viewer_panels/model_row.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace qv {

class ElidedLabel;

class LibraryImport;
class ImportJob;

// What the import card shows.
struct ImportCardInputs {
    // The running import, or null. The caller keeps it alive while it is given here.
    LibraryImport* running = nullptr;
    // The running import's source file name.
    QString sourceName;
    // The message waiting to be read (Turkish), or none.
    std::optional<QString> message;
    // The source file whose import attempt gave `message`, or none when no import did (the
    // message is then shown alone, e.g. a failed folder add).
    std::optional<QString> messageSource;
    // Clears the waiting message.
    std::function<void()> close;
};

// The card over the viewport for a running import [import-progress] (its name, the cancel button
// [import-cancel], a bar that runs without a value until the tool reports a total, and the stage
// line [import-stage] with the running time) or for a message that waits [import-error] with its
// close button [import-error-close]. It follows the job's progress by itself; setInputs re-fills it
// in place. UI thread.
class ImportCard : public QFrame {
    Q_OBJECT
public:
    explicit ImportCard(PanelColors colors, QWidget* parent = nullptr);

    void setInputs(ImportCardInputs inputs);
    // Whether the card has anything to show.
    bool hasContent() const;

private:
    void refresh();

    PanelColors colors_;
    ImportCardInputs inputs_;
    QPointer<ImportJob> job_;
    QWidget* progress_;
    ElidedLabel* importing_;
    QPushButton* cancel_;
    QProgressBar* bar_;
    QLabel* stage_;
    QWidget* error_;
    QLabel* errorText_;
    QToolButton* errorClose_;
};

}  // namespace qv
