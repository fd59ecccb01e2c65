/*
 * Implements the notes dialog over a NoteBook. It has a list page with filter chips and search,
 * optionally limited to one object, and a detail page for one note with its status actions,
 * replies and history. The panel keeps only view state (object_, openId_, filter_, search_,
 * historyOpen_). rebuild() derives every visible widget from the book; it runs on each
 * NoteBook::changed signal and after every local change of that state. openId_ picks the page: a
 * note the book still holds opens the detail page, otherwise the list is shown. Adding, editing,
 * assigning and deleting run as coroutines through runFlow(), and after each await they check that
 * the panel still exists and book_ is still set. showNotesPanel() returns the object id that the
 * go-to-part action picked.
 */
#include "notes_panel/notes_panel.h"

#include <confirm_dialog/confirm_dialog.h>
#include <elided_text/wrapping_text.h>
#include <flow_layout/flow_layout.h>
#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <notes/note_book.h>

#include <QCoroSignal>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "notes_panel/note_editor.h"

namespace qv {

namespace {

// The largest reply length, in characters, enforced by limitField.
constexpr int kMaxReply = 2000;
// The colour of the sync line when the book reports an error.
constexpr QRgb kAmber = 0xFFB74D;

QColor tint(QRgb rgb, double a) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(a);
    return c;
}

void setColour(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    // Both roles are set, so labels (WindowText) and text views (Text) take the colour alike.
    p.setColor(QPalette::Text, colour);
    widget->setPalette(p);
}

void setPixelSize(QWidget* widget, int pixels, int weight = 400) {
    QFont f = widget->font();
    f.setPixelSize(pixels);
    f.setWeight(static_cast<QFont::Weight>(weight));
    widget->setFont(f);
}

QToolButton* iconButton(const QString& key, const char* icon, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(key);
    b->setAutoRaise(true);
    // The icon is coloured from the parent's palette as it is when the button is created.
    b->setIcon(fontIcon(QString::fromLatin1(icon), parent->palette().color(QPalette::WindowText), 22));
    b->setIconSize(QSize(22, 22));
    return b;
}

QLabel* iconLabel(const char* icon, const QColor& colour, int size, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(fontIcon(QString::fromLatin1(icon), colour, size).pixmap(size, size));
    l->setFixedSize(size, size);
    return l;
}

// Keeps a text field within `limit` characters, pasted text too; the cursor stays where it was.
void limitField(QPlainTextEdit* field, int limit) {
    // characterCount() includes the document's final paragraph separator, hence the - 1: "abc"
    // counts 4, which is 3 characters.
    if (field->document()->characterCount() - 1 <= limit) return;
    QTextCursor cursor = field->textCursor();
    const int position = std::min(cursor.position(), limit);
    QTextCursor cut(field->document());
    cut.setPosition(limit);
    cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    // The cut would otherwise emit textChanged and re-enter the handler that called this function.
    const QSignalBlocker blocker(field);
    cut.removeSelectedText();
    cursor.setPosition(position);
    field->setTextCursor(cursor);
}

// The note's card: its accent at 8 % with a border at 45 %.
class NoteCardFrame : public QFrame {
public:
    NoteCardFrame(QRgb accent, QWidget* parent) : QFrame(parent), accent_(accent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(tint(accent_, 0.45), 1));
        p.setBrush(tint(accent_, 0.08));
        // The half-pixel inset keeps the 1-pixel antialiased border inside the widget's rectangle.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }

private:
    QRgb accent_;
};

// A reply bubble with its one small corner toward its writer.
class BubbleFrame : public QFrame {
public:
    BubbleFrame(bool own, QWidget* parent) : QFrame(parent), own_(own) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        // Own replies get the small top-right corner, with their avatar on the right; others get
        // the small top-left corner. Both bottom corners have a radius of 14. The path runs
        // clockwise from the top-left.
        const double tl = own_ ? 14 : 4;
        const double tr = own_ ? 4 : 14;
        const double b = 14;
        QPainterPath path;
        path.moveTo(r.left() + tl, r.top());
        path.lineTo(r.right() - tr, r.top());
        path.quadTo(r.right(), r.top(), r.right(), r.top() + tr);
        path.lineTo(r.right(), r.bottom() - b);
        path.quadTo(r.right(), r.bottom(), r.right() - b, r.bottom());
        path.lineTo(r.left() + b, r.bottom());
        path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - b);
        path.lineTo(r.left(), r.top() + tl);
        path.quadTo(r.left(), r.top(), r.left() + tl, r.top());
        QColor fill = own_ ? palette().color(QPalette::Highlight) : palette().color(QPalette::Button);
        // Own replies use the highlight colour at 55 % opacity; others use the opaque button
        // colour.
        if (own_) fill.setAlphaF(0.55);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPath(path);
    }

private:
    bool own_;
};

// The dot of a history line and, unless it is the last, the line down to the next one.
class TimelineMark : public QWidget {
public:
    TimelineMark(bool last, QWidget* parent) : QWidget(parent), last_(last) { setFixedWidth(16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!last_) {
            p.setPen(QPen(palette().color(QPalette::Mid), 2));
            // The line runs from just below the dot, which spans y 4 to 12, to the bottom edge,
            // where the next row's mark continues it.
            p.drawLine(QPointF(8, 14), QPointF(8, height()));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Highlight));
        p.drawEllipse(QRectF(4, 4, 8, 8));
    }

private:
    bool last_;
};

// Items are taken from the front until none are left. Widgets are deleted later, and nested
// layouts are emptied before their item is deleted.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        if (QLayout* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

}  // namespace

const char* name(NoteFilter filter) {
    switch (filter) {
        case NoteFilter::all:
            return "all";
        case NoteFilter::open:
            return "open";
        case NoteFilter::done:
            return "done";
        case NoteFilter::assigned:
            return "assigned";
        case NoteFilter::mine:
            return "mine";
        case NoteFilter::fresh:
            return "fresh";
    }
    // A value outside the enumerators falls back to "all".
    return "all";
}

