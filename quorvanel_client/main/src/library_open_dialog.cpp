/*
 * Builds the modal dialog for opening a model, offering four ways in: library entries loaded
 * asynchronously, a sample model, a model file picker and an import picker. Each way ends in one
 * OpenChoice. Listing goes through a shared ListLoad that coroutines can await: loadList starts a
 * new load, and rebuildRows redraws the rows when a load settles, the language changes or the list
 * is reloaded. Coroutines started from clicks run detached. After each await they check through a
 * QPointer that the dialog still lives, and through showing() that no choice was made yet.
 * WidgetOpenModelDialog::show opens the dialog and awaits its destruction to return the choice.
 */
#include "main/library_open_dialog.h"

#include <icons/font_icon.h>
#include <confirm_dialog/confirm_dialog.h>
#include <l10n/tr.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <coroutine>

#include "destroyed_awaiter.h"
#include "detached_task.h"
#include "main/app_theme.h"
#include "main/viewer_screen_state.h"

namespace qv {

// Returns a prefix that tells apart entries sharing one model title. It is the part of the file
// name after the title's length, with its first dot removed, upper-cased. Example: if "hull.3dm"
// and "hull.ebmx" both have the title "hull", the first gets "3DM · ". An index out of range, a
// unique title or nothing after the title gives an empty prefix.
QString libraryTwinPrefix(const std::vector<LibraryEntry>& entries, std::size_t index) {
    if (index >= entries.size()) return {};
    const QString& name = entries[index].fileName;
    const QString title = ModelLibrary::modelTitle(name);
    bool twin = false;
    // The loop stops at the first other entry that has the same title.
    for (std::size_t other = 0; other < entries.size() && !twin; ++other)
        twin = other != index && ModelLibrary::modelTitle(entries[other].fileName) == title;
    if (!twin) return {};
    QString rest = name.mid(title.size());
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot >= 0) rest.remove(dot, 1);
    if (rest.isEmpty()) return {};
    return rest.toUpper() + QStringLiteral(" · ");
}

// Local time, day first, 24-hour clock.
QString libraryDate(const QDateTime& modified) {
    return modified.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// The library list of one load: its outcome and the coroutines waiting for it. Shared, so a load that
// ends after the dialog is gone still has somewhere to put its result.
struct LibraryOpenDialog::ListLoad {
    bool done = false;
    std::vector<LibraryEntry> entries;
    std::optional<QString> error;  // the failure's text
    std::vector<std::coroutine_handle<>> waiters;

    // Waiters are moved out before any is resumed, so each resumes exactly once. They resume
    // synchronously inside finish, one after another. A resumed coroutine that awaits this load
    // again goes on at once, because done is already set.
    void finish() {
        done = true;
        for (std::coroutine_handle<> waiter : std::exchange(waiters, {})) waiter.resume();
    }
};

namespace {

// Awaits a ListLoad. A settled load continues at once; otherwise the coroutine is parked in the
// load's waiters until finish resumes it.
struct ListAwaiter {
    std::shared_ptr<LibraryOpenDialog::ListLoad> load;
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const noexcept {}
};

}  // namespace

// One row of the list: an icon, a title with a line below, and a trailing widget; a button the whole
// width, highlighted when told.
class OpenDialogTile : public QAbstractButton {
public:
    // The labels ignore the mouse, so clicks and hover over them reach the tile's button. The
    // trailing layout is the row itself, so trailing widgets line up after the text column.
    OpenDialogTile(const QString& key, const QString& icon, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        const AppTheme& theme = quorVanelTheme();
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 8, 8);
        row->setSpacing(12);
        auto* iconLabel = new QLabel(this);
        iconLabel->setPixmap(fontIcon(icon, theme.colors.onSurfaceVariant, 24).pixmap(24, 24));
        iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(iconLabel);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        title_ = new QLabel(this);
        title_->setObjectName(QStringLiteral("title"));
        title_->setFont(theme.text.titleSmall.font(title_->font()));
        subtitle_ = new QLabel(this);
        subtitle_->setObjectName(QStringLiteral("subtitle"));
        subtitle_->setWordWrap(true);
        subtitle_->setFont(theme.text.bodySmall.font(subtitle_->font()));
        subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors.onSurfaceVariant.name()));
        for (QLabel* label : {title_, subtitle_}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(label);
        }
        row->addLayout(column, 1);
        trailing_ = row;
    }

    void setTexts(const QString& title, const QString& subtitle) {
        title_->setText(title);
        subtitle_->setText(subtitle);
        // The tile's labels are its name and description for assistive technology.
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
    }
    void addTrailing(QWidget* widget) { trailing_->addWidget(widget, 0, Qt::AlignVCenter); }
    // Also readable as the property "highlighted".
    void setHighlighted(bool on) {
        highlighted_ = on;
        setProperty("highlighted", on);
        update();
    }
    bool highlighted() const { return highlighted_; }

