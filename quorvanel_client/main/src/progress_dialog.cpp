// The modal progress dialog of long requests.
#include "main/progress_dialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace qv {

// Non-finite values count as 0 and the rest are clamped to [0, 1]; an unchanged result emits
// nothing. For example, 1.7 stores 1.0, and a later 2.0 also clamps to 1.0 and emits no change.
void ProgressValue::setValue(double value) {
    const double clamped = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    if (clamped == value_) return;
    value_ = clamped;
    emit changed();
}

namespace {

// The bar counts in thousandths, so a progress of 0.4567 becomes 456.7 and shows as step 457 after
// rounding.
constexpr int kBarSteps = 1000;

// Only its owner closes it.
class ProgressDialog : public QDialog {
public:
    // The customize hint plus only the title hint gives a title bar without window buttons.
    ProgressDialog(const QString& key, const QString& title, std::shared_ptr<ProgressValue> progress,
                   QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
          progress_(std::move(progress)) {
        setObjectName(key);
        setWindowTitle(title);
        setModal(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(16);
        auto* heading = new QLabel(title);
        heading->setObjectName(QStringLiteral("progress-title"));
        QFont font = heading->font();
        font.setPointSizeF(font.pointSizeF() * 1.3);
        heading->setFont(font);
        layout->addWidget(heading);
        bar_ = new QProgressBar;
        bar_->setObjectName(QStringLiteral("progress-bar"));
        bar_->setRange(0, kBarSteps);
        bar_->setTextVisible(false);
        bar_->setMinimumWidth(320);
        layout->addWidget(bar_);
        // The current value shows at once and each changed signal updates the bar again; the
        // dialog's share of the progress keeps it alive as long as the connection.
        show(progress_->value());
        connect(progress_.get(), &ProgressValue::changed, this, [this] { show(progress_->value()); });
    }

    // The flag is set before close so that the closeEvent and reject overrides let this close
    // through.
    void finish() {
        closing_ = true;
        close();
    }

protected:
    // Escape is swallowed so it never reaches QDialog's own reject handling.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
    // Without the flag, close requests from the window system or from other code are ignored and
    // the dialog stays open.
    void closeEvent(QCloseEvent* event) override {
        if (closing_)
            QDialog::closeEvent(event);
        else
            event->ignore();
    }
    void reject() override {
        if (closing_) QDialog::reject();
    }

private:
    void show(double value) { bar_->setValue(int(std::lround(value * kBarSteps))); }

    std::shared_ptr<ProgressValue> progress_;
    QProgressBar* bar_ = nullptr;
    bool closing_ = false;
};

}  // namespace

// Returns a handle whose last released copy finishes the dialog if it still exists, and
// WA_DeleteOnClose then deletes it. With a null parent or progress, nothing is shown and the
// result is null; the QPointer reads null if the dialog was deleted earlier.
std::shared_ptr<void> showProgressDialog(QWidget* parent, const QString& key, const QString& title,
                                         std::shared_ptr<ProgressValue> progress) {
    if (!parent || !progress) return nullptr;
    auto* dialog = new ProgressDialog(key, title, std::move(progress), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return std::shared_ptr<QPointer<ProgressDialog>>(new QPointer<ProgressDialog>(dialog),
                                                     [](QPointer<ProgressDialog>* shown) {
                                                         if (*shown) (*shown)->finish();
                                                         delete shown;
                                                     });
}

}  // namespace qv
