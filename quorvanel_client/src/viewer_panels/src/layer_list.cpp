/*
 * Implements the layers tab: a search field, a count line and a list view over LayerRowsModel,
 * with LayerListState holding the indexed layer tree and, once read, the part search texts.
 * Typing, a toggle, new inputs, a finished read and a language change all end in rebuild, which
 * asks the state for the rows of the current query, updates the clear button and count line, and
 * hands the rows to the model. When a search lacks the part names, rebuild starts one read through
 * the replaceable reader in a worker coroutine; readToken_ tells current reads from stale ones,
 * and a read's end stores the names or the failed query and rebuilds again. LayerListView turns
 * presses into handlers that end in the LayerListActions callbacks.
 */
#include <icons/font_icon.h>
#include <l10n/search_fold.h>
#include <l10n/tr.h>
#include <viewer_panels/layer_list.h>
#include <viewer_panels/part_names.h>
#include <worker/worker_task.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "layer_list_state.h"
#include "layer_rows_model.h"
#include "layer_tile_delegate.h"

namespace qv {

// The list view of the rows: turns presses into the row's actions. A left press on a layer row
// (outside its controls) is a tap when released before the long-press time, a long press after it;
// a right press isolates at once. UI thread.
class LayerListView : public QListView {
public:
    // The constructor of LayerList sets all five; this view calls them without checking.
    struct Handlers {
        std::function<void(int layer)> toggle;
        std::function<void(int layer)> check;
        std::function<void(int layer)> tap;
        std::function<void(int layer)> isolate;
        std::function<void(int renderId)> tapPart;
    };

    LayerListView(LayerRowsModel* model, LayerTileDelegate* delegate, Handlers handlers, QWidget* parent)
        : QListView(parent), model_(model), delegate_(delegate), handlers_(std::move(handlers)) {
        // Fires once per press; the timeout clears pressedLayer_ before isolating, so the release
        // that follows does not also tap the layer.
        longPress_.setSingleShot(true);
        longPress_.setInterval(LayerList::kLongPressMs);
        connect(&longPress_, &QTimer::timeout, this, [this] {
            const int layer = pressedLayer_;
            pressedLayer_ = -1;
            if (layer >= 0) handlers_.isolate(layer);
        });
    }

    // A row scrolled away or not laid out has an empty visual rect and gets an empty rectangle;
    // otherwise the delegate places the control inside the row.
    QRect controlRect(int row, LayerListControl control) const {
        const QModelIndex index = model_->index(row);
        const QRect rowRect = visualRect(index);
        if (rowRect.isEmpty()) return {};
        return delegate_->controlRect(index, rowRect, control);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Every press first drops a pending long press, so only the latest press can become a tap
        // or a long press.
        cancelLongPress();
        const QModelIndex index = indexAt(event->position().toPoint());
        if (!index.isValid()) return;
        const LayerRow row = model_->rowAt(index.row());
        const QPoint at = event->position().toPoint();
        if (row.kind == LayerRow::Kind::Layer) {
            if (event->button() == Qt::RightButton) {
                handlers_.isolate(row.layer);
            } else if (event->button() == Qt::LeftButton) {
                // Controls are tested in this order, so a point inside overlapping rectangles goes
                // to the toggle first; a control the row does not show has an empty rectangle,
                // which contains no point.
                if (controlRect(index.row(), LayerListControl::Toggle).contains(at)) {
                    handlers_.toggle(row.layer);
                } else if (controlRect(index.row(), LayerListControl::CheckBox).contains(at)) {
                    handlers_.check(row.layer);
                } else if (controlRect(index.row(), LayerListControl::Isolate).contains(at)) {
                    handlers_.isolate(row.layer);
                } else {
                    // A press on the row body only records the layer and the point; a release
                    // before the 500 ms timer makes it a tap, the timer firing makes it a long
                    // press.
                    pressedLayer_ = row.layer;
                    pressedAt_ = at;
                    longPress_.start();
                }
            }
        } else if ((row.kind == LayerRow::Kind::Part || row.kind == LayerRow::Kind::Hit) &&
                   event->button() == Qt::LeftButton) {
            // Part and hit rows have no long press; the render id waits for the release, and 0
            // stands for no pressed part, so only a positive render id can be tapped.
            pressedPart_ = row.renderId;
        }
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        // A press that moves is no tap and no long press (the list may be being dragged).
        if ((pressedLayer_ >= 0 || pressedPart_ > 0) &&
            (event->position().toPoint() - pressedAt_).manhattanLength() >
                QApplication::startDragDistance()) {
            cancelLongPress();
            pressedPart_ = 0;
        }
        event->accept();
    }