protected:
    // Highlight wins over hover or press, and a focused tile gets a 1 px primary outline. The
    // half-pixel inset keeps that outline inside the widget's rect.
    void paintEvent(QPaintEvent*) override {
        const ThemeColors& colors = quorVanelTheme().colors;
        QColor fill = Qt::transparent;
        if (highlighted_)
            fill = colors.secondaryContainer;
        else if (underMouse() || isDown())
            fill = colors.surfaceContainerHigh;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(hasFocus() ? QPen(colors.primary, 1) : Qt::NoPen);
        painter.setBrush(fill);
        const int radius = quorVanelTheme().shapes.buttonRadius;
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    // Both size hints come from the layout of icon, texts and trailing widgets.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

private:
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QHBoxLayout* trailing_ = nullptr;
    bool highlighted_ = false;
};

namespace {

// Returns a wrapping label in the small body font and the muted colour, used for explanatory
// lines.
QLabel* smallLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    const AppTheme& theme = quorVanelTheme();
    label->setFont(theme.text.bodySmall.font(label->font()));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors.onSurfaceVariant.name()));
    return label;
}

// A small modal question over `parent`: true only when the user answers with the yes button.
// The library's questions: the shared confirmation, its cancel button keyed after the answer's
// first word ("delete-cancel", "replace-cancel").
QCoro::Task<bool> confirm(QWidget* parent, QString title, QString text, QString yesText, QString yesKey) {
    // Example: the key "delete-confirm" gives the dialog key "delete-confirm-dialog".
    const QString noKey = yesKey.section(QLatin1Char('-'), 0, 0) + QStringLiteral("-cancel");
    const QString dialogKey = yesKey + QStringLiteral("-dialog");
    return askConfirmation(parent, {std::move(title), std::move(text), std::move(yesText), std::move(yesKey),
                                    noKey, dialogKey});
}

}  // namespace

bool ListAwaiter::await_ready() const noexcept {
    return load->done;
}
void ListAwaiter::await_suspend(std::coroutine_handle<> handle) {
    load->waiters.push_back(handle);
}