QString label(NoteFilter filter) {
    switch (filter) {
        case NoteFilter::all:
            return QStringLiteral("Hepsi");
        case NoteFilter::open:
            return QStringLiteral("Açık");
        case NoteFilter::done:
            return QStringLiteral("Onay bekleyen");
        case NoteFilter::assigned:
            return QStringLiteral("Bana atanan");
        case NoteFilter::mine:
            return QStringLiteral("Benim yazdıklarım");
        case NoteFilter::fresh:
            return QStringLiteral("Yeni");
    }
    return {};
}

bool passes(const NoteBook& book, const Note& note, NoteFilter filter) {
    switch (filter) {
        case NoteFilter::all:
            return true;
        case NoteFilter::open:
            return note.status == NoteStatus::open;
        case NoteFilter::done:
            return note.status == NoteStatus::done;
        case NoteFilter::assigned:
            // Notes assigned to the current user count only until they are approved.
            return note.assignee == book.user() && note.status != NoteStatus::approved;
        case NoteFilter::mine:
            return book.mine(note);
        case NoteFilter::fresh:
            return book.isNew(note);
    }
    return true;
}

NotesPanel::NotesPanel(NoteBook& book, std::optional<std::string> objectId, std::optional<std::string> openId,
                       PartLabel partLabel, QWidget* parent, NoteClock clock)
    : QDialog(parent),
      book_(&book),
      partLabel_(std::move(partLabel)),
      clock_(std::move(clock)),
      object_(std::move(objectId)),
      openId_(std::move(openId)) {
    setObjectName(QStringLiteral("notes-dialog"));
    setModal(true);
    QWidget* window = parent ? parent->window() : nullptr;
    wide_ = !window || window->width() >= kWideFrom;
    if (wide_) {
        // For example, a 1000 × 700 window leaves 968 × 668 of room, clamped to 720 × 668. With no
        // window the dialog is 720 × 780.
        const QSize room = window ? window->size() - QSize(32, 32) : QSize(720, 780);
        resize(std::clamp(room.width(), 320, 720), std::clamp(room.height(), 320, 780));
    } else {
        // A narrow screen: the panel is the whole window.
        setWindowFlag(Qt::FramelessWindowHint);
        // window is not null here, since a missing window makes wide_ true.
        setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 8, 0);
    // A 12-pixel spacer that shows in place of the back button on the list page; rebuildHeader()
    // shows only one of the two.
    backGap_ = new QWidget(this);
    backGap_->setFixedWidth(12);
    header->addWidget(backGap_);
    back_ = iconButton(QStringLiteral("note-back"), "arrow_back", this);
    connect(back_, &QToolButton::clicked, this, &NotesPanel::back);
    header->addWidget(back_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("notes-title"));
    setPixelSize(title_, 20, 500);
    titles->addWidget(title_);
    syncLine_ = new QWidget(this);
    syncLine_->setObjectName(QStringLiteral("notes-sync"));
    auto* syncRow = new QHBoxLayout(syncLine_);
    syncRow->setContentsMargins(0, 0, 0, 0);
    syncRow->setSpacing(4);
    syncIcon_ = new QLabel(syncLine_);
    syncIcon_->setFixedSize(14, 14);
    syncRow->addWidget(syncIcon_);
    syncText_ = plainLabel({}, syncLine_);
    syncText_->setObjectName(QStringLiteral("notes-sync-text"));
    setPixelSize(syncText_, 11);
    // An Ignored policy keeps a long sync text from widening the header; rebuildHeader() puts the
    // full text in the tooltip.
    syncText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    syncRow->addWidget(syncText_, 1);
    titles->addWidget(syncLine_);
    header->addLayout(titles, 1);
    more_ = iconButton(QStringLiteral("note-more"), "more_vert", this);
    more_->setPopupMode(QToolButton::InstantPopup);
    // The menu is emptied and refilled by rebuildHeader() for the open note. InstantPopup opens it
    // on the first click.
    more_->setMenu(new QMenu(more_));
    header->addWidget(more_);
    refresh_ = iconButton(QStringLiteral("notes-refresh"), "sync", this);
    connect(refresh_, &QToolButton::clicked, this, [this] {
        // A manual sync; the button is hidden on the detail page and disabled while a sync runs.
        if (book_) runFlow(book_->sync());
    });
    header->addWidget(refresh_);
    close_ = iconButton(QStringLiteral("notes-close"), "close", this);
    connect(close_, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close_);
    column->addLayout(header);

    // Banner of refused changes.
    banner_ = new QFrame(this);
    banner_->setObjectName(QStringLiteral("notes-rejected"));
    banner_->setAutoFillBackground(true);
    {
        QPalette p = banner_->palette();
        // Fixed colours, independent of the theme.
        p.setColor(QPalette::Window, QColor(0x8C, 0x1D, 0x18));
        p.setColor(QPalette::WindowText, QColor(0xF9, 0xDE, 0xDC));
        banner_->setPalette(p);
    }
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(12, 6, 6, 6);
    bannerText_ = plainLabel({}, banner_);
    bannerText_->setObjectName(QStringLiteral("notes-rejected-text"));
    bannerText_->setWordWrap(true);
    bannerRow->addWidget(bannerText_, 1);
    bannerClose_ = iconButton(QStringLiteral("notes-rejected-close"), "close", banner_);
    connect(bannerClose_, &QToolButton::clicked, this, [this] {
        // The banner lists book_->rejected(), so after clearing it the panel rebuilds to hide the
        // banner.
        if (book_) book_->clearRejected();
        rebuild();
    });
    bannerRow->addWidget(bannerClose_, 0, Qt::AlignTop);
    column->addWidget(banner_);

    pages_ = new QStackedWidget(this);
    column->addWidget(pages_, 1);

    // The list page.
    listPage_ = new QWidget(pages_);
    auto* listColumn = new QVBoxLayout(listPage_);
    listColumn->setContentsMargins(12, 4, 12, 0);
    listColumn->setSpacing(8);
    partChip_ = new QFrame(listPage_);
    partChip_->setObjectName(QStringLiteral("notes-part-filter"));
    auto* chipRow = new QHBoxLayout(partChip_);
    chipRow->setContentsMargins(8, 2, 2, 2);
    chipRow->addWidget(iconLabel("filter_alt", palette().color(QPalette::WindowText), 16, partChip_));
    partChipText_ = plainLabel({}, partChip_);
    partChipText_->setObjectName(QStringLiteral("notes-part-filter-text"));
    partChipText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    chipRow->addWidget(partChipText_, 1);
    partChipRemove_ = iconButton(QStringLiteral("notes-part-filter-remove"), "close", partChip_);
    connect(partChipRemove_, &QToolButton::clicked, this, &NotesPanel::clearScope);
    chipRow->addWidget(partChipRemove_);
    listColumn->addWidget(partChip_);
    searchField_ = new QLineEdit(listPage_);
    searchField_->setObjectName(QStringLiteral("notes-search"));
    // Named from the start, also while an empty scope hides it.
    searchField_->setPlaceholderText(qv::tr("Notlarda ara (metin, parça, yazan)"));
    searchField_->setClearButtonEnabled(true);
    searchField_->addAction(
        fontIcon(QStringLiteral("search"), palette().color(QPalette::PlaceholderText), 18),
        QLineEdit::LeadingPosition);
    connect(searchField_, &QLineEdit::textChanged, this, &NotesPanel::setSearch);
    listColumn->addWidget(searchField_);
    // The filter chips wrap onto a second row when they do not fit (the English labels are long), so
    // none lies out of sight.
    chipRow_ = new QWidget(listPage_);
    chipRow_->setObjectName(QStringLiteral("notes-filters"));
    // These chips are created once; rebuildList() sets their visibility, checked state and text.
    auto* chips = new FlowLayout(chipRow_, 8);
    for (NoteFilter f : kNoteFilters) {
        auto* chip = new QPushButton(chipRow_);
        chip->setObjectName(QStringLiteral("notes-filter-") + QString::fromLatin1(name(f)));
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        chip->setProperty("chip", true);
        // Clicking toggles the chip, but rebuildList() then checks only the chip for filter_.
        connect(chip, &QPushButton::clicked, this, [this, f] { setFilter(f); });
        chips_[f] = chip;
        chips->addWidget(chip);
    }
    listColumn->addWidget(chipRow_);
    list_ = new NoteTileList(listPage_);
    connect(list_, &NoteTileList::tileClicked, this, &NotesPanel::openNote);
    listColumn->addWidget(list_, 1);
    // The empty state shares the list's slot; rebuildList() shows only one of list_ and empty_.
    empty_ = new QWidget(listPage_);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->addStretch(1);
    emptyIcon_ = new QLabel(empty_);
    emptyIcon_->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyIcon_);
    emptyText_ = plainLabel({}, empty_);
    emptyText_->setObjectName(QStringLiteral("notes-empty"));
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setWordWrap(true);
    emptyColumn->addWidget(emptyText_);
    emptyColumn->addStretch(2);
    listColumn->addWidget(empty_, 1);
    // add_ belongs to no layout: it floats over the list. eventFilter() and rebuildList() place it
    // 16 pixels from the bottom-right corner.
    add_ = new QPushButton(listPage_);
    add_->setObjectName(QStringLiteral("notes-add"));
    add_->setAutoDefault(false);
    add_->setIcon(fontIcon(QStringLiteral("add"), palette().color(QPalette::ButtonText), 20));
    connect(add_, &QPushButton::clicked, this, [this] { runFlow(addNote()); });
    // The panel watches the list page's resizes to keep add_ in its corner.
    listPage_->installEventFilter(this);
    pages_->addWidget(listPage_);

    // The detail page: the scrolling view and the reply bar.
    detailPage_ = new QWidget(pages_);
    auto* detailColumn = new QVBoxLayout(detailPage_);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    detail_ = new QScrollArea(detailPage_);
    detail_->setObjectName(QStringLiteral("note-detail"));
    detail_->setWidgetResizable(true);
    detail_->setFrameShape(QFrame::NoFrame);
    detail_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detailColumn->addWidget(detail_, 1);
    replyBar_ = new QFrame(detailPage_);
    replyBar_->setObjectName(QStringLiteral("note-reply-bar"));
    auto* replyRow = new QHBoxLayout(replyBar_);
    replyRow->setContentsMargins(12, 8, 12, 8);
    reply_ = new QPlainTextEdit(replyBar_);
    reply_->setObjectName(QStringLiteral("note-reply"));
    reply_->setTabChangesFocus(true);
    // 1 to 4 lines as the text grows; one line while it is empty.
    const auto fitReply = [this] {
        // For example, seven lines of text keep the field at four lines' height, and an empty
        // field is one line tall; the 16 pixels cover the frame and margins.
        const int lines = std::clamp(reply_->document()->lineCount(), 1, 4);
        reply_->setFixedHeight(lines * reply_->fontMetrics().lineSpacing() + 16);
    };
    fitReply();
    connect(reply_, &QPlainTextEdit::textChanged, this, [this, fitReply] {
        // The cut runs before the height is fitted, so the height follows the text as kept.
        limitField(reply_, kMaxReply);
        fitReply();
    });
    replyRow->addWidget(reply_, 1);
    send_ = iconButton(QStringLiteral("note-reply-send"), "send", replyBar_);
    connect(send_, &QToolButton::clicked, this, [this] {
        // The note is looked up again by openId_, so the reply goes to the book's current copy;
        // with no note open, nothing is sent.
        if (const std::optional<Note> note = openNoteValue()) sendReply(*note);
    });
    replyRow->addWidget(send_, 0, Qt::AlignBottom);
    // Named from the start, before any note is opened (assistive technology lists the page's controls).
    reply_->setPlaceholderText(qv::tr("Yanıt yaz"));
    send_->setToolTip(qv::tr("Gönder"));
    detailColumn->addWidget(replyBar_);
    pages_->addWidget(detailPage_);

    // Every change to the book, local or from a sync, redraws the page that is showing.
    connect(&book, &NoteBook::changed, this, &NotesPanel::rebuild);
    rebuild();
    // A shared book starts a sync at once (or makes the running one go round again).
    runFlow(book.sync());
}

