/*
 * Builds the modal dialog that adds a note or edits one, and the coroutine that shows it and
 * returns what was chosen. The constructor copies an existing note's kind, priority, visibility
 * and assignee into members. It then lays out chips, a text field and, for a shared book,
 * visibility chips and an assignee box. The parent window's width picks a wide layout (title,
 * content, a Cancel/Save row) or a narrow full-window one (close, title and Save in a top bar).
 * Each chip click or text change writes a member and calls refresh(), which derives the chips'
 * checked states and whether Save is enabled from those members. save() snapshots the members into
 * result_ and accepts; showNoteEditor waits for finished, reads that result and then deletes the
 * dialog.
 */
#include "notes_panel/note_editor.h"

#include <flow_layout/flow_layout.h>
#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <notes/note_book.h>

#include <QComboBox>
#include <QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "notes_panel/note_display.h"

namespace qv {

namespace {

// A bold caption above a chip group; its text is set later by retranslate(), so it follows
// language changes.
QLabel* caption(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// Chips wrap onto another row rather than being cut when their labels are long (English ones are).
FlowLayout* chipRow() {
    // Created without a parent widget; the layout it is added to with addLayout adopts it.
    return new FlowLayout(nullptr, 8);
}

}  // namespace

NoteEditor::NoteEditor(NoteBook& book, QString subject, std::optional<Note> note, QWidget* parent)
    : QDialog(parent), book_(&book), subject_(std::move(subject)), note_(std::move(note)) {
    setObjectName(QStringLiteral("note-dialog"));
    setModal(true);
    const QWidget* window = parent ? parent->window() : nullptr;
    // Having no parent window counts as wide. wide_ is false only when a window exists, so the
    // narrow branches further down can use it.
    wide_ = !window || window->width() >= kWideFrom;
    // Editing starts from the stored choices; a new note keeps the members' initial values.
    if (note_) {
        kind_ = note_->kind;
        priority_ = note_->priority;
        visibility_ = note_->visibility;
        assigneeValue_ = note_->assignee;
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(wide_ ? 24 : 0, wide_ ? 20 : 0, wide_ ? 24 : 0, wide_ ? 16 : 0);
    outer->setSpacing(12);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("note-dialog-title"));
    QFont titleFont = title_->font();
    titleFont.setPixelSize(20);
    title_->setFont(titleFont);
    // Save is created before the layout branch so that both layouts can place the same button: in
    // the top bar when narrow, in the bottom row when wide.
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("note-save"));
    // Neither default nor auto-default, so the dialog's Return handling never presses Save; only a
    // click saves.
    save_->setDefault(false);
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, &NoteEditor::save);

    if (wide_) {
        outer->addWidget(title_);
    } else {
        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(8, 8, 8, 0);
        close_ = new QToolButton(this);
        close_->setObjectName(QStringLiteral("note-close"));
        close_->setAutoRaise(true);
        close_->setIcon(fontIcon(QStringLiteral("close"), palette().color(QPalette::WindowText), 24));
        // Closing rejects; result_ is assigned only in save(), so closing this way leaves the
        // result unset.
        connect(close_, &QToolButton::clicked, this, &QDialog::reject);
        bar->addWidget(close_);
        bar->addWidget(title_, 1);
        bar->addWidget(save_);
        outer->addLayout(bar);
    }

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("note-dialog-content"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    // A wide dialog's content keeps a fixed width. The dialog is later resized to kContentWidth +
    // 48, which is the content plus the 24-pixel outer margin on each side.
    if (wide_) content->setFixedWidth(kContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(wide_ ? 0 : 16, 0, wide_ ? 0 : 16, 0);
    column->setSpacing(10);

    // Subject: a place marker and the part's (or the model's) name on one line.
    auto* subjectRow = new QHBoxLayout;
    auto* marker = new QLabel(content);
    marker->setPixmap(
        fontIcon(QStringLiteral("place"), palette().color(QPalette::Highlight), 18).pixmap(18, 18));
    subjectRow->addWidget(marker);
    subjectLine_ = plainLabel({}, content);
    subjectLine_->setObjectName(QStringLiteral("note-subject"));
    subjectLine_->setMinimumWidth(20);
    // An Ignored horizontal policy lets a long subject shrink to the row instead of widening the
    // dialog; retranslate() puts the full text in the tooltip.
    subjectLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    subjectRow->addWidget(subjectLine_, 1);
    column->addLayout(subjectRow);

    auto* kinds = chipRow();
    for (NoteKind kind : kNoteKinds) {
        QPushButton* c = chip(QStringLiteral("note-kind-") + QString::fromLatin1(name(kind)), content);
        // Clicking toggles the checkable chip. refresh() then checks only the chip equal to kind_,
        // so clicking the chosen chip again leaves it checked.
        connect(c, &QPushButton::clicked, this, [this, kind] {
            kind_ = kind;
            refresh();
        });
        kindChips_[kind] = c;
        kinds->addWidget(c);
    }
    column->addLayout(kinds);

    text_ = new QPlainTextEdit(content);
    text_->setObjectName(QStringLiteral("note-text"));
    text_->setTabChangesFocus(true);
    // The height is counted in lines: a wide dialog allows 3 to 4 lines and a narrow one exactly
    // 4. frame adds both frame borders and 12 pixels of padding.
    const int line = text_->fontMetrics().lineSpacing();
    const int frame = 2 * text_->frameWidth() + 12;
    text_->setMinimumHeight((wide_ ? 3 : 4) * line + frame);
    text_->setMaximumHeight(4 * line + frame);
    if (note_) text_->setPlainText(QString::fromStdString(note_->text));
    // limitText() runs first, so refresh() judges Save on text that is already cut to kMaxText.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        limitText();
        refresh();
    });
    column->addWidget(text_);

