/*
 * Builds and drives the company model store dialog, along with helpers for sizes, dates, download
 * file names and the download folder. The dialog fetches the store's list and the local library,
 * keeps them in its state fields, and redraws everything from those fields in rebuild, which must
 * follow every change of state. Each operation (refresh, download, publish, delete) is a coroutine
 * started from a button through detach. It marks the dialog busy in busy_ and runs the server work
 * inside guard, so known failures land in error_. After each await it checks a QPointer to itself,
 * because the dialog may be deleted meanwhile.
 */
#include "firm_models/firm_models_dialog.h"

#include <company_server/company_server_client.h>
#include <company_server/hex.h>
#include <company_server/session_controller.h>
#include <company_server/sha256_digest.h>
#include <confirm_dialog/confirm_dialog.h>
#include <elided_text/elided_button.h>
#include <icons/font_icon.h>
#include <l10n/tr.h>
#include <model_file/model_file.h>
#include <model_import/import_failure.h>
#include <sign_in_gate/session_scope.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QCoroSignal>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cmath>

namespace qv {

namespace {

// Width of the dialog's content. The fixed dialog width adds the layout's side margins, and row
// titles are elided to this width minus 200 pixels.
constexpr int kContentWidth = 520;
// Binary units: megabytes divides by 2^20 and gigabytes by 2^30.
constexpr std::int64_t kGiB = 1'073'741'824;
constexpr std::int64_t kMiB = 1'048'576;

QLabel* plainLabel(QWidget* parent, const QString& name = {}) {
    auto* label = new QLabel(parent);
    if (!name.isEmpty()) label->setObjectName(name);
    // Model and publisher names come from other users: plain text, never markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void colour(QWidget* widget, const QColor& c) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, c);
    widget->setPalette(p);
}

QString percent(double fraction) {
    // Rounds to a whole percent with the sign in front; for example, 0.426 gives "%43".
    return QStringLiteral("%") + QString::number(std::lround(fraction * 100));
}

// Creates the download folder (with its parents) readable by the user only. A link in its place is
// refused: partial files in it are resumed, so no one else may choose where they lie.
void prepareFolder(const QString& folder) {
    // mkpath also succeeds when the folder already exists, so the checks below apply to an
    // existing folder too.
    if (!QDir().mkpath(folder)) throw FileSystemError(folder + QStringLiteral(": klasör oluşturulamadı"));
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    // lstat rather than stat, so a symbolic link is examined itself and fails the directory check
    // below.
    if (::lstat(name.constData(), &info) != 0) throw FileSystemError::fromErrno(folder);
    // A folder that is not a real directory, or is owned by another user, is refused before its
    // mode is touched.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        throw FileSystemError(folder + QStringLiteral(": klasör bu kullanıcıya ait değil"));
    // The mode 0700 is applied every time, which also narrows a folder that already existed with
    // wider rights.
    if (::chmod(name.constData(), 0700) != 0) throw FileSystemError::fromErrno(folder);
}

// Runs a task nobody awaits, showing what it throws beyond the guard's failures (a library that
// cannot be listed, an opener's failure) in a message over `dialog` instead of losing it.
template <typename Start>
void detach(FirmModelsDialog* dialog, Start start) {
    // The coroutine holds the dialog as a QPointer, so a dialog deleted while the task waits is
    // noticed before any message is shown.
    [](QPointer<FirmModelsDialog> self, Start start) -> QCoro::Task<> {
        try {
            // start is called inside the try, so a throw before its first suspension is caught as
            // well.
            QCoro::Task<> task = start();
            co_await std::move(task);
        } catch (const std::exception& error) {
            if (self) {
                // Not a nested event loop: the dialog's own operations go on meanwhile.
                auto* box = new QMessageBox(QMessageBox::Warning, qv::tr("Firmanın modelleri"),
                                            QString::fromUtf8(error.what()), QMessageBox::Ok, self);
                box->setTextFormat(Qt::PlainText);
                // The box deletes itself when closed, and as the dialog's child it also goes when
                // the dialog does.
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            }
        }
    }(QPointer<FirmModelsDialog>(dialog), std::move(start));
}

}  // namespace

QString megabytes(std::int64_t bytes) {
    // For example, 5 MiB (5,242,880 bytes) gives "5.0 MB", 50 MiB gives "50 MB", and 2 GiB gives
    // "2.00 GB"; exactly 1 GiB is already written in GB.
    if (bytes < kGiB) {
        const int decimals = bytes < 10 * kMiB ? 1 : 0;
        return QString::number(static_cast<double>(bytes) / kMiB, 'f', decimals) + QStringLiteral(" MB");
    }
    return QString::number(static_cast<double>(bytes) / kGiB, 'f', 2) + QStringLiteral(" GB");
}

QString firmModelDate(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString downloadFileName(const QString& modelId) {
    // The pattern is static so it is compiled once, and anchored so the whole id must match.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
    // The pattern admits "." and "..", so they are excluded by hand; every other matching id is
    // used as the file name itself.
    if (safe.match(modelId).hasMatch() && modelId != QStringLiteral(".") && modelId != QStringLiteral(".."))
        return modelId + QStringLiteral(".quenmoor");
    // An empty id, one longer than 100 characters or one with other characters is replaced by the
    // hex digest of its UTF-8 bytes, which has no separators.
    const QByteArray utf8 = modelId.toUtf8();
    return QString::fromStdString(hex(digest(std::string_view(utf8.constData(), utf8.size())))) +
           QStringLiteral(".quenmoor");
}

QString defaultDownloadFolder() {
    // Only the path is built here; prepareFolder creates the folder and sets its rights.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("quorvanel-indirilen"));
}

FirmModelsDialog::FirmModelsDialog(SessionController& controller, FirmModelsInputs inputs, QWidget* parent)
    : QDialog(parent), controller_(&controller), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("firm-models-dialog"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(10);

    auto* titleRow = new QHBoxLayout();
    title_ = plainLabel(this);
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    refreshButton_ = new QToolButton(this);
    refreshButton_->setObjectName(QStringLiteral("firm-models-refresh"));
    refreshButton_->setAutoRaise(true);
    titleRow->addWidget(title_, 1);
    titleRow->addWidget(refreshButton_);
    layout->addLayout(titleRow);

    errorLine_ = plainLabel(this, QStringLiteral("firm-models-error"));
    errorLine_->setWordWrap(true);
    layout->addWidget(errorLine_);

    loading_ = new QProgressBar(this);
    loading_->setObjectName(QStringLiteral("firm-models-loading"));
    // A 0 to 0 range makes the bar an indeterminate busy indicator while the list loads.
    loading_->setRange(0, 0);
    loading_->setTextVisible(false);
    layout->addWidget(loading_);

    empty_ = plainLabel(this, QStringLiteral("firm-models-empty"));
    empty_->setWordWrap(true);
    layout->addWidget(empty_);

    list_ = new QScrollArea(this);
    list_->setObjectName(QStringLiteral("firm-models-list"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows live in this inner widget, and setWidgetResizable lets it take the scroll area's
    // width.
    rows_ = new QWidget();
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(6);
    list_->setWidget(rows_);
    list_->setMinimumHeight(120);
    layout->addWidget(list_, 1);
    // Takes the room the list leaves while it is hidden (loading, empty store).
    layout->addStretch(0);

    usage_ = plainLabel(this, QStringLiteral("firm-models-usage"));
    layout->addWidget(usage_);

    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider_);
    publishing_ = plainLabel(this, QStringLiteral("firm-models-publishing"));
    layout->addWidget(publishing_);
    publishBar_ = new QProgressBar(this);
    publishBar_->setObjectName(QStringLiteral("firm-models-publish-progress"));
    publishBar_->setTextVisible(false);
    layout->addWidget(publishBar_);
    // A long model name is cut with "…" to the dialog's width, the whole line in the tool tip.
    publishButton_ = new ElidedButton(this);
    publishButton_->setObjectName(QStringLiteral("firm-models-publish"));
    publishButton_->setAutoDefault(false);
    layout->addWidget(publishButton_);

    auto* actions = new QHBoxLayout();
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("firm-models-close"));
    close_->setAutoDefault(false);
    actions->addStretch(1);
    actions->addWidget(close_);
    layout->addLayout(actions);

    // Clicks start their operation detached, so any failure beyond guard's ends up in a message
    // box over the dialog.
    connect(refreshButton_, &QToolButton::clicked, this,
            [this] { detach(this, [this] { return refresh(); }); });
    connect(publishButton_, &QPushButton::clicked, this,
            [this] { detach(this, [this] { return publish(); }); });
    // Close goes through reject, which does nothing while an operation runs.
    connect(close_, &QPushButton::clicked, this, &FirmModelsDialog::reject);

    // Only the width is fixed; the height just starts at 560.
    setFixedWidth(kContentWidth + layout->contentsMargins().left() + layout->contentsMargins().right());
    resize(width(), 560);
    // Fills every text and visibility once, before any data has arrived; the loading bar shows at
    // first.
    rebuild();
}

FirmModelsDialog::~FirmModelsDialog() = default;

// Once the dialog is closed, it reports false, and the operations stop touching it.
bool FirmModelsDialog::shown() const {
    return isVisible();
}

void FirmModelsDialog::reject() {
    // An operation always ends with the dialog shown.
    if (busy_) return;
    QDialog::reject();
}

void FirmModelsDialog::closeEvent(QCloseEvent* event) {
    if (busy_) {
        // Ignoring the event keeps the window open while busy_ is set, just as reject does.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void FirmModelsDialog::changeEvent(QEvent* event) {
    // All texts are set in rebuild, so a language change only needs a rebuild.
    if (event->type() == QEvent::LanguageChange) rebuild();
    QDialog::changeEvent(event);
}

template <typename Work>
QCoro::Task<bool> FirmModelsDialog::guard(Work work) {
    // The pointer is taken before the await, so error_ is written and the dialog redrawn only if
    // the dialog still exists.
    QPointer<FirmModelsDialog> self(this);
    std::optional<QString> failure;
    try {
        // Calling work inside the try also catches what it throws before its first suspension.
        QCoro::Task<> running = work();
        co_await std::move(running);
    } catch (const ServerRefusal& e) {
        failure = QString::fromStdString(e.message());
    } catch (const ServerUnreachable& e) {
        failure = QString::fromStdString(serverUnreachableSentence(e.message()));
    } catch (const ImportFailure& e) {
        failure = e.message();
    } catch (const FileSystemError& e) {
        failure = QStringLiteral("Dosya yazılamadı: ") + e.message();
    }
    if (!failure) co_return true;
    if (self) {
        error_ = failure;
        rebuild();
    }
    co_return false;
}

QCoro::Task<> FirmModelsDialog::refresh() {
    // Without a session there is nothing to list, and what the dialog shows stays as it is.
    if (!controller_ || !controller_->token()) co_return;
    QPointer<FirmModelsDialog> self(this);
    // Token and client are held by value, so the listing keeps its own copies however the
    // controller changes meanwhile.
    const SessionToken token = *controller_->token();
    const CompanyServerClient client = controller_->client();
    // The error line goes away at once; the loading bar returns only if no list has ever arrived.
    error_.reset();
    rebuild();
    std::optional<ModelList> list;
    // The lambda captures by reference, which holds only because the guarded task is awaited right
    // here in this frame.
    QCoro::Task<bool> listing = guard([&]() -> QCoro::Task<> {
        QCoro::Task<ModelList> running = client.listModels(token);
        list = co_await std::move(running);
    });
    co_await std::move(listing);
    if (!self) co_return;
    // Not guarded: a library that cannot be listed is the caller's failure.
    std::vector<LibraryEntry> entries;
    if (inputs_.installedModels) {
        QCoro::Task<std::vector<LibraryEntry>> asking = inputs_.installedModels();
        entries = co_await std::move(asking);
    }
    // After a failed listing, list stays empty, so the old models remain and guard's error shows
    // above them.
    if (!self || !shown() || !list) co_return;
    models_ = std::move(list->models);
    used_ = list->used;
    quota_ = list->quota;
    installed_.clear();
    // Keys are lowercased ids, matching the lowercase lookup in makeRow, so ids that differ only
    // in case meet; a duplicate keeps the later entry.
    for (LibraryEntry& entry : entries) installed_[entry.modelId.toLower()] = std::move(entry);
    rebuild();
}

void FirmModelsDialog::onProgress(std::int64_t done, std::int64_t total) {
    // Reports that arrive while the dialog is not shown are ignored.
    if (!shown()) return;
    // A total of zero or less gives an indeterminate bar; otherwise the fraction, for example 25
    // of 200 bytes is 0.125.
    progress_ = total > 0 ? std::optional<double>(static_cast<double>(done) / static_cast<double>(total))
                          : std::nullopt;
    rebuild();
}

QCoro::Task<> FirmModelsDialog::download(RemoteModel model) {
    if (!controller_ || !controller_->token() || busy_) co_return;
    QPointer<FirmModelsDialog> self(this);
    const SessionToken token = *controller_->token();
    const CompanyServerClient client = controller_->client();
    // busy_ holds the model's id, which both blocks other operations and picks the row that shows
    // the progress bar.
    busy_ = QString::fromStdString(model.id);
    progress_.reset();
    error_.reset();
    rebuild();

    std::optional<QString> file;
    auto folderOf = inputs_.downloadFolder;
    QCoro::Task<bool> guarded = guard([&]() -> QCoro::Task<> {
        // The default folder is used when no downloadFolder input is given.
        QString folder = defaultDownloadFolder();
        if (folderOf) {
            QCoro::Task<QString> asking = folderOf();
            folder = co_await std::move(asking);
        }
        prepareFolder(folder);
        // downloadFileName never yields a path, so the file lies directly in the prepared folder.
        const QString path = QDir(folder).filePath(downloadFileName(QString::fromStdString(model.id)));
        // The callback holds a QPointer, so reports after the dialog is gone are dropped.
        TransferProgress progress = [self](std::int64_t done, std::int64_t total) {
            if (self) self->onProgress(done, total);
        };
        QCoro::Task<> running = client.downloadModel(token, model, path, progress);
        co_await std::move(running);
        // Set only after the download completed; any failure leaves file empty and the dialog open
        // with its error.
        file = path;
    });
    co_await std::move(guarded);
    // If the dialog is gone or hidden, nothing more happens, and the downloaded file is not
    // opened.
    if (!self || !shown()) co_return;
    busy_.reset();
    if (!file) {
        rebuild();
        co_return;
    }
    // The opener is copied out of inputs_ before accept, since members cannot be read once the
    // dialog closes.
    const auto open = inputs_.openDownloaded;
    accept();
    // The dialog is closed (and may be gone) from here on; only local values are used.
    try {
        if (open) {
            QCoro::Task<> opening = open(*file);
            co_await std::move(opening);
        }
    } catch (...) {
        // The downloaded file is removed whether opening succeeds or throws; a failure then goes
        // on to detach's message box.
        QFile::remove(*file);
        throw;
    }
    QFile::remove(*file);
}

QCoro::Task<> FirmModelsDialog::publish() {
    // Publishing runs only when a publish input exists, and never while another operation runs.
    if (!inputs_.publish || busy_) co_return;
    QPointer<FirmModelsDialog> self(this);
    // The empty string in busy_ marks publishing, as opposed to a model id for a download.
    busy_ = QString();
    progress_.reset();
    error_.reset();
    rebuild();
    // A copy, so the guarded lambda does not reach inputs_ through the dialog.
    const auto run = inputs_.publish;
    QCoro::Task<bool> guarded = guard([&]() -> QCoro::Task<> {
        QCoro::Task<> running = run([self](std::int64_t done, std::int64_t total) {
            if (self) self->onProgress(done, total);
        });
        co_await std::move(running);
    });
    // True only when guard caught nothing; a caught failure is already in error_.
    const bool published = co_await std::move(guarded);
    if (!self || !shown()) co_return;
    busy_.reset();
    rebuild();
    // After a successful publish, the list is reloaded so the new model appears with the new
    // usage.
    if (published) {
        QCoro::Task<> refreshing = refresh();
        co_await std::move(refreshing);
    }
}

QCoro::Task<> FirmModelsDialog::deleteModel(RemoteModel model) {
    if (!controller_ || !controller_->token() || busy_) co_return;
    QPointer<FirmModelsDialog> self(this);
    const QString title = ModelLibrary::modelTitle(QString::fromStdString(model.name));
    // The title comes from another user: the question shows it as plain text. A named question:
    // g++ 12 destroys temporaries of a braced list inside co_await twice.
    Confirmation question{qv::tr("Model firmadan silinsin mi?"),
                          qv::tr(QStringLiteral("\"") + title +
                                 QStringLiteral("\" firmanın model listesinden silinecek. Cihazlara indirilmiş "
                                                "kopyalar ve asıl dosyanız yerinde kalır.")),
                          qv::tr("Sil"), QStringLiteral("firm-model-delete-confirm"),
                          QStringLiteral("firm-model-delete-cancel"), QStringLiteral("firm-model-delete-dialog")};
    // The question is answered before any server call; a cancel ends here without changes.
    QCoro::Task<bool> asking = askConfirmation(this, std::move(question));
    const bool confirmed = co_await std::move(asking);
    if (!self || !shown() || !confirmed) co_return;
    // The session is checked again, because it may have ended while the question was open.
    if (!controller_ || !controller_->token()) co_return;
    const SessionToken token = *controller_->token();
    const CompanyServerClient client = controller_->client();
    QCoro::Task<bool> guarded = guard([&]() -> QCoro::Task<> {
        QCoro::Task<> running = client.deleteModel(token, model.id);
        co_await std::move(running);
    });
    co_await std::move(guarded);
    if (!self || !shown()) co_return;
    QCoro::Task<> refreshing = refresh();
    co_await std::move(refreshing);
}

bool FirmModelsDialog::mayDelete(const RemoteModel& model) const {
    if (!controller_ || !controller_->token()) return false;
    const SessionToken& token = *controller_->token();
    // Administrators may delete any model; other users may delete only models whose publisher
    // equals their user name.
    return token.isAdmin() || token.user == model.by;
}

QWidget* FirmModelsDialog::makeRow(const RemoteModel& model) {
    const QString id = QString::fromStdString(model.id);
    // While any operation runs, every row's buttons are disabled.
    const bool idle = !busy_.has_value();
    auto* row = new QWidget(rows_);
    row->setObjectName(QStringLiteral("firm-model-row-") + id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* text = new QVBoxLayout();
    text->setSpacing(2);
    auto* title = plainLabel(row, QStringLiteral("firm-model-") + id);
    const QString fullTitle = ModelLibrary::modelTitle(QString::fromStdString(model.name));
    title->setToolTip(fullTitle);
    title->setMinimumWidth(60);
    // The ignored horizontal policy lets the label narrow below its text; its text is elided
    // separately.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    // One line, cut with an ellipsis to the room the row leaves.
    title->setText(QFontMetrics(titleFont).elidedText(fullTitle, Qt::ElideRight, kContentWidth - 200));
    text->addWidget(title);
    auto* details = plainLabel(row, QStringLiteral("firm-model-details-") + id);
    QFont small = details->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    details->setFont(small);
    details->setText(megabytes(model.size) + QStringLiteral(" · ") +
                     qv::tr(QString::number(model.objects) + QStringLiteral(" nesne")) +
                     QStringLiteral(" · ") + firmModelDate(model.updated) + QStringLiteral(" · ") +
                     QString::fromStdString(model.by));
    colour(details, palette().color(QPalette::PlaceholderText));
    text->addWidget(details);

    // This is the row of the model being downloaded; the empty-id check keeps publishing, which
    // uses an empty busy_, from matching a row.
    const bool downloading = busy_ && *busy_ == id && !id.isEmpty();
    if (downloading) {
        auto* bar = new QProgressBar(row);
        bar->setObjectName(QStringLiteral("firm-model-bar-") + id);
        bar->setTextVisible(false);
        bar->setMaximumHeight(6);
        if (progress_) {
            bar->setRange(0, 1000);
            // The fraction is scaled to 0 to 1000, so 0.4267 becomes 427.
            bar->setValue(static_cast<int>(std::lround(*progress_ * 1000)));
        } else {
            // Indeterminate until the first report with a known total.
            bar->setRange(0, 0);
        }
        text->addWidget(bar);
    }
    layout->addLayout(text, 1);

    if (downloading) {
        auto* amount = plainLabel(row, QStringLiteral("firm-model-progress-") + id);
        amount->setText(progress_ ? qv::tr(percent(*progress_)) : QStringLiteral("…"));
        layout->addWidget(amount);
    } else {
        const auto entry = installed_.find(id.toLower());
        const bool isInstalled = entry != installed_.end();
        // The copy counts as up to date when its modification time is not older than the store's
        // update time, so equal times count.
        const bool upToDate = isInstalled && !(entry->second.modified < model.updated);
        auto* action = new QPushButton(row);
        action->setAutoDefault(false);
        action->setEnabled(idle);
        if (upToDate) {
            action->setObjectName(QStringLiteral("firm-model-open-") + id);
            action->setText(qv::tr("Aç"));
            action->setFlat(true);
            const QString folder = entry->second.path;
            connect(action, &QPushButton::clicked, this, [this, folder] {
                if (busy_) return;
                // The opener is copied before accept, since accept may delete the dialog.
                const auto open = inputs_.openInstalled;
                accept();
                if (open) {
                    // The opening task is not awaited; it goes on by itself after the dialog has
                    // closed.
                    QCoro::Task<> opening = open(folder);
                    (void)opening;
                }
            });
        } else {
            action->setObjectName(QStringLiteral("firm-model-download-") + id);
            // An installed but older copy is offered as an update and a missing one as a download;
            // both run download.
            action->setText(isInstalled ? qv::tr("Güncelle") : qv::tr("İndir"));
            connect(action, &QPushButton::clicked, this,
                    [this, model] { detach(this, [this, model] { return download(model); }); });
        }
        layout->addWidget(action);
    }
    // The delete button appears only for models this session may delete.
    if (mayDelete(model)) {
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("firm-model-delete-") + id);
        remove->setAutoRaise(true);
        remove->setIcon(
            fontIcon(QStringLiteral("delete_outline"), palette().color(QPalette::WindowText), 20));
        remove->setToolTip(qv::tr("Firmadan sil"));
        remove->setEnabled(idle);
        connect(remove, &QToolButton::clicked, this,
                [this, model] { detach(this, [this, model] { return deleteModel(model); }); });
        layout->addWidget(remove);
    }
    return row;
}

void FirmModelsDialog::rebuild() {
    const bool idle = !busy_.has_value();
    title_->setText(qv::tr("Firmanın modelleri"));
    setWindowTitle(title_->text());
    // Icons are made again with the palette's current text colour on each rebuild.
    refreshButton_->setIcon(fontIcon(QStringLiteral("refresh"), palette().color(QPalette::WindowText), 20));
    refreshButton_->setToolTip(qv::tr("Yenile"));
    refreshButton_->setEnabled(idle);

    errorLine_->setVisible(error_.has_value());
    errorLine_->setText(error_ ? qv::tr(*error_) : QString());
    colour(errorLine_, palette().color(QPalette::BrightText));

    // The loading bar shows until the first list arrives, unless an error shows instead.
    loading_->setVisible(!models_ && !error_);
    empty_->setVisible(models_ && models_->empty());
    empty_->setText(
        qv::tr(QStringLiteral("Firmaya henüz model yayınlanmamış. Bilgisayarda bir model açıp \"") +
               QStringLiteral("Firmaya yayınla") + QStringLiteral("\" deyin; bu listede görünür.")));
    list_->setVisible(models_ && !models_->empty());
    // Every row is torn down and built again from the current state.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the dialog at once (its keys belong to the new row), deleted once the event
            // that may come from one of its buttons has been handled.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // Only the layout item is deleted here; its widget is already queued for deletion. This
        // loop also removes the stretch added at the end of the previous rebuild.
        delete item;
    }
    if (models_)
        for (const RemoteModel& model : *models_) {
            QWidget* row = makeRow(model);
            rowsLayout_->addWidget(row);
            // At once: a layout would show it only from a queued event.
            row->show();
        }
    // A fresh stretch keeps the rows at the top of the list.
    rowsLayout_->addStretch(1);

    // Usage shows only once a list is known and the store reports a quota above zero.
    usage_->setVisible(models_ && quota_ > 0);
    usage_->setText(qv::tr(QStringLiteral("Kullanılan yer: ") + megabytes(used_) + QStringLiteral(" / ") +
                           megabytes(quota_)));

    const bool canPublish = static_cast<bool>(inputs_.publish);
    const bool publishing = busy_ && busy_->isEmpty();
    divider_->setVisible(canPublish);
    publishing_->setVisible(canPublish && publishing);
    publishBar_->setVisible(canPublish && publishing);
    // While publishing, the button gives way to the status label and progress bar.
    publishButton_->setVisible(canPublish && !publishing);
    if (publishing) {
        publishing_->setText(progress_ ? qv::tr(QStringLiteral("Yükleniyor: ") + percent(*progress_))
                                       : qv::tr("Model hazırlanıyor…"));
        if (progress_) {
            publishBar_->setRange(0, 1000);
            publishBar_->setValue(static_cast<int>(std::lround(*progress_ * 1000)));
        } else {
            publishBar_->setRange(0, 0);
        }
    }
    publishButton_->setIcon(
        fontIcon(QStringLiteral("cloud_upload"), palette().color(QPalette::ButtonText), 20));
    publishButton_->setFullText(
        qv::tr(QStringLiteral("Açık modeli firmaya yayınla: ") + inputs_.activeName.value_or(QString())));
    publishButton_->setEnabled(idle);

    close_->setText(qv::tr("Kapat"));
    close_->setEnabled(idle);
}

QCoro::Task<> showFirmModels(QWidget* context, FirmModelsInputs inputs) {
    // Without a context, or without a SessionScope above it, there is no session and nothing is
    // shown.
    SessionController* controller = context ? SessionScope::maybeOf(context) : nullptr;
    if (!controller) co_return;
    QWidget* window = context->window();
    QPointer<FirmModelsDialog> dialog = new FirmModelsDialog(*controller, std::move(inputs), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the dialog modally without a nested event loop, so this coroutine goes on to
    // start the first refresh.
    dialog->open();
    detach(dialog.data(), [d = dialog.data()] { return d->refresh(); });
    // Only a dialog that is still shown is waited for; one that has already closed has emitted
    // finished already.
    if (dialog && dialog->isVisible()) {
        auto closed = qCoro(dialog.data(), &QDialog::finished);
        co_await std::move(closed);
    }
}

}  // namespace qv
