// The viewport's context menu and the part properties dialog.
#include "main/viewer_context_menu.h"

#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <model_import/model_library.h>
#include <viewport/quorvanel_viewport.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <coroutine>
#include <memory>

#include "destroyed_awaiter.h"
#include "detached_task.h"
#include "main/app_theme.h"
#include "main/viewer_notes.h"
#include "main/viewer_screen.h"

namespace qv {

namespace {

constexpr int kTitleWidth = 280;
constexpr int kTableWidth = 520;
constexpr int kIconSize = 18;
const char* const kValueProperty = "contextValue";

// Waits for the menu's choice. QMenu emits aboutToHide before triggered, so "dismissed" is decided
// only on the event-loop turn after the hide; the waiting code always resumes from the event loop.
class MenuChoiceAwaiter {
public:
    MenuChoiceAwaiter(QMenu* menu, QPoint position) : menu_(menu), position_(position) {}

    bool await_ready() const noexcept { return menu_.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting) {
        // Copies the shared state so each signal handler holds it too; the handlers stay connected
        // after the awaiter object is gone, and the shared State keeps them valid.
        auto state = state_;
        state->waiting = waiting;
        auto finish = [state](std::optional<QString> value) {
            // Only the first report counts. For example, a triggered action sets the value "zoom",
            // and the dismissal queued by aboutToHide then finds done already set and returns.
            if (state->done) return;
            state->done = true;
            state->value = std::move(value);
            // Resumes through a zero-delay timer, so the coroutine never continues inside QMenu's
            // own signal emission, where its caller goes on to delete the menu.
            QTimer::singleShot(0, QCoreApplication::instance(), [state] { state->waiting.resume(); });
        };
        QMenu* menu = menu_.data();
        QObject::connect(menu, &QMenu::triggered, QCoreApplication::instance(),
                         [finish](QAction* action) { finish(action->property(kValueProperty).toString()); });
        QObject::connect(menu, &QMenu::aboutToHide, QCoreApplication::instance(), [finish] {
            QTimer::singleShot(0, QCoreApplication::instance(), [finish] { finish(std::nullopt); });
        });
        // A menu deleted while open, for example together with its parent screen, counts as
        // dismissed, so the waiting coroutine still resumes.
        QObject::connect(menu, &QObject::destroyed, QCoreApplication::instance(),
                         [finish] { finish(std::nullopt); });
        // popup does not block the way exec would: control goes back to the event loop with the
        // coroutine suspended.
        menu->popup(position_);
    }