NotesPanel::~NotesPanel() = default;

void NotesPanel::runFlow(QCoro::Task<> task) {
    // The task is wrapped in a coroutine whose result is dropped, so the caller never waits for
    // it. A std::exception it throws is caught here; any other exception is not.
    [](QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception&) {
            // A sync's failure shows in the sync line; nothing else is lost here.
        }
    }(std::move(task));
}

QString NotesPanel::target(const std::string& object) const {
    // Order matters: an empty object means the whole model; then partLabel_ may name the part;
    // otherwise the part is reported as missing from the model.
    if (object.empty()) return qv::tr("Modelin geneli");
    if (partLabel_)
        if (std::optional<QString> name = partLabel_(object)) return *name;
    return qv::tr("(modelde olmayan parça)");
}

std::vector<const Note*> NotesPanel::scopeOf() const {
    std::vector<const Note*> working;
    std::vector<const Note*> approved;
    if (!book_) return working;
    for (const Note& note : book_->notes()) {
        if (object_ && note.object != *object_) continue;
        (note.status == NoteStatus::approved ? approved : working).push_back(&note);
    }
    working.insert(working.end(), approved.begin(), approved.end());
    return working;
}

std::vector<Note> NotesPanel::scopeNotes() const {
    std::vector<Note> notes;
    for (const Note* note : scopeOf()) notes.push_back(*note);
    return notes;
}

