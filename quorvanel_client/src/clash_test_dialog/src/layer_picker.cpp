/*
 * Builds one side's layer picker: a framed column with a title, a selection count, a search field
 * and a list of layer paths. The picker works out each layer's path and its folded search form
 * once. On each search edit or row tap, layerPickerRows recomputes which layer indices to list and
 * hands them to LayerRowModel. The model reads paths and check state through pointers to the
 * picker's path list and the caller's selection set. toggle changes that set in place, so the set
 * must stay alive while the picker and its model exist.
 */
#include "layer_picker.h"

#include <icons/font_icon.h>
#include <l10n/search_fold.h>
#include <l10n/tr.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv {

// Walks every layer once in index order, so the result is ascending. With an empty query a layer
// is kept when it has no parent or its path is selected. With a query only the folded match
// counts, and selection adds nothing. For the six test layers with "Boru::Balast" selected and no
// query, this gives {0, 1, 3, 4}. paths and folded are indexed by layer index and must be at least
// as long as layers.
std::vector<int> layerPickerRows(const std::vector<ModelLayer>& layers, const QStringList& paths,
                                 const std::vector<SearchFolded>& folded, const QSet<QString>& selected,
                                 const SearchFolded& foldedQuery) {
    std::vector<int> rows;
    for (int i = 0; i < int(layers.size()); ++i) {
        const bool keep = foldedQuery.isEmpty()
                              ? !layers[std::size_t(i)].parent || selected.contains(paths[i])
                              : searchContains(folded[std::size_t(i)], foldedQuery);
        if (keep) rows.push_back(i);
    }
    return rows;
}

// Keeps pointers, not copies, so the model always reads the picker's current paths and selection;
// views learn of changes only through setRows or selectionChanged.
LayerRowModel::LayerRowModel(QString side, const QStringList* paths, const QSet<QString>* selected,
                             QObject* parent)
    : QAbstractListModel(parent), side_(std::move(side)), paths_(paths), selected_(selected) {}

int LayerRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

// Maps the view row to a layer index through rows_, then to its path. The key role joins side and
// path, so side "a" and "Boru::Balast" give "clash-test-a-Boru::Balast".
QVariant LayerRowModel::data(const QModelIndex& index, int role) const {
    // An invalid index or a row past rows_ gets an empty QVariant.
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const QString& path = (*paths_)[rows_[std::size_t(index.row())]];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return path;
        case Qt::CheckStateRole:
            return selected_->contains(path) ? Qt::Checked : Qt::Unchecked;
        case kClashTestRowKeyRole:
            return QStringLiteral("clash-test-") + side_ + QLatin1Char('-') + path;
        default:
            return {};
    }
}