// Builds the whole layout at once; only rows_ is refilled later. The add switch appears only when
// a model is already open. The import controls appear only when importing is possible, and
// otherwise a line saying so. Texts are set in retranslate. The list load starts last, once every
// widget that retranslate and rebuildRows touch exists.
LibraryOpenDialog::LibraryOpenDialog(OpenDialogRequest request, std::shared_ptr<FileDialogs> fileDialogs,
                                     QWidget* parent)
    : QDialog(parent), request_(std::move(request)), fileDialogs_(std::move(fileDialogs)) {
    setObjectName(QStringLiteral("open-model-dialog"));
    const AppTheme& theme = quorVanelTheme();

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(12);
    // The title inside the dialog as well: some desktops show no window title.
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("open-title"));
    heading_->setFont(theme.text.titleMedium.font(heading_->font()));
    outer->addWidget(heading_);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("library-list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(460);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    if (request_.anyOpen) {
        addSwitch_ = new QCheckBox(content);
        addSwitch_->setObjectName(QStringLiteral("open-add"));
        addSwitch_->setChecked(add_);
        // The add switch and the clash box write straight into add_ and clash_, which each choice
        // copies when it is made.
        connect(addSwitch_, &QCheckBox::toggled, this, [this](bool on) { add_ = on; });
        column->addWidget(addSwitch_);
        addLine_ = smallLine(content);
        addLine_->setContentsMargins(26, 0, 0, 8);
        column->addWidget(addLine_);
    }

    rows_ = new QWidget(content);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(2);
    column->addWidget(rows_);

    auto* sample = new OpenDialogTile(QStringLiteral("open-sample"), QStringLiteral("view_in_ar"), content);
    connect(sample, &QAbstractButton::clicked, this, [this] {
        OpenChoice choice;
        choice.kind = OpenChoice::Kind::sample;
        choice.add = add_;
        choose(choice);
    });
    column->addWidget(sample);
    auto* modelFile =
        new OpenDialogTile(QStringLiteral("open-model-file"), QStringLiteral("file_open"), content);
    // The picker is a coroutine; the click only starts it and does not wait for it.
    connect(modelFile, &QAbstractButton::clicked, this, [this] { detail::runDetached(pickModelFile()); });
    column->addWidget(modelFile);
    sample_ = sample;
    modelFile_ = modelFile;

    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors.outlineVariant.name()));
    column->addWidget(divider);

    errorLabel_ = new QLabel(content);
    errorLabel_->setObjectName(QStringLiteral("open-error"));
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors.error.name()));
    errorLabel_->setVisible(false);
    column->addWidget(errorLabel_);

    if (request_.canImport) {
        clashBox_ = new QCheckBox(content);
        clashBox_->setObjectName(QStringLiteral("import-clash"));
        clashBox_->setChecked(clash_);
        connect(clashBox_, &QCheckBox::toggled, this, [this](bool on) { clash_ = on; });
        column->addWidget(clashBox_);
        importButton_ = new QPushButton(content);
        importButton_->setObjectName(QStringLiteral("import-file"));
        importButton_->setIcon(fontIcon(QStringLiteral("upload"), theme.colors.primary, 18));
        // While another import runs, the button stays disabled, and retranslate gives it a text
        // saying so.
        importButton_->setEnabled(!request_.importRunning);
        connect(importButton_, &QPushButton::clicked, this,
                [this] { detail::runDetached(pickImportFile()); });
        column->addWidget(importButton_, 0, Qt::AlignLeft);
    } else {
        unavailable_ = smallLine(content);
        unavailable_->setObjectName(QStringLiteral("import-unavailable"));
        column->addWidget(unavailable_);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("open-close"));
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(close_);
    outer->addLayout(actions);

    // The width comes from the content's hint and the height is fixed at 560 px; the scroll area
    // takes up whatever the list needs beyond that.
    resize(sizeHint().width(), 560);
    retranslate();
    loadList();
}

LibraryOpenDialog::~LibraryOpenDialog() = default;

// Returns empty while the newest load is running or when it failed. An empty vector instead means
// the library lists no models.
std::optional<std::vector<LibraryEntry>> LibraryOpenDialog::entries() const {
    if (!list_ || !list_->done || list_->error) return std::nullopt;
    return list_->entries;
}

bool LibraryOpenDialog::listSettled() const {
    return list_ && list_->done;
}

