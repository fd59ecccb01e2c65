// The view menu's items for the active model's part name and part tree.
#include <l10n/tr.h>
#include <model_package/model_package.h>

#include <QAction>
#include <QMenu>

#include "detached_task.h"
#include "main/viewer_screen.h"

namespace qv {

QString ViewerScreen::partNameItemText(const ViewerScreenState& state) {
    const auto& model = state.activeModel();
    if (!model) return {};
    const std::optional<QString>& attribute = model->package()->nameAttribute();
    return qv::tr("Parça adı") + QStringLiteral(": ") + (attribute ? *attribute : qv::tr("dosyadaki ad"));
}

QString ViewerScreen::treeItemText(const ViewerScreenState& state) {
    const auto& model = state.activeModel();
    if (!model) return {};
    const LayerGrouping* grouping = model->package()->grouping();
    return qv::tr("Parça ağacı") + QStringLiteral(": ") +
           (grouping ? grouping->keys.join(QStringLiteral(" > ")) : qv::tr("dosyadaki katmanlar"));
}

void ViewerScreen::addNamingMenuItems() {
    // The items are made anew at each opening of the menu, with the texts of that moment. Their work
    // is queued: the dialogs open after the menu has closed.
    setViewMenuItems(ViewMenuSection::partName, [this](QMenu& menu) {
        QAction* item = menu.addAction(partNameItemText(*state_));
        item->setObjectName(QStringLiteral("view-part-name"));
        connect(
            item, &QAction::triggered, this, [this] { detail::runDetached(state_->choosePartName()); },
            Qt::QueuedConnection);
    });
    setViewMenuItems(ViewMenuSection::partTree, [this](QMenu& menu) {
        QAction* item = menu.addAction(treeItemText(*state_));
        item->setObjectName(QStringLiteral("view-tree"));
        connect(
            item, &QAction::triggered, this, [this] { detail::runDetached(state_->chooseTree()); },
            Qt::QueuedConnection);
    });
}

}  // namespace qv
