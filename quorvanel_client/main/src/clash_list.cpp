/*
 * Shows the clashes between two packages as one scrolling panel: caller-added header widgets, a
 * strip of filter chips counting clashes by shape, and a list of collapsible group headers, clash
 * tiles and text rows. ClashList owns the inputs, groups, expanded group positions and shape
 * counts, and ClashListModel reads them through pointers while holding only the flat ClashRow
 * vector that redraw rebuilds. ClashRowDelegate paints each row by its kind from the model's
 * roles, and ClashListView reports left-button releases with a row-relative point, so that clicked
 * can tell a group's button from the rest of its header. A new clash list goes through regroup, a
 * chip goes through setFilter, and unchanged lists only redraw. A change of selection runs a short
 * fade, and the model turns it into each tile's background strength.
 */
#include "main/clash_list.h"

#include <l10n/tr.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "main/app_theme.h"

namespace qv {

namespace {

// Row heights by kind, as sizeHint chooses them: group header, clash tile (name rows at +2 and +20
// and the description at +38, 18 high, ending at 56) and plain text rows.
constexpr int kHeaderHeight = 32;
constexpr int kTileHeight = 58;
constexpr int kTextRowHeight = 28;
constexpr int kButtonSize = 28;
constexpr int kSelectionFadeMs = 200;
// Dots drawn before the first and second object names of the selected tile only, so the two parts
// can be told apart.
const QColor kFirstDot(0xFF, 0x73, 0x0D);
const QColor kSecondDot(0x1E, 0xA0, 0xFF);

// A filter of nullopt stands for all clashes; label and tooltip go through qv::tr, and the suffix
// ends the button's object name.
struct FilterChip {
    std::optional<ClashShape> filter;
    const char* label;
    const char* tooltip;
    const char* suffix;
};

// Chip order on screen; rebuildChips skips a shape chip whose count is zero, but the last,
// unfiltered chip is always shown with the total.
const FilterChip kChips[] = {
    {ClashShape::other, "Adaylar", "Bakılması gereken çakışmalar", "other"},
    {ClashShape::end, "Uç birleşimi",
     "Bir borunun veya profilin yalnızca ucu diğer parçanın içinde: kesilmeden bırakılmış uç veya ek yeri "
     "olabilir",
     "end"},
    {ClashShape::crossing, "Boydan geçiş",
     "Uzun bir parça diğerinin içinden geçiyor: deliği çizilmemiş levha geçişi veya boruya geçirilmiş parça "
     "olabilir",
     "crossing"},
    {ClashShape::small, "Küçük parça", "Parçalardan biri çok küçük: cıvata, somun, conta olabilir", "small"},
    {std::nullopt, "Tümü", "Bütün çakışmalar", "all"},
};

// A square button 4 px from the row's right edge, centred vertically: for a row at x 0, 300 wide
// and 32 high, right() is 299, so it spans x 267 to 294 and y 2 to 29. Painting and hit testing
// both use it, so they always agree.
QRect buttonRect(const QRect& row) {
    return QRect(row.right() - kButtonSize - 4, row.top() + (row.height() - kButtonSize) / 2, kButtonSize,
                 kButtonSize);
}

}  // namespace

// --- Model ---

ClashListModel::ClashListModel(QObject* parent) : QAbstractListModel(parent) {}

// Flat list: only the invalid root has rows, so no row has children.
int ClashListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Bounds-checked; the pointer refers into rows_ and goes stale at the next reset.
const ClashRow* ClashListModel::rowAt(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<size_t>(row)];
}

// Linear search returning the first row with the key, or an invalid index when none has it.
QModelIndex ClashListModel::indexOfKey(const QString& key) const {
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
        if (rows_[static_cast<size_t>(i)].key == key) return index(i);
    return {};
}

