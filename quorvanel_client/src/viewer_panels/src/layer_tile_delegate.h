#pragma once

#include <viewer_panels/layer_list.h>

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

namespace qv {

class LayerRowsModel;

// Where the controls of a layer row are: indented by depth × 16 pixels, a 24 × 36 toggle area, a
// 36 × 36 check box, a 12 × 12 swatch, the name, and at the end the isolate button.
struct LayerTileRects {
    QRect toggle;
    QRect checkBox;
    QRect swatch;
    QRect name;
    QRect isolate;
};
LayerTileRects layerTileRects(const QRect& row, int depth);

// Paints the rows of the layer list (layer tiles, part tiles, "more" rows and the search heading)
// from the row model's data. UI thread.
class LayerTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    LayerTileDelegate(const LayerRowsModel* model, LayerListColors colors, QObject* parent = nullptr);

    // The rectangle of a control in a row's rectangle; empty when the row does not show it.
    QRect controlRect(const QModelIndex& index, const QRect& rowRect, LayerListControl control) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    void paintLayer(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintPart(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    const QIcon& icon(const QString& name, const QColor& colour, int size) const;

    const LayerRowsModel* model_;
    LayerListColors colors_;
    mutable QHash<QString, QIcon> icons_;
};

}  // namespace qv