    // nullopt when dismissed or destroyed, otherwise the value of the chosen entry.
    std::optional<QString> await_resume() const { return state_->value; }

private:
    // Shared by the awaiter and the three signal handlers; done makes the resume happen at most
    // once.
    struct State {
        std::coroutine_handle<> waiting;
        bool done = false;
        std::optional<QString> value;
    };
    QPointer<QMenu> menu_;
    QPoint position_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The icon-font name of an entry's icon, empty for none.
QString contextIconOf(const QString& value) {
    // Built once on first use; the keys are the values carried by Action entries, which
    // onViewportContext also compares against.
    static const QHash<QString, QString> icons{
        {QStringLiteral("properties"), QStringLiteral("info")},
        {QStringLiteral("note"), QStringLiteral("sticky_note_2")},
        {QStringLiteral("notes-of"), QStringLiteral("forum")},
        {QStringLiteral("zoom"), QStringLiteral("zoom_in")},
        {QStringLiteral("hide"), QStringLiteral("visibility_off")},
        {QStringLiteral("isolate"), QStringLiteral("filter_center_focus")},
        {QStringLiteral("section"), QStringLiteral("content_cut")},
        {QStringLiteral("expansion"), QStringLiteral("grid_on")},
        {QStringLiteral("show-all"), QStringLiteral("visibility")},
        {QStringLiteral("frame-all"), QStringLiteral("fit_screen")},
    };
    // QHash::value gives an empty QString for a missing key, so unlisted values get no icon.
    return icons.value(value);
}

QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // Names, user strings and notes come from files and the server: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// Adds one menu item per entry, in order. The menu is a Qt child of parent, and the caller deletes
// it once the choice is known.
QMenu* buildContextMenu(const std::vector<ContextEntry>& entries, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("viewport-context-menu"));
    const QColor iconColour = quorVanelTheme().colors.onSurfaceVariant;
    for (const ContextEntry& entry : entries) {
        switch (entry.kind) {
            case ContextEntry::Kind::Divider:
                menu->addSeparator();
                break;
            case ContextEntry::Kind::Title: {
                // The text is translated before eliding, so the cut fits the shown language; a
                // name wider than kTitleWidth pixels ends in an ellipsis.
                const QString shown =
                    QFontMetrics(menu->font()).elidedText(qv::tr(entry.text), Qt::ElideRight, kTitleWidth);
                QAction* title = menu->addAction(contextActionText(shown, {}));
                title->setObjectName(entry.key);
                // Disabled so the title can never be triggered and so never reports a choice.
                title->setEnabled(false);
                break;
            }
            case ContextEntry::Kind::Action: {
                QAction* action = menu->addAction(contextActionText(qv::tr(entry.text), entry.hint));
                if (const QString icon = contextIconOf(entry.value); !icon.isEmpty())
                    action->setIcon(fontIcon(icon, iconColour, kIconSize));
                action->setObjectName(entry.key);
                // The awaiter reports this property as the choice, so the entry value, not the
                // shown text, decides the action.
                action->setProperty(kValueProperty, entry.value);
                break;
            }
        }
    }
    return menu;
}

// Resolves to the chosen entry value, or nullopt on dismissal or destruction; it does not delete
// the menu.
QCoro::Task<std::optional<QString>> chooseFromMenu(QMenu* menu, QPoint globalPosition) {
    co_return co_await MenuChoiceAwaiter(menu, globalPosition);
}

// Row values are set once here. Label texts, button texts and the title are set only by
// retranslate, which reads rows_ and displayName_ again on each language change.
PropertiesDialog::PropertiesDialog(QString displayName, PropertyRows rows, QWidget* parent)
    : QDialog(parent), displayName_(std::move(displayName)), rows_(std::move(rows)) {
    setObjectName(QStringLiteral("properties-dialog"));
    auto* column = new QVBoxLayout(this);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("properties-scroll"));
    // A fixed width with no horizontal scroll bar makes long values wrap inside the value column
    // instead of widening the dialog.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(kTableWidth);
    auto* table = new QWidget(scroll);
    auto* grid = new QGridLayout(table);
    // Only the value column takes spare width; labels keep their natural width.
    grid->setColumnStretch(1, 1);
    // Labels are drawn in the palette's placeholder colour to set them apart from the values.
    const QColor muted = palette().color(QPalette::PlaceholderText);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        QLabel* label = plainLabel(table);
        label->setObjectName(QStringLiteral("properties-label-%1").arg(i));
        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::WindowText, muted);
        label->setPalette(labelPalette);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QLabel* value = plainLabel(table);
        value->setObjectName(QStringLiteral("properties-value-%1").arg(i));
        value->setText(rows_[i].value);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        grid->addWidget(label, static_cast<int>(i), 0);
        grid->addWidget(value, static_cast<int>(i), 1);
        // labels_[i] belongs to rows_[i]; retranslate relies on that matching order and size.
        labels_.push_back(label);
    }
    // An empty stretching row after the last one keeps a few rows packed at the top.
    grid->setRowStretch(static_cast<int>(rows_.size()), 1);
    scroll->setWidget(table);
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    copy_ = new QPushButton(this);
    copy_->setObjectName(QStringLiteral("properties-copy"));
    // Turned off so Enter activates Close, the default button, rather than Copy.
    copy_->setAutoDefault(false);
    copy_->setIcon(
        fontIcon(QStringLiteral("content_copy"), palette().color(QPalette::ButtonText), kIconSize));
    // The clipboard text is taken at the moment of the click.
    connect(copy_, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(copyText()); });
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("properties-close"));
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(copy_);
    buttons->addWidget(close_);
    column->addLayout(buttons);
    // Called last because it needs labels_, copy_ and close_ to exist.
    retranslate();
}

void PropertiesDialog::changeEvent(QEvent* event) {
    // Language changes re-run retranslate before the base class handles the event.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QDialog::changeEvent(event);
}

void PropertiesDialog::retranslate() {
    setWindowTitle(qv::tr(displayName_));
    for (std::size_t i = 0; i < labels_.size(); ++i) labels_[i]->setText(qv::tr(rows_[i].label));
    copy_->setText(qv::tr("Kopyala"));
    close_->setText(qv::tr("Kapat"));
}

PropertyRows locationRowsOf(ViewerScreen& screen, const std::shared_ptr<SceneModel>& model,
                            const ModelObject& object) {
    PropertyRows rows;
    if (!model) return rows;
    for (const LocationRow& row : screen.state()->locationOf(model, object))
        rows.push_back({row.label, row.text});
    return rows;
}

// Finds the first placed model built from this package; with none, model stays null and the
// location rows are empty.
PropertyRows propertiesDialogRowsOf(ViewerScreen& screen, const ModelObject& object,
                                    const std::shared_ptr<ModelPackage>& package) {
    if (!package) return {};
    std::shared_ptr<SceneModel> model;
    for (const std::shared_ptr<SceneModel>& placed : screen.state()->openScene().models()) {
        if (placed->package() == package) {
            model = placed;
            break;
        }
    }
    QStringList noteTexts;
    // Notes are added only when the screen has a ViewerNotes.
    if (const ViewerNotes* notes = ViewerNotes::of(screen)) {
        for (const Note& note : notes->notesOf(object)) noteTexts << QString::fromStdString(note.text);
    }
    return propertiesDialogRows(object, package->layers(), locationRowsOf(screen, model, object),
                                ModelLibrary::modelTitle(package->fileName()), noteTexts);
}

