#pragma once

// The viewer's notes: one NoteBook for the model opened on its own (the scene's first model) (shared through
// the company server when the model has a folder and a session is held, else kept on this computer), the
// notes panel behind the rail's notes button and the part context menu, the note editor for a part, and the
// part-note pins over the viewport. Lives as a child of the viewer screen [viewer-notes]. UI thread.

#include <model_package/model_object.h>
#include <notes/note_book.h>
#include <part_notes/part_note_pins.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

class QuorVanelViewportController;
class SceneModel;
class ViewerScreen;

class ViewerNotes : public QObject {
    Q_OBJECT
public:
    explicit ViewerNotes(ViewerScreen& screen);
    ~ViewerNotes() override;

    // The open book, or null before a model is placed.
    NoteBook* book() const { return book_.get(); }
    // The notes panel is open.
    bool notesShown() const { return notesShown_; }
    PartNotePins* pins() const { return pins_; }

    // The notes of a part (its UUID), in the book's order.
    std::vector<Note> notesOf(const ModelObject& object) const;
    // The pins to draw: per part of the first model with notes in work that the viewport shows.
    std::vector<PinInfo> notePins() const;

    // Opens the notes panel for the whole model or one part; "Parçaya git" selects and frames the part.
    QCoro::Task<> showNotes(std::optional<ModelObject> object = std::nullopt);
    // Opens the note editor for a new note on a part; without the right to write, a short message.
    QCoro::Task<> addNote(ModelObject object);
    // A pin was tapped: the notes of that part.
    void openPinNotes(const std::string& objectId);

    // The viewer notes of a screen, or null.
    static ViewerNotes* of(const ViewerScreen& screen);

private:
    void onStateChanged();
    // Opens the book of the scene's first model (after the model's own files were loaded), disposing
    // the old one first, so at most one book syncs.
    void openBook();
    void closeBook();
    // The model whose book is open, or null.
    std::shared_ptr<SceneModel> bookModel() const;
    void onBookChanged();
    void refreshPins();
    std::shared_ptr<SceneModel> firstModel() const;
    std::optional<QString> partLabel(const std::string& objectId) const;

    ViewerScreen& screen_;
    // Shared with an open notes panel or note editor, which keep a book that was closed meanwhile
    // alive until they close.
    std::shared_ptr<NoteBook> book_;
    // The model the book was opened for (the scene's first model then).
    std::weak_ptr<SceneModel> bookModel_;
    // Where the book model's parts with notes lie, by UUID (none: no such part, or no box); kept
    // with the book, since a package's parts and boxes do not change.
    struct PartPlace {
        int renderId = 0;
        std::array<double, 3> centreMm{};
    };
    mutable std::unordered_map<std::string, std::optional<PartPlace>> places_;
    bool notesShown_ = false;
    PartNotePins* pins_ = nullptr;
    QPointer<QuorVanelViewportController> pinsController_;
};

}  // namespace qv