    // A tap needs the release over the same layer row or the same render id that was pressed, so
    // sliding onto another row does nothing; right presses never set pressedLayer_, so a right
    // release taps nothing.
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        const int layer = pressedLayer_;
        const int part = pressedPart_;
        cancelLongPress();
        pressedPart_ = 0;
        if (event->button() == Qt::LeftButton && index.isValid()) {
            const LayerRow row = model_->rowAt(index.row());
            if (layer >= 0 && row.kind == LayerRow::Kind::Layer && row.layer == layer) handlers_.tap(layer);
            if (part > 0 && (row.kind == LayerRow::Kind::Part || row.kind == LayerRow::Kind::Hit) &&
                row.renderId == part) {
                handlers_.tapPart(part);
            }
        }
        event->accept();
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // A second quick press counts as a press of its own (a double tap on a check box flips it back).
        mousePressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        // The right press already isolated; no menu of the screen under the list.
        event->accept();
    }

private:
    void cancelLongPress() {
        longPress_.stop();
        pressedLayer_ = -1;
    }

    LayerRowsModel* model_;
    LayerTileDelegate* delegate_;
    Handlers handlers_;
    QTimer longPress_;
    // -1 means no layer press is pending, since layer indices start at 0.
    int pressedLayer_ = -1;
    int pressedPart_ = 0;
    QPoint pressedAt_;
};

// reader_ starts as readPartNames; setPartNameReader replaces it for the reads started after the
// call.
LayerList::LayerList(LayerListActions actions, LayerListColors colors, QWidget* parent)
    : QWidget(parent),
      actions_(std::move(actions)),
      colors_(std::move(colors)),
      state_(std::make_unique<LayerListState>()),
      reader_(&readPartNames) {
    setObjectName(QStringLiteral("layer-list-panel"));
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    search_ = new QLineEdit(content_);
    search_->setObjectName(QStringLiteral("layer-search"));
    search_->addAction(fontIcon(QStringLiteral("search"), colors_.muted, 18), QLineEdit::LeadingPosition);
    // Every keystroke rebuilds from the state; the part names are read once per package and
    // attribute, so later keystrokes only filter.
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    // Submitting only gives the keyboard back to the screen.
    connect(search_, &QLineEdit::returnPressed, search_, [this] { search_->clearFocus(); });
    // A child of the field so it sits over the field's right end; positionClearButton places it by
    // hand.
    clear_ = new QToolButton(search_);
    clear_->setObjectName(QStringLiteral("layer-search-clear"));
    clear_->setIcon(fontIcon(QStringLiteral("close"), colors_.muted, 18));
    clear_->setAutoRaise(true);
    clear_->setCursor(Qt::ArrowCursor);
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->hide();
    // Clearing the field emits textChanged, which rebuilds the list.
    connect(clear_, &QToolButton::clicked, search_, [this] { search_->clear(); });
    search_->installEventFilter(this);
    column->addWidget(search_);

    count_ = new QLabel(content_);
    count_->setObjectName(QStringLiteral("layer-search-count"));
    count_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colors_.muted.name()));
    count_->hide();
    column->addWidget(count_);

    model_ = new LayerRowsModel(state_.get(), this);
    delegate_ = new LayerTileDelegate(model_, colors_, this);
    LayerListView::Handlers handlers;
    handlers.toggle = [this](int layer) { toggle(layer); };
    handlers.check = [this](int layer) { checkLayer(layer); };
    handlers.tap = [this](int layer) { tapLayer(layer); };
    handlers.isolate = [this](int layer) { isolate(layer); };
    handlers.tapPart = [this](int renderId) { tapPart(renderId); };
    view_ = new LayerListView(model_, delegate_, std::move(handlers), content_);
    view_->setObjectName(QStringLiteral("layer-list"));
    // Every row has the same height, so only the rows on screen are ever measured or painted.
    view_->setUniformItemSizes(true);
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setFocusPolicy(Qt::NoFocus);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setMouseTracking(true);
    view_->setAttribute(Qt::WA_Hover);
    view_->viewport()->setAutoFillBackground(false);
    view_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    view_->setItemDelegate(delegate_);
    view_->setModel(model_);
    column->addWidget(view_, 1);

    // The first rebuild shows the rows of the state before any inputs arrive.
    retranslate();
    rebuild();
}

