#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

namespace qv {

// How the viewer shows a page over itself: `showPage` puts the page over the whole window and
// completes when the page is closed. Tests replace it.
class ViewerNavigator {
public:
    virtual ~ViewerNavigator() = default;
    virtual QCoro::Task<> showPage(std::unique_ptr<QWidget> page) = 0;
};

// The page stack around the viewer: its base (the viewer) fills it, and every shown page fills it
// over the base, the newest on top; the base stays alive beneath. A page closes through
// QWidget::close() (its own close button); it is then deleted and its showPage completes. When the
// stack itself goes (sign-out, app end), every open page goes with it and every showPage completes.
// UI thread.
class PageStack : public QWidget {
    Q_OBJECT
public:
    explicit PageStack(std::unique_ptr<QWidget> base, QWidget* parent = nullptr);

    QWidget* base() const { return base_; }
    // The open pages, the top one last.
    std::vector<QWidget*> pages() const;

    QCoro::Task<> showPage(std::unique_ptr<QWidget> page);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> base_;
    std::vector<QPointer<QWidget>> pages_;
};

// The navigator of the running app: shows pages on the stack it is attached to; before that, or
// once the stack is gone, a page is dropped and showPage completes at once.
class PageStackNavigator : public ViewerNavigator {
public:
    void attach(PageStack* stack) { stack_ = stack; }
    QCoro::Task<> showPage(std::unique_ptr<QWidget> page) override;

private:
    QPointer<PageStack> stack_;
};

}  // namespace qv
