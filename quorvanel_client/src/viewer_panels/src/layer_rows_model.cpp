/*
 * Exposes the rows built by LayerListState as a flat Qt list model and computes each role's value
 * on request from the row, the state and the current inputs. setContent chooses between a
 * data-only refresh and a full reset. The tile delegate shares the layerShown, isolateShown,
 * countShown and toggleShown predicates, so what it paints and hit-tests agrees with what data()
 * reports. Part and hit rows look up their object in the package by render id, and a failed read
 * becomes no value.
 */
#include "layer_rows_model.h"

#include <l10n/tr.h>

namespace qv {

LayerRowsModel::LayerRowsModel(const LayerListState* state, QObject* parent)
    : QAbstractListModel(parent), state_(state) {}

void LayerRowsModel::setContent(LayerRows rows, const LayerListInputs* inputs) {
    // Only the pointer is kept, so data() reads the inputs as they stand when it is called.
    inputs_ = inputs;
    // Equal row lists keep the same items, so views keep their scroll position. The search counts
    // and flags are still replaced, because the heading text depends on them.
    if (rows.rows == rows_.rows) {
        rows_ = std::move(rows);
        // The guard avoids index(-1) when the list is empty.
        if (!rows_.rows.empty()) emit dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    // Any difference in the rows, even a single changed depth, resets the whole model.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int LayerRowsModel::rowCount(const QModelIndex& parent) const {
    // The model is flat: no valid index has children.
    return parent.isValid() ? 0 : int(rows_.rows.size());
}

Qt::ItemFlags LayerRowsModel::flags(const QModelIndex& index) const {
    // Rows act through their own controls; the view selects nothing.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool LayerRowsModel::layerShown(int layer) const {
    return inputs_ && layer >= 0 && std::size_t(layer) < inputs_->layerShown.size() &&
           inputs_->layerShown[std::size_t(layer)];
}

bool LayerRowsModel::canIsolate(int layer) const {
    // subtreeCount covers the layer's own meshes and those of all its descendants, so zero means
    // isolating would show nothing.
    return state_->subtreeCount(layer) >= 1;
}

bool LayerRowsModel::isolateShown(const LayerRow& row) const {
    // The isolate control appears only on the row of the focused layer.
    return row.kind == LayerRow::Kind::Layer && inputs_ && inputs_->focusedLayer == row.layer &&
           canIsolate(row.layer);
}

bool LayerRowsModel::countShown(const LayerRow& row) const {
    // The count and the isolate control share the right edge, so the count is hidden whenever
    // isolate is shown.
    return row.kind == LayerRow::Kind::Layer && !isolateShown(row) && state_->subtreeCount(row.layer) > 0;
}

bool LayerRowsModel::toggleShown(const LayerRow& row) const {
    // Search rows are flat, so they never get an open/close toggle.
    return row.kind == LayerRow::Kind::Layer && !rows_.search && state_->expandable(row.layer);
}

QString LayerRowsModel::headingText() const {
    if (rows_.partNamesAbsent) return QStringLiteral("Parçalar aranıyor…");
    if (rows_.hitCount == 0) return QStringLiteral("Eşleşen parça yok");
    // For example, 450 hits gives the heading with 450 and 300, while 120 hits gives only the
    // plain count.
    if (rows_.hitCount > LayerListState::kMaxHits) {
        return QStringLiteral("Parçalar (%1; ilk %2 gösteriliyor)")
            .arg(rows_.hitCount)
            .arg(LayerListState::kMaxHits);
    }
    return QStringLiteral("Parçalar (%1)").arg(rows_.hitCount);
}

std::optional<ModelObject> LayerRowsModel::objectOf(const LayerRow& row) const {
    const auto& package = state_->package();
    if (!package) return std::nullopt;
    try {
        // Only std::exception is turned into no value; anything else propagates out of data().
        return package->objectByRenderId(row.renderId);
    } catch (const std::exception&) {
        // A record that cannot be read shows as an unknown part: nothing.
        return std::nullopt;
    }
}

QString LayerRowsModel::shownName(int layer) const {
    const QString& name = state_->layer(layer).name;
    // The layer a grouping makes for parts without a value is the app's own word, not model data,
    // so it is translated; a file's layer of the same name is shown as the file has it.
    const auto& package = state_->package();
    // The name is translated only when the package has a grouping and the name equals the
    // grouping's unspecified name.
    if (package && package->grouping() && name == LayerGrouping::unspecifiedName()) return qv::tr(name);
    return name;
}

QVariant LayerRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const LayerRow& row = rows_.rows[std::size_t(index.row())];
    switch (row.kind) {
        case LayerRow::Kind::Layer: {
            // The key roles use the raw name rather than shownName, so keys stay the same when the
            // UI language changes.
            const QString& name = state_->layer(row.layer).name;
            switch (role) {
                case Qt::DisplayRole:
                case Qt::ToolTipRole:
                    return shownName(row.layer);
                case Qt::CheckStateRole:
                    return layerShown(row.layer) ? Qt::Checked : Qt::Unchecked;
                case Qt::DecorationRole:
                    return QColor::fromRgba(state_->layer(row.layer).color);
                case kLayerListKeyRole:
                    return QStringLiteral("layer-") + name;
                case kLayerListToggleKeyRole:
                    // When a control is hidden its key is an invalid QVariant, so no key is given
                    // for an absent control.
                    return toggleShown(row) ? QVariant(QStringLiteral("layer-toggle-") + name) : QVariant();
                case kLayerListCountKeyRole:
                    return countShown(row) ? QVariant(QStringLiteral("layer-count-") + name) : QVariant();
                case kLayerListIsolateKeyRole:
                    return isolateShown(row) ? QVariant(QStringLiteral("layer-isolate-") + name) : QVariant();
                case kLayerListCountRole:
                    return countShown(row) ? QVariant(QString::number(state_->subtreeCount(row.layer)))
                                           : QVariant();
                case kLayerListExpandedRole:
                    return state_->expanded(row.layer);
                case kLayerListHighlightRole:
                    return inputs_ && inputs_->focusedLayer == row.layer;
                case kLayerListLayerRole:
                    return row.layer;
                default:
                    return {};
            }
        }
        case LayerRow::Kind::Part:
        case LayerRow::Kind::Hit: {
            const bool hit = row.kind == LayerRow::Kind::Hit;
            switch (role) {
                case kLayerListKeyRole:
                    return (hit ? QStringLiteral("part-") : QStringLiteral("tree-part-")) +
                           QString::number(row.renderId);
                case kLayerListRenderIdRole:
                    return row.renderId;
                case kLayerListHighlightRole:
                    return inputs_ && inputs_->selectedRenderId == row.renderId;
                case Qt::DisplayRole:
                case Qt::ToolTipRole: {
                    const auto object = objectOf(row);
                    // An unknown object gives an invalid QVariant; paintPart reads an invalid
                    // DecorationRole as a part to skip.
                    return object ? QVariant(qv::tr(object->displayName())) : QVariant();
                }
                case Qt::DecorationRole: {
                    const auto object = objectOf(row);
                    return object ? QVariant(object->hasMesh) : QVariant();
                }
                case kLayerListSecondLineRole: {
                    if (!hit) return {};
                    const auto object = objectOf(row);
                    // Only hit rows get a second line, and the object's layer index is
                    // range-checked before use.
                    if (!object || !object->layer || *object->layer < 0 ||
                        *object->layer >= state_->layerCount()) {
                        return {};
                    }
                    return state_->layer(*object->layer).name;
                }
                default:
                    return {};
            }
        }
        case LayerRow::Kind::More:
            if (role == Qt::DisplayRole) {
                return qv::tr(QStringLiteral("ve %1 parça daha (aramayla bulunur)").arg(row.more));
            }
            return {};
        case LayerRow::Kind::Heading:
            // The heading text is built here and passed to qv::tr.
            if (role == Qt::DisplayRole) return qv::tr(headingText());
            if (role == kLayerListKeyRole) return QStringLiteral("part-search-count");
            return {};
    }
    // Reached only if kind holds a value outside the enum.
    return {};
}

}  // namespace qv