// Wrapping the swap in begin/end reset makes attached views drop every index they held.
void ClashListModel::reset(std::vector<ClashRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// The row's index means a clash position for tiles and a group position for headers; each is
// bounds-checked, so a stale index yields empty values instead of a read out of range.
QVariant ClashListModel::data(const QModelIndex& index, int role) const {
    const ClashRow* row = rowAt(index.row());
    if (!row || !inputs_) return {};
    const Clash* clash = nullptr;
    if (row->kind == ClashRow::Kind::tile && inputs_->clashes && row->index >= 0 &&
        row->index < static_cast<int>(inputs_->clashes->size()))
        clash = &(*inputs_->clashes)[static_cast<size_t>(row->index)];
    const ClashGroup* group = nullptr;
    if (row->kind == ClashRow::Kind::group && groups_ && row->index >= 0 &&
        row->index < static_cast<int>(groups_->size()))
        group = &(*groups_)[static_cast<size_t>(row->index)];
    switch (role) {
        case KeyRole:
            return row->key;
        case KindRole:
            return static_cast<int>(row->kind);
        case IndexRole:
            return row->index;
        case DismissedRole:
            return row->dismissed;
        case ExpandedRole:
            // expanded_ holds group positions, so a regrouping that moves groups invalidates it;
            // regroup and setFilter clear it.
            return expanded_ && expanded_->count(row->index) > 0;
        case CountRole:
            return group ? static_cast<int>(group->indices.size()) : 0;
        case Qt::DisplayRole:
            // Headers show the group key, tiles the first object's name, and summary and heading
            // rows the text from clashRowText.
            if (group) return group->key;
            if (clash) return clashObjectName(inputs_->firstPackage.get(), clash->first);
            return clashRowText(*row);
        case Qt::ToolTipRole:
            // The tooltip names what the header's button will do, which flips once the group is
            // dismissed.
            if (group) return qv::tr(row->dismissed ? "Yeniden bakılacaklara al" : "Sorun değil");
            return {};
        case FirstNameRole:
            return clash ? clashObjectName(inputs_->firstPackage.get(), clash->first) : QVariant();
        case SecondNameRole:
            return clash ? clashObjectName(inputs_->secondPackage.get(), clash->second) : QVariant();
        case DescriptionRole:
            if (!clash) return {};
            return qv::tr(
                describeClash(*clash, inputs_->requiredClearance ? inputs_->requiredClearance(*clash) : 0.0));
        case SelectedRole:
            return clash && inputs_->selected && *inputs_->selected == std::size_t(row->index);
        // A 0 to 1 strength for the tile background: the new selection fades in with fadeLevel and
        // the previous one fades out with its complement, so halfway both sit at 0.5. Idle,
        // fadeLevel is 1 and fadingOut_ is empty.
        case SelectionLevelRole: {
            if (!clash || !list_) return 0.0;
            const auto position = std::size_t(row->index);
            if (inputs_->selected == position) return list_->fadeLevel();
            if (list_->fadingOut_ == position) return 1.0 - list_->fadeLevel();
            return 0.0;
        }
        case ButtonKeyRole:
            if (!group) return {};
            // For example, prefix "a" and a not yet dismissed group at position 3 give
            // "a-dismiss-3".
            return inputs_->keyPrefix +
                   (row->dismissed ? QStringLiteral("-restore-") : QStringLiteral("-dismiss-")) +
                   QString::number(row->index);
        case PenetrationRole:
            return clash && clash->penetration;
        default:
            return {};
    }
}

// --- Delegate ---

class ClashRowDelegate : public QStyledItemDelegate {
public:
    // Parented to the list, which therefore deletes it.
    ClashRowDelegate(ClashList* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto kind = static_cast<ClashRow::Kind>(index.data(ClashListModel::KindRole).toInt());
        const int height = kind == ClashRow::Kind::tile    ? kTileHeight
                           : kind == ClashRow::Kind::group ? kHeaderHeight
                                                           : kTextRowHeight;
        return QSize(option.rect.width(), height);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ThemeColors& colors = quorVanelTheme().colors;
        const auto kind = static_cast<ClashRow::Kind>(index.data(ClashListModel::KindRole).toInt());
        // Content is inset 8 px on both sides; backgrounds still fill the full option.rect.
        const QRect r = option.rect.adjusted(8, 0, -8, 0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QFont font = option.font;
        const QFontMetrics metrics(font);
        // Summary and dismissed-heading rows are a single elided line in the muted colour.
        if (kind == ClashRow::Kind::summary || kind == ClashRow::Kind::dismissedHeading) {
            painter->setPen(colors.onSurfaceVariant);
            painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                              metrics.elidedText(index.data().toString(), Qt::ElideRight, r.width()));
        } else if (kind == ClashRow::Kind::group) {
            const bool dismissed = index.data(ClashListModel::DismissedRole).toBool();
            const bool expanded = index.data(ClashListModel::ExpandedRole).toBool();
            const QColor text = dismissed ? colors.onSurfaceVariant : colors.onSurface;
            painter->setPen(text);
            // The chevron: down when open, right when closed.
            const QPointF c(r.left() + 8, r.center().y());
            QPainterPath chevron;
            if (expanded) {
                chevron.moveTo(c + QPointF(-4, -2));
                chevron.lineTo(c + QPointF(0, 2));
                chevron.lineTo(c + QPointF(4, -2));
            } else {
                chevron.moveTo(c + QPointF(-2, -4));
                chevron.lineTo(c + QPointF(2, 0));
                chevron.lineTo(c + QPointF(-2, 4));
            }
            painter->drawPath(chevron);
            const QString count = QString::number(index.data(ClashListModel::CountRole).toInt());
            const QRect button = buttonRect(option.rect);
            const int countWidth = metrics.horizontalAdvance(count) + 8;
            // Key text runs from 20 px in up to the count. With option.rect 300 wide, r starts at
            // 8 and the button at 267; a count of width 14 makes countWidth 22, so the key is 213
            // wide (28 to 240) and the count spans 244 to 265, 2 px short of the button.
            const QRect keyRect(r.left() + 20, r.top(), button.left() - countWidth - r.left() - 24,
                                r.height());
            painter->drawText(keyRect, Qt::AlignVCenter | Qt::AlignLeft,
                              metrics.elidedText(index.data().toString(), Qt::ElideRight, keyRect.width()));
            painter->drawText(QRect(keyRect.right() + 4, r.top(), countWidth, r.height()),
                              Qt::AlignVCenter | Qt::AlignRight, count);
            // The button: a check mark in a circle, or an undo arrow for a dismissed group.
            painter->setPen(QPen(colors.onSurfaceVariant, 1.5));
            // The 28 px button shrinks to a 14 px glyph box.
            const QRectF glyph = QRectF(button).adjusted(7, 7, -7, -7);
            if (!dismissed) {
                painter->drawEllipse(glyph);
                QPainterPath check;
                check.moveTo(glyph.left() + 3.5, glyph.center().y());
                check.lineTo(glyph.center().x() - 1, glyph.bottom() - 4);
                check.lineTo(glyph.right() - 3, glyph.top() + 4);
                painter->drawPath(check);
            } else {
                // Angles are in sixteenths of a degree: the arc starts at twelve o'clock and
                // sweeps 270 degrees clockwise, and the arrowhead sits at its start on top.
                painter->drawArc(glyph, 90 * 16, -270 * 16);
                QPainterPath head;
                head.moveTo(glyph.center().x() - 3, glyph.top() - 3);
                head.lineTo(glyph.center().x(), glyph.top());
                head.lineTo(glyph.center().x() - 3, glyph.top() + 3);
                painter->drawPath(head);
            }
        } else {
            // Clash tile: selection background, kind icon, two name rows and a smaller description
            // line.
            const bool selected = index.data(ClashListModel::SelectedRole).toBool();
            QColor background = colors.secondaryContainer;
            // The theme colour's own alpha is scaled by the selection level, and a fully
            // transparent fill is skipped.
            background.setAlphaF(background.alphaF() *
                                 index.data(ClashListModel::SelectionLevelRole).toDouble());
            if (background.alpha() > 0) painter->fillRect(option.rect, background);
            // Leading icon: a filled error disc for a penetration, a ruler mark for a clearance clash.
            const bool penetration = index.data(ClashListModel::PenetrationRole).toBool();
            const QRectF icon(r.left(), r.top() + 8, 16, 16);
            if (penetration) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(colors.error);
                painter->drawEllipse(icon.adjusted(1, 1, -1, -1));
                painter->setPen(QPen(colors.surface, 2));
                painter->drawLine(QPointF(icon.center().x(), icon.top() + 4),
                                  QPointF(icon.center().x(), icon.center().y() + 1));
                painter->drawPoint(QPointF(icon.center().x(), icon.bottom() - 4));
            } else {
                painter->setPen(QPen(colors.tertiary, 1.5));
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(icon.adjusted(1, 4, -1, -4));
                // Three tick marks at 4, 8 and 12 px across the ruler box.
                for (int i = 1; i < 4; ++i)
                    painter->drawLine(QPointF(icon.left() + 4 * i, icon.top() + 4),
                                      QPointF(icon.left() + 4 * i, icon.center().y()));
            }
            int x = r.left() + 24;
            // A selected tile gets a coloured dot before each name, pushing the name 14 px right;
            // each name row is 20 px high and elided to fit.
            const auto nameRow = [&](const QString& name, int top, const QColor& dot) {
                int left = x;
                if (selected) {
                    painter->setPen(Qt::NoPen);
                    painter->setBrush(dot);
                    painter->drawEllipse(QRectF(left, top + 6, 8, 8));
                    left += 14;
                }
                painter->setPen(colors.onSurface);
                const QRect rect(left, top, r.right() - left, 20);
                painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft,
                                  metrics.elidedText(name, Qt::ElideRight, rect.width()));
            };
            nameRow(index.data(ClashListModel::FirstNameRole).toString(), r.top() + 2, kFirstDot);
            nameRow(index.data(ClashListModel::SecondNameRole).toString(), r.top() + 20, kSecondDot);
            QFont small = font;
            small.setPointSizeF(font.pointSizeF() * 0.85);
            painter->setFont(small);
            painter->setPen(colors.onSurfaceVariant);
            const QRect description(x, r.top() + 38, r.right() - x, 18);
            painter->drawText(
                description, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(small).elidedText(index.data(ClashListModel::DescriptionRole).toString(),
                                               Qt::ElideRight, description.width()));
        }
        // Restores pen, brush, font and render hints for the next row.
        painter->restore();
    }

