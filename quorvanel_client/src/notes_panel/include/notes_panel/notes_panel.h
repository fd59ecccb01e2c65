#pragma once

// The notes panel: the dialog in which a user reads and manages the notes of the open model, with
// the list (part scope, search, filter chips, painted tiles, add button) and the detail view of one
// note (steps, status buttons, replies, history, reply bar, and the edit, assign and delete flows).
// It changes notes only through the NoteBook's operations and rebuilds whenever the book changes,
// so what a sync brings appears while it is open. UI thread.

#include <notes/note.h>

#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "notes_panel/note_display.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace qv {

class NoteBook;

// The filters of the list, in the order of their chips.
enum class NoteFilter { all, open, done, assigned, mine, fresh };
inline constexpr NoteFilter kNoteFilters[] = {NoteFilter::all,      NoteFilter::open, NoteFilter::done,
                                              NoteFilter::assigned, NoteFilter::mine, NoteFilter::fresh};
const char* name(NoteFilter filter);
QString label(NoteFilter filter);
bool passes(const NoteBook& book, const Note& note, NoteFilter filter);

// A part's display name from its object id, or none when the model has no such part.
using PartLabel = std::function<std::optional<QString>(const std::string& object)>;

// One painted tile of the list, with everything it shows worked out when the list is built.
struct NoteTileData {
    std::string id;
    QRgb accent = 0;
    NoteKind kind = NoteKind::info;
    NoteStatus status = NoteStatus::open;
    bool fresh = false;
    bool approved = false;
    QString target;
    QString ago;
    QString text;
    int priority = 0;
    QString author;
    QString assignee;  // display name, "" for nobody
    int comments = 0;
    QString visibility;  // translated label; "" for firm
    bool pending = false;
};

// The painted, scrolling list of tiles [notes-list]; only the tiles in view are painted, so a list
// of thousands of notes builds and scrolls at once. Tile i carries the key "note-item-i".
class NoteTileList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kTileHeight = 108;
    static constexpr int kGap = 8;
    static constexpr int kBottomSpace = 84;

    explicit NoteTileList(QWidget* parent = nullptr);
    void setTiles(std::vector<NoteTileData> tiles);
    const std::vector<NoteTileData>& tiles() const { return tiles_; }
    // 1, or 0.62 for an approved note.
    static double opacityOf(const NoteTileData& tile) { return tile.approved ? 0.62 : 1.0; }
    // The tile's rectangle in the viewport's coordinates (after scrolling it into view), and the
    // index of a key ("note-item-3") or -1.
    QRect tileRect(int index);
    static int indexOfKey(const QString& key);

signals:
    void tileClicked(const std::string& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateRange();
    void paintTile(QPainter& painter, const NoteTileData& tile, const QRect& box);
    int indexAt(const QPoint& point) const;

    std::vector<NoteTileData> tiles_;
};

// The panel [notes-dialog].
class NotesPanel : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 640;

    NotesPanel(NoteBook& book, std::optional<std::string> objectId, std::optional<std::string> openId,
               PartLabel partLabel, QWidget* parent, NoteClock clock = {});
    ~NotesPanel() override;

    // State.
    NoteFilter filter() const { return filter_; }
    const QString& search() const { return search_; }
    const std::optional<std::string>& scope() const { return object_; }
    const std::optional<std::string>& openId() const { return openId_; }
    bool wide() const { return wide_; }
    // The part the user asked to go to.
    const std::optional<std::string>& result() const { return result_; }

    // The notes of the scope (open and done before approved), the ones shown, and a chip's count.
    std::vector<Note> scopeNotes() const;
    std::vector<Note> shownNotes() const;
    int count(NoteFilter filter) const;
    // "Modelin geneli", the part's label or "(modelde olmayan parça)".
    QString target(const std::string& object) const;

    void setFilter(NoteFilter filter);
    void setSearch(const QString& text);
    void clearScope();
    void openNote(const std::string& id);
    void back();
    void goToPart(const Note& note);

    // The flows; each completes when its dialogs have closed.
    QCoro::Task<> addNote();
    QCoro::Task<> editNote(Note note);
    QCoro::Task<> assignNote(Note note);
    QCoro::Task<> deleteNote(Note note);
    void sendReply(const Note& note);

    NoteTileList* list() const { return list_; }
    QPlainTextEdit* replyField() const { return reply_; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void rebuildHeader(const std::optional<Note>& open);
    void rebuildList();
    void rebuildDetail(const Note& note);
    void fadeIn();
    QWidget* bubble(const NoteComment& comment, QWidget* parent);
    QWidget* historyLine(const NoteEvent& event, bool last, QWidget* parent);
    std::optional<Note> openNoteValue() const;
    // The same as scopeNotes() and shownNotes(), without copying the notes.
    std::vector<const Note*> scopeOf() const;
    std::vector<const Note*> shownOf(const std::vector<const Note*>& scope) const;
    void runFlow(QCoro::Task<> task);

    QPointer<NoteBook> book_;
    PartLabel partLabel_;
    NoteClock clock_;
    bool wide_ = true;
    NoteFilter filter_ = NoteFilter::all;
    QString search_;
    std::optional<std::string> object_;
    std::optional<std::string> openId_;
    std::optional<std::string> result_;
    QString shownKey_;  // "list" or the id of the note shown
    bool historyOpen_ = false;

    // Header.
    QToolButton* back_ = nullptr;
    QWidget* backGap_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* syncIcon_ = nullptr;
    QLabel* syncText_ = nullptr;
    QWidget* syncLine_ = nullptr;
    QToolButton* more_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QToolButton* close_ = nullptr;
    // Rejection banner.
    QFrame* banner_ = nullptr;
    QLabel* bannerText_ = nullptr;
    QToolButton* bannerClose_ = nullptr;
    // Pages.
    QStackedWidget* pages_ = nullptr;
    QWidget* listPage_ = nullptr;
    QWidget* partChip_ = nullptr;
    QLabel* partChipText_ = nullptr;
    QToolButton* partChipRemove_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QWidget* chipRow_ = nullptr;
    std::map<NoteFilter, QPushButton*> chips_;
    NoteTileList* list_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyIcon_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QPushButton* add_ = nullptr;
    QWidget* detailPage_ = nullptr;
    QScrollArea* detail_ = nullptr;
    QWidget* replyBar_ = nullptr;
    QPlainTextEdit* reply_ = nullptr;
    QToolButton* send_ = nullptr;
};

// Opens the panel over `context`'s window and waits until it closes; then marks the book's notes
// seen. Completes with the object id of the part to go to ("Parçaya git"), or none.
QCoro::Task<std::optional<std::string>> showNotesPanel(QWidget* context, NoteBook& book,
                                                       std::optional<std::string> objectId,
                                                       std::optional<std::string> openId,
                                                       PartLabel partLabel);

}  // namespace qv