LayerList::~LayerList() = default;

QListView* LayerList::listView() const {
    return view_;
}

QSize LayerList::sizeHint() const {
    return QSize(300, 480);
}

QSize LayerList::minimumSizeHint() const {
    return QSize(0, 0);
}

void LayerList::setPartNameReader(PartNameReader reader) {
    reader_ = std::move(reader);
}

// Rows outside the model give an empty rectangle instead of asking the view about an invalid
// index.
QRect LayerList::controlRect(int row, LayerListControl control) const {
    if (row < 0 || row >= model_->rowCount()) return {};
    return view_->controlRect(row, control);
}

// Raising readToken_ makes any read still running stale, so its result is dropped; clearing
// reading_ lets the next search start a new read at once.
void LayerList::dropPartNames() {
    state_->dropPartNames();
    reading_ = false;
    failedQuery_.reset();
    ++readToken_;
}

void LayerList::setInputs(LayerListInputs inputs) {
    // Equal inputs still go on when the same package object was regrouped since indexing, because
    // the defaulted == compares only the shared pointer.
    if (inputs == inputs_ && (!inputs_.package || inputs_.package->groupingRevision() == groupingRevision_)) {
        return;
    }
    // A new grouping of the same package replaces its layers: the indexed layers no longer exist.
    const bool packageChanged = inputs.package != inputs_.package ||
                                (inputs.package && inputs.package->groupingRevision() != groupingRevision_);
    const bool nameChanged = inputs.nameAttribute != inputs_.nameAttribute;
    inputs_ = std::move(inputs);
    if (packageChanged) {
        // Clearing with signals blocked skips a rebuild over the old index; the single rebuild at
        // the end runs after indexing.
        const QSignalBlocker quiet(search_);
        search_->clear();
        groupingRevision_ = inputs_.package ? inputs_.package->groupingRevision() : 0;
        // Names are dropped before indexing so a read of the old package cannot land in the new
        // index.
        dropPartNames();
        state_->index(inputs_.package);
    } else if (nameChanged) {
        // Same package, other attribute: the index stays and only the part texts go.
        dropPartNames();
    }
    rebuild();
}

void LayerList::rebuild() {
    // Trimmed first, so a query of blanks only counts as no query.
    const SearchFolded query = SearchFolded::of(search_->text().trimmed());
    LayerRows rows = state_->rows(query);
    // Only a search whose state still lacks part names asks for a read.
    const bool namesWanted = rows.search && rows.partNamesAbsent;
    clear_->setVisible(!query.isEmpty());
    positionClearButton();
    count_->setVisible(rows.search);
    if (rows.search) {
        count_->setText(rows.matchingLayers > 0
                            ? qv::trCount("{n} katman bulundu", rows.matchingLayers)
                            : qv::tr("Eşleşen katman yok"));
    }
    // The view keeps its place while the rows change (a layer opened or closed).
    const int scroll = view_->verticalScrollBar()->value();
    // Compared before the rows are moved into the model, which empties `rows`; a restored scroll
    // value is clamped by the scroll bar to the new range.
    const bool sameRows = rows.rows == model_->content().rows;
    model_->setContent(std::move(rows), &inputs_);
    if (!sameRows) view_->verticalScrollBar()->setValue(scroll);
    view_->viewport()->update();
    // Last: a read that ends at once rebuilds the list itself, after this build is shown.
    if (namesWanted) startRead(query);
}

void LayerList::retranslate() {
    search_->setPlaceholderText(qv::tr("Katman veya parça ara"));
    clear_->setToolTip(qv::tr("Aramayı temizle"));
}

