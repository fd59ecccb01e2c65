#pragma once

// The note editor: the dialog in which a user writes a new note or changes one. It changes nothing
// itself; it returns the choices, which the caller turns into NoteBook operations. UI thread.

#include <notes/note.h>

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <map>
#include <optional>
#include <string>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace qv {

class NoteBook;

struct NoteEditorResult {
    std::string assignee;  // "" for nobody
    NoteKind kind = NoteKind::info;
    int priority = 0;
    std::string text;  // as typed; the book trims it
    NoteVisibility visibility = NoteVisibility::firm;
    bool operator==(const NoteEditorResult&) const = default;
};

// The dialog [note-dialog]. Below a window width of 640 logical pixels it fills the window with a
// top bar (close, title, "Kaydet"); from 640 on it is a dialog whose content is 480 wide.
class NoteEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxText = 4000;
    static constexpr int kWideFrom = 640;
    static constexpr int kContentWidth = 480;

    // `subject`: the line at the top (a part's name or the whole model's text); `note`: the note to
    // edit, none for a new one. `parent`'s window decides the layout.
    NoteEditor(NoteBook& book, QString subject, std::optional<Note> note, QWidget* parent);

    bool wide() const { return wide_; }
    // The choices as they stand.
    NoteEditorResult current() const;
    // Set once the user saved.
    const std::optional<NoteEditorResult>& result() const { return result_; }

    void save();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void refresh();
    void limitText();
    QPushButton* chip(const QString& key, QWidget* parent);

    QPointer<NoteBook> book_;
    QString subject_;
    std::optional<Note> note_;
    bool wide_ = false;
    NoteKind kind_ = NoteKind::info;
    int priority_ = 0;
    NoteVisibility visibility_ = NoteVisibility::firm;
    std::string assigneeValue_;
    std::optional<NoteEditorResult> result_;

    QLabel* title_ = nullptr;
    QLabel* subjectLine_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLabel* priorityCaption_ = nullptr;
    QLabel* visibilityCaption_ = nullptr;
    QLabel* assigneeCaption_ = nullptr;
    QComboBox* assigneeBox_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QToolButton* close_ = nullptr;
    std::map<NoteKind, QPushButton*> kindChips_;
    std::map<int, QPushButton*> priorityChips_;
    std::map<NoteVisibility, QPushButton*> visibilityChips_;
};

// Opens the editor over `context`'s window and completes with the user's choices, or none when the
// user cancels (also by Escape or the window's close).
QCoro::Task<std::optional<NoteEditorResult>> showNoteEditor(QWidget* context, NoteBook& book, QString subject,
                                                            std::optional<Note> note = std::nullopt);

}  // namespace qv
