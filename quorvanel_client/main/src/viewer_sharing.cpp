/*
 * Lets the user export the active model to a .quenmoor file, publish it to the company server, and
 * open the company models dialog. Before a model leaves the computer, referenceReadyForSharing may
 * ask whether to set up the ship reference first, and a setup that does not finish stops the
 * share. Export and publish share the exporting_ flag, so only one write runs at a time.
 * Publishing is a quiet export into a private temporary folder, followed by an upload under the
 * session's current token.
 */
#include "main/viewer_sharing.h"

#include <company_server/server_errors.h>
#include <company_server/session_controller.h>
#include <file_dialog/file_dialogs.h>
#include <firm_models/firm_models_dialog.h>
#include <l10n/tr.h>
#include <model_file/model_file.h>
#include <model_import/import_failure.h>
#include <model_import/model_id.h>
#include <model_package/model_package.h>
#include <scene/scene_model.h>
#include <sign_in_gate/session_scope.h>
#include <viewer_panels/model_panel.h>

#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>

#include "destroyed_awaiter.h"
#include "detached_task.h"
#include "main/app_theme.h"
#include "main/viewer_screen.h"
#include "main/viewer_screen_state.h"

namespace qv {

namespace {

// How long export and failure messages stay on screen when passed to showMessage.
constexpr auto kMessageShown = std::chrono::seconds(4);
const char* const kNoSession = "Oturum yok.";

// dismissed is the starting value, so closing the dialog without pressing a button stops the
// share.
enum class ReferenceChoice { dismissed, skip, setup };

// The question before a model without a ship reference leaves the computer.
QCoro::Task<ReferenceChoice> askShareReference(QPointer<QWidget> parent) {
    // Without a parent widget there is nowhere to show the question, so the share is treated as
    // dismissed.
    if (!parent) co_return ReferenceChoice::dismissed;
    // Shared between the two button lambdas and this frame, so a click can record its answer
    // before the dialog deletes itself.
    auto choice = std::make_shared<ReferenceChoice>(ReferenceChoice::dismissed);
    QPointer<QDialog> dialog = new QDialog(parent->window());
    dialog->setObjectName(QStringLiteral("share-reference-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(qv::tr("Ölçü sistemi tanıtılmamış"));
    const ThemeColors& colors = quorVanelTheme().colors;

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto* title = new QLabel(qv::tr("Ölçü sistemi tanıtılmamış"), dialog);
    title->setObjectName(QStringLiteral("share-reference-title"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto* text = new QLabel(qv::tr("Bu modelde geminin ölçü sistemi (posta aralığı, merkez hattı, taban) "
                                   "tanıtılmamış. Şimdi tanıtırsanız dosyaya gömülür: modeli alan herkes "
                                   "parçaların yerini posta ve merkez hattına göre görür, kesitleri posta "
                                   "posta alır."),
                            dialog);
    text->setObjectName(QStringLiteral("share-reference-text"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setMaximumWidth(440);
    layout->addWidget(text);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* skip = new QPushButton(qv::tr("Böyle devam et"), dialog);
    skip->setObjectName(QStringLiteral("share-reference-skip"));
    skip->setAutoDefault(false);
    auto* setup = new QPushButton(qv::tr("Şimdi tanıt"), dialog);
    setup->setObjectName(QStringLiteral("share-reference-setup"));
    setup->setDefault(true);
    setup->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                        "border-radius: 16px; padding: 6px 18px; }")
                             .arg(colors.primary.name(), colors.onPrimary.name()));
    buttons->addWidget(skip);
    buttons->addWidget(setup);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    QObject::connect(skip, &QPushButton::clicked, dialog, [dialog, choice] {
        *choice = ReferenceChoice::skip;
        dialog->accept();
    });
    QObject::connect(setup, &QPushButton::clicked, dialog, [dialog, choice] {
        *choice = ReferenceChoice::setup;
        dialog->accept();
    });
    // open() does not block. The coroutine resumes when the dialog is destroyed, which
    // WA_DeleteOnClose brings about after accept() or a window close.
    dialog->open();
    co_await detail::DestroyedAwaiter(dialog);
    const ReferenceChoice chosen = *choice;
    co_return chosen;
}

// The callbacks of the company models dialog as free coroutines: their arguments live in their own
// frames, not in the dialog's std::function objects.
QCoro::Task<std::vector<LibraryEntry>> libraryEntries(QPointer<ViewerScreenState> state) {
    // Each await may outlive the screen state, so a missing state or library yields an empty list
    // instead of failing.
    if (!state) co_return std::vector<LibraryEntry>{};
    std::shared_ptr<ModelLibrary> library = co_await state->modelLibrary();
    if (!library) co_return std::vector<LibraryEntry>{};
    std::vector<LibraryEntry> entries = co_await library->list();
    co_return entries;
}

QCoro::Task<> openDownloadedFile(QPointer<ViewerScreenState> state, QString file) {
    if (!state) co_return;
    co_await state->openModelFile(file);
}

QCoro::Task<> openInstalledFolder(QPointer<ViewerScreenState> state, QString folder) {
    if (!state) co_return;
    co_await state->openModel(folder);
}

QCoro::Task<> publishFrom(QPointer<ViewerSharing> sharing, TransferProgress progress) {
    // Throws instead of returning quietly, so the publish caller in the dialog sees a failure
    // rather than a success.
    if (!sharing) throw ServerUnreachable(kNoSession);
    co_await sharing->publishActiveModel(std::move(progress));
}

QCoro::Task<> exportAndForget(QPointer<ViewerSharing> sharing) {
    if (!sharing) co_return;
    co_await sharing->exportModel();
}

}  // namespace

// Parented to the screen under a fixed object name, which is how of() finds it; of() returns null
// when none was created.
ViewerSharing::ViewerSharing(ViewerScreen& screen) : QObject(&screen), screen_(screen) {
    setObjectName(QStringLiteral("viewer-sharing"));
}

ViewerSharing* ViewerSharing::of(const ViewerScreen& screen) {
    return screen.findChild<ViewerSharing*>(QStringLiteral("viewer-sharing"), Qt::FindDirectChildrenOnly);
}

// For "hull.v2.obj" the last extension is removed, giving "hull.v2.quenmoor"; "hull" becomes
// "hull.quenmoor".
QString ViewerSharing::exportFileName(const QString& sourceFileName) {
    static const QRegularExpression lastExtension(QStringLiteral("\\.[^.]+$"));
    // Only the last path component: a source name from a package must not lead the dialog elsewhere.
    QString name = bareFileName(sourceFileName);
    name.remove(lastExtension);
    return name + QStringLiteral(".quenmoor");
}

QString ViewerSharing::withModelExtension(const QString& path) {
    // The check ignores case: "Gemi.QUENMOOR" is kept as it is, while "gemi.txt" becomes
    // "gemi.txt.quenmoor".
    if (path.toLower().endsWith(QStringLiteral(".quenmoor"))) return path;
    return path + QStringLiteral(".quenmoor");
}

QString ViewerSharing::publishFileName(const QString& modelId) {
    // Only an id that passes isModelId reaches the file name; any other id falls back to the fixed
    // name.
    if (isModelId(modelId)) return QStringLiteral("yayin-") + modelId + QStringLiteral(".quenmoor");
    return QStringLiteral("yayin.quenmoor");
}

void ViewerSharing::setExporting(bool on) {
    // Refreshes only on a real change; the refresh rebuilds the panel, which leaves out the export
    // action while exporting_ is set.
    if (exporting_ == on) return;
    exporting_ = on;
    screen_.requestRefresh();
}

// Each action is offered only when usable. The lambdas hold a QPointer, so a click after this
// object is gone does nothing.
void ViewerSharing::addPanelActions(ModelPanelInputs& in) {
    ViewerScreenState* state = screen_.state();
    QPointer<ViewerSharing> self(this);
    if (state->controller())
        in.firmModels = [self] {
            if (self) detail::runDetached(self->screen_.state()->reportFailure(self->showFirmModelsDialog()));
        };
    if (state->activeModel() && !exporting_)
        in.exportModel = [self] {
            if (self) detail::runDetached(self->screen_.state()->reportFailure(exportAndForget(self)));
        };
}

QCoro::Task<bool> ViewerSharing::referenceReadyForSharing() {
    ViewerScreenState* state = screen_.state();
    // Nothing to ask when there is no model or a reference already exists.
    if (!state->activeModel() || state->activeReference()) co_return true;
    QPointer<ViewerSharing> self(this);
    const ReferenceChoice choice = co_await askShareReference(&screen_);
    // The dialog can outlive this object; if it is gone, the share is refused.
    if (!self) co_return false;
    switch (choice) {
        case ReferenceChoice::skip:
            co_return true;
        case ReferenceChoice::dismissed:
            co_return false;
        case ReferenceChoice::setup:
            break;
    }
    // The user may leave the setup unfinished, so the share goes ahead only if a reference exists
    // afterwards.
    co_await screen_.state()->setupReference();
    if (!self) co_return false;
    co_return screen_.state()->activeReference().has_value();
}

// With a targetPath, both the reference question and the save dialog are skipped; the publish path
// has already asked. quiet suppresses only the success message.
QCoro::Task<bool> ViewerSharing::exportModel(std::optional<QString> targetPath, bool quiet) {
    ViewerScreenState* state = screen_.state();
    const std::shared_ptr<SceneModel> model = state->activeModel();
    // Refusing while exporting_ is set keeps two writes from overlapping.
    if (!model || exporting_) co_return false;
    QPointer<ViewerSharing> self(this);
    if (!targetPath) {
        const bool ready = co_await referenceReadyForSharing();
        if (!self || !ready) co_return false;
    }
    QString path;
    if (targetPath) {
        path = *targetPath;
    } else {
        const std::shared_ptr<FileDialogs> dialogs = screen_.state()->services().fileDialogs;
        if (!dialogs) co_return false;
        // A single file type group, so the save dialog offers only .quenmoor.
        std::vector<FileTypeGroup> types{{qv::tr("Quenmoor modeli"), {QStringLiteral("quenmoor")}}};
        QCoro::Task<std::optional<QString>> asked =
            dialogs->saveFile(exportFileName(model->package()->fileName()), std::move(types));
        const std::optional<QString> chosen = co_await std::move(asked);
        if (!self || !chosen) co_return false;
        path = withModelExtension(*chosen);
    }
    // Another export may have started while the questions were open.
    if (exporting_) co_return false;
    // Set only after all questions, so cancelling one never leaves the flag set.
    setExporting(true);
    const std::function<void(const QString&, std::chrono::milliseconds)> show =
        screen_.state()->services().showMessage;
    std::optional<QString> failure;
    try {
        // An ImportFailure becomes a message and a false result. Any other exception clears the
        // flag and propagates to the caller.
        co_await ModelFile::write(model->package()->folderPath(), path);
    } catch (const ImportFailure& error) {
        failure = error.message();
    } catch (...) {
        if (self) setExporting(false);
        throw;
    }
    // With this object gone, the result is returned without touching exporting_ or the services.
    if (!self) co_return !failure;
    setExporting(false);
    if (failure) {
        if (show) show(qv::tr(*failure), kMessageShown);
        co_return false;
    }
    if (!quiet && show) show(qv::tr(QStringLiteral("Model kaydedildi: ") + path), kMessageShown);
    co_return true;
}

QCoro::Task<> ViewerSharing::publishActiveModel(TransferProgress progress) {
    ViewerScreenState* state = screen_.state();
    const std::shared_ptr<SceneModel> model = state->activeModel();
    QPointer<SessionController> session(SessionScope::maybeOf(&screen_));
    // A missing model, session or token is reported as an unreachable server, the same failure a
    // sign-out produces.
    if (!model || !session || !session->token()) throw ServerUnreachable(kNoSession);
    QPointer<ViewerSharing> self(this);
    const bool ready = co_await referenceReadyForSharing();
    if (!self) throw ServerUnreachable(kNoSession);
    if (!ready)
        throw ImportFailure(QStringLiteral("Yayınlama durduruldu: önce ölçü sistemini tanıtın."), false);

    // One private folder (owner only) per publication, removed with everything in it whichever way
    // this ends; the file name never takes a path from the package's model id.
    const QString modelId = model->package()->modelId();
    // QTemporaryDir fills in the XXXXXX and removes the folder with its contents when this frame
    // ends, whether by return or by throw.
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("quenmoor-yayin-XXXXXX")));
    if (!folder.isValid()) throw ImportFailure(QStringLiteral("Model dosyası hazırlanamadı."), false);
    const QString file = folder.filePath(publishFileName(modelId));
    // The model may have changed while the question was open: publish the one that was asked about.
    if (state->activeModel() != model)
        throw ImportFailure(QStringLiteral("Model dosyası hazırlanamadı."), false);
    // The quiet export writes the file that is uploaded below; a false result means no file is
    // ready.
    const bool written = co_await exportModel(file, true);
    if (!self || !written) throw ImportFailure(QStringLiteral("Model dosyası hazırlanamadı."), false);
    // The session of this moment: a sign-out meanwhile ends here.
    if (!session || !session->token()) throw ServerUnreachable(kNoSession);
    // The token is read only after the export, so it belongs to the session that is current at
    // upload time.
    const SessionToken token = *session->token();
    const CompanyServerClient client = session->client();
    co_await client.publishModel(token, file, modelId.toStdString(),
                                 model->package()->fileName().toStdString(), model->package()->objectCount(),
                                 std::move(progress));
}

QCoro::Task<> ViewerSharing::showFirmModelsDialog() {
    ViewerScreenState* state = screen_.state();
    // The dialog's callbacks capture only these QPointers and forward to the free coroutines
    // above, so a destroyed state or sharing object turns each call into an empty result or a
    // thrown error.
    QPointer<ViewerScreenState> guarded(state);
    QPointer<ViewerSharing> self(this);
    FirmModelsInputs in;
    in.downloadFolder = []() -> QCoro::Task<QString> { co_return defaultDownloadFolder(); };
    in.installedModels = [guarded] { return libraryEntries(guarded); };
    in.openDownloaded = [guarded](QString file) { return openDownloadedFile(guarded, std::move(file)); };
    in.openInstalled = [guarded](QString folder) { return openInstalledFolder(guarded, std::move(folder)); };
    // Publishing is offered only when a model is active, and the dialog shows that model's package
    // file name.
    if (const std::shared_ptr<SceneModel> active = state->activeModel()) {
        in.publish = [self](TransferProgress progress) { return publishFrom(self, std::move(progress)); };
        in.activeName = active->package()->fileName();
    }
    co_await showFirmModels(&screen_, std::move(in));
}

}  // namespace qv