// The count ignores the search text and uses the same object scope as scopeOf(); the filter chips
// show it.
int NotesPanel::count(NoteFilter filter) const {
    if (!book_) return 0;
    int n = 0;
    for (const Note& note : book_->notes())
        if ((!object_ || note.object == *object_) && passes(*book_, note, filter)) ++n;
    return n;
}

std::vector<const Note*> NotesPanel::shownOf(const std::vector<const Note*>& scope) const {
    std::vector<const Note*> shown;
    if (!book_) return shown;
    // Lower case without regard to the UI language: "KAPI" gives "kapi", which "Kapı" does not hold.
    const QString q = search_.trimmed().toLower();
    std::map<std::string, QString> targets;
    const auto targetOf = [&](const std::string& object) -> const QString& {
        auto it = targets.find(object);
        // The cache runs target(), and with it partLabel_, once per object per call, even when
        // many notes share a part.
        if (it == targets.end()) it = targets.emplace(object, target(object).toLower()).first;
        return it->second;
    };
    for (const Note* note : scope) {
        if (!passes(*book_, *note, filter_)) continue;
        if (!q.isEmpty()) {
            // A note matches on its text, its author's name, its target's name or, checked only
            // while nothing else matched, any of its replies.
            bool match = QString::fromStdString(note->text).toLower().contains(q) ||
                         QString::fromStdString(note->authorName).toLower().contains(q) ||
                         targetOf(note->object).contains(q);
            for (std::size_t i = 0; !match && i < note->comments.size(); ++i)
                match = QString::fromStdString(note->comments[i].text).toLower().contains(q);
            if (!match) continue;
        }
        shown.push_back(note);
    }
    return shown;
}

std::vector<Note> NotesPanel::shownNotes() const {
    std::vector<Note> notes;
    for (const Note* note : shownOf(scopeOf())) notes.push_back(*note);
    return notes;
}

void NotesPanel::setFilter(NoteFilter filter) {
    filter_ = filter;
    rebuild();
}

void NotesPanel::setSearch(const QString& text) {
    // The equality test also stops the echo: setText() below emits textChanged back into this
    // function, which then returns at once.
    if (search_ == text) return;
    search_ = text;
    if (searchField_->text() != text) searchField_->setText(text);
    rebuild();
}

void NotesPanel::clearScope() {
    object_.reset();
    rebuild();
}

void NotesPanel::openNote(const std::string& id) {
    // Moving to another note collapses its history; opening the note already shown keeps the
    // history's state.
    if (openId_ != id) historyOpen_ = false;
    openId_ = id;
    rebuild();
}

void NotesPanel::back() {
    openId_.reset();
    historyOpen_ = false;
    rebuild();
}

void NotesPanel::goToPart(const Note& note) {
    // The chosen object becomes the dialog's result, and accept() closes it; showNotesPanel()
    // returns this id.
    result_ = note.object;
    accept();
}

std::optional<Note> NotesPanel::openNoteValue() const {
    // byId returns the note by value, so callers hold a snapshot and not a reference into the
    // book.
    if (!openId_ || !book_) return std::nullopt;
    return book_->byId(*openId_);
}

bool NotesPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == listPage_ && event->type() == QEvent::Resize) {
        const QSize hint = add_->sizeHint();
        // This keeps the floating add button 16 pixels from the page's bottom-right corner on each
        // resize.
        add_->setGeometry(listPage_->width() - hint.width() - 16, listPage_->height() - hint.height() - 16,
                          hint.width(), hint.height());
        // raise() keeps it above the list, which is laid out after it.
        add_->raise();
    }
    return QDialog::eventFilter(watched, event);
}

void NotesPanel::fadeIn() {
    // A 160 ms cross-fade between the list and a note, and from one note to another.
    auto* effect = new QGraphicsOpacityEffect(pages_);
    effect->setOpacity(0);
    pages_->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(160);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Removing the effect at the end deletes it and its animation, and the pages paint without an
    // effect again.
    connect(animation, &QPropertyAnimation::finished, pages_, [this] { pages_->setGraphicsEffect(nullptr); });
    animation->start();
}

void NotesPanel::rebuild() {
    if (!book_) return;
    std::optional<Note> open = openNoteValue();
    // A note that is gone (never there, or deleted by a sync) shows the list.
    if (!open) openId_.reset();
    const QString key = open ? QString::fromStdString(open->id) : QStringLiteral("list");
    // The key is the note's id or "list". No fade happens on the first build (shownKey_ is still
    // empty) or when the same page is rebuilt; one happens between list and note and between two
    // notes.
    if (!shownKey_.isEmpty() && key != shownKey_) fadeIn();
    shownKey_ = key;

    rebuildHeader(open);
    std::vector<std::string> distinct;
    // Repeated refusals show once, in the order they first appear.
    for (const std::string& message : book_->rejected())
        if (std::find(distinct.begin(), distinct.end(), message) == distinct.end())
            distinct.push_back(message);
    QStringList lines;
    for (const std::string& message : distinct) lines << qv::tr(QString::fromStdString(message));
    bannerText_->setText(lines.join(QLatin1Char('\n')));
    bannerClose_->setToolTip(qv::tr("Kapat"));
    banner_->setVisible(!distinct.empty());

    if (open) {
        rebuildDetail(*open);
        pages_->setCurrentWidget(detailPage_);
    } else {
        rebuildList();
        pages_->setCurrentWidget(listPage_);
    }
}

