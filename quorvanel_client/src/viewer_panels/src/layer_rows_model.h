#pragma once

#include <viewer_panels/layer_list.h>

#include <QAbstractListModel>
#include <optional>

#include "layer_list_state.h"

namespace qv {

// The item model of the layer list: one item per row of the last build, its texts and keys computed
// when asked (only visible rows are). Part names come from the package through its object cache.
// UI thread.
class LayerRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    LayerRowsModel(const LayerListState* state, QObject* parent = nullptr);

    // Takes the rows of a build with the inputs they show. The same rows keep the items (and the
    // list's scroll position) and only change their data.
    void setContent(LayerRows rows, const LayerListInputs* inputs);
    const LayerRows& content() const { return rows_; }
    const LayerRow& rowAt(int row) const { return rows_.rows[std::size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A layer row's isolate callback exists: its subtree holds meshed parts.
    bool canIsolate(int layer) const;
    bool isolateShown(const LayerRow& row) const;
    bool countShown(const LayerRow& row) const;
    bool toggleShown(const LayerRow& row) const;
    bool layerShown(int layer) const;
    // The heading text of a search (Turkish).
    QString headingText() const;
    // The object of a part or hit row, or none (unknown id or unreadable record).
    std::optional<ModelObject> objectOf(const LayerRow& row) const;

private:
    // A layer's name as the list shows it.
    QString shownName(int layer) const;
    const LayerListState* state_;
    const LayerListInputs* inputs_ = nullptr;
    LayerRows rows_;
};

}  // namespace qv
