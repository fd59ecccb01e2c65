#include "main/viewer_screen_state.h"

#include <app_data/background_writes.h>
#include <app_data/lost_file_aside.h>
#include <guide/guide_page.h>
#include <l10n/tr.h>
#include <model_import/import_failure.h>
#include <model_package/package_error.h>
#include <viewport/viewer_message.h>

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cmath>

#include "detached_task.h"

namespace qv {

namespace {

bool isModelFile(const QString& path) {
    return path.endsWith(QLatin1String(".quenmoor"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".quorvanel"), Qt::CaseInsensitive);
}

constexpr std::chrono::seconds kSetAsideMessageShown{8};

bool isImportSource(const QString& path) {
    return path.endsWith(QLatin1String(".3dm"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".ebmx"), Qt::CaseInsensitive);
}

}  // namespace

QString viewerErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PackageError& e) {
        return e.message();
    } catch (const ImportFailure& e) {
        return e.message();
    } catch (const ViewportCallError& e) {
        if (e.code() == "not_implemented")
            return QStringLiteral("Görüntüleyici model paketlerini henüz yükleyemiyor.");
        return QStringLiteral("Görüntüleyici modeli yükleyemedi: ") + viewerMessageText(e.message());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Bilinmeyen hata");
    }
}

ViewerScreenState::ViewerScreenState(std::optional<QString> initialPath, ViewerServices services,
                                     QObject* parent)
    : QObject(parent), services_(std::move(services)), initialPath_(std::move(initialPath)) {
    statsTimer_.setInterval(services_.statsInterval);
    connect(&statsTimer_, &QTimer::timeout, this, [this] { detail::runDetached(pollStats()); });
    gridScaleTimer_.setSingleShot(true);
    gridScaleTimer_.setInterval(250);
    connect(&gridScaleTimer_, &QTimer::timeout, this, [this] { detail::runDetached(fitGridToCamera()); });
    // A model's file that held more than was read is copied aside by its first rewrite (which may run
    // on a writer thread); the user learns once which file that was. Delivered from the event loop and
    // queued behind the message shown, as the change that caused the rewrite usually reports itself
    // at once.
    connect(
        &LostFileNotices::instance(), &LostFileNotices::setAside, this,
        [this](const QString& path, const QString& aside) {
            const auto& show = services_.queueMessage ? services_.queueMessage : services_.showMessage;
            if (!alive() || !show) return;
            show(qv::tr(QStringLiteral("%1 tam okunamadı; üzerine yazılmadan önce %2 olarak saklandı.")
                            .arg(QFileInfo(path).fileName(), QFileInfo(aside).fileName())),
                 kSetAsideMessageShown);
        },
        Qt::QueuedConnection);
    connect(&measureSession_, &MeasureSession::changed, this, &ViewerScreenState::endPairHighlightWhenGone);
}

ViewerScreenState::~ViewerScreenState() {
    dispose();
}

std::optional<ModelInfo> ViewerScreenState::modelInfo(const SceneModel* model) const {
    auto it = modelInfo_.find(model);
    if (it == modelInfo_.end()) return std::nullopt;
    return it->second;
}

QCoro::Task<> ViewerScreenState::onReady(QuorVanelViewportController* controller) {
    if (!alive()) co_return;
    controller_ = controller;
    connect(controller, &QuorVanelViewportController::cameraRevisionChanged, &gridScaleTimer_,
            qOverload<>(&QTimer::start));
    emit changed();
    QPointer<ViewerScreenState> self(this);
    try {
        co_await controller->setTransition(0.25);
    } catch (...) {
        // A viewport that refuses the transition still shows models; camera moves are then instant.
    }
    if (!self || !alive()) co_return;
    statsTimer_.start();
    co_await openInitialPath();
}

QCoro::Task<> ViewerScreenState::openInitialPath() {
    QPointer<ViewerScreenState> self(this);
    std::optional<QString> path = initialPath_;
    if (path && isModelFile(*path)) {
        const bool opened = co_await openModelFile(*path);
        if (opened || !self || !alive()) co_return;
        path.reset();  // the model file's error stays in the status line; the sample opens instead
    } else if (path && isImportSource(*path)) {
        std::optional<QString> sample;
        co_await openModel(std::move(sample));
        if (!self || !alive()) co_return;
        auto import = [](QPointer<ViewerScreenState> state, QString source) -> QCoro::Task<> {
            if (state) co_await state->importFile(std::move(source));
        };
        QCoro::Task<> running = import(self, *path);
        detail::runDetached(std::move(running));
        co_return;
    }
    co_await openModel(std::move(path));
}

void ViewerScreenState::onViewportError(const QString& message) {
    if (!alive()) return;
    loading_ = false;
    loadError_ = message;
    emit changed();
}

QCoro::Task<> ViewerScreenState::pollStats() {
    if (!alive() || !controller_) co_return;
    QPointer<ViewerScreenState> self(this);
    const ViewportStats reply = co_await controller_->stats();
    if (!self || !alive()) co_return;
    const std::int64_t delta = lastStats_ ? reply.frames - lastStats_->frames : 0;
    const std::optional<int> before = framesPerSecond_;
    if (delta >= 20) {
        framesPerSecond_ = int(delta);
    } else if (!framesPerSecond_ && reply.lastFrameMs > 0) {
        // Frames are drawn only on demand, so a quiet second says nothing; the last frame's time
        // gives a first figure until the viewport is busy.
        framesPerSecond_ = int(std::min<long>(60, std::lround(1000.0 / reply.lastFrameMs)));
    }
    lastStats_ = reply;
    if (framesPerSecond_ != before) emit changed();
}

QCoro::Task<> ViewerScreenState::openGuide() {
    if (!alive() || !services_.navigator) co_return;
    std::shared_ptr<ViewerNavigator> navigator = services_.navigator;
    // A named function, moved into the call: g++ 12 mishandles a lambda converted in place into a
    // coroutine's by-value parameter (the frame and the caller both destroy it).
    GuidePage::ShowPage showPage = [navigator](std::unique_ptr<QWidget> page) {
        return navigator->showPage(std::move(page));
    };
    co_await GuidePage::open(std::move(showPage));
}

void ViewerScreenState::dispose() {
    if (disposed_) return;
    disposed_ = true;
    statsTimer_.stop();
    if (currentImport_) currentImport_->cancel();
    // Ends every clash program still running; their results arrive cancelled and are dropped.
    clashCancel_.cancel();
    // The last measurements reach the model's folder before the screen goes.
    waitForBackgroundWrites();
}

void ViewerScreenState::setPanelOpen(bool open) {
    if (!alive() || open == panelOpen_) return;
    panelOpen_ = open;
    emit changed();
}

void ViewerScreenState::setClashTabOpen(bool open) {
    if (!alive() || open == clashTabOpen_) return;
    clashTabOpen_ = open;
    emit changed();
}

void ViewerScreenState::clearStatusMessage() {
    if (!alive() || !statusMessage_) return;
    statusMessage_.reset();
    statusImportSource_.reset();
    emit changed();
}

bool ViewerScreenState::inScene(const std::shared_ptr<SceneModel>& model) const {
    const auto models = openScene_.models();
    return model && std::find(models.begin(), models.end(), model) != models.end();
}

}  // namespace qv