// Each call replaces list_ with a fresh load and clears the rows at once. A load still running
// keeps going, but when it ends only the newest load's result is shown.
void LibraryOpenDialog::loadList() {
    auto load = std::make_shared<ListLoad>();
    list_ = load;
    rebuildRows();
    std::shared_ptr<ModelLibrary> library = request_.library;
    QPointer<LibraryOpenDialog> self(this);
    // The load runs to its end even when the dialog goes away; only a live dialog shows it, and only
    // the newest load.
    auto run = [](std::shared_ptr<ModelLibrary> library, std::shared_ptr<ListLoad> load,
                  QPointer<LibraryOpenDialog> self) -> QCoro::Task<> {
        try {
            // A missing library fails like any other listing error, so the rows show an error text
            // instead of staying empty.
            if (!library) throw std::runtime_error("no library");
            load->entries = co_await library->list();
        } catch (...) {
            load->error = viewerErrorText(std::current_exception());
        }
        // finish runs after success and failure alike, so imports waiting on this load always
        // resume.
        load->finish();
        if (self && self->list_ == load) {
            self->rebuildRows();
            emit self->listArrived();
        }
    };
    detail::runDetached(run(std::move(library), std::move(load), std::move(self)));
}

void LibraryOpenDialog::rebuildRows() {
    // Old rows leave the tree at once, so nothing finds them any more; they are deleted later, as one
    // of them may be the sender of the click that got here.
    for (QWidget* old : rows_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // A load still running leaves the area empty, and an error shows one message row instead of
    // entries.
    if (!list_ || !list_->done) return;
    if (list_->error) {
        auto* failed = new QLabel(qv::tr(QStringLiteral("Model listesi okunamadı: ") + *list_->error), rows_);
        failed->setObjectName(QStringLiteral("library-list-error"));
        failed->setWordWrap(true);
        failed->setStyleSheet(QStringLiteral("color: %1;").arg(quorVanelTheme().colors.error.name()));
        rowsLayout_->addWidget(failed);
        return;
    }
    const AppTheme& theme = quorVanelTheme();
    const std::vector<LibraryEntry>& entries = list_->entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LibraryEntry& entry = entries[i];
        auto* row = new OpenDialogTile(QStringLiteral("library-") + entry.fileName,
                                       QStringLiteral("directions_boat"), rows_);
        row->setTexts(ModelLibrary::modelTitle(entry.fileName),
                      qv::tr(libraryTwinPrefix(entries, i) + QString::number(entry.objectCount) +
                             QStringLiteral(" nesne · ") + libraryDate(entry.modified)));
        // An entry is marked open when its path matches any folder open in the viewer. Open
        // entries show a mark and the others a delete button; both kinds of row can be clicked to
        // choose the folder.
        bool open = false;
        for (const QString& folder : request_.openFolders)
            open = open || ViewerScreenState::samePath(folder, entry.path);
        row->setHighlighted(open);
        if (open) {
            auto* mark = new QLabel(qv::tr("açık"), row);
            mark->setObjectName(QStringLiteral("library-open-mark"));
            mark->setAttribute(Qt::WA_TransparentForMouseEvents);
            mark->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors.primary.name()));
            row->addTrailing(mark);
        } else {
            auto* remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("library-delete-") + entry.fileName);
            remove->setIcon(fontIcon(QStringLiteral("delete"), theme.colors.onSurfaceVariant, 20));
            remove->setToolTip(qv::tr("Listeden sil"));
            remove->setAutoRaise(true);
            // The entry is captured by value, because the rows may be rebuilt before deleteEntry
            // finishes.
            connect(remove, &QToolButton::clicked, this,
                    [this, entry] { detail::runDetached(deleteEntry(entry)); });
            row->addTrailing(remove);
        }
        connect(row, &QAbstractButton::clicked, this, [this, path = entry.path] {
            OpenChoice choice;
            choice.kind = OpenChoice::Kind::folder;
            choice.path = path;
            choice.add = add_;
            choose(choice);
        });
        rowsLayout_->addWidget(row);
    }
}