private:
    ClashList* list_;
};

// The view forwards where a row was pressed, so that a header's button is told from the header.
class ClashListView : public QListView {
public:
    // Receives the released row and the point relative to that row's top-left corner.
    std::function<void(const QModelIndex&, const QPoint&)> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Base handling runs first; only a left-button release over a valid row is forwarded.
        QListView::mouseReleaseEvent(event);
        if (event->button() != Qt::LeftButton) return;
        const QPoint at = event->position().toPoint();
        const QModelIndex index = indexAt(at);
        if (index.isValid() && onClick) onClick(index, at - visualRect(index).topLeft());
    }
};

// --- List ---

ClashList::ClashList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("clash-list"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // One scroll area holds the header, the chips and the rows, so the whole list scrolls as one:
    // a tall header (two models, a test label, warnings) never leaves only a sliver for the rows.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("clash-list-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is always shown, so the content width stays the same whether or not the list
    // overflows.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll_);
    auto* content = new QWidget(scroll_);
    content->setObjectName(QStringLiteral("clash-list-content"));
    content->setAttribute(Qt::WA_TranslucentBackground);
    scroll_->setWidget(content);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Receives widgets from addHeaderWidget, above the chips and rows.
    header_ = new QVBoxLayout;
    header_->setContentsMargins(8, 0, 8, 0);
    layout->addLayout(header_);

    auto* chipScroll = new QScrollArea(content);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Chips scroll sideways within a fixed 40 px strip.
    chipScroll->setFixedHeight(40);
    chipRow_ = chipScroll;
    // inputs_ still holds its defaults here; rebuildChips renames the strip once a prefix arrives.
    chipRow_->setObjectName(inputs_.keyPrefix + QStringLiteral("-filters"));
    auto* chipHost = new QWidget(chipScroll);
    chips_ = new QHBoxLayout(chipHost);
    chips_->setContentsMargins(8, 0, 8, 0);
    chips_->setSpacing(6);
    chipScroll->setWidget(chipHost);
    layout->addWidget(chipScroll);

    model_ = new ClashListModel(this);
    // The model reads these members of the list directly; the list is the model's parent, so they
    // outlive it.
    model_->inputs_ = &inputs_;
    model_->groups_ = &groups_;
    model_->expanded_ = &expanded_;
    model_->list_ = this;
    auto* view = new ClashListView;
    view->setParent(content);
    view->setObjectName(QStringLiteral("clash-list-rows"));
    view->setModel(model_);
    view->setItemDelegate(new ClashRowDelegate(this));
    // Rows differ in height by kind, so sizes are asked for each row.
    view->setUniformItemSizes(false);
    // The rows take their whole height inside the outer scroll area; the view itself never scrolls
    // (and passes wheel turns on), but still paints only the rows in sight.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed vertical policy pairs with the setFixedHeight in redraw.
    view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The view keeps no selection of its own; the highlighted tile comes only from
    // inputs_.selected.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFrameShape(QFrame::NoFrame);
    view->setMouseTracking(true);
    view->onClick = [this](const QModelIndex& index, const QPoint& at) { clicked(index, at); };
    view_ = view;
    layout->addWidget(view_);
    layout->addStretch(1);

    fade_ = new QVariantAnimation(this);
    fade_->setDuration(kSelectionFadeMs);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    // Each animation step repaints the rows, so SelectionLevelRole is read again at the new level.
    connect(fade_, &QVariantAnimation::valueChanged, view_->viewport(), qOverload<>(&QWidget::update));
    // Once the fade ends, the old selection no longer shows.
    connect(fade_, &QVariantAnimation::finished, this, [this] { fadingOut_.reset(); });

    // Builds the empty state from default inputs.
    regroup();
}

