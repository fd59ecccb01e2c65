// The view menu under the rail's view button: the seven standard views, the parallel view and the
// floor grid, then the active model's items.
#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <viewer_cards/rail_button.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QWidgetAction>

#include "detached_task.h"
#include "main/app_theme.h"
#include "main/viewer_screen.h"
#include "view_menu.h"

namespace qv {

namespace {

constexpr int kMenuGap = 6;  // between the view button and the menu

// The row of a check item: a press anywhere on it (the hint too) works its check box.
class CheckRow : public QWidget {
public:
    void setBox(QCheckBox* box) { box_ = box; }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (box_ && rect().contains(event->position().toPoint())) box_->click();
        event->accept();
    }

private:
    QCheckBox* box_ = nullptr;
};

// A check item of the menu that keeps it open: a check box with the item's text and its key hint.
QWidgetAction* makeCheckItem(QMenu* menu, const char* key, const QString& hint,
                             std::function<void()> onClick) {
    auto* action = new QWidgetAction(menu);
    action->setObjectName(QLatin1String(key) + QStringLiteral("-item"));
    auto* row = new CheckRow;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 16, 6);
    auto* box = new QCheckBox;
    box->setObjectName(QLatin1String(key));
    box->setFocusPolicy(Qt::NoFocus);
    row->setBox(box);
    auto* hintLabel = new QLabel(hint);
    hintLabel->setObjectName(QLatin1String(key) + QStringLiteral("-hint"));
    hintLabel->setStyleSheet(
        QStringLiteral("QLabel { color: %1; }").arg(quorVanelTheme().colors.onSurfaceVariant.name()));
    layout->addWidget(box, 1);
    layout->addWidget(hintLabel);
    // The state's answer sets the box; a click itself must not leave it flipped on its own.
    QObject::connect(box, &QCheckBox::clicked, box, [box, onClick = std::move(onClick)] {
        box->setChecked(!box->isChecked());
        onClick();
    });
    action->setDefaultWidget(row);
    menu->addAction(action);
    return action;
}

}  // namespace

void ViewMenu::mousePressEvent(QMouseEvent* event) {
    // A press outside the menu closes it; on the anchor button that press must not reopen it.
    if (!rect().contains(event->position().toPoint()) && anchor_ &&
        QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size())
            .contains(event->globalPosition().toPoint()))
        setAttribute(Qt::WA_NoMouseReplay);
    QMenu::mousePressEvent(event);
}

void ViewerScreen::buildViewMenu() {
    viewMenu_ = new ViewMenu(this);
    viewMenu_->setObjectName(QStringLiteral("view-menu-popup"));
    viewMenu_->setAnchor(railButton(QStringLiteral("view-menu")));
    const QColor iconColour = quorVanelTheme().colors.onSurface;
    for (std::size_t i = 0; i < kStandardViews.size(); ++i) {
        const StandardView view = kStandardViews[i];
        const StandardViewInfo& info = standardViewInfo(view);
        QAction* action = viewMenu_->addAction(fontIcon(QLatin1String(info.icon), iconColour, 20), QString());
        action->setObjectName(QStringLiteral("view-") + QLatin1String(info.name));
        connect(action, &QAction::triggered, this,
                [this, view] { detail::runDetached(state_->setStandardView(view)); });
    }
    viewMenu_->addSeparator()->setObjectName(QStringLiteral("view-divider"));
    makeCheckItem(viewMenu_, "view-parallel", QStringLiteral("P"),
                  [this] { detail::runDetached(state_->setParallelView(!state_->parallel())); });
    makeCheckItem(viewMenu_, "view-grid", QStringLiteral("G"),
                  [this] { detail::runDetached(state_->setGridVisible(!state_->gridVisible())); });
    // The menu follows the state while it is open: a check item's answer shows at once.
    connect(viewMenu_, &QMenu::aboutToHide, this, [this] {
        // Items of the active model are made again at the next opening.
        for (QAction* action : viewMenuExtra_) {
            viewMenu_->removeAction(action);
            action->deleteLater();
        }
        viewMenuExtra_.clear();
    });
}

void ViewerScreen::refreshViewMenu() {
    for (std::size_t i = 0; i < kStandardViews.size(); ++i) {
        const StandardViewInfo& info = standardViewInfo(kStandardViews[i]);
        auto* action = viewMenu_->findChild<QAction*>(QStringLiteral("view-") + QLatin1String(info.name));
        // The digit after a tab is drawn as the item's shortcut hint; the key itself is the screen's.
        action->setText(qv::tr(info.label) + QLatin1Char('\t') + QString::number(i + 1));
    }
    auto* parallel = viewMenu_->findChild<QCheckBox*>(QStringLiteral("view-parallel"));
    parallel->setText(qv::tr("Paralel bakış"));
    parallel->setChecked(state_->parallel());
    auto* grid = viewMenu_->findChild<QCheckBox*>(QStringLiteral("view-grid"));
    const auto& floorGrid = state_->floorGrid();
    const bool scale = state_->gridVisible() && floorGrid;
    grid->setText(scale ? qv::tr(QStringLiteral("Zemin ızgarası (") + floorGrid->scaleLabel() + QLatin1Char(')'))
                        : qv::tr("Zemin ızgarası"));
    grid->setChecked(state_->gridVisible());
}

void ViewerScreen::fillViewMenuSections() {
    for (QAction* action : viewMenuExtra_) {
        viewMenu_->removeAction(action);
        action->deleteLater();
    }
    viewMenuExtra_.clear();
    if (!state_->activeModel()) return;
    const QList<QAction*> before = viewMenu_->actions();
    viewMenu_->addSeparator();
    for (auto& [section, build] : viewMenuSections_) {
        build(*viewMenu_);
        // The saved views end with a divider before the model's settings.
        if (section == ViewMenuSection::savedViews) viewMenu_->addSeparator();
    }
    for (QAction* action : viewMenu_->actions())
        if (!before.contains(action)) viewMenuExtra_.push_back(action);
}

void ViewerScreen::toggleViewMenu() {
    if (viewMenu_->isVisible()) {
        viewMenu_->close();
        return;
    }
    RailButton* button = railButton(QStringLiteral("view-menu"));
    refreshViewMenu();
    fillViewMenuSections();
    // Right-aligned with the button, which sits at the window's right edge.
    const QSize menuSize = viewMenu_->sizeHint();
    const QPoint below(button->width() - menuSize.width(), button->height() + kMenuGap);
    viewMenu_->popup(button->mapToGlobal(below));
}

}  // namespace qv