void NotesPanel::rebuildHeader(const std::optional<Note>& open) {
    NoteBook& book = *book_;
    backGap_->setVisible(!open);
    back_->setVisible(open.has_value());
    back_->setToolTip(qv::tr("Listeye dön"));
    if (open) {
        title_->setText(qv::tr("Not"));
    } else {
        const int n = count(NoteFilter::all);
        // The count covers all notes in scope, ignoring the filter and the search.
        title_->setText(n ? qv::tr(QStringLiteral("Notlar (%1)").arg(n)) : qv::tr("Notlar"));
    }
    // The window's title too, by which desktops and assistive technology name the dialog.
    setWindowTitle(title_->text());
    // On a narrow screen the sync line is hidden while a note is open.
    syncLine_->setVisible(!open || wide_);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const char* icon = "phone_android";
    QString text;
    QColor colour = secondary;
    // Precedence: an unshared book is only on this device; then an error, in amber, with the
    // number of queued changes (for example " (3 …)"); then a running sync; otherwise in step,
    // with the user's level.
    if (!book.shared()) {
        text = qv::tr("Notlar yalnızca bu cihazda");
    } else if (book.error()) {
        icon = "cloud_off";
        colour = QColor::fromRgb(kAmber);
        text = qv::tr(QString::fromStdString(*book.error()));
        if (!book.outbox().empty())
            text += QStringLiteral(" (") + QString::number(book.outbox().size()) + QLatin1Char(' ') +
                    qv::tr("değişiklik bekliyor") + QLatin1Char(')');
    } else if (book.syncing()) {
        icon = "sync";
        text = qv::tr("Eşitleniyor…");
    } else {
        icon = "cloud_done";
        text = qv::tr("Firmayla eşit") + QStringLiteral(" · ") + qv::tr("Yetkiniz") + QStringLiteral(": ") +
               qv::tr(label(book.level()));
    }
    syncIcon_->setPixmap(fontIcon(QString::fromLatin1(icon), colour, 14).pixmap(14, 14));
    syncText_->setText(text);
    syncText_->setToolTip(plainToolTip(text));
    setColour(syncText_, colour);

    QMenu* menu = more_->menu();
    // clear() deletes the actions the menu owns, and their connections with them, before this
    // note's actions are added.
    menu->clear();
    if (open) {
        // Each action captures this copy of the note. The delete and assign flows look the note up
        // again by id, while editing compares against this snapshot on purpose.
        const Note note = *open;
        const auto item = [&](const char* value, const char* text, auto run) {
            QAction* action = menu->addAction(qv::tr(text));
            action->setObjectName(QStringLiteral("note-") + QString::fromLatin1(value));
            connect(action, &QAction::triggered, this, run);
        };
        if (book.canEdit(note)) item("edit", "Düzenle", [this, note] { runFlow(editNote(note)); });
        // Assigning is offered only when there is someone to assign to.
        if (book.canAssign(note) && !book.people().empty())
            item("assign", "Ata", [this, note] { runFlow(assignNote(note)); });
        if (book.canDelete(note)) item("delete", "Sil", [this, note] { runFlow(deleteNote(note)); });
    }
    // The menu button appears only on the detail page and only when at least one action is
    // allowed.
    more_->setVisible(open && !menu->isEmpty());
    more_->setToolTip(qv::tr("Diğer işler"));
    // Refreshing by hand is offered only on the list page of a shared book.
    refresh_->setVisible(!open && book.shared());
    refresh_->setEnabled(!book.syncing());
    refresh_->setToolTip(qv::tr("Şimdi eşitle"));
    close_->setToolTip(qv::tr("Kapat"));
}

void NotesPanel::rebuildList() {
    NoteBook& book = *book_;
    partChip_->setVisible(object_.has_value());
    if (object_) partChipText_->setText(target(*object_));
    partChipRemove_->setToolTip(qv::tr("Bütün notları göster"));
    const std::vector<const Note*> scope = scopeOf();
    // With nothing in scope there is nothing to search or filter, so both controls are hidden. The
    // placeholder is set again on each rebuild so it follows the language.
    searchField_->setVisible(!scope.empty());
    chipRow_->setVisible(!scope.empty());
    searchField_->setPlaceholderText(qv::tr("Notlarda ara (metin, parça, yazan)"));
    for (auto& [f, chip] : chips_) {
        const bool offered =
            book.shared() || f == NoteFilter::all || f == NoteFilter::open || f == NoteFilter::done;
        chip->setVisible(offered);
        chip->setChecked(f == filter_);
        chip->setText(qv::tr(label(f)) + QLatin1Char(' ') + QString::number(count(f)));
    }

    const std::vector<const Note*> shown = shownOf(scope);
    // now is taken once, so every tile's age is measured from the same instant.
    const std::int64_t now = noteNow(clock_);
    std::vector<NoteTileData> tiles;
    tiles.reserve(shown.size());
    // This caches target names per object, as in shownOf().
    std::map<std::string, QString> targets;
    for (const Note* shownNote : shown) {
        const Note& note = *shownNote;
        NoteTileData t;
        t.id = note.id;
        t.accent = noteAccent(note);
        t.kind = note.kind;
        t.status = note.status;
        t.fresh = book.isNew(note);
        t.approved = note.status == NoteStatus::approved;
        auto known = targets.find(note.object);
        if (known == targets.end()) known = targets.emplace(note.object, target(note.object)).first;
        t.target = known->second;
        t.ago = noteAgo(note.created, now);
        t.text = QString::fromStdString(note.text);
        t.priority = note.priority;
        t.author = QString::fromStdString(note.authorName);
        if (!note.assignee.empty()) t.assignee = QString::fromStdString(book.nameOf(note.assignee));
        t.comments = static_cast<int>(note.comments.size());
        // Firm visibility is the usual case and shows nothing; any other visibility is labelled on
        // the tile.
        if (note.visibility != NoteVisibility::firm) t.visibility = qv::tr(label(note.visibility));
        t.pending = book.isPending(note.id);
        tiles.push_back(std::move(t));
    }
    list_->setTiles(std::move(tiles));
    list_->setVisible(!shown.empty());
    empty_->setVisible(shown.empty());
    if (shown.empty()) {
        // The empty state picks one message: no permission at all, nothing matching a non-empty
        // scope, or no notes yet.
        const bool locked = book.level() == NoteLevel::none;
        emptyIcon_->setPixmap(fontIcon(locked ? QStringLiteral("lock") : QStringLiteral("sticky_note_2"),
                                       palette().color(QPalette::PlaceholderText), 48)
                                  .pixmap(48, 48));
        if (locked)
            emptyText_->setText(
                qv::tr("Notları görme yetkiniz yok. Firmanızın yöneticisi panelden yetki verebilir."));
        else if (!scope.empty())
            emptyText_->setText(qv::tr("Bu süzgece uyan not yok."));
        else
            emptyText_->setText(qv::tr(
                "Henüz not yok. Bir parçaya sağ tıklayıp (telefonda basılı tutup) \"Not ekle\" deyin."));
    }
    add_->setVisible(book.canWrite());
    add_->setText(object_ ? qv::tr("Bu parçaya not ekle") : qv::tr("Genel not ekle"));
    // The button's text changes with the scope, which changes its size hint, so it is placed again
    // here and not only on resize.
    const QSize hint = add_->sizeHint();
    add_->setGeometry(listPage_->width() - hint.width() - 16, listPage_->height() - hint.height() - 16,
                      hint.width(), hint.height());
    add_->raise();
}