// Finishes only when the dialog is destroyed, which WA_DeleteOnClose makes happen on close; the
// dialog belongs to the screen.
QCoro::Task<> showProperties(ViewerScreen* screen, ModelObject object,
                             std::shared_ptr<ModelPackage> package) {
    if (!screen || !package) co_return;
    const PropertyRows rows = propertiesDialogRowsOf(*screen, object, package);
    auto* dialog = new PropertiesDialog(object.displayName(), rows, screen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the dialog window-modally without blocking, unlike exec().
    dialog->open();
    co_await detail::DestroyedAwaiter(dialog);
}

// Flags that tell contextEntries which optional entries it may offer.
ContextServices contextServicesOf(const ViewerScreen& screen) {
    ContextServices services;
    // Adding and listing a part's notes, once the screen holds a notes book.
    const ViewerNotes* notes = ViewerNotes::of(screen);
    // Note entries need both a ViewerNotes and a book inside it.
    services.notes = notes && notes->book();
    // A section entry is offered only when its hook is set.
    services.partSection = static_cast<bool>(screen.sectionDrawingHooks().openPartSection);
    services.shellExpansion = static_cast<bool>(screen.sectionDrawingHooks().openShellExpansion);
    return services;
}

// A picked value of 0 means nothing is under the cursor. The menu's choice is then run against the
// screen, which may have been closed while the menu was open.
QCoro::Task<> onViewportContext(ViewerScreen* screenPointer, QPoint globalPosition, std::int64_t picked) {
    // Guarded because the screen can be destroyed while the menu waits.
    QPointer<ViewerScreen> screen(screenPointer);
    if (!screen) co_return;
    ViewerScreenState* state = screen->state();
    std::shared_ptr<SceneModel> model;
    std::optional<ModelObject> object;
    if (picked != 0) {
        model = state->openScene().modelOf(picked);
        if (model) object = model->objectBySceneId(picked);
        // A model without a matching object is dropped, so entries needing a part see neither.
        if (!object) model.reset();
    }
    const bool toolActive = screen->layoutFacts().measuringToolActive;
    ViewerNotes* notes = ViewerNotes::of(*screen);
    // With no notes service or no part, the count is 0.
    const int noteCount = notes && object ? static_cast<int>(notes->notesOf(*object).size()) : 0;
    const std::vector<ContextEntry> entries =
        contextEntries(object ? &*object : nullptr, toolActive, noteCount, contextServicesOf(*screen));

    // Guarded because the menu, a child of the screen, dies with it.
    QPointer<QMenu> menu = buildContextMenu(entries, screen);
    const std::optional<QString> choice = co_await chooseFromMenu(menu, globalPosition);
    if (menu) menu->deleteLater();
    if (!screen || !choice) co_return;
    // Read again after the wait instead of reusing the pointer taken before the menu opened.
    state = screen->state();

    const QString& value = *choice;
    if (value == QStringLiteral("properties") && object && model) {
        co_await showProperties(screen, *object, model->package());
    } else if (value == QStringLiteral("zoom")) {
        co_await state->zoomToSelected();
    } else if (value == QStringLiteral("hide")) {
        co_await state->hideSelected();
    } else if (value == QStringLiteral("isolate")) {
        co_await state->isolateSelected();
    } else if (value == QStringLiteral("section") && object && model) {
        // The hook is copied into a local before it is awaited.
        if (auto hook = screen->sectionDrawingHooks().openPartSection) co_await hook(model, *object);
    } else if (value == QStringLiteral("expansion")) {
        // If the picked part is among the selected ones, all of them go to the expansion;
        // otherwise only the picked one does. With selection {5, 7}, picking 7 gives {5, 7}, and
        // picking 9 gives {9}.
        const auto& selected = state->selectedIds();
        QSet<SceneId> plates;
        if (std::find(selected.begin(), selected.end(), picked) != selected.end()) {
            plates = QSet<SceneId>(selected.begin(), selected.end());
        } else {
            plates.insert(picked);
        }
        if (auto hook = screen->sectionDrawingHooks().openShellExpansion) co_await hook(plates);
    } else if (value == QStringLiteral("note") && object) {
        // Notes are looked up again, since the screen's notes may have changed during the wait.
        if ((notes = ViewerNotes::of(*screen))) co_await notes->addNote(*object);
    } else if (value == QStringLiteral("notes-of") && object) {
        if ((notes = ViewerNotes::of(*screen))) co_await notes->showNotes(*object);
    } else if (value == QStringLiteral("show-all")) {
        co_await state->showAllObjects();
    } else if (value == QStringLiteral("frame-all")) {
        // Framing is skipped when the state has no controller.
        if (auto* controller = state->controller()) co_await controller->frameAll();
    }
}

void installViewportContextMenu(ViewerScreen* screen) {
    QPointer<ViewerScreen> guard(screen);
    // The guard makes a callback that fires after the screen is gone do nothing.
    screen->setViewportContext([guard](QPoint globalPosition, std::int64_t picked) {
        if (!guard) return;
        // Runs without being awaited; reportFailure handles any error from the chosen action.
        detail::runDetached(guard->state()->reportFailure(onViewportContext(guard, globalPosition, picked)));
    });
}

}  // namespace qv