void LayerList::startRead(const SearchFolded& query) {
    // Nothing to do when the names are there, a read is running, there is no package folder, or
    // nothing is indexed.
    if (state_->partNames() || reading_ || !inputs_.packageFolder || !state_->package()) return;
    // A read that failed for this query is not repeated until something it depends on changes.
    if (failedQuery_ && *failedQuery_ == query) return;
    // Set before the coroutine starts, so a rebuild run from inside it cannot start a second read.
    reading_ = true;
    const QString path = QDir(*inputs_.packageFolder).filePath(QStringLiteral("objects.jsonl"));
    // The ranges are copied and the token taken now, so the worker never touches the package and
    // its result can be matched to the state at this moment.
    QCoro::Task<> read =
        readInBackground(path, state_->package()->objectLineRanges(), inputs_.nameAttribute, readToken_);
    // Runs on by itself; it catches its own failures and checks that the list is still there.
    (void)read;
}

QCoro::Task<> LayerList::readInBackground(QString path, std::vector<ModelPackage::LineRange> ranges,
                                          std::optional<QString> nameAttribute, int token) {
    // Taken before the first suspension; after co_await only this pointer says whether the list
    // still exists.
    QPointer<LayerList> self(this);
    std::optional<std::vector<SearchFolded>> names;
    try {
        // The reader is copied into the worker's closure, so a later setPartNameReader does not
        // change a running read.
        auto work = workerTask(
            [reader = reader_, path = std::move(path), ranges = std::move(ranges),
             nameAttribute = std::move(nameAttribute)] { return reader(path, ranges, nameAttribute); });
        names = co_await std::move(work);
    } catch (...) {
        // The names stay absent; the failure is not shown.
    }
    // The list is gone, or its package or name attribute changed while the worker read.
    if (!self || token != readToken_) co_return;
    // Only a current read clears reading_; a stale one returns above without touching it, since a
    // newer read may hold the flag by then.
    reading_ = false;
    if (names) {
        state_->setPartNames(std::move(*names));
    } else {
        // The failed query is taken from the field as it is now; startRead skips it until the text
        // changes or the names are dropped.
        failedQuery_ = SearchFolded::of(search_->text().trimmed());
    }
    rebuild();
}

void LayerList::positionClearButton() {
    // A square button 8 px shorter than the field, 4 px from its top and 6 px from its right: a 32
    // px field gives a 24 px button at width − 30 and, while shown, a 28 px right text margin.
    const int size = search_->height() - 8;
    clear_->setFixedSize(size, size);
    clear_->move(search_->width() - size - 6, 4);
    search_->setTextMargins(0, 0, clear_->isVisible() ? size + 4 : 0, 0);
}

void LayerList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // content_ is not in a layout of this widget, so it is sized by hand to fill it.
    content_->setGeometry(rect());
    // Too little room for a search field and a row: nothing.
    content_->setVisible(height() >= 64);
    positionClearButton();
}

bool LayerList::eventFilter(QObject* watched, QEvent* event) {
    // The field can change size without this widget resizing, so its own resizes move the clear
    // button too.
    if (watched == search_ && event->type() == QEvent::Resize) positionClearButton();
    return QWidget::eventFilter(watched, event);
}

void LayerList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // The rebuild renews the count line, whose text is translated in rebuild.
        retranslate();
        rebuild();
    }
    QWidget::changeEvent(event);
}

void LayerList::toggle(int layer) {
    state_->toggle(layer);
    rebuild();
}

void LayerList::tapLayer(int layer) {
    if (actions_.focusLayer) actions_.focusLayer(layer);
}

void LayerList::isolate(int layer) {
    // Only a layer whose subtree holds meshed parts has an isolate callback.
    if (layer < 0 || layer >= state_->layerCount() || state_->subtreeCount(layer) < 1) return;
    if (actions_.isolateLayer) actions_.isolateLayer(layer);
}

void LayerList::checkLayer(int layer) {
    if (!actions_.setLayerVisible) return;
    // A layer missing from layerShown counts as hidden, so checking it asks to show it.
    const bool shown =
        std::size_t(layer) < inputs_.layerShown.size() && inputs_.layerShown[std::size_t(layer)];
    actions_.setLayerVisible(layer, !shown);
}

void LayerList::tapPart(int renderId) {
    if (actions_.selectPart) actions_.selectPart(renderId);
}

}  // namespace qv