void NotesPanel::rebuildDetail(const Note& note) {
    NoteBook& book = *book_;
    // The view is rebuilt from the book; the scroll position survives a rebuild of the same note.
    const int scrolled = detail_->verticalScrollBar()->value();
    // A fresh content widget is built each time and the old one is dropped at the end.
    auto* content = new QWidget(detail_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(10);
    const QRgb accent = noteAccent(note);
    const QColor secondary = palette().color(QPalette::PlaceholderText);

    // The note's card.
    auto* card = new NoteCardFrame(accent, content);
    card->setObjectName(QStringLiteral("note-card"));
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(14, 12, 14, 12);
    inside->setSpacing(8);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(iconLabel(iconName(note.kind), QColor::fromRgb(accent), 20, card));
    QLabel* kind = plainLabel(qv::tr(label(note.kind)), card);
    kind->setObjectName(QStringLiteral("note-kind"));
    setColour(kind, QColor::fromRgb(accent));
    setPixelSize(kind, 13, 600);
    kindRow->addWidget(kind);
    // Priority 0 shows no tag.
    if (note.priority >= 1) {
        auto* tag = new NoteTag(qv::tr(note.priorityLabel()), priorityColour(note.priority), card);
        tag->setObjectName(QStringLiteral("note-priority"));
        kindRow->addWidget(tag);
    }
    kindRow->addStretch(1);
    // As on the tile, only a visibility other than firm is shown.
    if (note.visibility != NoteVisibility::firm)
        kindRow->addWidget(noteMeta("lock", qv::tr(label(note.visibility)), card));
    inside->addLayout(kindRow);
    QLabel* target = plainLabel(this->target(note.object), card);
    target->setObjectName(QStringLiteral("note-target"));
    target->setWordWrap(true);
    setPixelSize(target, 16, 600);
    inside->addWidget(target);
    // A word wider than the card (a path, a link) breaks inside rather than pushing the card past the
    // panel.
    auto* text = new WrappingText(QString::fromStdString(note.text), card);
    text->setObjectName(QStringLiteral("note-text-view"));
    setPixelSize(text, 17);
    inside->addWidget(text);
    auto* byRow = new QHBoxLayout;
    byRow->addWidget(new NoteAvatar(QString::fromStdString(note.authorName),
                                    QString::fromStdString(note.author), 26, card));
    QLabel* by = plainLabel(
        QString::fromStdString(note.authorName) + QStringLiteral(" · ") + noteTime(note.created), card);
    by->setObjectName(QStringLiteral("note-by"));
    setColour(by, secondary);
    byRow->addWidget(by, 1);
    if (book.isPending(note.id)) byRow->addWidget(noteMeta("cloud_upload", qv::tr("gönderilecek"), card));
    inside->addLayout(byRow);
    column->addWidget(card);

    column->addWidget(new NoteSteps(note.status, content));

    auto* assigneeRow = new QHBoxLayout;
    assigneeRow->addWidget(iconLabel("person", secondary, 18, content));
    QLabel* assignee = plainLabel(
        note.assignee.empty()
            ? qv::tr("Atanmadı")
            : qv::tr("Atanan") + QStringLiteral(": ") + QString::fromStdString(book.nameOf(note.assignee)),
        content);
    assignee->setObjectName(QStringLiteral("note-assignee-line"));
    assigneeRow->addWidget(assignee, 1);
    column->addLayout(assigneeRow);

    // The buttons that move the note on.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // `kind` is the theme's button kind ("filled", "tonal"; empty: outlined).
    const auto action = [&](const char* key, const char* text, const char* icon, const char* kind = "") {
        // A filled button takes the highlighted text colour for its icon; other kinds take the
        // button text colour.
        const bool filled = QLatin1String(kind) == QLatin1String("filled");
        auto* b = new QPushButton(
            fontIcon(QString::fromLatin1(icon),
                     palette().color(filled ? QPalette::HighlightedText : QPalette::ButtonText), 18),
            qv::tr(text), content);
        b->setObjectName(QString::fromLatin1(key));
        b->setAutoDefault(false);
        // An empty kind sets no property, which leaves the button outlined.
        if (*kind) b->setProperty("buttonStyle", QString::fromLatin1(kind));
        actions->addWidget(b);
        return b;
    };
    const std::string id = note.id;
    // At click time this fetches the book's current copy of the note by id. A note deleted since
    // the rebuild is left alone, and one changed by a sync is acted on as it now is.
    const auto setStatus = [this, id](NoteStatus status) {
        if (!book_) return;
        if (std::optional<Note> current = book_->byId(id)) book_->setStatus(*current, status);
    };
    if (book.canSetStatus(note, NoteStatus::done))
        connect(action("note-done", "Yapıldı", "task_alt", "tonal"), &QPushButton::clicked, this,
                [setStatus] { setStatus(NoteStatus::done); });
    if (book.canSetStatus(note, NoteStatus::approved))
        connect(action("note-approve", "Onayla", "verified", "filled"), &QPushButton::clicked, this,
                [setStatus] { setStatus(NoteStatus::approved); });
    if (book.canSetStatus(note, NoteStatus::open))
        connect(action("note-reopen", "Yeniden aç", "replay"), &QPushButton::clicked, this,
                [setStatus] { setStatus(NoteStatus::open); });
    // Go-to-part is offered only for a note on a part that partLabel_ can still name.
    if (!note.object.empty() && partLabel_ && partLabel_(note.object))
        connect(action("note-goto", "Parçaya git", "center_focus_strong"), &QPushButton::clicked, this,
                [this, note] { goToPart(note); });
    actions->addStretch(1);
    column->addLayout(actions);

    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    QLabel* replies =
        plainLabel(note.comments.empty() ? qv::tr("Yanıt yok")
                                         : qv::tr(QStringLiteral("Yanıtlar (%1)").arg(note.comments.size())),
                   content);
    replies->setObjectName(QStringLiteral("note-replies"));
    setPixelSize(replies, 13, 600);
    column->addWidget(replies);
    for (const NoteComment& comment : note.comments) column->addWidget(bubble(comment, content));

    auto* history = new QToolButton(content);
    history->setObjectName(QStringLiteral("note-history"));
    history->setCheckable(true);
    // Checked state, arrow and visibility all come from historyOpen_, so a rebuild keeps the
    // history open or closed.
    history->setChecked(historyOpen_);
    history->setAutoRaise(true);
    history->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    history->setArrowType(historyOpen_ ? Qt::DownArrow : Qt::RightArrow);
    history->setText(qv::tr(QStringLiteral("Geçmiş (%1)").arg(note.history.size())));
    column->addWidget(history);
    auto* lines = new QWidget(content);
    lines->setObjectName(QStringLiteral("note-history-lines"));
    auto* linesColumn = new QVBoxLayout(lines);
    linesColumn->setContentsMargins(4, 0, 0, 0);
    linesColumn->setSpacing(0);
    for (std::size_t i = 0; i < note.history.size(); ++i)
        linesColumn->addWidget(historyLine(note.history[i], i + 1 == note.history.size(), lines));
    lines->setVisible(historyOpen_);
    // Toggling does not rebuild; it only records the state for the next rebuild.
    connect(history, &QToolButton::toggled, this, [this, history, lines](bool on) {
        historyOpen_ = on;
        history->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        lines->setVisible(on);
    });
    column->addWidget(lines);
    column->addStretch(1);

    // takeWidget() hands the old content back to the caller. It is deleted later because a rebuild
    // can start from a click handler of a button inside that content.
    if (QWidget* old = detail_->takeWidget()) old->deleteLater();
    detail_->setWidget(content);
    // The restored value is clamped to the new content's range by the scroll bar.
    detail_->verticalScrollBar()->setValue(scrolled);

    // The reply bar is hidden for users who may not write.
    replyBar_->setVisible(book.canWrite());
    reply_->setPlaceholderText(qv::tr("Yanıt yaz"));
    send_->setToolTip(qv::tr("Gönder"));
}

QWidget* NotesPanel::bubble(const NoteComment& comment, QWidget* parent) {
    // A reply is drawn as the user's own when its author is the book's current user.
    const bool own = book_ && comment.author == book_->user();
    auto* row = new QWidget(parent);
    row->setObjectName(own ? QStringLiteral("note-bubble-own") : QStringLiteral("note-bubble"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(8);
    auto* frame = new BubbleFrame(own, row);
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(12, 8, 12, 8);
    QLabel* head = plainLabel(
        QString::fromStdString(comment.name) + QStringLiteral(" · ") + noteAgo(comment.time, noteNow(clock_)),
        frame);
    setPixelSize(head, 11);
    setColour(head, palette().color(QPalette::PlaceholderText));
    inside->addWidget(head);
    auto* text = new WrappingText(QString::fromStdString(comment.text), frame);
    text->setObjectName(QStringLiteral("note-bubble-text"));
    inside->addWidget(text);
    auto* avatar =
        new NoteAvatar(QString::fromStdString(comment.name), QString::fromStdString(comment.author), 28, row);
    // Own replies are pushed right, with 36 pixels kept free on the left and the avatar outermost;
    // others mirror this.
    if (own) {
        layout->addSpacing(36);
        layout->addStretch(1);
        layout->addWidget(frame);
        layout->addWidget(avatar, 0, Qt::AlignTop);
    } else {
        layout->addWidget(avatar, 0, Qt::AlignTop);
        layout->addWidget(frame);
        layout->addStretch(1);
        layout->addSpacing(36);
    }
    return row;
}

QWidget* NotesPanel::historyLine(const NoteEvent& event, bool last, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(last ? QStringLiteral("note-history-last") : QStringLiteral("note-history-line"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // last stops the timeline's line at the final event.
    layout->addWidget(new TimelineMark(last, row));
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 8);
    texts->setSpacing(0);
    QLabel* what = plainLabel(
        QString::fromStdString(event.name) + QStringLiteral(": ") + noteEventText(event, *book_), row);
    what->setObjectName(QStringLiteral("note-history-text"));
    what->setWordWrap(true);
    texts->addWidget(what);
    QLabel* when = plainLabel(noteTime(event.time), row);
    setPixelSize(when, 11);
    setColour(when, palette().color(QPalette::PlaceholderText));
    texts->addWidget(when);
    layout->addLayout(texts, 1);
    return row;
}

void NotesPanel::sendReply(const Note& note) {
    // The book ignores a blank reply; the field empties either way.
    if (book_) book_->comment(note, reply_->toPlainText().toStdString());
    reply_->clear();
}

QCoro::Task<> NotesPanel::addNote() {
    if (!book_ || !book_->canWrite()) co_return;
    // The panel can be destroyed while the editor is open, so it is checked after the await before
    // touching members.
    QPointer<NotesPanel> self(this);
    // With no scope, the note is created on an empty object, which target() shows as the whole
    // model.
    const std::string object = object_.value_or(std::string());
    auto editing = showNoteEditor(this, *book_, target(object));
    const std::optional<NoteEditorResult> result = co_await std::move(editing);
    // A cancelled editor gives no result, and nothing is created.
    if (!self || !book_ || !result) co_return;
    book_->create(object, result->kind, result->priority, result->visibility, result->assignee, result->text);
}

QCoro::Task<> NotesPanel::editNote(Note note) {
    if (!book_) co_return;
    QPointer<NotesPanel> self(this);
    auto editing = showNoteEditor(this, *book_, target(note.object), note);
    const std::optional<NoteEditorResult> result = co_await std::move(editing);
    if (!self || !book_ || !result) co_return;
    // Both against the note as it was opened: a change a colleague synced meanwhile (a new assignee)
    // is not reversed by the editor's stale value, only what the user changed is sent.
    book_->edit(note, result->kind, result->priority, result->text, result->visibility);
    // The assignee is sent only when the user may assign this note; editing alone does not change
    // it.
    if (book_->canAssign(note)) book_->assign(note, result->assignee);
}

QCoro::Task<> NotesPanel::assignNote(Note note) {
    if (!book_) co_return;
    QPointer<NotesPanel> self(this);
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("note-assign-dialog"));
    dialog->setWindowTitle(qv::tr("Kime atansın"));
    auto* column = new QVBoxLayout(dialog);
    auto* heading = new QLabel(qv::tr("Kime atansın"), dialog);
    setPixelSize(heading, 18, 500);
    column->addWidget(heading);
    // chosen is shared with every button's lambda so it survives the dialog. It stays empty when
    // the dialog closes without a pick; an empty string means nobody.
    auto chosen = std::make_shared<std::optional<std::string>>();
    std::vector<std::pair<std::string, QString>> options{{std::string(), qv::tr("Kimse")}};
    for (const NoteBook::Person& person : book_->people())
        options.emplace_back(person.username, QString::fromStdString(book_->nameOf(person.username)));
    for (const auto& [username, shownName] : options) {
        auto* option = new QPushButton(dialog);
        option->setObjectName(QStringLiteral("note-assign-") + QString::fromStdString(username));
        option->setFlat(true);
        option->setAutoDefault(false);
        option->setMinimumHeight(44);
        auto* row = new QHBoxLayout(option);
        row->setContentsMargins(8, 4, 8, 4);
        QWidget* face = username.empty()
                            ? static_cast<QWidget*>(
                                  iconLabel("person_off", palette().color(QPalette::WindowText), 28, option))
                            : new NoteAvatar(shownName, QString::fromStdString(username), 28, option);
        // Child widgets pass mouse events through, so a click anywhere on the row presses its
        // button.
        face->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(face);
        QLabel* nameLabel = plainLabel(shownName, option);
        nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(nameLabel, 1);
        // The current assignee, or nobody when the note has none, gets a check mark.
        if (username == note.assignee) {
            QLabel* check = iconLabel("check", palette().color(QPalette::Highlight), 18, option);
            check->setObjectName(QStringLiteral("note-assign-current"));
            check->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(check);
        }
        // The dialog is the connection's context, so the connection ends when the dialog is
        // destroyed.
        connect(option, &QPushButton::clicked, dialog, [chosen, username = username, d = dialog.data()] {
            *chosen = username;
            d->accept();
        });
        column->addWidget(option);
    }
    dialog->setMinimumWidth(300);
    dialog->open();
    // As in showNoteEditor, this waits only for a dialog that still exists and is showing.
    if (dialog && dialog->isVisible()) {
        auto finished = qCoro(dialog.data(), &QDialog::finished);
        co_await std::move(finished);
    }
    if (dialog) dialog->deleteLater();
    if (!self || !book_ || !*chosen) co_return;
    // The assignment is applied to the book's current copy, found by id; nothing happens if the
    // note is gone.
    if (std::optional<Note> current = book_->byId(note.id)) book_->assign(*current, **chosen);
}

QCoro::Task<> NotesPanel::deleteNote(Note note) {
    if (!book_) co_return;
    QPointer<NotesPanel> self(this);
    // A named question: g++ 12 destroys temporaries of a braced list inside co_await twice.
    Confirmation question{qv::tr("Not silinsin mi?"),
                          qv::tr("Not, yanıtları ve geçmişiyle birlikte herkesten silinir."), qv::tr("Sil"),
                          QStringLiteral("note-delete-yes"), QStringLiteral("note-delete-no"),
                          QStringLiteral("note-delete-dialog")};
    QCoro::Task<bool> asking = askConfirmation(this, std::move(question));
    const bool confirmed = co_await std::move(asking);
    // Nothing is removed if the panel closed, the book was cleared or the user declined.
    if (!self || !book_ || !confirmed) co_return;
    if (std::optional<Note> current = book_->byId(note.id)) book_->remove(*current);
    // After removal the panel returns to the list. self is checked again before touching members.
    if (self) {
        openId_.reset();
        rebuild();
    }
}

void NotesPanel::changeEvent(QEvent* event) {
    // A language change rebuilds the page, since every text is set in the rebuild functions.
    if (event->type() == QEvent::LanguageChange && book_) rebuild();
    QDialog::changeEvent(event);
}

QCoro::Task<std::optional<std::string>> showNotesPanel(QWidget* context, NoteBook& book,
                                                       std::optional<std::string> objectId,
                                                       std::optional<std::string> openId,
                                                       PartLabel partLabel) {
    QWidget* window = context ? context->window() : nullptr;
    // The book is guarded separately because it may be destroyed while the panel is open.
    QPointer<NoteBook> guard(&book);
    QPointer<NotesPanel> panel =
        new NotesPanel(book, std::move(objectId), std::move(openId), std::move(partLabel), window);
    panel->open();
    if (panel && panel->isVisible()) {
        auto finished = qCoro(panel.data(), &QDialog::finished);
        co_await std::move(finished);
    }
    // The result is empty unless the go-to-part action accepted the dialog.
    std::optional<std::string> result = panel ? panel->result() : std::nullopt;
    // The reply field goes with the panel (not deleted here: the dialog is still finishing its close);
    // then every note counts as seen.
    if (panel) panel->deleteLater();
    if (guard) guard->markSeen();
    co_return result;
}

}  // namespace qv