// Without ItemIsUserCheckable the view never flips the box by itself, and without ItemIsSelectable
// nothing can be selected.
Qt::ItemFlags LayerRowModel::flags(const QModelIndex& index) const {
    // The check box only shows the state; tapping the row toggles it.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// A different list goes through a full reset, so views rebuild every row and lose their scroll
// position.
void LayerRowModel::setRows(std::vector<int> rows) {
    if (rows == rows_) {
        // Same rows (a tap without a search): only the marks change, and the list keeps its scroll.
        selectionChanged();
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void LayerRowModel::selectionChanged() {
    // One dataChanged over all rows, limited to CheckStateRole. With no rows there is no valid
    // range, so nothing is emitted.
    if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1), {Qt::CheckStateRole});
}

// paths_ and folded_ are filled before model_ is made, because the model points at paths_ and
// refresh reads folded_.
LayerPicker::LayerPicker(QString side, QString title, std::vector<ModelLayer> layers,
                         QSet<QString>* selection, const ClashTestDialogColors& colors, QWidget* parent)
    : QFrame(parent),
      side_(std::move(side)),
      layers_(std::move(layers)),
      selection_(selection),
      colors_(colors) {
    setObjectName(QStringLiteral("clash-test-") + side_ + QStringLiteral("-picker"));
    // The #name selector limits the border rule to this frame, so child widgets do not pick it up.
    setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 12px; }")
                      .arg(objectName(), colors_.outline.name()));
    // paths_[i] and folded_[i] both follow layer index i, which layerPickerRows and toggle rely
    // on.
    for (int i = 0; i < int(layers_.size()); ++i) paths_.push_back(layerPath(layers_, i));
    for (const QString& path : paths_) folded_.push_back(SearchFolded::of(path));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    auto* header = new QHBoxLayout;
    auto* titleLabel = new QLabel(this);
    // Elides to 220 pixels in the label's own font; the tooltip keeps the full title.
    titleLabel->setText(titleLabel->fontMetrics().elidedText(title, Qt::ElideRight, 220));
    titleLabel->setToolTip(title);
    header->addWidget(titleLabel, 1);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("clash-test-") + side_ + QStringLiteral("-count"));
    header->addWidget(count_);
    column->addLayout(header);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("clash-test-") + side_ + QStringLiteral("-search"));
    // The placeholder shows the total layer count, for example "Katman ara (6)" for six layers,
    // not the number listed.
    search_->setPlaceholderText(qv::tr(QStringLiteral("Katman ara (%1)").arg(layers_.size())));
    search_->setClearButtonEnabled(true);
    search_->addAction(fontIcon(QStringLiteral("search"), colors_.muted, kClashTestIconSize),
                       QLineEdit::LeadingPosition);
    // Every edit, including the clear button, recomputes the rows.
    connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
    column->addWidget(search_);

    stack_ = new QStackedWidget(this);
    list_ = new QListView(stack_);
    list_->setObjectName(QStringLiteral("clash-test-") + side_ + QStringLiteral("-list"));
    list_->setUniformItemSizes(true);  // thousands of rows lay out without measuring each
    list_->setTextElideMode(Qt::ElideRight);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Parented to the picker rather than the view.
    model_ = new LayerRowModel(side_, &paths_, selection_, this);
    list_->setModel(model_);
    // The only path by which a row tap changes the selection.
    connect(list_, &QListView::clicked, this, &LayerPicker::toggle);
    auto* empty = new QLabel(qv::tr("Eşleşen katman yok"), stack_);
    empty->setObjectName(QStringLiteral("clash-test-") + side_ + QStringLiteral("-empty"));
    empty->setAlignment(Qt::AlignCenter);
    // Page 0 is the list and page 1 the empty label; refresh selects pages by these indices, so
    // this order matters.
    stack_->addWidget(list_);
    stack_->addWidget(empty);
    column->addWidget(stack_, 1);
    // Fills the count and rows before any edit.
    refresh();
}

// Maps the clicked view row to its layer, then flips the path in the shared set: remove returns
// false when the path was absent, and then it is inserted.
void LayerPicker::toggle(const QModelIndex& index) {
    if (!index.isValid()) return;
    const QString& path = paths_[model_->layerAt(index.row())];
    if (!selection_->remove(path)) selection_->insert(path);
    // The count, and the rows (a selected layer stays listed during a search).
    refresh();
}

// An empty selection shows "Tamamı" in the muted colour. Otherwise the set's size is shown, for
// example "3 katman" in the primary colour. Selected paths that match no layer are counted too,
// since the size comes from the set.
void LayerPicker::refresh() {
    if (selection_->isEmpty()) {
        count_->setText(qv::tr("Tamamı"));
        count_->setStyleSheet(QStringLiteral("color: %1;").arg(colors_.muted.name()));
    } else {
        count_->setText(qv::tr(QString::number(selection_->size()) + QStringLiteral(" katman")));
        count_->setStyleSheet(QStringLiteral("color: %1;").arg(colors_.primary.name()));
    }
    // Trims before folding, so a query of only spaces lists the same rows as no query.
    const SearchFolded query = SearchFolded::of(search_->text().trimmed());
    model_->setRows(layerPickerRows(layers_, paths_, folded_, *selection_, query));
    // Shows the empty label when no row is listed.
    stack_->setCurrentIndex(model_->rowCount() > 0 ? 0 : 1);
}

}  // namespace qv