    priorityCaption_ = caption(content);
    column->addWidget(priorityCaption_);
    auto* priorities = chipRow();
    // Priorities 0, 1 and 2, one chip each, keyed by number in priorityChips_.
    for (int p = 0; p <= 2; ++p) {
        QPushButton* c = chip(QStringLiteral("note-priority-") + QString::number(p), content);
        connect(c, &QPushButton::clicked, this, [this, p] {
            priority_ = p;
            refresh();
        });
        priorityChips_[p] = c;
        priorities->addWidget(c);
    }
    column->addLayout(priorities);

    // With an unshared book the visibility and assignee widgets are never created; retranslate()
    // tests each of them before use.
    if (book.shared()) {
        visibilityCaption_ = caption(content);
        column->addWidget(visibilityCaption_);
        auto* visibilities = chipRow();
        for (NoteVisibility v : kNoteVisibilities) {
            // Only the writer may hide a note from everyone else.
            if (v == NoteVisibility::private_ && note_ && !book.mine(*note_)) continue;
            QPushButton* c = chip(QStringLiteral("note-visibility-") + QString::fromLatin1(name(v)), content);
            connect(c, &QPushButton::clicked, this, [this, v] {
                visibility_ = v;
                refresh();
            });
            visibilityChips_[v] = c;
            visibilities->addWidget(c);
        }
            column->addLayout(visibilities);

        // The assignee box is offered only when the book has people, and only for a new note or
        // one the user may reassign.
        if (!book.people().empty() && (!note_ || book.canAssign(*note_))) {
            assigneeCaption_ = caption(content);
            column->addWidget(assigneeCaption_);
            assigneeBox_ = new QComboBox(content);
            assigneeBox_->setObjectName(QStringLiteral("note-assignee"));
            assigneeBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            assigneeBox_->setMinimumContentsLength(12);
            assigneeBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // Item 0 holds an empty username, meaning nobody. retranslate() sets its text.
            assigneeBox_->addItem(QString(), QString());
            int shown = 0;
            for (const NoteBook::Person& person : book.people()) {
                assigneeBox_->addItem(QString::fromStdString(book.nameOf(person.username)),
                                      QString::fromStdString(person.username));
                // count() - 1 is the item just added. If no person matches assigneeValue_, shown
                // stays 0 and the box shows nobody.
                if (person.username == assigneeValue_) shown = assigneeBox_->count() - 1;
            }
            assigneeBox_->setCurrentIndex(shown);
            // Only a choice the user makes changes the assignee: an assignee outside the list stays.
            connect(assigneeBox_, &QComboBox::activated, this, [this](int index) {
                assigneeValue_ = assigneeBox_->itemData(index).toString().toStdString();
            });
            column->addWidget(assigneeBox_);
        }
    }
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    if (wide_) {
        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        cancel_ = new QPushButton(this);
        cancel_->setObjectName(QStringLiteral("note-cancel"));
        cancel_->setFlat(true);
        cancel_->setAutoDefault(false);
        connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
        actions->addWidget(cancel_);
        actions->addWidget(save_);
        outer->addLayout(actions);
        // A wide dialog opens 520 pixels tall.
        resize(kContentWidth + 48, 520);
    } else if (window) {
        // A narrow dialog is frameless and covers the parent window, placed at the window's global
        // origin.
        setWindowFlag(Qt::FramelessWindowHint);
        setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    }
    // retranslate() sets every text and ends with refresh(), which gives the chips their initial
    // checks and Save its initial state.
    retranslate();
    text_->setFocus();
}

// A checkable button for one choice. Auto-default is off, so Return never presses a chip;
// refresh() owns its checked state.
QPushButton* NoteEditor::chip(const QString& key, QWidget* parent) {
    auto* c = new QPushButton(parent);
    c->setObjectName(key);
    c->setCheckable(true);
    c->setAutoDefault(false);
    c->setProperty("chip", true);
    return c;
}

// The text is read from the field at call time; kind, priority, visibility and assignee come from
// the members that clicks and the assignee box update.
NoteEditorResult NoteEditor::current() const {
    NoteEditorResult r;
    r.assignee = assigneeValue_;
    r.kind = kind_;
    r.priority = priority_;
    r.text = text_->toPlainText().toStdString();
    r.visibility = visibility_;
    return r;
}

