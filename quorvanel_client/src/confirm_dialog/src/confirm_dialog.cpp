#include "confirm_dialog/confirm_dialog.h"

#include <l10n/tr.h>

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <coroutine>
#include <memory>

namespace qv {

namespace {

// Waits until the dialog is destroyed (closing deletes it; so does its parent going away), resuming
// from the event loop rather than from inside the destructor.
class DialogGone {
public:
    explicit DialogGone(QObject* dialog) : dialog_(dialog) {}
    bool await_ready() const noexcept { return dialog_.isNull(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        QObject::connect(dialog_, &QObject::destroyed, QCoreApplication::instance(), [waiting] {
            QTimer::singleShot(0, QCoreApplication::instance(), [waiting] { waiting.resume(); });
        });
    }
    void await_resume() const noexcept {}

private:
    QPointer<QObject> dialog_;
};

constexpr int kMaxWidth = 480;

// Waits for the open dialog to go and gives the answer it left.
QCoro::Task<bool> answerOf(QDialog* dialog, std::shared_ptr<bool> answer) {
    co_await DialogGone(dialog);
    co_return *answer;
}

}  // namespace

// Not a coroutine itself: the question is used up before anything waits, so no coroutine frame
// holds it.
QCoro::Task<bool> askConfirmation(QWidget* parent, Confirmation question) {
    auto answer = std::make_shared<bool>(false);
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(question.dialogKey);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(question.title);
    dialog->setAccessibleName(question.title);
    dialog->setMaximumWidth(kMaxWidth);
    auto* column = new QVBoxLayout(dialog);
    column->setSpacing(12);
    auto* heading = new QLabel(question.title, dialog);
    heading->setObjectName(QStringLiteral("confirm-title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    QFont bold = heading->font();
    bold.setPixelSize(16);
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    column->addWidget(heading);
    auto* body = new QLabel(question.text, dialog);
    body->setObjectName(QStringLiteral("confirm-text"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    column->addWidget(body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* no = new QPushButton(qv::tr("Vazgeç"), dialog);
    no->setObjectName(question.noKey);
    no->setAutoDefault(false);
    // The answer is the filled button of the theme.
    auto* yes = new QPushButton(question.yesText, dialog);
    yes->setObjectName(question.yesKey);
    yes->setProperty("buttonStyle", QStringLiteral("filled"));
    yes->setAutoDefault(false);
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, dialog, [dialog, answer] {
        *answer = true;
        dialog->accept();
    });
    buttons->addWidget(no);
    buttons->addWidget(yes);
    column->addLayout(buttons);
    dialog->open();
    no->setFocus();
    return answerOf(dialog, std::move(answer));
}

}  // namespace qv