ClashList::~ClashList() = default;

void ClashList::addHeaderWidget(QWidget* widget) {
    header_->addWidget(widget);
}

// sameList compares the clash source, groupings, revisions, packages and prefix. When all match,
// the filter, groups and open groups stay and only the rows are rebuilt, for example for new
// dismissed keys or a new selection.
void ClashList::setInputs(ClashListInputs inputs) {
    const bool sameList = inputs.clashes == inputs_.clashes && inputs.groupings == inputs_.groupings &&
                          inputs.groupingRevisions == inputs_.groupingRevisions &&
                          inputs.firstPackage == inputs_.firstPackage &&
                          inputs.secondPackage == inputs_.secondPackage &&
                          inputs.keyPrefix == inputs_.keyPrefix;
    const bool selectionChanged = inputs.selected != inputs_.selected;
    const std::optional<std::size_t> before = inputs_.selected;
    inputs_ = std::move(inputs);
    // The fade restarts from 0 with the previous selection as the one fading out, even if an
    // earlier fade was midway.
    if (selectionChanged) {
        fadingOut_ = before;
        fade_->stop();
        fade_->start();
    }
    // Positions of another list mean other clashes: nothing of it fades out here.
    if (!sameList) fadingOut_.reset();
    if (sameList) {
        redraw();
        return;
    }
    // A new list resets the filter and expansions.
    regroup();
}

