/*
 * Provides a transparent vertical scroll area with a right-aligned column of groups, each a widget
 * holding a vertical layout of buttons, and of cards. The 3D view shows through it, so a widget
 * mask limits the area to the visible buttons, the cards and the scroll bar; elsewhere the pointer
 * reaches what lies beneath. An event filter on the content and on every child added below it
 * schedules a mask update on any move, resize, show, hide or change of children. maskPending_
 * merges these updates into one per event-loop turn. updateGroups hides groups that have no
 * visible button and recomputes the sizes at once. sizeFor reports the size for a given height,
 * with room for the scroll bar.
 */
#include <viewer_cards/rail_scroll.h>

#include <QChildEvent>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace qv {

namespace {

// The gap between groups and cards in the column; kButtonGap is the gap between buttons inside a
// group.
constexpr int kGroupGap = 8;
constexpr int kButtonGap = 4;

}  // namespace

RailScroll::RailScroll(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A vertical scroll bar appears only when the column is taller than the area; a horizontal one
    // never appears.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    // The 3D view shows through around the buttons.
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("rail-column"));
    content_->setAutoFillBackground(false);
    content_->setStyleSheet(QStringLiteral("#rail-column { background: transparent; }"));
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(kGroupGap);
    column_->setAlignment(Qt::AlignTop | Qt::AlignRight);
    setWidget(content_);
    // Watching the content catches each group and card added to the column. Through ChildAdded,
    // their own children are then watched too.
    watch(content_);
    // The scroll bar appearing or disappearing changes the masked region.
    verticalScrollBar()->installEventFilter(this);
}

void RailScroll::watch(QWidget* widget) {
    widget->installEventFilter(this);
}

bool RailScroll::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildAdded:
            // The buttons added to a group, the cards' content.
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
                child && watched != verticalScrollBar())
                watch(child);
            scheduleMask();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::LayoutRequest:
        case QEvent::ChildRemoved:
            scheduleMask();
            break;
        default:
            break;
    }
    // The filter only observes and never consumes an event.
    return QScrollArea::eventFilter(watched, event);
}

void RailScroll::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    updateMask();
}

void RailScroll::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    updateMask();
}

// Many events in one pass give a single updateMask on the next loop turn. updateMask clears the
// flag, including when resizeEvent or scrollContentsBy calls it directly.
void RailScroll::scheduleMask() {
    if (maskPending_) return;
    maskPending_ = true;
    QTimer::singleShot(0, this, [this] { updateMask(); });
}

// Builds the region in this widget's coordinates, clipped to the viewport, so items scrolled out
// of view take no pointer.
QRegion RailScroll::itemsRegion() const {
    QRegion region;
    const QRect shownArea = viewport()->geometry();
    for (int i = 0; i < column_->count(); ++i) {
        QWidget* item = column_->itemAt(i)->widget();
        if (!item || item->isHidden()) continue;
        // A group's own widgets; a card as a whole.
        QList<QWidget*> parts;
        // For a group, only its visible layout widgets count, so the gaps between buttons let the
        // pointer through. A card, or a widget without a layout, counts as its whole rectangle.
        if (!item->property("rail-card").toBool() && item->layout()) {
            for (int j = 0; j < item->layout()->count(); ++j)
                if (QWidget* child = item->layout()->itemAt(j)->widget(); child && !child->isHidden())
                    parts << child;
        } else {
            parts << item;
        }
        for (QWidget* part : parts) {
            // mapTo includes the current scroll offset, so the rectangles follow the scrolled
            // content.
            const QRect rect(part->mapTo(this, QPoint(0, 0)), part->size());
            region += rect & shownArea;
        }
    }
    // Includes the scroll bar so that it can still be dragged.
    if (verticalScrollBar()->isVisible()) region += verticalScrollBar()->geometry();
    return region;
}

void RailScroll::updateMask() {
    maskPending_ = false;
    QRegion region = itemsRegion();
    // An empty mask would take the whole rectangle: a rail without items takes no pointer.
    if (region.isEmpty()) region = QRect(0, 0, 1, 1);
    // Sets the mask only when the region differs from the current one.
    if (mask() != region) setMask(region);
}

// Appends an empty group at the end of the column, right-aligned. The caller adds its buttons to
// the returned widget's layout.
QWidget* RailScroll::addGroup(const QString& name) {
    auto* group = new QWidget;
    group->setObjectName(name);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kButtonGap);
    layout->setAlignment(Qt::AlignTop | Qt::AlignRight);
    column_->addWidget(group, 0, Qt::AlignRight);
    return group;
}

void RailScroll::addCard(QWidget* card) {
    // A card's own owner decides when it shows; updateGroups leaves it alone.
    card->setProperty("rail-card", true);
    column_->addWidget(card, 0, Qt::AlignRight);
}

// A group is visible exactly when at least one widget in its layout is visible. Cards and widgets
// without a layout are skipped.
void RailScroll::updateGroups() {
    for (int i = 0; i < column_->count(); ++i) {
        QWidget* group = column_->itemAt(i)->widget();
        if (!group || !group->layout() || group->property("rail-card").toBool()) continue;
        bool any = false;
        for (int j = 0; j < group->layout()->count() && !any; ++j) {
            QWidget* child = group->layout()->itemAt(j)->widget();
            any = child && !child->isHidden();
        }
        if (group->isHidden() == any) group->setVisible(any);
        // Buttons that changed their size leave the group's layout stale until its next layout pass;
        // the column's size is needed now.
        group->layout()->invalidate();
        group->layout()->activate();
    }
    // After the groups, the column is laid out and the content is resized to its hint.
    // updateGeometry lets the parent see the new size hint, and the mask is redone immediately
    // rather than on the next loop turn.
    column_->invalidate();
    column_->activate();
    content_->adjustSize();
    updateGeometry();
    updateMask();
}

// The hint is the whole column even when it is taller than the room available; sizeFor applies
// that limit.
QSize RailScroll::sizeHint() const {
    return content_->sizeHint();
}

// Example: a column of 60 × 500 with a maxHeight of 400 gives the width 60 plus the scroll bar's
// width and the height 400. A negative maxHeight gives a height of 0.
QSize RailScroll::sizeFor(int maxHeight) const {
    QSize size = content_->sizeHint();
    // Room for the scroll bar when the column does not fit, so it does not cover the buttons.
    if (size.height() > maxHeight) {
        size.rwidth() += verticalScrollBar()->sizeHint().width();
        size.setHeight(std::max(0, maxHeight));
    }
    return size;
}

QSize RailScroll::minimumSizeHint() const {
    // Lets the owner shrink the rail to any size; scrolling shows the rest.
    return {0, 0};
}

}  // namespace qv
