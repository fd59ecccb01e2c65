// The view menu's saved views and the rail's screenshot button.
#include <icons/font_icon.h>
#include <l10n/tr.h>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QWidgetAction>

#include "detached_task.h"
#include "main/app_theme.h"
#include "main/viewer_screen.h"

namespace qv {

namespace {

// A saved view's row in the menu: a press on it (not on its delete button) triggers the item.
class SavedViewRow : public QWidget {
public:
    // WA_Hover lets the row's :hover style apply, and WA_StyledBackground lets a plain QWidget
    // paint that background.
    explicit SavedViewRow(QAction* action) : action_(action) {
        setAttribute(Qt::WA_Hover);
        setAttribute(Qt::WA_StyledBackground);
    }

protected:
    // Accepting the press keeps it from reaching the menu, so only the release below decides.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        // Triggers only on a release inside the row; a press dragged off the row does nothing. The
        // QPointer skips a destroyed action.
        if (action_ && rect().contains(event->position().toPoint())) action_->trigger();
    }

private:
    QPointer<QAction> action_;
};

}  // namespace

void ViewerScreen::installSavedViews() {
    state_->setCaptureKey(stack_);
    setRailAction(QStringLiteral("screenshot"),
                  RailAction{[this] {
                                 // The lambda is called at once with the state as a guarded
                                 // parameter, so the coroutine frame holds a QPointer rather than
                                 // this, and a state already gone saves nothing.
                                 detail::runDetached([](QPointer<ViewerScreenState> state) -> QCoro::Task<> {
                                     if (state) co_await state->saveScreenshot();
                                 }(state_));
                             },
                             {},
                             {}});
    // Made anew at each opening of the menu, from the views of that moment. Their work is queued: the
    // dialog opens, and the views change, after the menu has closed.
    setViewMenuItems(ViewMenuSection::savedViews, [this](QMenu& menu) {
        QAction* save = menu.addAction(qv::tr("Bu görünümü kaydet…"));
        save->setObjectName(QStringLiteral("view-save"));
        connect(
            save, &QAction::triggered, this, [this] { detail::runDetached(state_->promptSaveView()); },
            Qt::QueuedConnection);
        const ThemeColors& colors = quorVanelTheme().colors;
        const std::vector<SavedView>& views = state_->views();
        for (std::size_t i = 0; i < views.size(); ++i) {
            // A copy, so the queued slots keep the view after the list changes, for example after
            // a delete.
            const SavedView view = views[i];
            // Names the row's parts by position: the third view gives "saved-view-2" and
            // "saved-view-delete-2".
            const QString index = QString::number(i);
            // Parented to the menu, so it goes with the menu that is rebuilt at each opening.
            auto* item = new QWidgetAction(&menu);
            item->setObjectName(QStringLiteral("saved-view-") + index);
            item->setText(view.name);
            auto* row = new SavedViewRow(item);
            row->setObjectName(QStringLiteral("saved-view-row"));
            row->setStyleSheet(QStringLiteral("#saved-view-row:hover { background: %1; }")
                                   .arg(colors.secondaryContainer.name()));
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(27, 2, 6, 2);
            auto* name = new QLabel(view.name);
            // A view name is shown literally even if it looks like markup.
            name->setTextFormat(Qt::PlainText);
            layout->addWidget(name, 1);
            auto* remove = new QToolButton;
            remove->setObjectName(QStringLiteral("saved-view-delete-") + index);
            remove->setToolTip(qv::tr("Görünümü sil"));
            remove->setIcon(fontIcon(QStringLiteral("delete"), colors.onSurfaceVariant, 18));
            remove->setAutoRaise(true);
            // The button takes no focus away from the menu.
            remove->setFocusPolicy(Qt::NoFocus);
            layout->addWidget(remove);
            item->setDefaultWidget(row);
            menu.addAction(item);
            // The queued slots may run after the menu is gone; the guard then skips the close.
            QPointer<QMenu> shown(&menu);
            connect(
                item, &QAction::triggered, this,
                [this, view, shown] {
                    if (shown) shown->close();
                    detail::runDetached(state_->applyView(view));
                },
                Qt::QueuedConnection);
            connect(
                remove, &QToolButton::clicked, this,
                [this, view, shown] {
                    if (shown) shown->close();
                    // The view is passed by value, so the delete names the view that was shown
                    // even if the list has changed since.
                    detail::runDetached(state_->deleteView(view));
                },
                Qt::QueuedConnection);
        }
    });
}

}  // namespace qv
