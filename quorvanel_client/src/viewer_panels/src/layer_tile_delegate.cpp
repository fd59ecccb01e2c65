/*
 * Paints each row of the layer list and reports where its clickable controls lie. layerTileRects
 * lays out a layer row's toggle, check box, colour swatch, name and isolate areas from the row
 * rectangle and depth. paintLayer draws inside those rects, and controlRect returns the same rects
 * gated by the model's predicates, so hit-testing matches what was painted. Part and hit rows, the
 * More line and the search heading each have their own simpler layout. Font icons are cached by
 * name, colour and size.
 */
#include "layer_tile_delegate.h"

#include <icons/font_icon.h>
#include <l10n/tr.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QStyle>
#include <QStyleOptionButton>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "layer_rows_model.h"

namespace qv {
namespace {

// Each depth level shifts a row's content 16 px to the right.
constexpr int kIndentStep = 16;
constexpr int kIsolateSize = 32;
constexpr int kCheckIndicator = 18;
constexpr int kPartIcon = 16;

QFont withPixelSize(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

// Worked example for a row at left 0, top 0, width 300 (right 299), height 40, depth 1. x is 16,
// the toggle is (16,0,24,40), the check box (40,2,36,36) and the swatch (76,14,12,12) with right
// 87. The isolate area starts at 299-2-32+1 = 266, and the name spans 96 to 96+162.
LayerTileRects layerTileRects(const QRect& row, int depth) {
    const int x = row.left() + depth * kIndentStep;
    const int top = row.top();
    const int height = row.height();
    LayerTileRects rects;
    rects.toggle = QRect(x, top, 24, height);
    rects.checkBox = QRect(x + 24, top + (height - 36) / 2, 36, 36);
    rects.swatch = QRect(x + 60, top + (height - 12) / 2, 12, 12);
    rects.isolate = QRect(row.right() - 2 - kIsolateSize + 1, top + (height - kIsolateSize) / 2, kIsolateSize,
                          kIsolateSize);
    // The name width is clamped to zero on rows too narrow for the fixed controls.
    rects.name = QRect(rects.swatch.right() + 9, top,
                       std::max(0, rects.isolate.left() - 8 - rects.swatch.right() - 9), height);
    return rects;
}

LayerTileDelegate::LayerTileDelegate(const LayerRowsModel* model, LayerListColors colors, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), colors_(std::move(colors)) {}

const QIcon& LayerTileDelegate::icon(const QString& name, const QColor& colour, int size) const {
    // Equal name, ARGB colour and size map to one cache entry; any difference creates another.
    const QString key =
        name + QLatin1Char('/') + colour.name(QColor::HexArgb) + QLatin1Char('/') + QString::number(size);
    auto found = icons_.find(key);
    if (found == icons_.end()) found = icons_.insert(key, fontIcon(name, colour, size));
    return *found;
}

QRect LayerTileDelegate::controlRect(const QModelIndex& index, const QRect& rowRect,
                                     LayerListControl control) const {
    if (!index.isValid()) return {};
    // Row returns the whole row rectangle for every valid row kind.
    if (control == LayerListControl::Row) return rowRect;
    const LayerRow& row = model_->rowAt(index.row());
    // Only layer rows have toggle, check box or isolate controls.
    if (row.kind != LayerRow::Kind::Layer) return {};
    const LayerTileRects rects = layerTileRects(rowRect, row.depth);
    switch (control) {
        case LayerListControl::Toggle:
            // A hidden control yields an empty QRect, whose contains() is false, so clicks and
            // tooltips miss it.
            return model_->toggleShown(row) ? rects.toggle : QRect();
        case LayerListControl::CheckBox:
            return rects.checkBox;
        case LayerListControl::Isolate:
            return model_->isolateShown(row) ? rects.isolate : QRect();
        case LayerListControl::Row:
            break;
    }
    return {};
}

QSize LayerTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Every row has the fixed LayerList::kRowHeight; its width follows the view.
    return QSize(option.rect.width(), LayerList::kRowHeight);
}

void LayerTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    if (!index.isValid()) return;
    const LayerRow& row = model_->rowAt(index.row());
    // save() and restore() wrap the painting, so this row's font, pen and render hints do not leak
    // into the next one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The highlight is drawn first, inset by 1 px with 8 px corners, so the row's content paints
    // over it.
    if (index.data(kLayerListHighlightRole).toBool()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), 8, 8);
        painter->fillPath(path, colors_.highlight);
    }
    switch (row.kind) {
        case LayerRow::Kind::Layer:
            paintLayer(painter, option, index);
            break;
        case LayerRow::Kind::Part:
        case LayerRow::Kind::Hit:
            paintPart(painter, option, index);
            break;
        case LayerRow::Kind::More: {
            // Its 28 px offset matches a tree part's icon left (depth*16 + 20 + 8), so the More
            // line aligns with the parts above it.
            const QRect text = option.rect.adjusted(row.depth * kIndentStep + 28, 0, -8, 0);
            painter->setFont(withPixelSize(option.font, 12));
            painter->setPen(colors_.muted);
            painter->drawText(
                text, Qt::AlignLeft | Qt::AlignVCenter,
                painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
            break;
        }
        case LayerRow::Kind::Heading: {
            const QRect text = option.rect.adjusted(8, 8, -8, 0);
            QFont font = withPixelSize(option.font, 13);
            font.setWeight(QFont::DemiBold);
            painter->setFont(font);
            painter->setPen(colors_.muted);
            painter->drawText(
                text, Qt::AlignLeft | Qt::AlignVCenter,
                painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
            break;
        }
    }
    painter->restore();
}

void LayerTileDelegate::paintLayer(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const LayerRow& row = model_->rowAt(index.row());
    const LayerTileRects rects = layerTileRects(option.rect, row.depth);
    if (model_->toggleShown(row)) {
        const bool expanded = index.data(kLayerListExpandedRole).toBool();
        // An 18 px icon square is centred in the toggle area.
        const QRect area(rects.toggle.center().x() - 9, rects.toggle.center().y() - 9, 18, 18);
        icon(expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"), colors_.muted, 18)
            .paint(painter, area);
    }
    // The check box, drawn by the application's style like every other check box of the program.
    const bool shown = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    QStyleOptionButton box;
    // The 18 px indicator is centred in the 36 px check-box area, shifted by 1 px.
    box.rect = QRect(rects.checkBox.center().x() - kCheckIndicator / 2 + 1,
                     rects.checkBox.center().y() - kCheckIndicator / 2 + 1, kCheckIndicator, kCheckIndicator);
    box.state = QStyle::State_Enabled | (shown ? QStyle::State_On : QStyle::State_Off);
    box.palette = option.palette;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
    // For layer rows DecorationRole holds the layer colour as a QColor.
    painter->fillRect(rects.swatch, index.data(Qt::DecorationRole).value<QColor>());

    QRect name = rects.name;
    // The right edge holds the isolate icon, or else the count, or else nothing. The name keeps
    // rects.name's width only when isolate is shown.
    if (model_->isolateShown(row)) {
        icon(QStringLiteral("filter_center_focus"), colors_.primary, 20)
            .paint(painter, rects.isolate.adjusted(6, 6, -6, -6));
    } else if (model_->countShown(row)) {
        painter->setFont(withPixelSize(option.font, 11));
        const QString count = index.data(kLayerListCountRole).toString();
        const int width = painter->fontMetrics().horizontalAdvance(count);
        // The count is right-aligned 8 px from the row's edge. For example, right 299 with a 20 px
        // count gives a left of 272, and the name then ends at most at 264.
        const QRect countRect(option.rect.right() - 8 - width + 1, option.rect.top(), width,
                              option.rect.height());
        painter->setPen(colors_.muted);
        painter->drawText(countRect, Qt::AlignRight | Qt::AlignVCenter, count);
        name.setRight(std::min(name.right(), countRect.left() - 8));
    } else {
        // With no control on the right, the name runs to 8 px from the edge, over the unused
        // isolate area.
        name.setRight(option.rect.right() - 8);
    }
    painter->setFont(withPixelSize(option.font, 13));
    painter->setPen(colors_.text);
    painter->drawText(
        name, Qt::AlignLeft | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, name.width()));
}

void LayerTileDelegate::paintPart(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const LayerRow& row = model_->rowAt(index.row());
    const QVariant hasMesh = index.data(Qt::DecorationRole);
    // An invalid DecorationRole means objectOf found no object for this render id.
    if (!hasMesh.isValid()) return;  // an unknown part shows nothing
    const bool hit = row.kind == LayerRow::Kind::Hit;
    // Hits form a flat list and start at the row's left. Tree parts indent by depth*16 + 20.
    const int indent = hit ? 0 : row.depth * kIndentStep + 20;
    const int left = option.rect.left() + indent + 8;
    const QRect iconRect(left, option.rect.center().y() - kPartIcon / 2 + 1, kPartIcon, kPartIcon);
    icon(hasMesh.toBool() ? QStringLiteral("view_in_ar") : QStringLiteral("hide_source"), colors_.muted,
         kPartIcon)
        .paint(painter, iconRect);
    const int textLeft = iconRect.right() + 9;
    const int textWidth = std::max(0, option.rect.right() - 8 - textLeft);
    const QString layerName = index.data(kLayerListSecondLineRole).toString();
    const QFont nameFont = withPixelSize(option.font, 13);
    painter->setFont(nameFont);
    painter->setPen(colors_.text);
    const QString name =
        painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, textWidth);
    // A hit with a known layer is drawn in two lines: the name in 17 px at top+2, then the layer
    // name in a smaller muted 15 px line below it.
    if (hit && !layerName.isEmpty()) {
        const int top = option.rect.top() + 2;
        painter->drawText(QRect(textLeft, top, textWidth, 17), Qt::AlignLeft | Qt::AlignVCenter, name);
        painter->setFont(withPixelSize(option.font, 11));
        painter->setPen(colors_.muted);
        painter->drawText(QRect(textLeft, top + 17, textWidth, 15), Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(layerName, Qt::ElideRight, textWidth));
    } else {
        painter->drawText(QRect(textLeft, option.rect.top(), textWidth, option.rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, name);
    }
}

bool LayerTileDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    // The custom tooltip appears only over a visible isolate control, because controlRect is empty
    // when isolate is hidden.
    if (event && view && index.isValid() &&
        controlRect(index, option.rect, LayerListControl::Isolate).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), qv::tr("Yalnız bunu göster"), view);
        return true;
    }
    // Elsewhere the default handler shows the row's ToolTipRole text.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace qv