double ClashList::fadeLevel() const {
    // Before any change of selection the animation has not run: the selection shows in full.
    return fade_->state() == QAbstractAnimation::Running ? fade_->currentValue().toDouble() : 1.0;
}

// Starts over for a new clash list: shape counts and the initial filter come from
// clashResetFilter, then groups, chips and rows are rebuilt.
void ClashList::regroup() {
    static const std::vector<Clash> none;
    const std::vector<Clash>& clashes = inputs_.clashes ? *inputs_.clashes : none;
    ClashFilterStart start = clashResetFilter(clashes);
    shapeCounts_ = std::move(start.shapeCounts);
    filter_ = start.filter;
    groups_ = clashGroups(clashes, inputs_.firstPackage.get(), inputs_.secondPackage.get(), filter_);
    ++groupingRuns_;
    expanded_.clear();
    // Small results open every group: 50 shown clashes open all, 51 leave all closed.
    if (clashShownCount(static_cast<int>(clashes.size()), shapeCounts_, filter_) <= 50)
        for (int g = 0; g < static_cast<int>(groups_.size()); ++g) expanded_.insert(g);
    rebuildChips();
    redraw();
}

void ClashList::setFilter(std::optional<ClashShape> filter) {
    // Choosing the current filter again returns early, keeping the user's open groups.
    if (filter == filter_) return;
    filter_ = filter;
    // Unlike regroup, shape counts and chip totals stay as they are; only grouping and expansion
    // change.
    static const std::vector<Clash> none;
    const std::vector<Clash>& clashes = inputs_.clashes ? *inputs_.clashes : none;
    groups_ = clashGroups(clashes, inputs_.firstPackage.get(), inputs_.secondPackage.get(), filter_);
    ++groupingRuns_;
    expanded_.clear();
    if (clashShownCount(static_cast<int>(clashes.size()), shapeCounts_, filter_) <= 50)
        for (int g = 0; g < static_cast<int>(groups_.size()); ++g) expanded_.insert(g);
    rebuildChips();
    redraw();
}