// Sets every text through qv::tr and then rebuilds the rows, whose texts are translated as well.
void LibraryOpenDialog::retranslate() {
    setWindowTitle(qv::tr("Model aç"));
    heading_->setText(windowTitle());
    if (addSwitch_) {
        addSwitch_->setText(qv::tr("Açık modellerin yanına ekle"));
        addLine_->setText(
            qv::tr("Farklı dosyalar aynı ortamda birlikte görünür; kapalıyken seçilen model "
                   "açık olanların yerini alır"));
    }
    sample_->setTexts(qv::tr("Örnek model"), qv::tr("Uygulamayla gelen küçük deneme bloğu"));
    modelFile_->setTexts(qv::tr("Quenmoor dosyası aç…"),
                         qv::tr("Başka bir bilgisayardan gelen .quenmoor modeli"));
    // error_ is stored untranslated and translated here, so it follows a language change.
    errorLabel_->setText(qv::tr(error_));
    if (clashBox_) {
        clashBox_->setText(qv::tr("İçe aktarırken çakışma analizi de yap"));
        importButton_->setText(request_.importRunning ? qv::tr("Bir içe aktarma sürüyor")
                                                      : qv::tr("3DM veya EBMX dosyası seç…"));
    }
    if (unavailable_)
        unavailable_->setText(
            qv::tr("İçe aktarma aracı bulunamadı (uygulamanın yanındaki importer/kvimport); "
                   "3DM dosyası açılamıyor."));
    close_->setText(qv::tr("Kapat"));
    rebuildRows();
}

void LibraryOpenDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

// An empty error hides the label.
void LibraryOpenDialog::setError(QString error) {
    error_ = std::move(error);
    errorLabel_->setText(qv::tr(error_));
    errorLabel_->setVisible(!error_.isEmpty());
}

// Returns false once a choice is made or the dialog is hidden. Coroutines check this after an
// await, so a late answer or file does not act on a closed or already decided dialog.
bool LibraryOpenDialog::showing() const {
    return isVisible() && !choice_;
}

// Only the first choice counts; a second click before the dialog closes is ignored.
void LibraryOpenDialog::choose(OpenChoice choice) {
    if (choice_) return;
    choice_ = std::move(choice);
    accept();
}

// Asks first, then removes the entry through the library and reloads the list whatever the
// outcome; a failure stays shown in the error label. The dialog must still live and be showing
// after the question, and still live after the removal.
QCoro::Task<> LibraryOpenDialog::deleteEntry(LibraryEntry entry) {
    QPointer<LibraryOpenDialog> self(this);
    const QString title = ModelLibrary::modelTitle(entry.fileName);
    const bool yes = co_await confirm(
        this, qv::tr("Model silinsin mi?"),
        qv::tr(QStringLiteral("\"") + title +
               QStringLiteral("\" bu cihazdaki model listesinden silinecek. Asıl 3DM dosyanıza dokunulmaz; "
                              "istediğinizde yeniden içe aktarabilirsiniz.")),
        qv::tr("Sil"), QStringLiteral("delete-confirm"));
    // self is tested before showing(), which reads the dialog, so a destroyed dialog is never
    // touched.
    if (!yes || !self || !showing()) co_return;
    setError(QString());
    std::shared_ptr<ModelLibrary> library = request_.library;
    QString failure;
    try {
        co_await library->remove(entry);
    } catch (...) {
        // The library refuses a folder that is not its own as well; either way the row stays.
        failure = QStringLiteral("Silinemedi: ") + viewerErrorText(std::current_exception());
    }
    if (!self) co_return;
    // An empty failure clears any earlier error.
    setError(failure);
    loadList();
}

// Opens the system file dialog through fileDialogs_ and returns the chosen path. It returns
// std::nullopt when nothing was picked, when no file dialogs exist or could open, or when this
// dialog closed or decided meanwhile. Exceptions other than FileDialogError pass on to the caller.
QCoro::Task<std::optional<QString>> LibraryOpenDialog::askForFile(std::vector<FileTypeGroup> groups) {
    QPointer<LibraryOpenDialog> self(this);
    // The local copy of the shared pointer keeps the file dialogs alive across the await even if
    // this dialog is deleted.
    std::shared_ptr<FileDialogs> dialogs = fileDialogs_;
    std::optional<QString> file;
    try {
        if (dialogs) file = co_await dialogs->openFile(std::move(groups));
    } catch (const FileDialogError&) {
        if (self) setError(QStringLiteral("Dosya seçme penceresi açılamadı."));
        co_return std::nullopt;
    }
    if (!self || !showing()) co_return std::nullopt;
    co_return file;
}

