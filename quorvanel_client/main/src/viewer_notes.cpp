/*
 * Keeps a note book for the first model in the scene and links it to the viewer screen. The book
 * is built when the state reports notes loaded, and it is dropped once its model leaves the scene.
 * Its open notes become pins drawn over the viewport. State changes and book changes both lead to
 * refreshPins, which rebuilds the pins and passes them on only when they or the viewport
 * controller differ. Each part's position is cached in places_ until the book closes. The notes
 * panel and the note editor run as coroutines that check after each await that this object and the
 * same book still exist.
 */
#include "main/viewer_notes.h"

#include <company_server/server_errors.h>
#include <company_server/session_controller.h>
#include <l10n/tr.h>
#include <model_package/model_package.h>
#include <notes_panel/note_display.h>
#include <notes_panel/note_editor.h>
#include <notes_panel/notes_panel.h>
#include <scene/model_scene.h>
#include <scene/scene_model.h>
#include <sign_in_gate/session_scope.h>
#include <viewport/quorvanel_viewport_controller.h>

#include <QLayout>
#include <algorithm>
#include <map>
#include <unordered_map>

#include "detached_task.h"
#include "main/viewer_layout.h"
#include "main/viewer_screen.h"
#include "main/viewer_screen_state.h"

namespace qv {

namespace {

using nlohmann::ordered_json;

// One batch to the company server, with the session of the moment.
QCoro::Task<ordered_json> sendNotes(QPointer<SessionController> controller, std::string model,
                                    std::int64_t since, ordered_json ops) {
    // A destroyed controller and a signed-out session both end as ServerUnreachable; the token and
    // client are read at call time, so each batch uses the session held then.
    if (!controller || !controller->token()) throw ServerUnreachable(NoteBook::kUnreachableMessage);
    const SessionToken token = *controller->token();
    const CompanyServerClient client = controller->client();
    QCoro::Task<ordered_json> posting = client.syncNotes(token, std::move(model), std::move(ops), since);
    co_return co_await std::move(posting);
}

}  // namespace

ViewerNotes::ViewerNotes(ViewerScreen& screen) : QObject(&screen), screen_(screen) {
    // of() finds this object by this name among the screen's direct children.
    setObjectName(QStringLiteral("viewer-notes"));
    pins_ = new PartNotePins(nullptr, &screen.state()->openScene(), {},
                             [this](const std::string& object) { openPinNotes(object); });
    QWidget* region = screen.region(ViewerRegion::notePins);
    region->layout()->addWidget(pins_);
    // The region lets the pointer through except on the pins themselves.
    connect(pins_, &PartNotePins::placedChanged, this, [this, region] {
        const QRegion area = pins_->hitArea();
        // With no pins the whole region ignores the mouse; otherwise the mask shrinks it to the
        // pins' hit area so clicks elsewhere reach the viewport below.
        region->setAttribute(Qt::WA_TransparentForMouseEvents, area.isEmpty());
        if (area.isEmpty())
            region->clearMask();
        else
            region->setMask(area);
    });

    RailAction notes;
    // With no part given, the panel opens unfiltered; a failure goes to the state's reportFailure
    // while the task runs detached.
    notes.run = [this] { detail::runDetached(screen_.state()->reportFailure(showNotes())); };
    notes.badge = [this] { return book_ ? book_->unseen() : 0; };
    screen.setRailAction(QStringLiteral("notes"), std::move(notes));
    screen.addLayoutFacts(
        [this](ViewerLayoutFacts& facts) { facts.openNotes = book_ && !book_->notes().empty(); });
    connect(screen.state(), &ViewerScreenState::changed, this, &ViewerNotes::onStateChanged);
    connect(screen.state(), &ViewerScreenState::notesLoaded, this, &ViewerNotes::openBook);
    // Run once so the pins match the state that exists at construction.
    onStateChanged();
}

ViewerNotes::~ViewerNotes() {
    // Panel or editor coroutines that copied book_ keep the object alive after this, but it is
    // already disposed.
    if (book_) book_->dispose();
}

ViewerNotes* ViewerNotes::of(const ViewerScreen& screen) {
    return screen.findChild<ViewerNotes*>(QStringLiteral("viewer-notes"), Qt::FindDirectChildrenOnly);
}

std::shared_ptr<SceneModel> ViewerNotes::firstModel() const {
    const auto models = screen_.state()->openScene().models();
    // First in the scene's order, or null when no model is open.
    return models.empty() ? nullptr : models.front();
}

std::shared_ptr<SceneModel> ViewerNotes::bookModel() const {
    // bookModel_ is weak, so this is null once the model is destroyed as well as when no book is
    // open.
    return book_ ? bookModel_.lock() : nullptr;
}

void ViewerNotes::onStateChanged() {
    // The book goes with its model: later notes must not land in a model that left the scene.
    if (book_) {
        const std::shared_ptr<SceneModel> model = bookModel_.lock();
        const auto models = screen_.state()->openScene().models();
        if (!model || std::find(models.begin(), models.end(), model) == models.end()) {
            closeBook();
            // onBookChanged refreshes the now empty pins and the screen, so refreshPins below is
            // not needed.
            onBookChanged();
            return;
        }
    }
    refreshPins();
}

void ViewerNotes::closeBook() {
    if (!book_) return;
    // Disconnect first so nothing the book emits while disposing reaches onBookChanged.
    disconnect(book_.get(), nullptr, this, nullptr);
    book_->dispose();
    book_.reset();
    bookModel_.reset();
    // Cached places belong to the old model's package and must not carry over to a new book.
    places_.clear();
}

void ViewerNotes::openBook() {
    closeBook();
    const std::shared_ptr<SceneModel> first = firstModel();
    if (first) {
        const ViewerScreenState* state = screen_.state();
        const std::string model = first->package()->modelId().toStdString();
        SessionController* session = SessionScope::maybeOf(&screen_);
        const std::optional<SessionToken> token = session ? session->token() : std::nullopt;
        std::optional<std::filesystem::path> folder;
        if (state->notesFolder()) folder = std::filesystem::path(state->notesFolder()->toStdString());
        NoteBookFactory make = state->services().makeNoteBook;
        // A default factory is used when the services supply none.
        if (!make)
            make = [](std::optional<std::filesystem::path> folder, NoteLevel level, std::string user,
                      std::string model, std::string name, std::string owner, NoteBook::SyncSender sender) {
                return std::make_unique<NoteBook>(std::move(folder), level, std::move(user), std::move(model),
                                                  std::move(name), std::move(owner), std::move(sender));
            };
        // Syncing needs both a notes folder and a signed-in token; otherwise the book gets lead
        // level, empty user and owner, a translated default name and an empty sender.
        if (folder && token) {
            // Guarded so a batch sent after the session controller is gone throws
            // ServerUnreachable instead of touching it.
            QPointer<SessionController> guarded(session);
            // The display name falls back to the user id; the owner is "account/user".
            book_ = make(folder, parseNoteLevel(nlohmann::ordered_json(token->notes)), token->user, model,
                         token->name.empty() ? token->user : token->name, token->account + "/" + token->user,
                         [guarded](std::string modelId, std::int64_t since, ordered_json ops) {
                             return sendNotes(guarded, std::move(modelId), since, std::move(ops));
                         });
        } else {
            book_ = make(folder, NoteLevel::lead, "", model, qv::tr("Ben").toStdString(), "",
                         NoteBook::SyncSender());
        }
        // The factory may return null; then there is no book and no model is linked.
        if (book_) {
            bookModel_ = first;
            connect(book_.get(), &NoteBook::changed, this, &ViewerNotes::onBookChanged);
            book_->start();
        }
    }
    onBookChanged();
}

void ViewerNotes::onBookChanged() {
    // Refused changes show as one short message while the panel is closed.
    if (book_ && !notesShown_ && !book_->rejected().empty()) {
        QStringList lines;
        for (const std::string& message : book_->rejected()) {
            const QString text = qv::tr(QString::fromStdString(message));
            // Equal texts merge: three refusals, two of them alike, show as two lines.
            if (!lines.contains(text)) lines << text;
        }
        // Cleared so the same refusals are not shown again on the next change.
        book_->clearRejected();
        if (screen_.state()->services().showMessage)
            screen_.state()->services().showMessage(lines.join(QLatin1Char('\n')), std::chrono::seconds(4));
    }
    refreshPins();
    screen_.requestRefresh();
}

std::vector<Note> ViewerNotes::notesOf(const ModelObject& object) const {
    if (!book_) return {};
    return book_->of(object.objectId.toStdString());
}

std::vector<PinInfo> ViewerNotes::notePins() const {
    std::vector<PinInfo> pins;
    const std::shared_ptr<SceneModel> first = bookModel();
    if (!first) return pins;
    std::vector<std::string> order;
    std::unordered_map<std::string, std::vector<const Note*>> groups;
    for (const Note& note : book_->notes()) {
        // Notes without a part and approved notes get no pin; groups keep the order in which their
        // parts first appear.
        if (note.object.empty() || note.status == NoteStatus::approved) continue;
        auto [it, added] = groups.try_emplace(note.object);
        if (added) order.push_back(note.object);
        it->second.push_back(&note);
    }
    // Where each part lies, read once per part: its render id from the index, the boxes of all parts
    // not known yet in one pass over the objects file.
    const ModelPackage& package = *first->package();
    // unknown and indexes stay parallel: indexes[i] is the zero-based index of unknown[i], e.g.
    // render id 7 gives index 6, and 6 + 1 restores 7 below.
    std::vector<std::string> unknown;
    std::vector<qint64> indexes;
    for (const std::string& object : order) {
        if (places_.count(object)) continue;
        const std::optional<qint64> renderId = package.renderIdById(QString::fromStdString(object));
        if (!renderId) {
            // Parts without a render id are cached as having no place, so they are not looked up
            // again.
            places_.emplace(object, std::nullopt);
            continue;
        }
        unknown.push_back(object);
        indexes.push_back(*renderId - 1);
    }
    if (!indexes.empty()) {
        try {
            const std::vector<std::optional<ModelPackage::Box>> boxes = package.boxesAt(indexes);
            for (std::size_t i = 0; i < unknown.size(); ++i) {
                // The entry is created even when the box is missing, so that part stays cached
                // with no place.
                std::optional<PartPlace>& place = places_[unknown[i]];
                if (!boxes[i]) continue;
                place.emplace();
                place->renderId = int(indexes[i] + 1);
                for (int axis = 0; axis < 3; ++axis)
                    place->centreMm[axis] = (boxes[i]->min[axis] + boxes[i]->max[axis]) / 2;
            }
        } catch (const std::exception&) {
            // The objects file cannot be opened now: no pins for these parts, asked again next time.
        }
    }
    const std::vector<SceneId>& shown = screen_.state()->visibleIds();
    for (const std::string& object : order) {
        const auto known = places_.find(object);
        if (known == places_.end() || !known->second) continue;
        const PartPlace& place = *known->second;
        // Ascending, so one binary search per part (a whole ship shows tens of thousands of ids).
        if (!std::binary_search(shown.begin(), shown.end(), first->idBase() + place.renderId)) continue;
        const std::vector<const Note*>& notes = groups[object];
        // The pin takes its look and text from the group's first note, and that note's own
        // position wins over the part centre.
        const Note& newest = *notes.front();
        PinInfo pin;
        pin.atMm = newest.at ? *newest.at : place.centreMm;
        pin.count = static_cast<int>(notes.size());
        // Done only when every note in the group is done.
        pin.done = std::all_of(notes.begin(), notes.end(),
                               [](const Note* n) { return n->status == NoteStatus::done; });
        pin.icon = QString::fromLatin1(iconName(newest.kind));
        pin.object = object;
        pin.rgb = kindColour(newest.kind);
        pin.text = QString::fromStdString(newest.text);
        pins.push_back(std::move(pin));
    }
    return pins;
}

void ViewerNotes::refreshPins() {
    QuorVanelViewportController* controller = screen_.state()->controller();
    std::vector<PinInfo> pins = notePins();
    // Only new inputs ask the viewport again; the camera asks by itself.
    if (pins == pins_->pins() && controller == pinsController_) return;
    pinsController_ = controller;
    pins_->setInputs(controller, &screen_.state()->openScene(), std::move(pins));
}

std::optional<QString> ViewerNotes::partLabel(const std::string& objectId) const {
    const std::shared_ptr<SceneModel> first = bookModel();
    if (!first) return std::nullopt;
    // Labels come from the book's model, not from the active model.
    const std::optional<ModelObject> part = first->package()->objectById(QString::fromStdString(objectId));
    if (!part) return std::nullopt;
    return part->displayName();
}

QCoro::Task<> ViewerNotes::showNotes(std::optional<ModelObject> object) {
    // Does nothing while the panel is already open, so a second click cannot stack panels.
    if (!bookModel() || notesShown_) co_return;
    QPointer<ViewerNotes> self(this);
    std::optional<std::string> objectId;
    std::optional<std::string> openId;
    if (object) {
        objectId = object->objectId.toStdString();
        const std::vector<Note> notes = book_->of(*objectId);
        // With exactly one note on the part the panel opens that note directly.
        if (notes.size() == 1) openId = notes.front().id;
    }
    notesShown_ = true;
    // The local copy keeps the book alive across the await and shows below whether book_ was
    // replaced meanwhile.
    const std::shared_ptr<NoteBook> book = book_;
    QCoro::Task<std::optional<std::string>> showing =
        showNotesPanel(&screen_, *book, objectId, openId,
                       [self](const std::string& id) { return self ? self->partLabel(id) : std::nullopt; });
    std::optional<std::string> goTo;
    std::exception_ptr failure;
    try {
        goTo = co_await std::move(showing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // Also after a failure, so the book's messages are not held for ever.
    notesShown_ = false;
    onBookChanged();
    if (failure) std::rethrow_exception(failure);
    // Jump only when the panel returned a part and the same book is still open.
    if (!goTo || book != book_) co_return;
    const std::shared_ptr<SceneModel> first = bookModel();
    if (!first) co_return;
    const std::optional<ModelObject> part = first->package()->objectById(QString::fromStdString(*goTo));
    if (!part) co_return;
    ViewerScreenState* state = screen_.state();
    // The render id belongs to the book's model, so that model is made active before selecting.
    if (state->activeModel() != first) state->setActiveModel(first);
    co_await state->selectPart(part->renderId);
}

QCoro::Task<> ViewerNotes::addNote(ModelObject object) {
    if (!book_) co_return;
    // Without write permission a translated message shows for four seconds and no editor opens.
    if (!book_->canWrite()) {
        if (screen_.state()->services().showMessage)
            screen_.state()->services().showMessage(
                qv::tr("Not yazma yetkiniz yok. Firmanızın yöneticisi panelden yetki verebilir."),
                std::chrono::seconds(4));
        co_return;
    }
    QPointer<ViewerNotes> self(this);
    const std::shared_ptr<NoteBook> book = book_;
    QCoro::Task<std::optional<NoteEditorResult>> editing =
        showNoteEditor(&screen_, *book, object.displayName());
    const std::optional<NoteEditorResult> result = co_await std::move(editing);
    // A book closed meanwhile (its model left) takes no new note.
    if (!self || !result || book != book_) co_return;
    // The local copy equals book_ here, as checked just above.
    book->create(object.objectId.toStdString(), result->kind, result->priority, result->visibility,
                 result->assignee, result->text);
}

void ViewerNotes::openPinNotes(const std::string& objectId) {
    const std::shared_ptr<SceneModel> first = bookModel();
    if (!first) return;
    std::optional<ModelObject> part = first->package()->objectById(QString::fromStdString(objectId));
    if (!part) return;
    // The part is looked up again so a pin whose part is missing from the package opens nothing.
    detail::runDetached(screen_.state()->reportFailure(showNotes(std::move(part))));
}

}  // namespace qv