void ClashList::rebuildChips() {
    // Removes every item, the trailing stretch included; deleting its null widget is a no-op.
    while (QLayoutItem* item = chips_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    chipRow_->setObjectName(inputs_.keyPrefix + QStringLiteral("-filters"));
    const int total = inputs_.clashes ? static_cast<int>(inputs_.clashes->size()) : 0;
    // The strip is hidden when there are no clashes or the counts report no classification.
    const bool show = total > 0 && clashesClassified(shapeCounts_);
    chipRow_->setVisible(show);
    if (!show) return;
    for (const FilterChip& chip : kChips) {
        int count = total;
        if (chip.filter) {
            const auto found = shapeCounts_.find(*chip.filter);
            count = found == shapeCounts_.end() ? 0 : found->second;
            if (count == 0) continue;
        }
        auto* button = new QToolButton(chipRow_);
        button->setObjectName(inputs_.keyPrefix + QStringLiteral("-filter-") + QLatin1String(chip.suffix));
        button->setText(qv::tr(chip.label) + QLatin1Char(' ') + QString::number(count));
        button->setToolTip(qv::tr(chip.tooltip));
        button->setCheckable(true);
        // The unfiltered chip is checked when filter_ is nullopt, since two empty optionals
        // compare equal.
        button->setChecked(chip.filter == filter_);
        const std::optional<ClashShape> filter = chip.filter;
        // Queued: choosing a chip rebuilds the chip row, which deletes this button.
        connect(
            button, &QToolButton::clicked, this, [this, filter] { setFilter(filter); }, Qt::QueuedConnection);
        chips_->addWidget(button);
    }
    chips_->addStretch(1);
}

// Rebuilds rows from the current groups, expansion and dismissed keys, then sizes the view to fit
// them all. For example, a summary, two headers and three tiles give 28 + 64 + 174 = 266 px.
void ClashList::redraw() {
    std::set<QString> dismissed;
    for (const QString& key : inputs_.dismissed) dismissed.insert(key);
    const int total = inputs_.clashes ? static_cast<int>(inputs_.clashes->size()) : 0;
    model_->reset(clashListRows(inputs_.keyPrefix, groups_, expanded_, dismissed,
                                clashShownCount(total, shapeCounts_, filter_)));
    // The rows' whole height, so the outer area scrolls them with the header.
    int height = 0;
    for (int row = 0; row < model_->rowCount(); ++row) height += view_->sizeHintForRow(row);
    view_->setFixedHeight(height + 2 * view_->frameWidth());
}

void ClashList::clicked(const QModelIndex& index, const QPoint& at) {
    // The row is resolved again from the model, so a click on an index that is no longer there
    // does nothing.
    const ClashRow* row = model_->rowAt(index.row());
    if (!row) return;
    if (row->kind == ClashRow::Kind::group &&
        buttonRect(QRect(QPoint(0, 0), view_->visualRect(index).size())).contains(at)) {
        // A press on the button does not also toggle the group open or closed.
        pressGroupButton(row->index);
        return;
    }
    activateRow(row->key);
}

// Looks the row up by key, so it still finds the right row after the rows were rebuilt. Tiles go
// to onSelect, headers toggle open or closed, and other kinds do nothing.
void ClashList::activateRow(const QString& key) {
    const QModelIndex index = model_->indexOfKey(key);
    const ClashRow* row = model_->rowAt(index.row());
    if (!row) return;
    if (row->kind == ClashRow::Kind::tile) {
        // onSelect is called only when set and when the index is below the clash count.
        if (inputs_.onSelect && inputs_.clashes && row->index < static_cast<int>(inputs_.clashes->size()))
            inputs_.onSelect((*inputs_.clashes)[static_cast<size_t>(row->index)]);
    } else if (row->kind == ClashRow::Kind::group) {
        // erase returns 0 when the group was closed, in which case it is opened instead.
        if (!expanded_.erase(row->index)) expanded_.insert(row->index);
        redraw();
    }
}

void ClashList::pressGroupButton(int groupPosition) {
    // Out-of-range positions are ignored, and so is the button when there is only one group.
    if (groupPosition < 0 || groupPosition >= static_cast<int>(groups_.size()) || groups_.size() < 2) return;
    const QString key = groups_[static_cast<size_t>(groupPosition)].key;
    // Whether this press dismisses or restores follows inputs_.dismissed, which only setInputs
    // changes.
    const bool dismiss = !inputs_.dismissed.contains(key);
    if (dismiss) {
        // Dismissing collapses the group at once; restoring leaves its open state alone and relies
        // on later inputs to redraw.
        expanded_.erase(groupPosition);
        redraw();
    }
    if (inputs_.onDismiss) inputs_.onDismiss(key, dismiss);
}

}  // namespace qv