QCoro::Task<> LibraryOpenDialog::pickModelFile() {
    // Named values: GCC 12 mishandles braced temporaries inside co_await expressions.
    std::vector<FileTypeGroup> groups{
        FileTypeGroup{qv::tr("Quenmoor modeli"), {QStringLiteral("quenmoor"), QStringLiteral("quorvanel")}}};
    const std::optional<QString> file = co_await askForFile(std::move(groups));
    if (!file) co_return;
    OpenChoice choice;
    choice.kind = OpenChoice::Kind::modelFile;
    choice.path = *file;
    choice.add = add_;
    choose(choice);
}

// Picks a 3DM or EBMX file and, when the library already lists a model of exactly that file name,
// asks before replacing it. It waits for the list load current at the moment of the pick, even if
// a newer load replaces list_ meanwhile.
QCoro::Task<> LibraryOpenDialog::pickImportFile() {
    QPointer<LibraryOpenDialog> self(this);
    // The type labels are names of file formats, shown as they are.
    std::vector<FileTypeGroup> groups{
        FileTypeGroup{QStringLiteral("Model dosyası (3DM, EBMX)"),
                      {QStringLiteral("3dm"), QStringLiteral("ebmx")}},
        FileTypeGroup{QStringLiteral("Rhino 3DM"), {QStringLiteral("3dm")}},
        FileTypeGroup{QStringLiteral("Cadmatic eBrowser"), {QStringLiteral("ebmx")}}};
    const std::optional<QString> file = co_await askForFile(std::move(groups));
    if (!file) co_return;
    // Holding load here makes the list that is awaited the same one searched below.
    std::shared_ptr<ListLoad> load = list_;
    ListAwaiter listed{load};
    co_await listed;
    if (!self || !showing()) co_return;
    // A list that could not be read offers nothing to compare with: the import goes ahead, and the
    // library still replaces a model of the same id in place.
    const QString name = lastPathSegment(*file);
    const LibraryEntry* match = nullptr;
    if (!load->error)
        for (const LibraryEntry& entry : load->entries)
            if (entry.fileName == name) {
                match = &entry;
                break;
            }
    // The question shows the existing model's modification date.
    if (match) {
        const QString date = libraryDate(match->modified);
        const bool yes = co_await confirm(
            this, qv::tr("Model güncellensin mi?"),
            qv::tr(
                QStringLiteral("\"") + name + QStringLiteral("\" adlı bir model zaten var (") + date +
                QStringLiteral("). Seçtiğiniz dosya bu modelin yeni sürümü olarak eskisinin yerini alacak.")),
            qv::tr("Güncelle"), QStringLiteral("replace-confirm"));
        if (!yes || !self || !showing()) co_return;
    }
    OpenChoice choice;
    choice.kind = OpenChoice::Kind::importFile;
    choice.path = *file;
    // Only an import carries the clash setting.
    choice.clash = clash_;
    choice.add = add_;
    choose(choice);
}

// Opens the dialog without blocking and returns its choice once the dialog is destroyed. Returns
// std::nullopt when there is no parent widget, or when the dialog closes without a choice.
QCoro::Task<std::optional<OpenChoice>> WidgetOpenModelDialog::show(OpenDialogRequest request) {
    if (!parent_) co_return std::nullopt;
    auto* dialog = new LibraryOpenDialog(std::move(request), fileDialogs_, parent_.data());
    // The choice is read in the finished handler, while the dialog still exists, and kept in a
    // shared value, since the dialog is already deleted when the wait ends.
    auto result = std::make_shared<std::optional<OpenChoice>>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, result] { *result = dialog->choice(); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and shows the dialog window-modal.
    dialog->open();
    // Deleted when it closes or when its parent goes away; either way its end is its destruction.
    detail::DestroyedAwaiter closed(dialog);
    co_await closed;
    co_return *result;
}

}  // namespace qv
