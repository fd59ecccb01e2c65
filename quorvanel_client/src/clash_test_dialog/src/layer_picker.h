#pragma once

#include <l10n/search_fold.h>
#include <model_package/model_layer.h>

#include <QAbstractListModel>
#include <QFrame>
#include <QSet>
#include <QStringList>
#include <functional>
#include <vector>

#include "clash_test_dialog/clash_test_dialog.h"

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace qv {

// The rows a layer picker lists: with a query (already folded) the layers whose folded path holds it,
// else the root layers and every deeper layer whose path is selected; both in layer order.
std::vector<int> layerPickerRows(const std::vector<ModelLayer>& layers, const QStringList& paths,
                                 const std::vector<SearchFolded>& folded, const QSet<QString>& selected,
                                 const SearchFolded& foldedQuery);

// The rows of one picker as a list model: display text the path, check state whether it is selected,
// kClashTestRowKeyRole the row's key. A ship has thousands of layers, so the rows are items of one
// list view, not a widget each.
class LayerRowModel : public QAbstractListModel {
    Q_OBJECT
public:
    LayerRowModel(QString side, const QStringList* paths, const QSet<QString>* selected, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setRows(std::vector<int> rows);
    // The layer index of a row.
    int layerAt(int row) const { return rows_.at(std::size_t(row)); }
    // Tells the view that the check marks may have changed.
    void selectionChanged();

private:
    QString side_;
    const QStringList* paths_;
    const QSet<QString>* selected_;
    std::vector<int> rows_;
};

// One side's layer picker: header with title and selection count, search field, the rows. Tapping a
// row adds its path to the side's selection or removes it.
class LayerPicker : public QFrame {
    Q_OBJECT
public:
    LayerPicker(QString side, QString title, std::vector<ModelLayer> layers, QSet<QString>* selection,
                const ClashTestDialogColors& colors, QWidget* parent);

private:
    // Redraws the count and the rows.
    void refresh();
    void toggle(const QModelIndex& index);

    QString side_;
    std::vector<ModelLayer> layers_;
    QSet<QString>* selection_;
    ClashTestDialogColors colors_;
    QStringList paths_;
    std::vector<SearchFolded> folded_;
    QLabel* count_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    LayerRowModel* model_ = nullptr;
};

}  // namespace qv