void NoteEditor::save() {
    // Whitespace-only text is refused here as well as by the disabled Save button.
    if (text_->toPlainText().trimmed().isEmpty()) return;
    result_ = current();
    accept();
}

void NoteEditor::limitText() {
    const QString text = text_->toPlainText();
    // size() counts UTF-16 code units, so the limit is in those units.
    if (text.size() <= kMaxText) return;
    // Pasted text too: what lies beyond the limit is dropped, and the cursor stays where it was.
    QTextCursor cursor = text_->textCursor();
    // A caret past the limit moves back to it: after an over-long paste with the caret at its end,
    // the caret ends at kMaxText, the new end.
    const int position = std::min(cursor.position(), kMaxText);
    QTextCursor cut(text_->document());
    cut.setPosition(kMaxText);
    cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    // This stops removeSelectedText() from emitting textChanged, which would run limitText() and
    // refresh() again in the middle of the cut.
    const QSignalBlocker blocker(text_);
    cut.removeSelectedText();
    cursor.setPosition(position);
    text_->setTextCursor(cursor);
}

void NoteEditor::refresh() {
    // Chip states are derived from the members, never kept by the buttons themselves.
    for (auto& [kind, c] : kindChips_) c->setChecked(kind == kind_);
    for (auto& [p, c] : priorityChips_) c->setChecked(p == priority_);
    // A private note of somebody else keeps private without any chip selected.
    for (auto& [v, c] : visibilityChips_) c->setChecked(v == visibility_);
    // Save is enabled only when the text has a non-space character, matching the guard in save().
    save_->setEnabled(!text_->toPlainText().trimmed().isEmpty());
}

void NoteEditor::retranslate() {
    // The title depends on whether a note was passed in (edit) or not (add).
    setWindowTitle(note_ ? qv::tr("Notu düzenle") : qv::tr("Not ekle"));
    title_->setText(windowTitle());
    const QString subject = subject_;
    subjectLine_->setText(subject);
    subjectLine_->setToolTip(plainToolTip(subject));
    for (auto& [kind, c] : kindChips_) {
        c->setText(qv::tr(label(kind)));
        c->setIcon(fontIcon(QString::fromLatin1(iconName(kind)), QColor::fromRgb(kindColour(kind)), 18));
    }
    text_->setPlaceholderText(
        qv::tr(QStringLiteral("Ör. \"Boru ile çakışıyor, braket 50 mm kaydırılacak\"")));
    priorityCaption_->setText(qv::tr("Öncelik"));
    for (auto& [p, c] : priorityChips_) c->setText(qv::tr(priorityLabel(p)));
    if (visibilityCaption_) visibilityCaption_->setText(qv::tr("Kim görsün"));
    for (auto& [v, c] : visibilityChips_) {
        c->setText(qv::tr(label(v)));
        c->setIcon(fontIcon(v == NoteVisibility::firm ? QStringLiteral("group") : QStringLiteral("lock"),
                            palette().color(QPalette::ButtonText), 18));
    }
    if (assigneeCaption_) assigneeCaption_->setText(qv::tr("Kime atansın"));
    // This renames the "nobody" entry at index 0; the people's names are left as they are.
    if (assigneeBox_) assigneeBox_->setItemText(0, qv::tr("Kimse"));
    save_->setText(qv::tr("Kaydet"));
    if (cancel_) cancel_->setText(qv::tr("Vazgeç"));
    if (close_) close_->setToolTip(qv::tr("Vazgeç"));
    // Calling refresh() here keeps the checks consistent with the members after the texts change.
    refresh();
}

void NoteEditor::changeEvent(QEvent* event) {
    // Texts are rebuilt on a language change before the base class handles the event.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QDialog::changeEvent(event);
}

QCoro::Task<std::optional<NoteEditorResult>> showNoteEditor(QWidget* context, NoteBook& book, QString subject,
                                                            std::optional<Note> note) {
    QWidget* window = context ? context->window() : nullptr;
    // The editor is parented to the context's window, which also decides whether the layout is
    // wide.
    QPointer<NoteEditor> dialog = new NoteEditor(book, std::move(subject), std::move(note), window);
    // open() shows the dialog window-modally and returns at once. The pointer and visibility
    // checks avoid waiting for finished from a dialog that was destroyed or closed during open().
    dialog->open();
    if (dialog && dialog->isVisible()) {
        auto finished = qCoro(dialog.data(), &QDialog::finished);
        co_await std::move(finished);
    }
    // If the dialog was destroyed while waiting, there is nothing to read, so the result is empty.
    if (!dialog) co_return std::nullopt;
    // Deleted here, not on close: the result is read first.
    std::optional<NoteEditorResult> result = dialog->result();
    dialog->deleteLater();
    co_return result;
}

}  // namespace qv
