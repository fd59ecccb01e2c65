/*
 * Stacks full-size pages over a base widget, and each page is resized along with the stack.
 * showPage takes ownership of a page, puts it on top with focus, and its task completes only when
 * that page is destroyed. The stack filters each page's close events: once a close leaves the page
 * hidden, the page is dropped from the list and deleted later, and focus goes to the topmost
 * remaining page or the base. PageStackNavigator forwards pages to its stack, or, if it has none,
 * destroys the page and completes at once.
 */
#include "main/page_stack.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>

#include "destroyed_awaiter.h"

namespace qv {

PageStack::PageStack(std::unique_ptr<QWidget> base, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("page-stack"));
    base_ = base ? base.release() : new QWidget;
    base_->setParent(this);
    base_->setGeometry(rect());
    base_->show();
}

// Guarded entries whose page was already destroyed read null and are skipped, so the result lists
// only live pages, bottom to top.
std::vector<QWidget*> PageStack::pages() const {
    std::vector<QWidget*> open;
    for (const QPointer<QWidget>& page : pages_)
        if (page) open.push_back(page);
    return open;
}

QCoro::Task<> PageStack::showPage(std::unique_ptr<QWidget> page) {
    QWidget* shown = page.release();
    shown->setParent(this);
    shown->setGeometry(rect());
    shown->installEventFilter(this);
    pages_.emplace_back(shown);
    shown->show();
    shown->raise();
    shown->setFocus(Qt::OtherFocusReason);
    co_await detail::DestroyedAwaiter(shown);
}

void PageStack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (base_) base_->setGeometry(rect());
    for (QWidget* page : pages()) page->setGeometry(rect());
}

bool PageStack::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        auto* page = qobject_cast<QWidget*>(watched);
        // After the close event is handled the page is hidden, unless it refused to close; a closed
        // page leaves the stack and is deleted, and the page below (or the base) takes the focus.
        QTimer::singleShot(0, this, [this, closing = QPointer<QWidget>(page)] {
            if (!closing || closing->isVisible()) return;
            // A repeated close of the same page queues another check, which finds the page already
            // gone from the list and stops.
            const auto found = std::find(pages_.begin(), pages_.end(), closing);
            if (found == pages_.end()) return;
            pages_.erase(found);
            closing->deleteLater();
            const std::vector<QWidget*> open = pages();
            QWidget* next = open.empty() ? base_.data() : open.back();
            if (next) next->setFocus(Qt::OtherFocusReason);
        });
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> PageStackNavigator::showPage(std::unique_ptr<QWidget> page) {
    if (!stack_) {
        page.reset();
        co_return;
    }
    co_await stack_->showPage(std::move(page));
}

}  // namespace qv
